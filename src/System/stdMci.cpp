#include "stdMci.h"

#include "platMusic.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr float VOLUME_STEPS = 65535.0f; // the CD volume is a 16-bit word per channel

bool open;
bool ownsDisc;
float savedVolume;
} // namespace

int stdMci_Startup(const char* folder)
{
    if (open) return 1;
    // A disc the host opened already (a test's) is taken as it is.
    ownsDisc = !platMusic_IsOpen();
    if (ownsDisc && !platMusic_Startup(folder)) return 0;
    savedVolume = platMusic_GetVolume();
    open = true;
    return 1;
}

void stdMci_Shutdown()
{
    if (!open) return;
    platMusic_Stop();
    platMusic_SetVolume(savedVolume);
    if (ownsDisc) platMusic_Shutdown();
    open = false;
}

int stdMci_Play(int first, int last)
{
    if (!open) return 0;
    // A range ends where the track after it starts; past the disc's last track it ends with the disc.
    if (platMusic_Play(first, std::max(first, last) + 1)) return 1;
    return platMusic_Play(first, 0);
}

void stdMci_SetVolume(float v)
{
    if (!open) return;
    const auto word = static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * VOLUME_STEPS);
    platMusic_SetVolume(static_cast<float>(word) / VOLUME_STEPS);
}

void stdMci_Stop()
{
    if (open) platMusic_Stop();
}

int stdMci_IsPlaying()
{
    return open ? platMusic_IsPlaying() : 0;
}

/*
 * Keeps one range of tracks going and decides when the drive may be asked about it. PlayTracks
 * records the range, and Update restarts a looping one once the drive reports that it has stopped.
 * The flags playing, loop and muted tie the functions together: they hold what is wanted, not what
 * the drive is doing, so a muted range still counts as playing. SetFolder has to come before
 * Startup, which is where the folder is read.
 */
#include "vornMusic.h"

#include "vornTime.h"

#include "stdMci.h"

#include <algorithm>
#include <string>

namespace
{
bool present;
std::string musicFolder;
float masterVolume = 1.0f;
float scriptVolume = 1.0f;
bool muted;
bool playing;
bool loop;
int firstTrack;
int lastTrack;
float nextCheck;
unsigned (*idleQuery)();

void ApplyVolume()
{
    stdMci_SetVolume(masterVolume * scriptVolume);
}

void ScheduleCheck()
{
    nextCheck = vornTime_gameTimeSeconds + VORNMUSIC_CHECK_SECONDS;
}
} // namespace

void vornMusic_SetFolder(const char* folder)
{
    musicFolder = folder ? folder : "";
}

int vornMusic_Startup()
{
    present = stdMci_Startup(musicFolder.empty() ? nullptr : musicFolder.c_str()) != 0;
    return 1;
}

void vornMusic_Shutdown()
{
    if (present) stdMci_Shutdown();
    present = false;
    playing = false;
    loop = false;
}

int vornMusic_IsPresent()
{
    return present ? 1 : 0;
}

int vornMusic_PlayTracks(int first, int last, int start, int loop_)
{
    if (playing) vornMusic_Stop();
    // Repairs an uneven range instead of refusing it: first 5, last 3, start 9 becomes last 5,
    // start 5. The order matters, since std::clamp needs first <= last.
    last = std::max(last, first);
    start = std::clamp(start, first, last);
    firstTrack = first;
    lastTrack = last;
    playing = true;
    loop = loop_ != 0;
    // Muted: the range starts when the music is unmuted.
    if (muted) return 1;
    if (present)
    {
        // A new range drops the script volume left by the one before.
        scriptVolume = 1.0f;
        ApplyVolume();
    }
    if (!stdMci_Play(start, last))
    {
        playing = false;
        return 0;
    }
    if (loop) ScheduleCheck();
    return 1;
}

void vornMusic_Stop()
{
    if (playing) stdMci_Stop();
    playing = false;
}

void vornMusic_SetVolume(float v)
{
    masterVolume = std::clamp(v, 0.0f, 1.0f);
    if (present)
    {
        if (masterVolume != 0.0f)
        {
            muted = false;
            if (playing && loop)
            {
                ScheduleCheck();
                if (!stdMci_IsPlaying() && !stdMci_Play(firstTrack, lastTrack))
                {
                    playing = false;
                    loop = false;
                }
            }
        }
        else
        {
            muted = true;
            // Only the drive is stopped; playing stays set, so a looping range can start again
            // when the volume is raised.
            stdMci_Stop();
        }
        scriptVolume = std::clamp(scriptVolume, 0.0f, 1.0f);
        ApplyVolume();
    }
}

void vornMusic_SetScriptVolume(float v)
{
    if (!present) return;
    scriptVolume = std::clamp(v, 0.0f, 1.0f);
    ApplyVolume();
}

void vornMusic_Update(int immediate)
{
    if (!playing || muted || !loop) return;
    if (!immediate)
    {
        // Without a query the idle time counts as exactly 2000 ms, which passes the test below, so
        // only nextCheck holds the check back.
        const unsigned idle = idleQuery ? idleQuery() : VORNMUSIC_IDLE_MS;
        if (idle < VORNMUSIC_IDLE_MS || nextCheck > vornTime_gameTimeSeconds) return;
    }
    ScheduleCheck();
    if (!stdMci_IsPlaying() && !stdMci_Play(firstTrack, lastTrack))
    {
        playing = false;
        loop = false;
    }
}

void vornMusic_SetIdleQuery(unsigned (*idleMs)())
{
    idleQuery = idleMs;
}

void vornMusic_GetState(vornMusicState* state)
{
    if (!state) return;
    *state = vornMusicState{playing, loop, firstTrack, lastTrack, muted, masterVolume, scriptVolume, nextCheck};
}

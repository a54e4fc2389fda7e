#include "ozGUISound.h"

#include "ozMain.h"

#include "stdRegistry.h"
#include "stdSound.h"
#include "vornMusic.h"
#include "vornSoundMixer.h"

#include <algorithm>
#include <cmath>

ozGUISoundSettings ozGUISound_settings = {0.8f, 16, 0, 0};

namespace
{
// A settings file is outside input: a volume that is no number, or out of range, is brought back.
float Volume(const char* name, float fallback)
{
    const float v = stdRegistry_ReadFloat(name, fallback);
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
}
} // namespace

void ozGUISound_Startup()
{
    ozGUISoundSettings& s = ozGUISound_settings;
    ozMain_musicVolume = Volume("musicVolume", ozMain_musicVolume);
    s.sfxVolume = Volume("sfxVolume", 0.8f);
    s.numChannels = std::clamp(stdRegistry_ReadInt("numChannels", 16), 8, 24);
    s.bLowRes = stdRegistry_ReadInt("bLowRes", 0);
    s.b3DSound = stdRegistry_ReadInt("b3DSound", 0);
    stdSound_lowRate = s.bLowRes ? 1 : 0;
    stdSound_use3D = s.b3DSound ? 1 : 0;
    vornMusic_SetVolume(ozMain_musicVolume);
    stdSound_SetMasterVolume(s.sfxVolume);
}

void ozGUISound_Shutdown()
{
    const ozGUISoundSettings& s = ozGUISound_settings;
    stdRegistry_WriteFloat("musicVolume", ozMain_musicVolume);
    stdRegistry_WriteFloat("sfxVolume", s.sfxVolume);
    stdRegistry_WriteInt("numChannels", s.numChannels);
}

void ozGUISound_ApplyChannels()
{
    vornSoundMixer_SetLimit(ozGUISound_settings.numChannels);
}

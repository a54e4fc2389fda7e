#pragma once
// The sound page of the setup menu and the sound settings it owns: music and effects volumes, the
// number of sound channels, low-resolution sound and 3-D sound. They live in the settings file:
// read and applied at start-up (before the engine starts its sound), written back at shutdown; a
// change of 3-D sound is written at once and takes effect at the next start.

#include "stdMenu.h"

struct ozSoundSettings
{
    float musicVolume; // 0..1
    float sfxVolume;   // 0..1
    int numChannels;   // 8..24
    int lowRes;        // shown only; never written
    int requested3D;   // takes effect at the next start
};
extern ozSoundSettings ozGUISound_settings;

constexpr float OZGUISOUND_MUSIC_DEFAULT = 1.0f; // the game's start value
constexpr int OZGUISOUND_MIN_CHANNELS = 8;
constexpr int OZGUISOUND_MAX_CHANNELS = 24;

void ozGUISound_Startup();
void ozGUISound_Shutdown();
// 1 for OK (the volumes applied), -1 for Cancel or a forced close (nothing changed).
int ozGUISound_Show();
// The channel count into the engine's mixer (after the engine's start-up, which sets its own).
void ozGUISound_ApplyChannels();
tMenuScreen* ozGUISound_GetScreen();

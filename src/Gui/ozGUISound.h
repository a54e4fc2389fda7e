#pragma once
// The sound settings page of the setup screens. Its start-up reads the player's sound settings from
// the settings key before the sound device starts and applies the volumes; its shutdown writes them
// back. The page that changes them joins with the rest of the setup screens.

// The music volume is the game's shared setting (ozMain_musicVolume, 1.0 at start-up).
struct ozGUISoundSettings
{
    float sfxVolume;   // 0..1, the effects' master volume
    int numChannels;   // 8..24 sounds at once
    int bLowRes;       // the device at the low rate (only shown)
    int b3DSound;      // 3D sound requested
};
extern ozGUISoundSettings ozGUISound_settings;

// Reads "musicVolume", "sfxVolume", "numChannels", "bLowRes" and "b3DSound" (defaults 1.0, 0.8, 16, 0,
// 0), gives the sound device its low-rate and 3D flags and applies the music and effects volumes.
void ozGUISound_Startup();
// Writes "musicVolume", "sfxVolume" and "numChannels".
void ozGUISound_Shutdown();
// The channel limit, once the engine's sound channels have started (their start-up resets it).
void ozGUISound_ApplyChannels();

#pragma once
// The level's music: a range of CD tracks, started at one of them, once or looping. The drive tells
// the end of a range only when asked, and asking is slow, so the range is checked at most every 5
// seconds, and only while the player's controls have been idle for 2 seconds (or when a caller
// demands it); a looping range that has stopped is played again from its first track. A master
// volume (the player's setting, 0 mutes) and a script volume multiply into the CD volume.

constexpr float VORNMUSIC_CHECK_SECONDS = 5.0f;
constexpr unsigned VORNMUSIC_IDLE_MS = 2000;

// Where the start-up looks for the tracks (null or empty: the default folder); the game sets it from its
// file search before the engine starts.
void vornMusic_SetFolder(const char* folder);
// 1 always: without a CD the music is silent.
int vornMusic_Startup();
void vornMusic_Shutdown();
int vornMusic_IsPresent();

int vornMusic_PlayTracks(int first, int last, int start, int loop);
void vornMusic_Stop();
void vornMusic_SetVolume(float v);
void vornMusic_SetScriptVolume(float v);
void vornMusic_Update(int immediate);

// How long the player's controls have been idle (ms); set by the controls at their start-up.
void vornMusic_SetIdleQuery(unsigned (*idleMs)());

// For saved games and the global-state message.
struct vornMusicState
{
    int playing;
    int loop;
    int firstTrack;
    int lastTrack;
    int muted;
    float masterVolume;
    float scriptVolume;
    float nextCheck;
};
void vornMusic_GetState(vornMusicState* state);

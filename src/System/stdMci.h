#pragma once
// The CD's audio tracks, played as a drive plays them: a range of tracks from one to another, or to
// the end of the disc, with the CD's own volume. The tracks are the game folder's music files
// (platMusic); a track without a file is a track the disc does not have.
//
// Without a device or a disc the start-up fails and every later operation does nothing.

// The tracks are looked for in the folder (null: the platform's default, "music" in the game folder).
int stdMci_Startup(const char* folder = nullptr);
// Stops the drive and puts the CD volume back as the start-up found it.
void stdMci_Shutdown();
// Plays tracks first .. max(first, last); when the track after that is not on the disc, plays from
// first to the end of the disc. 1 when a play command succeeded.
int stdMci_Play(int first, int last);
// v in 0..1, on both channels.
void stdMci_SetVolume(float v);
void stdMci_Stop();
// 1 unless the drive is stopped.
int stdMci_IsPlaying();

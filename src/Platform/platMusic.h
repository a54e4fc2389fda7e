#pragma once
// The disc of music tracks: the files music/trackNN.ogg (Ogg Vorbis) or music/trackNN.wav (PCM WAVE)
// of the game folder, NN from 01 to 99, stand for the audio tracks of a CD. A range of tracks
// streams through the sound device one after the other, as a drive plays them: a track that has no
// file is a track the disc does not have, and the end of the disc is its highest track.
//
// It plays through the device of platAudio and needs it open; without a device nothing plays and
// every operation does nothing. With a real device the stream is fed by a thread of its own; with
// the loopback device it is fed while the test renders, so what a test hears is the same every run.

constexpr int PLATMUSIC_MAX_TRACK = 99;

// Looks for tracks in the folder (relative to the game folder, "music" by default when null). 0
// when there is no device or the folder holds no track.
int platMusic_Startup(const char* folder);
void platMusic_Shutdown();
int platMusic_IsOpen();

int platMusic_HasTrack(int track);
// The disc's highest track, 0 when none.
int platMusic_LastTrack();

// Plays tracks first .. end - 1 (the tracks of the range the disc has), or to the end of the disc
// when end is 0 or past it. 0 when first is not on the disc or cannot be read.
int platMusic_Play(int first, int end);
void platMusic_Stop();
// 1 while tracks of the range are still to be heard.
int platMusic_IsPlaying();
// The track now being read (0 when stopped).
int platMusic_CurrentTrack();

// Linear volume 0..1 of the music, both channels.
void platMusic_SetVolume(float volume);
float platMusic_GetVolume();

// Feeds the stream; the device's feeder calls it (tests need not).
void platMusic_Pump();

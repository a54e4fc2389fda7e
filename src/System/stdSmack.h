#pragma once
// Video playback: one cutscene at a time into a rectangle of the display. The open chooses and sets
// the display device and mode it is asked for; every frame step decodes the next frame when it is
// due, straight into the front buffer, or, when the frame brings a palette, through a frame buffer so
// that the new palette and the new picture appear together. The videos are stdVideo's.
//
// The game's cutscene code calls the frame step from its video states and draws the subtitle the
// current frame asks for (stdSmack_subtitle) outside the picture.

#include "stdDisplay.h"
#include "stdRect.h"

#include <cstdint>

struct tVideo;

// The one playback mode: full-screen video.
constexpr int STDSMACK_MODE_FULLSCREEN = 1;

// The subtitle word of the frame shown last (stdVideo's: bit 31 always shown, the low 31 bits the
// entry, 0 none); 0 when a video opens.
extern uint32_t stdSmack_subtitle;

int stdSmack_Startup();
void stdSmack_Shutdown();
// 1 when the video plays. Fails (0) for a mode other than full-screen video, a display device or an
// 8-bit mode that cannot be set, a file that is no playable video, or a target rectangle with nothing
// of it on the screen; the display may have been changed by then.
int stdSmack_Open(const char* file, int mode, const tDisplayDeviceCriteria* device, const tVideoMode* modeCriteria,
                  const tRect* target);
// 1, also when nothing is open; 0 while a video of an unknown mode is open. The display device and
// mode stay as they are.
int stdSmack_Close();
// The frame step, as often as the caller likes: 1 when the video has ended (its last frame is never
// decoded), when a frame of it is damaged, while paused or when none is open; 0 while it plays.
int stdSmack_NextFrame();
// Paused, the frame step does nothing and the sound holds; resumed, the next due frame follows.
void stdSmack_Pause(int paused);
int stdSmack_IsOpen();
// The open video, for inspection (null when none).
const tVideo* stdSmack_GetVideo();

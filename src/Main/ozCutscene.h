#pragma once
// Cutscenes: one video full screen (or in the window with -windowGUI) for the video states of the
// game, with the subtitle each frame asks for drawn under the picture from the subtitle table. Space
// pauses and resumes (a banner says so), Escape ends the video.
//
// A frame's subtitle word (stdSmack_subtitle) names an entry of the table by its position, counted
// from 0: word n shows the entry at position n. Position 0 can never be shown, since the word 0 means
// no subtitle; an entry the table does not have shows nothing.

#include "stdRect.h"

#include <cstdint>

struct tPlatWindow;

constexpr tRect OZCUTSCENE_PICTURE_RECT = {0, 50, 640, 300};
constexpr tRect OZCUTSCENE_SUBTITLE_RECT = {10, 360, 620, 120};
constexpr tRect OZCUTSCENE_BANNER_RECT = {0, 10, 640, 40};
constexpr const char* OZCUTSCENE_FONT = "ui\\sft\\subtitlefont.sft";

// Loads the subtitle table and font (a missing one leaves the videos without subtitles).
int ozCutscene_Startup(const char* stringTable);
void ozCutscene_Shutdown();
// 1 when the video opened; 0 when it did not or one is playing.
int ozCutscene_Start(const char* path);
// Non-zero when the video has ended, was stopped, or none plays; 0 while it plays (also while paused
// or while the window is inactive, when it holds).
int ozCutscene_Update();
// 1 when a video was playing.
int ozCutscene_Stop();
// The pause banner again (or its area cleared when not paused), for a window that comes back.
void ozCutscene_DrawPaused();
int ozCutscene_MessageHook(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                           intptr_t* result);
int ozCutscene_IsPlaying();
int ozCutscene_IsPaused();
// The text the word shows with the player's choice of subtitles, or null for none.
const char16_t* ozCutscene_SubtitleText(uint32_t word);

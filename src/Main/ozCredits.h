#pragma once
// The credits: the entries of a string table scrolling up a 640 x 480 8-bit screen at 40 pixels a
// second, faded at the top and bottom edges, over the music of tracks 2 and 3, until the last entry
// has left the screen or the player presses Escape. An entry whose key contains "big" is drawn with
// the large font, every other with the small one, in colours 224 to 255.

#include <cstdint>

struct tPlatWindow;

constexpr int OZCREDITS_PIXELS_PER_SECOND = 40;
constexpr int OZCREDITS_WIDTH = 640;
constexpr int OZCREDITS_HEIGHT = 480;
constexpr int OZCREDITS_BAND = 32; // the faded rows at each edge
constexpr int OZCREDITS_FADE_SIZE = 32 * 256;
// The most rows one update scrolls: after a stall the scroll jumps by less than a screen, so the rows
// it copies and feeds stay inside the screen.
constexpr int OZCREDITS_MAX_STEP = OZCREDITS_HEIGHT - 1;
// The music: the disc's tracks from the first to the last.
constexpr int OZCREDITS_FIRST_TRACK = 2;
constexpr int OZCREDITS_LAST_TRACK = 3;
constexpr const char* OZCREDITS_LARGE_FONT = "ui\\sft\\creditlarge.sft";
constexpr const char* OZCREDITS_SMALL_FONT = "ui\\sft\\creditsmall.sft";

int ozCredits_Startup(const char* stringTable);
// Stops credits still running (the program's shutdown runs no state's leave), then frees the fonts
// and the table.
void ozCredits_Shutdown();
// 1 when they started; 0 when the display could not be set or they run already.
int ozCredits_Start();
// The done flag: non-zero when the credits are over or the player ended them.
int ozCredits_Update();
// 1 when they were running.
int ozCredits_Stop();
int ozCredits_MessageHook(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                          intptr_t* result);
int ozCredits_IsRunning();

// The credits' palette (768 bytes) and fade table (32 rows of 256).
void ozCredits_BuildPalette(uint8_t* palette);
void ozCredits_BuildFadeTable(uint8_t* table);

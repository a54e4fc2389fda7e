#pragma once
// The screen: a picture in the display's memory, shown through a 256-entry palette (or by its RGB
// channels) in a window, scaled to fit it. The display points it at the memory to show, as video
// hardware scans out its front buffer; without a window the frames only reach the test capture.

#include <cstdint>

struct tPlatWindow;

// Sets the screen's size and pixel layout (zero masks: 8-bit palette indices). 0 when the window
// cannot show pictures.
int platSurface_Open(tPlatWindow* window, int width, int height, int bitsPerPixel, uint32_t redMask,
                     uint32_t greenMask, uint32_t blueMask);
void platSurface_Close();
int platSurface_IsOpen();

// The memory the screen shows from now on (null: a black screen).
void platSurface_SetVisible(const void* pixels, int pitch);

// Replaces palette entries first .. first + count - 1 (count * 3 bytes of red, green, blue); an
// 8-bit screen shows the result with the next present or flush, whichever comes first.
void platSurface_SetPalette(const uint8_t* entries, int first, int count);
const uint8_t* platSurface_GetPalette();

// The visible memory was drawn to; it is shown at the next flush (every message-queue peek).
void platSurface_Invalidate();
int platSurface_Flush();
// Shows the visible memory now.
int platSurface_Present();
// Where the picture lies on the screen: the window's place on its display and the picture's rectangle
// inside the window, in the display's pixels. 0 without a window to show it in.
struct tPlatPlacement
{
    int windowX, windowY, windowWidth, windowHeight;
    int x, y, width, height;
};
int platSurface_GetPlacement(tPlatPlacement* placement);

// For the window's paint: the refresh shows the last picture again; the erase before it clears the
// window's backing without showing anything, so a paint never leaves the window black.
void platSurface_Refresh(tPlatWindow* window);
void platSurface_Erase(tPlatWindow* window);
// The window is going away: stop drawing into it (the surface stays open without a window).
void platSurface_Detach(tPlatWindow* window);

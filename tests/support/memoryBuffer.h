#pragma once
// A video buffer over pixels the caller owns, locked as the drawers expect it: for the tests and
// benchmarks that draw into memory of their own. Fields it does not set stay as they were.

#include "stdDisplay.h"

namespace memoryBuffer
{
inline void Wrap(tVBuffer* b, void* pixels, int width, int height, int bytesPerRow, int bitsPerPixel)
{
    b->kind = STDDISPLAY_VBUFFER_MEMORY;
    b->lockCount = 1;
    b->format.width = width;
    b->format.height = height;
    b->format.bytesPerRow = bytesPerRow;
    b->format.pixelsPerRow = width;
    b->format.size = bytesPerRow * height;
    b->format.colorFormat.bitsPerPixel = bitsPerPixel;
    b->pixels = static_cast<uint8_t*>(pixels);
}
} // namespace memoryBuffer

#pragma once
// Image files: the one door to the .lbm, .pcx, .gif, .bm and .bmp readers and writers, chosen by the
// name's extension, and what those readers and writers share (whole-file reads and writes through the
// host file slots, the one-frame bitmap every image file becomes, the limits a damaged file is held to).

#include "stdDisplay.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct tBitmap;

// The reader chosen by the extension of the name's file part (the text from its last dot, compared
// without regard to case over at most 4 characters): ".lbm", ".pcx", ".gif", ".bm", ".bmp". A name
// whose file part has no dot is read as an IFF file with ".lbm" added; the caller's text is never
// changed. Another extension gives null with an error.
tBitmap* stdCore_LoadImage(const char* name, int surface, int videoMemory);
// The writer chosen the same way; 1 or 0.
int stdCore_SaveImage(const char* name, tBitmap* bitmap);

// Shared by the image-file modules ----------------------------------------------------------------

// No image file may describe a picture wider or taller than this: a damaged size field must not make
// the reader ask for gigabytes before it finds out that the pixels are not there.
constexpr int32_t STDIMAGE_MAX_SIZE = 16384;
// Whole-file reads stop here; no picture of the limits above comes near it.
constexpr size_t STDIMAGE_MAX_FILE_BYTES = 256u * 1024u * 1024u;
// Longest path the dispatch builds when it adds ".lbm".
constexpr size_t STDIMAGE_PATH_SIZE = 512;

// The whole file through the host file slots ("rb"). Reports and gives 0 when it does not open or is
// larger than STDIMAGE_MAX_FILE_BYTES.
int stdImage_ReadFile(const char* name, std::vector<uint8_t>* data);
// Writes the bytes as the whole file ("wb"); reports a failed open or a short write and gives 0.
int stdImage_WriteFile(const char* name, const std::vector<uint8_t>& data);

// 1 when a picture of width x height (each at least 1, as the caller has checked) is within
// STDIMAGE_MAX_SIZE; otherwise reports that the file holds a picture larger than this program takes
// (a real reason, not damage) and gives 0.
int stdImage_CheckSize(const char* name, int32_t width, int32_t height);

// The 8-bit indexed pixel format of every paletted image file.
tColorFormat stdImage_IndexedFormat();

// Fills a cleared record as a one-frame bitmap: named after the path's file part, the frame a new
// zeroed video buffer of width x height in the format, type 2 for an indexed format (0 otherwise),
// the palette (768 bytes from the host allocator, or null) taken over with flags bit 1 set. On
// failure (a size outside 1..STDIMAGE_MAX_SIZE, no memory) it reports, frees the palette and
// everything it made, and gives 0.
int stdImage_InitBitmap(tBitmap* bitmap, const char* path, int32_t width, int32_t height,
                        const tColorFormat* format, uint8_t* palette, int surface, int videoMemory);
// The same into a new record; null on failure.
tBitmap* stdImage_NewBitmap(const char* path, int32_t width, int32_t height, const tColorFormat* format,
                            uint8_t* palette, int surface, int videoMemory);
// A zeroed 768-byte palette from the host allocator, or null (reported).
uint8_t* stdImage_NewPalette();

// Copies every row of the frame, rowBytes bytes each, row y from first + y * stride (a negative stride
// takes the rows bottom-up from the source). Locks the frame around the copy; 0 when it does not lock.
int stdImage_FillFrame(tVBuffer* frame, const uint8_t* first, ptrdiff_t stride, size_t rowBytes);
// The one-frame 8-bit bitmap a paletted reader ends with: width x height, row y the width bytes at
// pixels + y * stride, the palette taken over as stdImage_NewBitmap takes it. Null on failure, with
// nothing left behind.
tBitmap* stdImage_NewIndexedBitmap(const char* path, int32_t width, int32_t height, const uint8_t* pixels,
                                   size_t stride, uint8_t* palette, int surface, int videoMemory);

// Frame 0 of a bitmap the 8-bit writers can store (8 bits per pixel, 1..65535 wide and high), or null:
// silently for a bitmap without a frame, otherwise reported as a picture the named format cannot hold.
tVBuffer* stdImage_IndexedFrameToWrite(const tBitmap* bitmap, const char* formatName);
// Appends the 768 palette bytes, or as many zeros when there is no palette.
void stdImage_PutPalette(std::vector<uint8_t>* out, const uint8_t* palette);

// Row y of a frame that is locked (memory buffers always are).
inline uint8_t* stdImage_Row(tVBuffer* frame, int32_t y)
{
    return frame->pixels + static_cast<ptrdiff_t>(y) * frame->format.bytesPerRow;
}

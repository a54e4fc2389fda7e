#pragma once
// Bitmaps: small pictures of one or more frames, as the menus and the head-up display use them
// (buttons with their hover and pressed frames, icons, number strips, the strip of a font). This
// module reads and writes the program's own .bm format, converts frames to the display's pixel
// format and makes bitmaps from video buffers. The other image files load into the same record
// (stdImage.h).
//
// The .bm file, little-endian: "BM  ", version 70, type, flags, frame count, x, y, colour key, the
// fourteen words of the colour format and 40 zero bytes (128 bytes in all); then per frame its width,
// its height and its rows of width x bytes-per-pixel bytes, top row first, unpadded; then the
// 768-byte palette when flags bit 1 is set.

#include "stdDisplay.h"
#include "stdHostServices.h"

#include <cstdint>

constexpr int32_t STDBITMAP_FLAG_COLORKEY = 0x1; // the frames have a colour key
constexpr int32_t STDBITMAP_FLAG_PALETTE = 0x2;  // the bitmap has a palette
constexpr int32_t STDBITMAP_VERSION = 70;
constexpr int STDBITMAP_HEADER_SIZE = 128;
constexpr int STDBITMAP_NAME_SIZE = 32;
// A type word the image-file readers give their indexed pictures; .bm files keep their own.
constexpr int32_t STDBITMAP_TYPE_INDEXED = 2;
// Limits a file is held to: a damaged count or size is refused before anything is allocated for it.
constexpr int32_t STDBITMAP_MAX_FRAMES = 4096;
constexpr int32_t STDBITMAP_MAX_SIZE = 16384;

struct tBitmap
{
    char name[STDBITMAP_NAME_SIZE]; // the file part of the path it came from; empty when made in memory
    int32_t type;                   // kept from the file, not interpreted here
    int32_t flags;                  // STDBITMAP_FLAG_*
    tColorFormat colorFormat;       // of every frame
    uint8_t* palette;               // 768 bytes, owned; null without STDBITMAP_FLAG_PALETTE
    int32_t numFrames;
    int32_t x, y; // where the head-up display draws it
    int32_t colorKey;
    tVBuffer** frames; // numFrames owned buffers
};

// Reads a .bm file ("rb"); the bitmap is named after the path's file part. Null on failure.
tBitmap* stdBitmap_Load(const char* path, int surface, int videoMemory);
// Reads a bitmap at the handle's position (a font's strip); the name stays empty. Null on failure,
// with whatever was read freed.
tBitmap* stdBitmap_LoadFromFile(stdFile_t file, int surface, int videoMemory);
// stdBitmap_Load into a caller's record; 1 or 0 (the record is left cleared on failure).
int stdBitmap_LoadInto(const char* path, tBitmap* bitmap, int surface, int videoMemory);

// Frees the frames, the frame array, the palette and the record; null is ignored.
void stdBitmap_Free(tBitmap* bitmap);
// The same without the record, which is left cleared.
void stdBitmap_FreeContents(tBitmap* bitmap);

// Writes a .bm file ("wb+"); 1 or 0.
int stdBitmap_Write(const char* path, tBitmap* bitmap);
// Writes the bitmap at the handle's position; 1 or 0.
int stdBitmap_WriteToFile(stdFile_t file, tBitmap* bitmap);

// Converts every frame (and the colour key) to the format. Nothing changes when the formats are equal
// or both indexed. A depth the converters do not handle is refused with an error (0) before any
// frame is touched.
int stdBitmap_ConvertFormat(const tColorFormat* format, tBitmap* bitmap);
// Replaces 24-bit frames by 16-bit RGB 5-5-5 ones; a bitmap of another depth is left as it is.
tBitmap* stdBitmap_Convert24To16(tBitmap* bitmap);
// A one-frame bitmap holding a copy of the buffer, its palette copied when it has one.
tBitmap* stdBitmap_FromVBuffer(tVBuffer* buffer, int surface, int videoMemory);

// An empty bitmap with a zeroed frame array of frameCount entries; the palette (768 bytes from the
// host allocator, or null) is taken over, not copied. Null for a count outside 0..STDBITMAP_MAX_FRAMES.
tBitmap* stdBitmap_New(int frameCount, uint8_t* palette, int type, int flags, const tColorFormat* format);
int stdBitmap_Init(tBitmap* bitmap, int frameCount, uint8_t* palette, int type, int flags,
                   const tColorFormat* format);
// Stores a frame, which the bitmap then owns; an index outside the frame array is ignored (0).
int stdBitmap_SetFrame(tBitmap* bitmap, int index, tVBuffer* frame);

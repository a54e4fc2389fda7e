#pragma once
// GIF files (GIF87a and GIF89a): 8-bit paletted pictures, LZW compressed. The reader takes the first
// image of a file, with or without a global colour table, skipping any extension blocks before it;
// the writer makes one GIF89a image with a global table of 256 entries.

#include "stdBytes.h"

#include <cstdint>
#include <vector>

struct tBitmap;

constexpr int STDGIF_MAX_CODE_BITS = 12;
constexpr int STDGIF_MAX_CODES = 1 << STDGIF_MAX_CODE_BITS;
constexpr int STDGIF_MAX_BLOCK = 254;  // data sub-block length the writer uses
constexpr int STDGIF_HASH_SIZE = 5003; // the writer's string table, a prime about 120% of 4096

// Reads LZW codes least-significant bit first across the image data sub-blocks that follow the
// reader's position.
struct tGifCodeReader
{
    tByteReader* data;
    int codeSize;  // bits per code, set by the decoder
    uint32_t bits; // read but not yet used, lowest first
    int bitCount;
    int blockLeft; // bytes left in the current sub-block
    bool ended;    // the zero-length block was met, or the file ran out
};

// Packs codes into data sub-blocks appended to `out`.
struct tGifCodeWriter
{
    std::vector<uint8_t>* out;
    int codeSize; // bits per code, set by the encoder
    uint32_t bits;
    int bitCount;
    uint8_t block[STDGIF_MAX_BLOCK];
    int blockSize;
};

// A new one-frame bitmap, or null with an error.
tBitmap* stdGif_Load(const char* name, int surface, int videoMemory);
// Writes the first frame, which must be 8-bit indexed, with the bitmap's palette; 1 or 0.
int stdGif_Write(const char* name, tBitmap* bitmap);

// The next code, or -1 when the sub-blocks end or the file runs out.
int stdGif_ReadCode(tGifCodeReader* reader);
// Appends a code of the writer's current size.
void stdGif_WriteCode(tGifCodeWriter* writer, int code);
// Writes out the bits still held, the last sub-block and the zero-length block that ends the data.
void stdGif_FlushCodes(tGifCodeWriter* writer);

#pragma once
// IFF picture files (.lbm), the chunky "PBM " kind: 8-bit paletted pictures, one byte per pixel, each
// row as wide as the picture rounded up to even. The chunks "BMHD" (the header, big-endian), "CMAP"
// (the palette) and "BODY" (the rows, raw or packed with ByteRun1) are found by walking the chunk
// list of the "FORM". Planar ("ILBM") pictures are refused.

#include <cstdint>
#include <vector>

struct tBitmap;

constexpr int STDLBM_MAX_RUN = 128;

// A new one-frame bitmap (an odd width gives a frame one pixel wider), or null with an error.
tBitmap* stdLbm_Load(const char* name, int surface, int videoMemory);
// Writes the first frame, which must be 8-bit indexed, with the bitmap's palette, its rows packed;
// 1 or 0.
int stdLbm_Write(const char* name, tBitmap* bitmap);

// Packs one row at a time with ByteRun1: a control byte n of 0..127 is followed by n + 1 bytes as
// they are; -1..-127 by one byte repeated 1 - n times. Runs hold at most 128 bytes and never cross
// the row's end.
struct tLbmPacker
{
    std::vector<uint8_t>* out;
    int state;     // nothing held, one byte pending, a repeat run or a literal run
    uint8_t value; // the pending byte, or the byte a repeat run repeats
    int repeatCount;
    uint8_t literal[STDLBM_MAX_RUN];
    int literalCount;
};

// Feeds one byte of the current row.
void stdLbm_PackByte(tLbmPacker* packer, uint8_t byte);
// Ends the row: whatever is held is written out.
void stdLbm_PackRowEnd(tLbmPacker* packer);

#pragma once
// PCX files (ZSoft, version 5): 8-bit paletted pictures, one frame. The software display path saves
// its screenshots with the writer.
//
// The file, little-endian: a 128-byte header, the rows run-length encoded (a byte with both top bits
// set counts its low 6 bits of the byte after it; any other byte is one pixel), then the byte 12 and a
// 768-byte palette.

#include <cstdint>
#include <vector>

struct tBitmap;

constexpr int STDPCX_HEADER_SIZE = 128;
constexpr uint8_t STDPCX_MANUFACTURER = 10;
constexpr uint8_t STDPCX_PALETTE_MARKER = 12;
constexpr int STDPCX_MAX_RUN = 63;

// A new one-frame bitmap, or null with an error.
tBitmap* stdPcx_Load(const char* name, int surface, int videoMemory);
// Writes the first frame, which must be 8-bit indexed, with the bitmap's palette; 1 or 0.
int stdPcx_Write(const char* name, tBitmap* bitmap);

// Appends one row run-length encoded: runs of equal bytes of at most 63 that never cross the row's
// end; a run longer than 1, or a single byte of 192 or more, becomes 0xC0 + length and the byte.
void stdPcx_EncodeRow(const uint8_t* row, int32_t length, std::vector<uint8_t>* out);

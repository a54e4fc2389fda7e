#pragma once
// Windows bitmap files (.bmp): 8-bit paletted pictures (uncompressed or RLE8) and uncompressed
// 24-bit ones, one frame. The hardware display path saves its screenshots with the writer, which
// always writes the 40-byte information header; the reader also takes the longer ones (52, 56, 108
// and 124 bytes) that common tools write, whose first 40 bytes are the same.
//
// The file, little-endian: a 14-byte file header ("BM", file size, two reserved words, offset of the
// pixels), a 40-byte information header (its size, width, height, planes, bits per pixel,
// compression, image size, two resolutions, colours used, colours important), for 8-bit pictures a
// colour table of blue, green, red, 0 entries, then the rows bottom-up (top-down when the height is
// negative), each padded to a multiple of 4 bytes. A 24-bit pixel is the bytes blue, green, red: the
// reader keeps them as they are, in stdColor_Bgr24Format (red at shift 0 under the 24-bit rule of
// stdColor.h).

struct tBitmap;

// A new one-frame bitmap, or null with an error.
tBitmap* stdBmp_Load(const char* name, int surface, int videoMemory);
// Reads into a cleared record; 1, or 0 with an error and the record left cleared.
int stdBmp_Read(const char* name, tBitmap* bitmap, int surface, int videoMemory);
// Writes the first frame (8-bit indexed with the bitmap's palette, or 24-bit RGB in any channel
// layout, stored as blue, green, red); 1 or 0.
int stdBmp_Write(const char* name, tBitmap* bitmap);

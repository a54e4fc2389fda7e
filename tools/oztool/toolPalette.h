#pragma once
// Palettes for the colormap and material verbs: the built-in procedural palette and palette text
// files ("r g b" per line, up to 256 lines, '#' starts a comment).

#include <cstdint>

struct tBitmap;

// Entry 0 black, 1..15 greys, 16..31 strong fixed colours, then fourteen hue ramps of sixteen shades
// each, dark to bright, and entry 255 white.
void ozTool_BuiltinPalette(uint8_t* palette);

// Entries the file does not give stay black. 0 after printing the error.
int ozTool_ReadPaletteText(const char* path, uint8_t* palette);

// Turns an 8-bit bitmap into one of the 16-bit display modes' pictures (red 5, green 6, blue 5 bits)
// through its own palette, else `palette`, else the built-in one; its colour key becomes the key
// entry's pixel, and any other entry that would come out as that pixel is moved one step of blue off
// it, so that it is still drawn. 0 after printing the error.
int ozTool_BitmapToRgb16(tBitmap* bitmap, const uint8_t* palette);

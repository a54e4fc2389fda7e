#pragma once
// Palettes for the colormap and material verbs: the built-in procedural palette and palette text
// files ("r g b" per line, up to 256 lines, '#' starts a comment).

#include <cstdint>

// Entry 0 black, 1..15 greys, 16..31 strong fixed colours, then fourteen hue ramps of sixteen shades
// each, dark to bright, and entry 255 white.
void ozTool_BuiltinPalette(uint8_t* palette);

// Entries the file does not give stay black. 0 after printing the error.
int ozTool_ReadPaletteText(const char* path, uint8_t* palette);

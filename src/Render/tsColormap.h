#pragma once
// Colormaps (.cmp): the palette of an 8-bit view and the lookup tables with which the software
// rasterisers shade and blend palette indices: 64 light levels and an optional 256x256 translucency
// table. A 16-bit colormap carries a 5-6-5 light table and an inverse colour table instead.
//
// The render library keeps two current colormaps: the one stamped into every queued polygon and the
// display colormap whose palette feeds the 3-D device's texture palettes. A file that is not a
// colormap, or one that is damaged, still yields a usable record: the grey ramp.

#include <cstddef>
#include <cstdint>

struct tColorFormat;

constexpr uint32_t TSCOLORMAP_TRANSLUCENT = 0x1; // a translucency table is present
constexpr uint32_t TSCOLORMAP_16BIT = 0x4;       // 16-bit tables instead of the 8-bit light table

constexpr int TSCOLORMAP_NAME_SIZE = 32;
constexpr int TSCOLORMAP_LIGHT_LEVELS = 64; // row 63 is full light
constexpr int TSCOLORMAP_COLOURS = 256;
constexpr int TSCOLORMAP_PALETTE_BYTES = 768;
constexpr size_t TSCOLORMAP_LIGHT_TABLE_BYTES = TSCOLORMAP_LIGHT_LEVELS * TSCOLORMAP_COLOURS;
constexpr size_t TSCOLORMAP_TRANSLUCENCY_BYTES = TSCOLORMAP_COLOURS * TSCOLORMAP_COLOURS;
constexpr size_t TSCOLORMAP_INVERSE_BYTES = 65536;
constexpr size_t TSCOLORMAP_TABLE_ALIGN = 256; // every table row starts on a 256-byte boundary
constexpr int32_t TSCOLORMAP_VERSION = 30;
// The alpha of translucent textures on a device that cannot blend vertex alpha.
constexpr int TSCOLORMAP_TEXTURE_ALPHA = 90;
constexpr size_t TSCOLORMAP_HEADER_BYTES = 64;

constexpr const char* TSCOLORMAP_GREYRAMP_NAME = "GREYRAMP.CMP";

struct tsColormap
{
    char name[TSCOLORMAP_NAME_SIZE]; // the file-name part of the path it was read from
    uint32_t flags;
    float tint[3]; // red, green, blue as stored in the file
    uint8_t palette[TSCOLORMAP_PALETTE_BYTES];
    uint8_t* lightTable;        // [level * 256 + colour]; null in a 16-bit colormap
    void* lightTableBlock;      // the allocation behind it
    uint8_t* translucencyTable; // [a * 256 + b]: colour a drawn over colour b; null without the flag
    void* translucencyTableBlock;
    uint16_t* lightTable16; // [level * 256 + colour] as 5-6-5 pixels; 16-bit colormaps only
    uint8_t* inverseTable;  // 5-6-5 pixel to palette index; 16-bit colormaps with the flag only
};

extern tsColormap* tsColormap_current;
extern tsColormap* tsColormap_display;

// Allocates a record and reads the file into it; null when the file does not open.
tsColormap* tsColormap_Load(const char* path);
// Reads a .cmp file into a caller's record, which it clears first. 0 only when the file does not
// open; a file that is not a colormap, is cut short or is damaged, or a table that cannot be
// allocated, leaves the grey ramp in the record and still gives 1.
int tsColormap_LoadEntry(const char* path, tsColormap* colormap);
// Free the tables (and, for Free, the record); either stops the record being current or displayed.
void tsColormap_Free(tsColormap* colormap);
void tsColormap_FreeEntry(tsColormap* colormap);

// Makes the record current; while no display colormap is set, a record also becomes the display one.
int tsColormap_SetCurrent(tsColormap* colormap);
int tsColormap_SetDisplay(tsColormap* colormap);

// Writes the record in the .cmp format. A 16-bit record with the translucency flag writes its
// 5-6-5 inverse table and a 5-5-5 one built from its palette. 0 when the record lacks a table its
// flags promise or the file cannot be written.
int tsColormap_Write(const char* path, const tsColormap* colormap);

// Table builders. The shaded colours are matched against palette entries 1 to 254 only.
void tsColormap_BuildLightTable(uint8_t* table, const uint8_t* palette, float fadeRed, float fadeGreen,
                                float fadeBlue);
void tsColormap_BuildLightTable16(uint16_t* table, const uint8_t* palette, float fadeRed, float fadeGreen,
                                  float fadeBlue, const tColorFormat* format);
void tsColormap_BuildInverseTable(uint8_t* table, const uint8_t* palette, const tColorFormat* format);
void tsColormap_BuildTranslucencyTable(uint8_t* table, const uint8_t* palette, float alpha);

// Replaces whatever tables the record holds with the grey ramp: palette entry i = (i, i, i) and a
// light table whose rows dim each colour linearly. 0 when the light table cannot be allocated.
int tsColormap_MakeGreyRamp(tsColormap* colormap);

// The 5-6-5 and 5-5-5 pixel formats of 16-bit colormaps.
void tsColormap_Format565(tColorFormat* format);
void tsColormap_Format555(tColorFormat* format);

/*
 * Loads, builds, writes and frees colormaps: a palette plus lookup tables that give the shaded or
 * blended colour for a palette index without arithmetic per pixel. Loading parses the header, then
 * reads the stored tables or, for 16-bit colormaps, computes the light table from the palette;
 * content that cannot be used is replaced by a grey ramp. The build routines share one table
 * layout, a row per light level or first colour and a column per palette index, and match colours
 * back to the palette by nearest search. Two module pointers name the current and display
 * colormaps without owning them, so freeing a record also clears them.
 */
#include "tsColormap.h"

#include "tsRender.h"

#include "std3D.h"
#include "stdBytes.h"
#include "stdColor.h"
#include "stdCore.h"
#include "stdHostFile.h"
#include "stdString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

tsColormap* tsColormap_current;
tsColormap* tsColormap_display;

namespace
{
constexpr uint8_t TSCOLORMAP_MAGIC[4] = {'C', 'M', 'P', ' '};
constexpr size_t TSCOLORMAP_RESERVED_BYTES = 40;
// Colours below this index keep their value at every light level: the fixed colours of the palette.
constexpr int TSCOLORMAP_FIRST_SHADED = 32;
// Shaded colours are matched against entries 1..254; 0 and 255 are left to the system.
constexpr int TSCOLORMAP_SEARCH_FIRST = 1;
constexpr int TSCOLORMAP_SEARCH_COUNT = 254;
// The reciprocal of the number of steps over which a colour fades. At 1/63, 63 steps cover the
// whole distance to the fade colour; at 1/64 it takes 64, which matches a table whose top row has
// already moved one step.
constexpr float TSCOLORMAP_STEP_8BIT = 0.015873017f; // 1/63
constexpr float TSCOLORMAP_STEP_16BIT = 0.015625f;   // 1/64

int Nearest(const uint8_t* palette, float r, float g, float b)
{
    // The search starts at entry 1, so its result counts from there and the offset must be added
    // back: a match on the first searched entry returns 0 and becomes palette index 1.
    return stdColor_FindClosest(palette + 3 * TSCOLORMAP_SEARCH_FIRST, TSCOLORMAP_SEARCH_COUNT, r, g, b) +
           TSCOLORMAP_SEARCH_FIRST;
}

uint16_t Pack(const tColorFormat* f, int r, int g, int b)
{
    // Channels must already lie in 0..255. A negative int would become a huge unsigned value here,
    // which is why faded colours go through RoundChannel first.
    return static_cast<uint16_t>(
        stdColor_PackRgb(f, static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b)));
}

int RoundChannel(float v)
{
    // Half away from zero, kept to a channel value so that nothing spills into the next channel.
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

// A table block with room to move its start up to the next 256-byte boundary.
uint8_t* AllocAligned(size_t bytes, void** block)
{
    *block = tsRender_Alloc(bytes + TSCOLORMAP_TABLE_ALIGN);
    if (!*block) return nullptr;
    // Rounds up to the next multiple of the alignment. With 256, a block at 0x1010 gives (0x1010 +
    // 0xFF) & ~0xFF = 0x1100, so the table starts 0xF0 bytes in. The shift is at most 255 bytes,
    // which the extra room requested above covers. Only *block may be freed, since the returned
    // pointer usually lies inside the allocation.
    const uintptr_t start = reinterpret_cast<uintptr_t>(*block);
    const uintptr_t aligned = (start + TSCOLORMAP_TABLE_ALIGN - 1) & ~(uintptr_t{TSCOLORMAP_TABLE_ALIGN} - 1);
    return static_cast<uint8_t*>(*block) + (aligned - start);
}

// A table of the file read into a fresh aligned block; false when it cannot be allocated or the file is
// cut short, the block then staying in *block for the caller to release.
bool ReadAligned(stdFile_t file, size_t bytes, uint8_t** table, void** block)
{
    *table = AllocAligned(bytes, block);
    return *table && stdHostFile_ReadExact(tsRender_host, file, *table, bytes);
}

// Frees every table the record holds and nulls the pointers; the pointers of the module stay.
void ReleaseTables(tsColormap* colormap)
{
    // The two aligned tables are freed through their block pointers; lightTable and
    // translucencyTable merely point into those blocks. Every pointer must be null or own a live
    // allocation, so a record has to be initialised before it gets here. Nulling them afterwards
    // keeps a second release from freeing the same memory again.
    tsRender_Free(colormap->lightTableBlock);
    tsRender_Free(colormap->translucencyTableBlock);
    tsRender_Free(colormap->lightTable16);
    tsRender_Free(colormap->inverseTable);
    colormap->lightTable = nullptr;
    colormap->lightTableBlock = nullptr;
    colormap->translucencyTable = nullptr;
    colormap->translucencyTableBlock = nullptr;
    colormap->lightTable16 = nullptr;
    colormap->inverseTable = nullptr;
}

// Reads the tables the header's flags promise. 0 when the file is cut short or a table cannot be
// allocated; what was allocated stays in the record for the caller to release.
int ReadTables(stdFile_t file, tsColormap* colormap)
{
    if (colormap->flags & TSCOLORMAP_16BIT)
    {
        // The 8-bit table has one byte per entry, so its byte size is also the entry count of this
        // one. The 16-bit light table is not stored in the file: it is computed from the palette,
        // which must therefore be read first, and fades to black.
        colormap->lightTable16 =
            static_cast<uint16_t*>(tsRender_Alloc(TSCOLORMAP_LIGHT_TABLE_BYTES * sizeof(uint16_t)));
        if (!colormap->lightTable16) return 0;
        tColorFormat format;
        tsColormap_Format565(&format);
        tsColormap_BuildLightTable16(colormap->lightTable16, colormap->palette, 0.0f, 0.0f, 0.0f, &format);
        if (colormap->flags & TSCOLORMAP_TRANSLUCENT)
        {
            // The reads follow the file's order: translucency table, then the 5-6-5 inverse table.
            // Swapping them would fill both with the wrong bytes.
            if (!ReadAligned(file, TSCOLORMAP_TRANSLUCENCY_BYTES, &colormap->translucencyTable,
                             &colormap->translucencyTableBlock))
                return 0;
            // Only the first inverse table (5-6-5) is kept; the 5-5-5 one after it is not read.
            colormap->inverseTable = static_cast<uint8_t*>(tsRender_Alloc(TSCOLORMAP_INVERSE_BYTES));
            if (!colormap->inverseTable) return 0;
            if (!stdHostFile_ReadExact(tsRender_host, file, colormap->inverseTable, TSCOLORMAP_INVERSE_BYTES))
                return 0;
        }
        return 1;
    }

    if (!ReadAligned(file, TSCOLORMAP_LIGHT_TABLE_BYTES, &colormap->lightTable, &colormap->lightTableBlock))
        return 0;
    // Without the translucency flag this succeeds at once and translucencyTable stays null, so
    // users of the table must test the flag or the pointer.
    return !(colormap->flags & TSCOLORMAP_TRANSLUCENT) ||
           ReadAligned(file, TSCOLORMAP_TRANSLUCENCY_BYTES, &colormap->translucencyTable,
                       &colormap->translucencyTableBlock);
}

void ForgetRecord(const tsColormap* colormap)
{
    // Compares addresses only and does not look into the record, so it also works once the tables
    // are gone.
    if (tsColormap_current == colormap) tsColormap_current = nullptr;
    if (tsColormap_display == colormap) tsColormap_display = nullptr;
}
} // namespace

// Red takes 5 bits from bit 11, green 6 bits from bit 5 and blue 5 bits from bit 0. The 3, 2, 3
// are the low bits an 8-bit channel loses, 8 minus its width: red 255 becomes 255 >> 3 = 31, at
// bit 11 0xF800.
void tsColormap_Format565(tColorFormat* format)
{
    *format = tColorFormat{STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
}

// Green has one bit less than in 5-6-5, so red moves down to bit 10 and bit 15 stays unused.
void tsColormap_Format555(tColorFormat* format)
{
    *format = tColorFormat{STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
}

tsColormap* tsColormap_Load(const char* path)
{
    auto* colormap = static_cast<tsColormap*>(tsRender_Alloc(sizeof(tsColormap)));
    if (!colormap) return nullptr;
    // A failing tsColormap_LoadEntry has not allocated any tables, and may not even have
    // initialised the record, so only the record's own memory is released here. tsColormap_Free
    // would read its pointers.
    if (!tsColormap_LoadEntry(path, colormap))
    {
        tsRender_Free(colormap);
        return nullptr;
    }
    return colormap;
}

// Fills a record the caller owns. It returns 0 only for a missing argument or host, or a file that
// does not open; bad content yields the grey ramp and 1, so success does not prove that the file
// was used. The record is reset without freeing anything, so one that already holds tables must go
// through tsColormap_FreeEntry first.
int tsColormap_LoadEntry(const char* path, tsColormap* colormap)
{
    if (!path || !colormap || !tsRender_host) return 0;
    *colormap = tsColormap{};
    const stdFile_t file = tsRender_host->fileOpen(path, "rb");
    if (!file) return 0;
    stdString_SafeCopy(colormap->name, stdCore_FilePart(path), sizeof(colormap->name));

    uint8_t header[TSCOLORMAP_HEADER_BYTES];
    const int whole = stdHostFile_ReadExact(tsRender_host, file, header, sizeof(header));
    tByteReader reader = stdBytes_Reader(header, sizeof(header));
    uint8_t magic[4];
    stdBytes_ReadBytes(&reader, magic, sizeof(magic));
    stdBytes_ReadI32(&reader); // the version is not checked
    // Flags and tint are taken before the magic is verified. That does no harm, because
    // tsColormap_MakeGreyRamp overwrites both when the header is rejected.
    colormap->flags = stdBytes_ReadU32(&reader);
    for (float& channel : colormap->tint)
        channel = stdBytes_ReadF32(&reader);

    if (!whole || std::memcmp(magic, TSCOLORMAP_MAGIC, sizeof(magic)) != 0)
    {
        // Not a colormap at all: the documented stand-in, without a word.
        tsRender_host->fileClose(file);
        tsColormap_MakeGreyRamp(colormap);
        return 1;
    }

    // The palette must come before the tables, since the 16-bit light table is derived from it. If
    // a later table fails, those already allocated remain in the record, and
    // tsColormap_MakeGreyRamp releases them before building its own.
    if (!stdHostFile_ReadExact(tsRender_host, file, colormap->palette, sizeof(colormap->palette)) ||
        !ReadTables(file, colormap))
    {
        tsRender_host->fileClose(file);
        STD_REPORT(printWarning, "Colormap '%s' is damaged or short; using the grey ramp.\n", path);
        tsColormap_MakeGreyRamp(colormap);
        return 1;
    }
    tsRender_host->fileClose(file);
    return 1;
}

void tsColormap_Free(tsColormap* colormap)
{
    if (!colormap) return;
    // Tables first: their pointers live in the record that is freed next.
    tsColormap_FreeEntry(colormap);
    tsRender_Free(colormap);
}

// Releases what the record holds but not the record itself, for records embedded in or owned by
// something else. The pointers are nulled, so the record can be loaded again.
void tsColormap_FreeEntry(tsColormap* colormap)
{
    if (!colormap) return;
    ReleaseTables(colormap);
    // The rasterisers read the current and display colormaps' tables: neither may outlive them.
    ForgetRecord(colormap);
}

// Null is accepted and clears the current colormap while the display one stays. The first colormap
// set while there is no display colormap takes that role too, which also happens after the display
// colormap was freed.
int tsColormap_SetCurrent(tsColormap* colormap)
{
    tsColormap_current = colormap;
    if (!tsColormap_display && colormap)
    {
        tsColormap_display = colormap;
        // On the 3-D path the display palette is also what 8-bit textures are expanded through.
        if (tsRender_GetDisplayKind() > 0) std3D_MakeTexturePalettes(colormap->palette, TSCOLORMAP_TEXTURE_ALPHA);
    }
    return 1;
}

int tsColormap_SetDisplay(tsColormap* colormap)
{
    if (!colormap) return 0;
    // Setting the same record again does nothing, so a palette edited in place does not reach the
    // texture palettes this way.
    if (colormap != tsColormap_display)
    {
        tsColormap_display = colormap;
        if (tsRender_GetDisplayKind() > 0) std3D_MakeTexturePalettes(colormap->palette, TSCOLORMAP_TEXTURE_ALPHA);
    }
    return 1;
}

// Everything is checked and assembled in memory before the file is opened, so a record lacking a
// table leaves an existing file untouched. Returns 1 only when every byte was written.
int tsColormap_Write(const char* path, const tsColormap* colormap)
{
    if (!path || !colormap || !tsRender_host) return 0;
    const bool sixteen = colormap->flags & TSCOLORMAP_16BIT;
    const bool translucent = colormap->flags & TSCOLORMAP_TRANSLUCENT;
    // lightTable16 is not required, because it is never written: loading rebuilds it from the
    // palette.
    if ((!sixteen && !colormap->lightTable) || (translucent && !colormap->translucencyTable) ||
        (sixteen && translucent && !colormap->inverseTable))
    {
        STD_REPORT(printError, "Colormap '%s' lacks a table its flags promise; not written.\n", path);
        return 0;
    }

    std::vector<uint8_t> bytes;
    tByteWriter w = stdBytes_Writer(&bytes);
    stdBytes_WriteBytes(&w, TSCOLORMAP_MAGIC, sizeof(TSCOLORMAP_MAGIC));
    stdBytes_WriteI32(&w, TSCOLORMAP_VERSION);
    stdBytes_WriteU32(&w, colormap->flags);
    for (float channel : colormap->tint)
        stdBytes_WriteF32(&w, channel);
    // These zeros must fill the header up to TSCOLORMAP_HEADER_BYTES, as tsColormap_LoadEntry
    // expects the palette right behind it.
    stdBytes_WriteZeros(&w, TSCOLORMAP_RESERVED_BYTES);
    stdBytes_WriteBytes(&w, colormap->palette, sizeof(colormap->palette));
    if (!sixteen)
    {
        stdBytes_WriteBytes(&w, colormap->lightTable, TSCOLORMAP_LIGHT_TABLE_BYTES);
        if (translucent) stdBytes_WriteBytes(&w, colormap->translucencyTable, TSCOLORMAP_TRANSLUCENCY_BYTES);
    }
    else if (translucent)
    {
        // The record keeps only the 5-6-5 inverse table; the file also carries a 5-5-5 one, which the
        // palette gives back.
        std::vector<uint8_t> inverse555(TSCOLORMAP_INVERSE_BYTES);
        tColorFormat format;
        tsColormap_Format555(&format);
        tsColormap_BuildInverseTable(inverse555.data(), colormap->palette, &format);
        stdBytes_WriteBytes(&w, colormap->translucencyTable, TSCOLORMAP_TRANSLUCENCY_BYTES);
        stdBytes_WriteBytes(&w, colormap->inverseTable, TSCOLORMAP_INVERSE_BYTES);
        stdBytes_WriteBytes(&w, inverse555.data(), inverse555.size());
    }

    const stdFile_t file = tsRender_host->fileOpen(path, "wb");
    if (!file) return 0;
    const size_t written = tsRender_host->fileWrite(file, bytes.data(), bytes.size());
    tsRender_host->fileClose(file);
    return written == bytes.size();
}

// Row by level, column by colour. The top level holds each colour's own index, and every level
// below moves one step closer to the fade colour before the nearest palette entry is looked up.
// With a channel of 126 fading to 0, the step is about -2, so the row below the top searches for
// 124 and the next for 122.
void tsColormap_BuildLightTable(uint8_t* table, const uint8_t* palette, float fadeRed, float fadeGreen,
                                float fadeBlue)
{
    for (int c = 0; c < TSCOLORMAP_COLOURS; ++c)
    {
        if (c < TSCOLORMAP_FIRST_SHADED)
        {
            for (int level = 0; level < TSCOLORMAP_LIGHT_LEVELS; ++level)
                table[level * TSCOLORMAP_COLOURS + c] = static_cast<uint8_t>(c);
            continue;
        }
        float r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
        const float stepR = (fadeRed - r) * TSCOLORMAP_STEP_8BIT;
        const float stepG = (fadeGreen - g) * TSCOLORMAP_STEP_8BIT;
        const float stepB = (fadeBlue - b) * TSCOLORMAP_STEP_8BIT;
        table[(TSCOLORMAP_LIGHT_LEVELS - 1) * TSCOLORMAP_COLOURS + c] = static_cast<uint8_t>(c);
        for (int level = TSCOLORMAP_LIGHT_LEVELS - 2; level >= 0; --level)
        {
            // The running colour stays unrounded and is not taken from the matched entry, so
            // matching errors do not build up from level to level.
            r += stepR;
            g += stepG;
            b += stepB;
            table[level * TSCOLORMAP_COLOURS + c] = static_cast<uint8_t>(Nearest(palette, r, g, b));
        }
    }
}

// Same layout as the 8-bit table, but each entry is a packed pixel in the given format, so no
// palette search is needed. A channel of 128 fading to 0 steps by -2: the top row holds 126, the
// next 124. Colours below 32 are packed unchanged at every level.
void tsColormap_BuildLightTable16(uint16_t* table, const uint8_t* palette, float fadeRed, float fadeGreen,
                                  float fadeBlue, const tColorFormat* format)
{
    for (int c = 0; c < TSCOLORMAP_COLOURS; ++c)
    {
        const int pr = palette[3 * c], pg = palette[3 * c + 1], pb = palette[3 * c + 2];
        if (c < TSCOLORMAP_FIRST_SHADED)
        {
            const uint16_t pixel = Pack(format, pr, pg, pb);
            for (int level = 0; level < TSCOLORMAP_LIGHT_LEVELS; ++level)
                table[level * TSCOLORMAP_COLOURS + c] = pixel;
            continue;
        }
        float r = static_cast<float>(pr), g = static_cast<float>(pg), b = static_cast<float>(pb);
        const float stepR = (fadeRed - r) * TSCOLORMAP_STEP_16BIT;
        const float stepG = (fadeGreen - g) * TSCOLORMAP_STEP_16BIT;
        const float stepB = (fadeBlue - b) * TSCOLORMAP_STEP_16BIT;
        // Unlike the 8-bit table, even the brightest row is one step towards the fade colour.
        for (int level = TSCOLORMAP_LIGHT_LEVELS - 1; level >= 0; --level)
        {
            r += stepR;
            g += stepG;
            b += stepB;
            table[level * TSCOLORMAP_COLOURS + c] =
                Pack(format, RoundChannel(r), RoundChannel(g), RoundChannel(b));
        }
    }
}

// Uses the packed pixel value itself as the index: each is unpacked to its channels and mapped to
// the closest palette entry in 1..254. The table is valid only for the format it was built with,
// as the same value means another colour in another format.
void tsColormap_BuildInverseTable(uint8_t* table, const uint8_t* palette, const tColorFormat* format)
{
    for (uint32_t v = 0; v < TSCOLORMAP_INVERSE_BYTES; ++v)
    {
        uint32_t r, g, b;
        stdColor_UnpackRgb(format, v, &r, &g, &b);
        table[v] = static_cast<uint8_t>(
            Nearest(palette, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)));
    }
}

// Row a is weighted by alpha and column b by 1 - alpha, so swapping the two indices gives another
// blend unless alpha is 0.5. At alpha 0.25, channels of 200 and 100 mix to 50 + 75 = 125 before
// the palette search. alpha should lie in 0..1. Each pair of colours costs a full search, which
// makes this a routine for preparing data, not for drawing.
void tsColormap_BuildTranslucencyTable(uint8_t* table, const uint8_t* palette, float alpha)
{
    const float beta = 1.0f - alpha;
    for (int a = 0; a < TSCOLORMAP_COLOURS; ++a)
    {
        const float ar = alpha * palette[3 * a], ag = alpha * palette[3 * a + 1],
                    ab = alpha * palette[3 * a + 2];
        for (int b = 0; b < TSCOLORMAP_COLOURS; ++b)
        {
            const float r = ar + beta * palette[3 * b];
            const float g = ag + beta * palette[3 * b + 1];
            const float bl = ab + beta * palette[3 * b + 2];
            table[a * TSCOLORMAP_COLOURS + b] = static_cast<uint8_t>(Nearest(palette, r, g, bl));
        }
    }
}

// Turns an initialised record into a plain 8-bit colormap, dropping its tables, name, flags and
// tint. Adding half the divisor rounds the scaled index to nearest: with 64 levels, colour 200 at
// level 32 gives (6400 + 31) / 63 = 102, where plain division would give 101. Unlike in
// tsColormap_BuildLightTable, colours below 32 darken too. Returns 0 for null or when the light
// table cannot be allocated.
int tsColormap_MakeGreyRamp(tsColormap* colormap)
{
    if (!colormap) return 0;
    ReleaseTables(colormap);
    std::memset(colormap->name, 0, sizeof(colormap->name));
    stdString_SafeCopy(colormap->name, TSCOLORMAP_GREYRAMP_NAME, sizeof(colormap->name));
    colormap->flags = 0;
    colormap->tint[0] = colormap->tint[1] = colormap->tint[2] = 1.0f;
    for (int i = 0; i < TSCOLORMAP_COLOURS; ++i)
        colormap->palette[3 * i] = colormap->palette[3 * i + 1] = colormap->palette[3 * i + 2] =
            static_cast<uint8_t>(i);
    colormap->lightTable = AllocAligned(TSCOLORMAP_LIGHT_TABLE_BYTES, &colormap->lightTableBlock);
    if (!colormap->lightTable) return 0;
    // In a grey palette index and brightness are the same thing, so a level scales the index.
    for (int level = 0; level < TSCOLORMAP_LIGHT_LEVELS; ++level)
        for (int c = 0; c < TSCOLORMAP_COLOURS; ++c)
            colormap->lightTable[level * TSCOLORMAP_COLOURS + c] = static_cast<uint8_t>(
                (c * level + (TSCOLORMAP_LIGHT_LEVELS - 1) / 2) / (TSCOLORMAP_LIGHT_LEVELS - 1));
    return 1;
}

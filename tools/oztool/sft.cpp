// oztool sft: makes the game's .sft fonts from the pixel font drawn below, and shows what a .sft file
// holds, through the font module's own writer and reader.
//
// The font is our own: printable ASCII and a hollow box for character 127 (the default character,
// drawn for anything the font lacks), 7 rows above the baseline and 2 below, at most 5 pixels wide.
// Options scale it up, give it a drop shadow and choose its palette indices, so one table serves the
// small head-up display text and the larger menu text.

#include "oztool.h"
#include "toolPalette.h"

#include "stdBitmap.h"
#include "stdFont.h"
#include "stdImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each table entry must supply all nine strings: one left out would become a null pointer, which
// BuildFont would then index. Rows 0 to 6 stand above the baseline, rows 7 and 8 below it, as in
// 'g' or 'p'.
constexpr int GLYPH_ROWS = 9;
// A character's place in the table is its code minus this value, so 'A' (65) is entry 33. The two
// bounds also size the table, 127 - 32 + 1 = 96 entries, and are handed to stdFont_New as the
// font's range, so the table and both bounds must change together.
constexpr uint16_t FIRST_CHAR = 32;
constexpr uint16_t LAST_CHAR = 127;
// Must lie between FIRST_CHAR and LAST_CHAR, so that the default character has a glyph of its own;
// here it is the last entry of the table.
constexpr uint16_t BOX_CHAR = 127;

// One glyph per character from 32 to 127, in order; '#' is ink. A glyph is as wide as its rows.
// clang-format off
constexpr const char* GLYPHS[LAST_CHAR - FIRST_CHAR + 1][GLYPH_ROWS] = {
    {"...", "...", "...", "...", "...", "...", "...", "...", "..."},                     // space
    {"#", "#", "#", "#", "#", ".", "#", ".", "."},                                       // !
    {"#.#", "#.#", "...", "...", "...", "...", "...", "...", "..."},                     // "
    {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#.", ".....", "....."},   // #
    {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#..", ".....", "....."},   // $
    {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##", ".....", "....."},   // %
    {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#", ".....", "....."},   // &
    {"#", "#", ".", ".", ".", ".", ".", ".", "."},                                       // '
    {".#", "#.", "#.", "#.", "#.", "#.", ".#", "..", ".."},                              // (
    {"#.", ".#", ".#", ".#", ".#", ".#", "#.", "..", ".."},                              // )
    {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", ".....", ".....", "....."},   // *
    {".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", ".....", "....."},   // +
    {"..", "..", "..", "..", "..", ".#", ".#", "#.", ".."},                              // ,
    {"....", "....", "....", "####", "....", "....", "....", "....", "...."},            // -
    {".", ".", ".", ".", ".", ".", "#", ".", "."},                                       // .
    {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#....", ".....", "....."},   // /
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", ".....", "....."},   // 0
    {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."},                     // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####", ".....", "....."},   // 2
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####.", ".....", "....."},   // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", ".....", "....."},   // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", ".....", "....."},   // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###.", ".....", "....."},   // 6
    {"#####", "....#", "...#.", "..#..", "..#..", ".#...", ".#...", ".....", "....."},   // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", ".....", "....."},   // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##..", ".....", "....."},   // 9
    {".", ".", "#", ".", ".", ".", "#", ".", "."},                                       // :
    {"..", "..", ".#", "..", "..", ".#", ".#", "#.", ".."},                              // ;
    {"...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#", "....", "...."},            // <
    {"....", "....", "####", "....", "####", "....", "....", "....", "...."},            // =
    {"#...", ".#..", "..#.", "...#", "..#.", ".#..", "#...", "....", "...."},            // >
    {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#..", ".....", "....."},   // ?
    {".###.", "#...#", "#.###", "#.#.#", "#.##.", "#....", ".####", ".....", "....."},   // @
    {"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#", ".....", "....."},   // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####.", ".....", "....."},   // B
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###.", ".....", "....."},   // C
    {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###..", ".....", "....."},   // D
    {"####", "#...", "#...", "###.", "#...", "#...", "####", "....", "...."},            // E
    {"####", "#...", "#...", "###.", "#...", "#...", "#...", "....", "...."},            // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####", ".....", "....."},   // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", ".....", "....."},   // H
    {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."},                     // I
    {"..##", "...#", "...#", "...#", "...#", "#..#", ".##.", "....", "...."},            // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#", ".....", "....."},   // K
    {"#...", "#...", "#...", "#...", "#...", "#...", "####", "....", "...."},            // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", ".....", "....."},   // M
    {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#", ".....", "....."},   // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", ".....", "....."},   // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#....", ".....", "....."},   // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#", ".....", "....."},   // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#", ".....", "....."},   // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####.", ".....", "....."},   // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", ".....", "....."},   // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", ".....", "....."},   // U
    {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", ".....", "....."},   // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#", ".....", "....."},   // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#", ".....", "....."},   // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#..", ".....", "....."},   // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####", ".....", "....."},   // Z
    {"###", "#..", "#..", "#..", "#..", "#..", "###", "...", "..."},                     // [
    {"#....", "#....", ".#...", "..#..", "...#.", "....#", "....#", ".....", "....."},   // backslash
    {"###", "..#", "..#", "..#", "..#", "..#", "###", "...", "..."},                     // ]
    {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", ".....", ".....", "....."},   // ^
    {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####", "....."},   // _
    {"#.", ".#", "..", "..", "..", "..", "..", "..", ".."},                              // `
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."},   // a
    {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####.", ".....", "....."},   // b
    {"....", "....", ".###", "#...", "#...", "#...", ".###", "....", "...."},            // c
    {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."},   // d
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."},   // e
    {"..##", ".#..", "####", ".#..", ".#..", ".#..", ".#..", "....", "...."},            // f
    {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."},   // g
    {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."},   // h
    {"#", ".", "#", "#", "#", "#", "#", ".", "."},                                       // i
    {"..#", "...", "..#", "..#", "..#", "..#", "..#", "#.#", ".#."},                     // j
    {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "....", "...."},            // k
    {"#.", "#.", "#.", "#.", "#.", "#.", ".#", "..", ".."},                              // l
    {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."},   // m
    {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."},   // n
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."},   // o
    {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."},   // p
    {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"},   // q
    {"....", "....", "#.##", "##..", "#...", "#...", "#...", "....", "...."},            // r
    {"....", "....", ".###", "#...", ".##.", "...#", "###.", "....", "...."},            // s
    {".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##", "....", "...."},            // t
    {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", ".....", "....."},   // u
    {".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", ".....", "....."},   // v
    {".....", ".....", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."},   // w
    {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", ".....", "....."},   // x
    {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."},   // y
    {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", ".....", "....."},   // z
    {"..#", ".#.", ".#.", "#..", ".#.", ".#.", "..#", "...", "..."},                     // {
    {"#", "#", "#", "#", "#", "#", "#", "#", "."},                                       // |
    {"#..", ".#.", ".#.", "..#", ".#.", ".#.", "#..", "...", "..."},                     // }
    {".....", ".....", ".#...", "#.#.#", "...#.", ".....", ".....", ".....", "....."},   // ~
    {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####", ".....", "....."},   // box
};
// clang-format on

struct tOptions
{
    // These are long because ParseInt stores through a long pointer. A shadow of -1 means none:
    // the option accepts only 0 to 255, so the value cannot come from the command line. The space
    // width counts unscaled font pixels and is multiplied by the scale later, while the spacing is
    // used as given.
    long ink = 1, key = 0, shadow = -1, spacing = 1, space = 3, scale = 1;
    // Empty when no palette was asked for, otherwise exactly STDCOLOR_PALETTE_BYTES long;
    // BuildFont copies that many bytes without checking the size again.
    std::vector<uint8_t> palette;
};

// Accepts a decimal number only if it fills the whole text and lies within low to high, both
// included. On failure the value is left alone, so an option keeps its default.
bool ParseInt(const char* text, long low, long high, long* value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // An empty text has to be tested by itself, since strtol gives 0 for it and leaves end on the
    // terminator, just as after a good number. For "12x" end stops at the x, and the text is
    // refused. A number too large for long comes back as the largest long, which the range test
    // then turns away, as no limit used here is above 255.
    if (!*text || *end || v < low || v > high) return false;
    *value = v;
    return true;
}

// The width in unscaled pixels, 1 for '!' and 5 for 'A'.
int GlyphWidth(int index)
{
    // Only the top row is measured, so all nine rows of a glyph must be equally long; with a
    // shorter row, BuildFont would read past the end of that string.
    return static_cast<int>(std::strlen(GLYPHS[index][0]));
}

// Builds the strip: the glyphs side by side, scaled, each one pixel wider and taller when it has a
// shadow, on the key colour.
tFont* BuildFont(const tOptions& o)
{
    const int count = LAST_CHAR - FIRST_CHAR + 1;
    // Compared with 0 rather than tested for truth, because palette index 0 is a valid shadow
    // colour.
    const int extra = o.shadow >= 0 ? 1 : 0;
    const int scale = static_cast<int>(o.scale);
    // The strip's width must be known before the bitmap is made, so the widths are summed first.
    // The sum has to use the same formula as the drawing loop below, or the last glyphs would be
    // drawn beyond the row. At scale 2 with a shadow, 'A' takes 5 * 2 + 1 = 11 columns and '!'
    // takes 3.
    int stripWidth = 0;
    for (int i = 0; i < count; ++i)
        stripWidth += GlyphWidth(i) * scale + extra;
    // The shadow adds one row for the whole strip, so scale 2 with a shadow gives 9 * 2 + 1 = 19
    // rows.
    const int stripHeight = GLYPH_ROWS * scale + extra;

    tFont* font = stdFont_New(static_cast<int>(o.spacing), static_cast<int>(o.space * scale), BOX_CHAR,
                              FIRST_CHAR, LAST_CHAR);
    if (!font) return nullptr;
    uint8_t* palette = nullptr;
    // Without a palette option the pointer stays null and the bitmap is created with no palette.
    if (!o.palette.empty())
    {
        palette = stdImage_NewPalette();
        if (palette) std::memcpy(palette, o.palette.data(), STDCOLOR_PALETTE_BYTES);
    }
    const tColorFormat format = stdImage_IndexedFormat();
    // The strip is stored in the font at once, so the callers have only the font to free.
    font->strip = stdImage_NewBitmap("FONTSTRIP", stripWidth, stripHeight, &format, palette, 0, 0);
    if (!font->strip)
    {
        stdFont_Free(font);
        return nullptr;
    }
    tBitmap* strip = font->strip;
    strip->type = 0;
    // The key is recorded twice, on the bitmap here and on its frame's buffer below, and the two
    // must agree.
    strip->flags |= STDBITMAP_FLAG_COLORKEY;
    strip->colorKey = static_cast<int32_t>(o.key);
    tVBuffer* frame = strip->frames[0];
    stdDisplay_VBufferSetColorKey(frame, strip->colorKey);
    // The drawing loop writes only ink and shadow pixels, so this fill is what gives the
    // background its key colour.
    stdDisplay_VBufferFill(frame, static_cast<int>(o.key), nullptr);

    // Tells whether a scaled pixel of glyph i falls on a '#'. Dividing by the scale maps each
    // block of scale by scale pixels to one table cell: at scale 2, x of 4 and 5 both read column
    // 2. The upper bounds matter because the shadow's extra column and row lie outside the table:
    // for 'A' at scale 2, x = 10 gives column 5, which is past its last.
    auto ink = [&](int i, int x, int y)
    {
        const int gx = x / scale, gy = y / scale;
        return gx >= 0 && gy >= 0 && gx < GlyphWidth(i) && gy < GLYPH_ROWS && GLYPHS[i][gy][gx] == '#';
    };
    // Left edge of the current glyph in the strip; after the last glyph it equals stripWidth.
    int column = 0;
    for (int i = 0; i < count; ++i)
    {
        // The recorded width includes the shadow's column, so whoever draws the glyph by its x and
        // width takes the shadow along.
        const int width = GlyphWidth(i) * scale + extra;
        font->range.glyphs[i].x = column;
        font->range.glyphs[i].width = width;
        for (int y = 0; y < stripHeight; ++y)
        {
            uint8_t* row = stdImage_Row(frame, y) + column;
            for (int x = 0; x < width; ++x)
            {
                // Ink is tested first, so it wins wherever it overlaps the shadow. The shadow is
                // the ink moved one strip pixel right and down, whatever the scale. At scale 1 the
                // '.' has its ink at column 0, row 6 and its shadow at column 1, row 7.
                if (ink(i, x, y))
                    row[x] = static_cast<uint8_t>(o.ink);
                else if (extra && ink(i, x - 1, y - 1))
                    row[x] = static_cast<uint8_t>(o.shadow);
            }
        }
        column += width;
    }
    return font;
}

// Takes the output path first, then pairs of option and value. Nothing is written until every
// option has been accepted, and a repeated option overrides the earlier one. ozTool_SftMain makes
// sure that argv[0] exists.
int Make(int argc, char** argv)
{
    const char* out = argv[0];
    // Catches a forgotten output path, as in "make --ink 2 ...", which would otherwise create a
    // file named after the option.
    if (ozTool_IsOptionLike(out)) return OZTOOL_USAGE;
    tOptions o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Stays null for an unknown option and for --palette, which takes a path instead of a
        // number and is handled first.
        long* target = arg == "--ink"       ? &o.ink
                       : arg == "--key"     ? &o.key
                       : arg == "--shadow"  ? &o.shadow
                       : arg == "--spacing" ? &o.spacing
                       : arg == "--space"   ? &o.space
                       : arg == "--scale"   ? &o.scale
                                            : nullptr;
        if (arg == "--palette" && i + 1 < argc)
        {
            // Gives the vector its full size before the loader writes through its data pointer.
            o.palette.assign(STDCOLOR_PALETTE_BYTES, 0);
            if (!stdColor_LoadPalette(argv[++i], o.palette.data()))
            {
                std::fprintf(stderr, "oztool: cannot read the 768-byte palette '%s'\n", argv[i]);
                return 1;
            }
            continue;
        }
        // The lowest scale is 1 because BuildFont divides by it; the other numbers may be 0.
        const long high = arg == "--scale" ? 8 : arg == "--spacing" || arg == "--space" ? 64 : 255;
        // The order of the tests matters: the target is known to be set and the value to exist
        // before ParseInt reads one and stores into the other.
        if (!target || i + 1 >= argc || !ParseInt(argv[i + 1], arg == "--scale" ? 1 : 0, high, target))
        {
            std::fprintf(stderr,
                         "oztool: bad option '%s' (numbers: --ink, --key, --shadow 0..255, --spacing, "
                         "--space 0..64, --scale 1..8)\n",
                         arg.c_str());
            return 1;
        }
        // Steps over the value just read, so the loop's own increment lands on the next option.
        ++i;
    }
    tFont* font = BuildFont(o);
    if (!font) return 1;
    // The result is kept so that the font is freed whether or not the write succeeded.
    const int written = stdFont_Write(out, font);
    stdFont_Free(font);
    return written ? 0 : 1;
}

int Dump(const char* path)
{
    tFont* font = stdFont_Load(path, 0, 0);
    if (!font)
    {
        std::fprintf(stderr, "oztool: cannot read font '%s'\n", path);
        return 1;
    }
    const tVBuffer* strip = font->strip->frames[0];
    std::printf("spacing %d\nspace width %d\ndefault character %d\nstrip %d x %d, %d bits per pixel\n",
                font->spacing, font->spaceWidth, font->defaultChar, strip->format.width, strip->format.height,
                strip->format.colorFormat.bitsPerPixel);
    // The first range is part of the font itself and further ones hang on its next pointer. Fonts
    // from BuildFont fill just the first, but a loaded file may bring more.
    for (const tFontRange* range = &font->range; range; range = range->next)
    {
        std::printf("range %d..%d\n", range->first, range->last);
        for (int c = range->first; c <= range->last; ++c)
        {
            // Glyphs are stored relative to their range's first character, so the code cannot
            // index them directly.
            const tFontGlyph& g = range->glyphs[c - range->first];
            // Only 33 to 126 are shown as characters too; the space, control codes, 127 and
            // anything higher appear as numbers alone.
            if (c > 32 && c < 127)
                std::printf("  %d '%c' x %d width %d\n", c, static_cast<char>(c), g.x, g.width);
            else
                std::printf("  %d x %d width %d\n", c, g.x, g.width);
        }
    }
    stdFont_Free(font);
    return 0;
}
// The 16-bit twin of an 8-bit font: the same glyphs, the strip's indices taken through the built-in
// palette that the levels' colormaps are made with.
int Rgb16(const char* in, const char* out)
{
    tFont* font = stdFont_Load(in, 0, 0);
    if (!font)
    {
        std::fprintf(stderr, "oztool: cannot read font '%s'\n", in);
        return 1;
    }
    // The conversion changes the loaded font's strip in place, and the glyph positions stay as
    // they were. If it fails, the write is skipped and the output path is not touched by this
    // function.
    const int written = ozTool_BitmapToRgb16(font->strip, nullptr) && stdFont_Write(out, font);
    stdFont_Free(font);
    return written ? 0 : 1;
}

} // namespace

int ozTool_SftMain(int argc, char** argv)
{
    // The count must be even: "make" and the path are two, and each option adds a pair. "make
    // out.sft --ink" has three arguments and gets the usage text before Make runs. The test also
    // rules out "make" alone, so Make has at least the path.
    if (argc >= 1 && argc % 2 == 0 && std::strcmp(argv[0], "make") == 0) return Make(argc - 1, argv + 1);
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return Dump(argv[1]);
    if (argc == 3 && std::strcmp(argv[0], "rgb16") == 0) return Rgb16(argv[1], argv[2]);
    return OZTOOL_USAGE;
}

/*
 * Checks a bitmap font module with a tiny hand-made font, comparing drawn pictures and returned
 * pen advances with values worked out by hand. The fixture builds a new font for each test; a
 * drawing test then asks for a canvas, draws on it and turns the pixels back into rows of
 * characters. A glyph moves the pen by its width plus the spacing, while a space moves it by the
 * space width alone, and the expected numbers rest on those sums. The file tests save the same
 * font, reload it, and patch or cut its bytes to see the loader refuse them. A change to a glyph,
 * the spacing or the range order therefore shifts expected values in many tests.
 */
#include "stdFont.h"

#include "imageTestSupport.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Picture = std::vector<std::string>;

// The test font's strip, 3 rows high: each glyph inks its own colour so a picture shows which glyph
// landed where. '.' is 0, the colour key.
//   A (3 wide, colour 1)  B (2, 2)  ? (2, 4, the default)  i (1, 3)  e-acute (2, 5)  U+2028 (1, 6)
//   W (9, 7)
// clang-format off
const Picture STRIP = {
    ".1.2244" "3" ".5" "6" "777777777",
    "1.12..4" "." "55" "6" "777777777",
    "111224." "3" "55" "6" "777777777",
};
// clang-format on

struct GlyphSpec
{
    char16_t c;
    int x, width;
};
// Each x is a column of STRIP, so the two must change together. W, for example, starts after 3 + 2
// + 2 + 1 + 2 + 1 = 11 columns and its 9 columns end at 20, the strip's full width.
const GlyphSpec GLYPHS[] = {{u'A', 0, 3},  {u'B', 3, 2},      {u'?', 5, 2},      {u'i', 7, 1},
                            {u'W', 11, 9}, {u'\u00E9', 8, 2}, {u'\u2028', 10, 1}};

// Turns an 8-bit canvas into text with one digit per pixel, which stays readable because the
// strip's colours stop at 7.
Picture Art(const tVBuffer* buffer)
{
    Picture rows;
    for (int y = 0; y < buffer->format.height; ++y)
    {
        std::string row;
        for (int x = 0; x < buffer->format.width; ++x)
        {
            // Rows are bytesPerRow apart, which need not equal the width, so the row offset must
            // not be computed from the width.
            const uint8_t v = buffer->pixels[y * buffer->format.bytesPerRow + x];
            row += v ? static_cast<char>('0' + v) : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

class FontTest : public ::testing::Test
{
protected:
    // The host is declared first, so it is destroyed last; TearDown runs before any member is
    // destroyed and can still free the font and canvas with the host in place.
    TestHost host;
    TestFolder folder;
    tFont* font = nullptr;
    // Stays null in a test that never calls Canvas, and TearDown then passes that null to
    // stdDisplay_VBufferFree.
    tVBuffer* canvas = nullptr;

    // Spacing 1, space width 2 (tab width 16), default character '?'.
    void SetUp() override { font = MakeFont(1, 2, u'?'); }
    void TearDown() override
    {
        stdFont_Free(font);
        stdDisplay_VBufferFree(canvas);
    }

    // Builds a font whose first range, A to B, comes from stdFont_New and whose other five hold
    // one character apiece. The caller frees the font with stdFont_Free; the strip is never freed
    // separately.
    static tFont* MakeFont(int spacing, int spaceWidth, char16_t defaultChar)
    {
        tFont* f = stdFont_New(spacing, spaceWidth, defaultChar, u'A', u'B');
        stdFont_AddRange(f, u'?', u'?');
        stdFont_AddRange(f, u'W', u'W');
        stdFont_AddRange(f, u'i', u'i');
        stdFont_AddRange(f, u'\u00E9', u'\u00E9');
        stdFont_AddRange(f, u'\u2028', u'\u2028');
        // Finds the range that covers the character and stores its glyph at the offset from the
        // range's first character: B lands in glyphs[1] of the A to B range.
        for (const GlyphSpec& g : GLYPHS)
            for (tFontRange* r = &f->range; r; r = r->next)
                if (g.c >= r->first && g.c <= r->last) r->glyphs[g.c - r->first] = {g.x, g.width};
        const tColorFormat format = stdImage_IndexedFormat();
        f->strip =
            stdImage_NewBitmap("FONTSTRIP", static_cast<int32_t>(STRIP[0].size()), 3, &format, nullptr, 0, 0);
        // Makes colour 0 the transparent one for keyed copies, so the '.' pixels of a glyph leave
        // the canvas as it was.
        f->strip->flags = STDBITMAP_FLAG_COLORKEY;
        for (int y = 0; y < 3; ++y)
            for (size_t x = 0; x < STRIP[0].size(); ++x)
                stdImage_Row(f->strip->frames[0], y)[x] = STRIP[y][x] == '.' ? 0 : STRIP[y][x] - '0';
        return f;
    }

    // Replaces the fixture's canvas with a new one. The previous buffer is freed, so a pointer
    // kept from an earlier call must not be used again; a second call within a test also gets rid
    // of what was drawn before.
    tVBuffer* Canvas(int width, int height)
    {
        stdDisplay_VBufferFree(canvas);
        tVideoFormat format{};
        format.width = width;
        format.height = height;
        format.colorFormat = stdImage_IndexedFormat();
        canvas = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
        return canvas;
    }

    std::string Path(const char* name) { return folder.Path(name); }
};

TEST_F(FontTest, DrawsALineGlyphByGlyph)
{
    Canvas(16, 5);
    // The result is the distance the pen moved, not its final column: A 4, B 3, space 2 and i 2
    // make 11, although drawing starts at x 1. The spacing after the last glyph is included.
    EXPECT_EQ(stdFont_Draw(canvas, font, 1, 1, 100, u"AB i", STDDISPLAY_COPY_KEYED), 11);
    EXPECT_EQ(Art(canvas), (Picture{
                               "................",
                               "..1..22...3.....",
                               ".1.1.2..........",
                               ".111.22...3.....",
                               "................",
                           }));
}

TEST_F(FontTest, AGlyphEndingOnTheLimitEndsTheLine)
{
    Canvas(16, 3);
    // The second A covers columns 4 to 6 and ends at 7, below the limit of 8, so two are drawn and
    // the pen has moved 8. With a limit of 7 that same A ends exactly on the limit and is left
    // out, which gives 4.
    EXPECT_EQ(stdFont_Draw(canvas, font, 0, 0, 8, u"AAAA", STDDISPLAY_COPY_KEYED), 8);
    EXPECT_EQ(stdFont_Draw(canvas, font, 0, 0, 7, u"AAAA", STDDISPLAY_COPY_KEYED), 4);
    // The buffer's right edge limits too: from x 10 the limit is 16.
    Canvas(16, 3);
    // The first A ends at 13. The second would start at 14 and end at 17, past 16, so the line
    // stops there and the result is one advance of 4.
    EXPECT_EQ(stdFont_Draw(canvas, font, 10, 0, 100, u"AAB", STDDISPLAY_COPY_KEYED), 4);
    EXPECT_EQ(Art(canvas), (Picture{
                               "...........1....",
                               "..........1.1...",
                               "..........111...",
                           }));
}

TEST_F(FontTest, UncoveredCharactersDrawTheDefaultGlyphOrJustAdvance)
{
    Canvas(12, 3);
    // Z lies in no range and takes the default glyph, 2 + 1 = 3; the e-acute has its own glyph,
    // also 3, for a total of 6.
    EXPECT_EQ(stdFont_Draw(canvas, font, 0, 0, 100, u"Z\u00E9", STDDISPLAY_COPY_KEYED), 6);
    EXPECT_EQ(Art(canvas), (Picture{
                               "44..5.......",
                               ".4.55.......",
                               "4..55.......",
                           }));
    // Bytes of 0x80 and above find no glyph of their own, not even one the wide text would.
    Canvas(12, 3);
    // The byte 0xE9 is drawn as '?', although the font has a glyph for U+00E9: 4 + 3 + 2 + 2 = 11.
    EXPECT_EQ(stdFont_DrawAscii(canvas, font, 0, 0, 100, "A\xE9 i", STDDISPLAY_COPY_KEYED), 11);
    EXPECT_EQ(Art(canvas), (Picture{
                               ".1..44...3..",
                               "1.1..4......",
                               "111.4....3..",
                           }));

    // No range covers Q either, so there is no default glyph to fall back on. Each Z then moves
    // the pen by the spacing of 1 and inks nothing, and measuring agrees with drawing.
    tFont* bare = MakeFont(1, 2, u'Q');
    EXPECT_EQ(stdFont_Draw(Canvas(12, 3), bare, 0, 0, 100, u"ZZ", STDDISPLAY_COPY_KEYED), 2);
    EXPECT_EQ(stdFont_GetTextWidth(bare, u"ZZ"), 2);
    stdFont_Free(bare);
}

TEST_F(FontTest, TabsGoToTheNextStopMeasuredFromTheLineStart)
{
    // A tab is eight spaces wide, here 8 * 3 = 24, and the stops are counted from the x where the
    // line starts, not from column 0 of the canvas.
    tFont* three = MakeFont(1, 3, u'?'); // tab width 24
    Canvas(100, 3);
    struct Case
    {
        const char16_t* text;
        int width; // from x 10
    };
    // A pen that already stands on a stop goes on to the next one. Eight spaces bring it from 10
    // to 34, which is a stop, so the tab moves it to 58 and the width is 48. Seven spaces and an i
    // add 21 + 2 and leave it at 33, one short of the same stop.
    const Case cases[] = {
        {u"\t", 24},         // pen 10 -> 34
        {u"       i\t", 24}, // pen 33 -> 34
        {u"        \t", 48}, // pen 34 -> 58
        {u"\tA", 24 + 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stdFont_Draw(canvas, three, 10, 0, 200, c.text, 0), c.width);
    stdFont_Free(three);

    // Eight spaces of width 0 would give a tab of width 0, so this font falls back to 16 and its
    // tabs still move the pen.
    tFont* none = MakeFont(1, 0, u'?'); // spaces advance nothing, tabs 16
    EXPECT_EQ(stdFont_Draw(canvas, none, 3, 0, 200, u"   \t", 0), 16);
    EXPECT_EQ(stdFont_Draw(canvas, none, 3, 0, 200, u"   ", 0), 0);
    stdFont_Free(none);
}

TEST_F(FontTest, TabStopsAreUsedUpInOrderThenTabsAdvanceTheTabWidth)
{
    Canvas(200, 3);
    // The final 0 ends the list and is not a stop itself.
    const int stops[] = {40, 80, 0};
    // Segments 50 and 10 wide: the second goes to 80 (40 is passed), the third to 80 + 10 + 16.
    EXPECT_EQ(stdFont_DrawTabbed(canvas, font, 0, 0, 200, stops, u"WWWWW\tW\tW", STDDISPLAY_COPY_KEYED),
              106 + 10);
    const Picture art = Art(canvas);
    // The slice covers columns 78 to 109: two blanks, the W at 80 to 88, 17 blanks, then the first
    // four columns of the W at 106.
    EXPECT_EQ(art[0].substr(78, 32), "..777777777" + std::string(17, '.') + "7777");
    // Without a stop list, tabs behave as in a plain draw.
    EXPECT_EQ(stdFont_DrawTabbed(canvas, font, 0, 0, 200, nullptr, u"A\tA", 0),
              stdFont_Draw(canvas, font, 0, 0, 200, u"A\tA", 0));
}

TEST_F(FontTest, CentresALineInABox)
{
    Canvas(12, 7);
    // The width used for centring includes the spacing after B, so AB counts as 7 and starts at
    // (12 - 7) / 2 = 2. The height is the bare glyph height, giving row (7 - 3) / 2 = 2.
    EXPECT_EQ(stdFont_DrawCentered(canvas, font, 0, 0, 12, 7, STDFONT_ALIGN_HCENTER | STDFONT_ALIGN_VCENTER,
                                   u"AB", STDDISPLAY_COPY_KEYED),
              7);
    EXPECT_EQ(Art(canvas), (Picture{
                               "............",
                               "............",
                               "...1..22....",
                               "..1.1.2.....",
                               "..111.22....",
                               "............",
                               "............",
                           }));
    // A text wider than its box starts at the box's left edge.
    Canvas(12, 3);
    // AB is 7 wide in a box of 6, so the offset is held at 0 instead of going negative. The box
    // width is also the drawing limit: B would end at 6, on the limit, and is dropped.
    stdFont_DrawCentered(canvas, font, 0, 0, 6, 3, STDFONT_ALIGN_HCENTER, u"AB", STDDISPLAY_COPY_KEYED);
    EXPECT_EQ(Art(canvas)[2], "111.........");
}

TEST_F(FontTest, BreaksLinesBetweenWords)
{
    const tRect ten{0, 0, 10, 20};
    int count = -1;
    const char16_t* text = u"AA AA A";
    // The count takes in the break after the word, so the returned pointer is the start of the
    // next word. "AA " measures 4 + 4 + 2 = 10 and another AA cannot join it.
    const char16_t* next = stdFont_NextLine(text, font, 0, &ten, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(next, text + 3);
    next = stdFont_NextLine(next, font, 0, &ten, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(next, text + 6);
    // Null marks the last line, but its count is still set, so a caller has to handle that line
    // before it stops looping.
    EXPECT_EQ(stdFont_NextLine(next, font, 0, &ten, &count), nullptr);
    EXPECT_EQ(count, 1);

    // The second A fits (it ends at 10), but the spaces after it reach the edge at 11.
    const tRect eleven{0, 0, 11, 20};
    const char16_t* spaced = u"A A  A";
    EXPECT_EQ(stdFont_NextLine(spaced, font, 0, &eleven, &count), spaced + 2);
    EXPECT_EQ(count, 2);

    // A word wider than the rectangle is a line of its own, never split.
    const tRect five{0, 0, 5, 20};
    const char16_t* wide = u"AAAA A";
    // The space after the long word belongs to its line too, hence 5 characters and not 4.
    EXPECT_EQ(stdFont_NextLine(wide, font, 0, &five, &count), wide + 5);
    EXPECT_EQ(count, 5);

    // The line separator is a break measured by its glyph; it does not force a line of its own.
    const tRect six{0, 0, 6, 20};
    const char16_t* separated = u"A\u2028A";
    // A measures 4 and the separator 1 + 1, which reaches the edge at 6, so the second A starts a
    // new line. At a width of 11 the whole text measures 4 + 2 + 4 = 10 and stays on one line.
    EXPECT_EQ(stdFont_NextLine(separated, font, 0, &six, &count), separated + 2);
    EXPECT_EQ(stdFont_NextLine(separated, font, 0, &eleven, &count), nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(stdFont_NextLine(u"", font, 0, &ten, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontTest, DrawsWrappedLinesCutAtTheRectangleBottom)
{
    Canvas(12, 8);
    // Lines are 4 rows apart, 3 of glyph and 1 of gap. The second starts at row 4 of a rectangle 5
    // high, which leaves room for a single row.
    const tRect rect{0, 0, 10, 5};
    stdFont_DrawWrappedLines(canvas, font, 0, 0, &rect, u"AA AA", STDDISPLAY_COPY_KEYED);
    EXPECT_EQ(Art(canvas), (Picture{
                               ".1...1......",
                               "1.1.1.1.....",
                               "111.111.....",
                               "............",
                               ".1...1......", // the second line keeps 1 of its 3 rows
                               "............",
                               "............",
                               "............",
                           }));

    // A word wider than the rectangle is drawn past its right edge.
    Canvas(20, 3);
    const tRect narrow{0, 0, 5, 3};
    stdFont_DrawWrappedLines(canvas, font, 0, 0, &narrow, u"AAAA", STDDISPLAY_COPY_KEYED);
    EXPECT_EQ(Art(canvas)[2], "111.111.111.111.....");
}

TEST_F(FontTest, CentresWrappedTextLineByLine)
{
    Canvas(12, 9);
    const tRect rect{0, 0, 12, 9};
    // The text is one line of 4 + 2 + 3 = 9, so it starts at column (12 - 9) / 2 = 1. Unlike the
    // single-line centring, the block's height includes the gap below the line: (9 - 4) / 2 gives
    // row 2.
    stdFont_DrawWrapped(canvas, font, 0, &rect, STDFONT_ALIGN_HCENTER | STDFONT_ALIGN_VCENTER, u"A B",
                        STDDISPLAY_COPY_KEYED);
    EXPECT_EQ(Art(canvas), (Picture{
                               "............",
                               "............",
                               "..1....22...",
                               ".1.1...2....",
                               ".111...22...",
                               "............",
                               "............",
                               "............",
                               "............",
                           }));

    Canvas(12, 8);
    const tRect box{0, 0, 8, 8};
    // The space that ends the first line counts when it is centred: "A " is 6 wide and starts at
    // (8 - 6) / 2 = 1, where A alone would start at 2. "BB" is 6 wide as well.
    stdFont_DrawWrapped(canvas, font, 0, &box, STDFONT_ALIGN_HCENTER, u"A BB", STDDISPLAY_COPY_KEYED);
    EXPECT_EQ(Art(canvas), (Picture{
                               "..1.........",
                               ".1.1........",
                               ".111........",
                               "............",
                               ".22.22......",
                               ".2..2.......",
                               ".22.22......",
                               "............",
                           }));
}

TEST_F(FontTest, MeasuresTextAndWrappedBlocks)
{
    // Measuring has no line start to count stops from, so a tab here is as wide as a space, 2, and
    // can differ from what drawing gives.
    EXPECT_EQ(stdFont_GetTextWidth(font, u"A B\t"), 4 + 2 + 3 + 2);
    EXPECT_EQ(stdFont_GetTextWidth(font, u"A\u2028A"), 4 + 2 + 4);
    EXPECT_EQ(stdFont_GetTextWidthN(font, u"AAAA", 2), 8);
    // A count longer than the text stops at the terminator.
    EXPECT_EQ(stdFont_GetTextWidthN(font, u"A", 5), 4);
    const tRect ten{0, 0, 10, 20};
    EXPECT_EQ(stdFont_MeasureWrapped(font, u"AA AA A", &ten), 3 * (1 + 3));
    // The widest line is "AA " with its trailing space: 4 + 4 + 2 = 10.
    EXPECT_EQ(stdFont_MeasureWrappedWidth(font, u"AA AA A", &ten), 10);
    EXPECT_EQ(stdFont_MeasureWrapped(font, nullptr, &ten), 0);

    int x = -1, width = -1;
    EXPECT_EQ(stdFont_GetGlyph(font, u'W', &x, &width), 1);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(width, 9);
    // A missing character reports 0 and clears both outputs; the default glyph is not put in its
    // place.
    EXPECT_EQ(stdFont_GetGlyph(font, u'Z', &x, &width), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, 0);
    // A space counts as present although no range holds it.
    EXPECT_EQ(stdFont_HasGlyph(font, u' '), 1);
    EXPECT_EQ(stdFont_HasGlyph(font, u'\u00E9'), 1);
    EXPECT_EQ(stdFont_HasGlyph(font, u'Z'), 0);
    EXPECT_EQ(stdFont_IsBreak(u'\t'), 1);
    EXPECT_EQ(stdFont_IsBreak(u'\u2029'), 1);
    EXPECT_EQ(stdFont_IsBreak(u'\u3000'), 1);
    EXPECT_EQ(stdFont_IsBreak(u'\u00A0'), 0); // a no-break space is a glyph
    EXPECT_EQ(stdFont_IsBreak(u'A'), 0);

    Canvas(6, 3);
    EXPECT_EQ(stdFont_DrawChar(canvas, font, 0, 0, u'\t', STDDISPLAY_COPY_KEYED), 2);
    // B covers columns 4 and 5 and ends on the canvas edge at 6, yet it is drawn: the limit that
    // ends a line of text does not apply to a single character.
    EXPECT_EQ(stdFont_DrawChar(canvas, font, 4, 0, u'B', STDDISPLAY_COPY_KEYED), 3);
    EXPECT_EQ(Art(canvas), (Picture{"....22", "....2.", "....22"}));
}

TEST_F(FontTest, WritesAndReadsFontsByteForByte)
{
    ASSERT_EQ(stdFont_Write(Path("test.sft").c_str(), font), 1);
    const Bytes file = FileBytes(Path("test.sft"));
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "SFNT");
    EXPECT_EQ(GetLE32(file, 4), 10u);
    EXPECT_EQ(GetLE32(file, 8), 1u);
    EXPECT_EQ(GetLE32(file, 12), 2u);
    EXPECT_EQ(GetLE32(file, 16), static_cast<uint32_t>(u'?'));
    EXPECT_EQ(GetLE32(file, 20), 6u);
    // These 16 bytes close the 40-byte header and are written as zeros.
    for (size_t i = 24; i < 40; ++i)
        EXPECT_EQ(file[i], 0) << i;
    // A range packs its first and last character into 4 bytes, followed by 8 bytes per glyph,
    // column then width. The column of A is therefore at 44 and its width at 48.
    EXPECT_EQ(GetLE32(file, 40), u'A' | u'B' << 16);
    EXPECT_EQ(GetLE32(file, 48), 3u); // the width of 'A'
    // The header is followed by the A to B range with two glyphs, then five ranges of one glyph,
    // 20 + 48 + 12 bytes in all, which puts the strip bitmap at 120.
    const size_t strip = 40 + (4 + 16) + 4 * (4 + 8) + (4 + 8);
    EXPECT_EQ(std::string(file.begin() + strip, file.begin() + strip + 4), "BM  ");

    tFont* loaded = stdFont_Load(Path("test.sft").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    EXPECT_STREQ(loaded->name, "test.sft");
    EXPECT_STREQ(loaded->strip->name, "FONTSTRIP");
    EXPECT_EQ(loaded->defaultChar, u'?');
    Canvas(16, 5);
    stdFont_Draw(canvas, loaded, 1, 1, 100, u"AB i", STDDISPLAY_COPY_KEYED);
    EXPECT_EQ(Art(canvas)[3], ".111.22...3.....");
    ASSERT_EQ(stdFont_Write(Path("again.sft").c_str(), loaded), 1);
    // Equal bytes show that loading lost nothing the format stores, range order included.
    EXPECT_EQ(FileBytes(Path("again.sft")), file);
    stdFont_Free(loaded);
}

// Every count, range and glyph read from a font file is checked before it is used.
TEST_F(FontTest, RefusesDamagedFontFiles)
{
    ASSERT_EQ(stdFont_Write(Path("good.sft").c_str(), font), 1);
    const Bytes good = FileBytes(Path("good.sft"));
    auto patched = [&](size_t at, int32_t value, int size)
    { return PatchedLE(good, at, static_cast<uint32_t>(value), size); };
    // The offsets follow the layout checked in the round-trip test. Column 19 is inside the
    // 20-column strip, but a glyph 3 wide would end at 22. The last case keeps the first 120
    // bytes, so all the ranges are whole and just the bitmap is absent.
    const DamagedFile cases[] = {
        {"bad magic", patched(0, 0x544E4658, 4), "bad signature or version"}, // "XFNT"
        {"version 11", patched(4, 11, 4), "bad signature or version"},
        {"negative spacing", patched(8, -1, 4), "bad spacing"},
        {"huge space width", patched(12, 1 << 30, 4), "bad spacing"},
        {"no ranges", patched(20, 0, 4), "bad number of character ranges"},
        {"huge range count", patched(20, 0x7FFFFFFF, 4), "bad number of character ranges"},
        {"more ranges than written", patched(20, 1000, 4), "is damaged"},
        {"first after last", patched(40, 'C' | 'A' << 16, 4), "ends before it starts"},
        {"all characters in a short file", patched(40, 0 | 0xFFFF << 16, 4), "cut short"},
        {"negative glyph column", patched(44, -1, 4), "negative size"},
        {"negative glyph width", patched(48, -3, 4), "negative size"},
        {"glyph past the strip", patched(44, 19, 4), "outside its strip"},
        {"glyph far past the strip", patched(48, 0x7FFFFFFF, 4), "outside its strip"},
        {"header cut short", Bytes(good.begin(), good.begin() + 30), "cut short"},
        {"no strip", Bytes(good.begin(), good.begin() + 40 + 20 + 48 + 12), "strip bitmap cannot be read"},
    };
    for (const DamagedFile& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(Path("bad.sft"), c.bytes);
        // The error text is shared by all loads, so without this a message from an earlier case
        // could satisfy the check.
        TestHost::Clear();
        tFont* loaded = stdFont_Load(Path("bad.sft").c_str(), 0, 0);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_NE(TestHost::errors.find(c.message), std::string::npos) << TestHost::errors;
        stdFont_Free(loaded);
    }
    // Cuts at steps of 7 bytes fall in the header, the ranges and the strip alike, and all are
    // shorter than the full file.
    for (size_t length = 0; length < good.size(); length += 7)
    {
        SCOPED_TRACE(length);
        WriteFileBytes(Path("cut.sft"), Bytes(good.begin(), good.begin() + length));
        tFont* loaded = stdFont_Load(Path("cut.sft").c_str(), 0, 0);
        EXPECT_EQ(loaded, nullptr);
        stdFont_Free(loaded);
    }
    EXPECT_EQ(stdFont_Load(Path("absent.sft").c_str(), 0, 0), nullptr);
    // A range whose last character comes before its first is refused, both for a new font and for
    // one that already has ranges.
    EXPECT_EQ(stdFont_New(0, 0, 0, 5, 4), nullptr);
    EXPECT_EQ(stdFont_AddRange(font, 9, 8), nullptr);
}
} // namespace

// The readers of picture files (.bmp, .pcx, .gif, .lbm through the extension dispatch, .bm bitmaps),
// fonts and the settings file fed damaged copies of files their own writers made. Each copy must load
// or be refused with an error, and a loaded picture must be whole: every row of every frame and its
// palette readable, a font's glyphs inside its strip and drawable, a setting read back within its
// buffer.

#include "stdFont.h"
#include "stdRegistry.h"

#include "platSettings.h"

#include "imageTestSupport.h"
#include "support/mutation.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using mutation::Mutant;

class LoaderMutation : public ::testing::Test
{
protected:
    TestHost host;
    mutation::CountingAllocator counting{&host.table};
    TestFolder folder;

    std::string Save(const std::string& name, const std::string& bytes)
    {
        folder.Write(name, bytes);
        return folder.Path(name);
    }

    // The bytes the writer chosen by the name's extension makes of the bitmap.
    std::string Written(const std::string& name, tBitmap* bitmap)
    {
        EXPECT_EQ(stdCore_SaveImage(folder.Path(name).c_str(), bitmap), 1)
            << name << ": " << TestHost::errors;
        return folder.Read(name);
    }
};

// Where the sums of the bytes read are kept, so that the compiler cannot drop the reads.
volatile uint32_t touched;

// Touches every byte a loaded bitmap says it has, so that a frame smaller than its format says, or a
// palette shorter than 768 bytes, shows up under the sanitizer.
void CheckWholeBitmap(const tBitmap* bitmap, const std::string& what)
{
    uint32_t sum = 0;
    EXPECT_GE(bitmap->numFrames, 1) << what;
    EXPECT_LE(bitmap->numFrames, STDBITMAP_MAX_FRAMES) << what;
    if (bitmap->numFrames < 1 || !bitmap->frames)
    {
        ADD_FAILURE() << what << ": a loaded bitmap without frames";
        return;
    }
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        const tVBuffer* frame = bitmap->frames[i];
        if (!frame || !frame->pixels)
        {
            ADD_FAILURE() << what << ": frame " << i << " missing";
            continue;
        }
        const tVideoFormat& format = frame->format;
        const int bytes = format.colorFormat.bitsPerPixel / 8;
        if (format.width < 1 || format.height < 1 || format.width > STDBITMAP_MAX_SIZE ||
            format.height > STDBITMAP_MAX_SIZE || bytes < 1 || format.bytesPerRow < format.width * bytes)
        {
            ADD_FAILURE() << what << ": frame " << i << " of " << format.width << " x " << format.height
                          << " at " << format.colorFormat.bitsPerPixel << " bits, rows of "
                          << format.bytesPerRow;
            continue;
        }
        for (int32_t y = 0; y < format.height; ++y)
        {
            const uint8_t* row = frame->pixels + static_cast<ptrdiff_t>(y) * format.bytesPerRow;
            for (int32_t x = 0; x < format.width * bytes; ++x)
                sum += row[x];
        }
    }
    if (bitmap->palette)
        for (int i = 0; i < 768; ++i)
            sum += bitmap->palette[i];
    touched = touched + sum;
}

struct Format
{
    const char* extension;
    std::string good;
    mutation::BinaryPlan plan;
    std::vector<size_t> fields; // offsets past the plan's header worth every overwrite
};

// The picture every image writer saves: 13 x 9, so that rows are odd, runs of every length and LZW
// strings long and short all occur.
uint8_t PicturePixel(int x, int y)
{
    return static_cast<uint8_t>(y < 3 ? x / 3 : (y < 6 ? x * 17 + y : 200 + (x & 1)));
}

TEST_F(LoaderMutation, PictureFilesLoadWholeOrAreRefused)
{
    tBitmap* picture = MakeIndexed(13, 9, PicturePixel);
    tColorFormat rgb24;
    stdColor_FormatFromMasks(&rgb24, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    tBitmap* deep = stdImage_NewBitmap("deep", 5, 3, &rgb24, nullptr, 0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 15; ++x)
            stdImage_Row(deep->frames[0], y)[x] = static_cast<uint8_t>(x * 16 + y);

    std::vector<Format> formats;
    {
        Format f{".bmp", Written("good.bmp", picture), {}, {}};
        f.plan.header = 54;
        f.plan.stride = 37;
        f.plan.cutStride = 41;
        formats.push_back(f);
        Format d{".bmp", Written("deep.bmp", deep), {}, {}};
        d.plan.header = 54;
        d.plan.stride = 11;
        d.plan.cutStride = 7;
        formats.push_back(d);
    }
    {
        Format f{".pcx", Written("good.pcx", picture), {}, {}};
        // The header's words; its EGA palette and padding at a stride like the pixels.
        f.plan.header = 16;
        f.plan.stride = 23;
        f.plan.cutStride = 29;
        for (size_t at = 64; at < 72; ++at)
            f.fields.push_back(at); // reserved byte, planes, bytes per line, palette type
        for (size_t at = f.good.size() - 769; at < f.good.size() - 764; ++at)
            f.fields.push_back(at); // the palette marker
        formats.push_back(f);
    }
    {
        Format f{".gif", Written("good.gif", picture), {}, {}};
        f.plan.header = 13 + 6;
        f.plan.stride = 29;
        f.plan.cutStride = 23;
        // The image descriptor, the code size and the start of the data sub-blocks.
        for (size_t at = 13 + 768; at < 13 + 768 + 10 + 1 + 24; ++at)
            f.fields.push_back(at);
        formats.push_back(f);
    }
    {
        Format f{".lbm", Written("good.lbm", picture), {}, {}};
        f.plan.header = 12 + 8 + 20 + 8; // FORM, the bitmap header chunk and the colour chunk's head
        f.plan.stride = 29;
        f.plan.cutStride = 31;
        const size_t body = 12 + 8 + 20 + 8 + 768;
        for (size_t at = body; at < body + 8 + 16; ++at)
            f.fields.push_back(at);
        formats.push_back(f);
    }
    {
        // Two frames of their own sizes, a colour key and a palette.
        tBitmap* two = stdBitmap_New(2, TestPalette(), 7, STDBITMAP_FLAG_COLORKEY | STDBITMAP_FLAG_PALETTE,
                                     &picture->colorFormat);
        two->colorKey = 3;
        tVideoFormat format{};
        format.colorFormat = picture->colorFormat;
        format.width = 5;
        format.height = 4;
        stdBitmap_SetFrame(two, 0, stdDisplay_VBufferNew(&format, 0, 0, nullptr));
        format.width = 3;
        format.height = 6;
        stdBitmap_SetFrame(two, 1, stdDisplay_VBufferNew(&format, 0, 0, nullptr));
        for (int i = 0; i < 2; ++i)
            for (int y = 0; y < two->frames[i]->format.height; ++y)
                for (int x = 0; x < two->frames[i]->format.width; ++x)
                    stdImage_Row(two->frames[i], y)[x] = PicturePixel(x + i, y);
        EXPECT_EQ(stdBitmap_Write(folder.Path("good.bm").c_str(), two), 1);
        stdBitmap_Free(two);
        Format f{".bm", folder.Read("good.bm"), {}, {}};
        f.plan.header = STDBITMAP_HEADER_SIZE - 40 + 8; // the words of the header and frame 0's size
        f.plan.stride = 37;
        f.plan.cutStride = 29;
        for (size_t at = STDBITMAP_HEADER_SIZE + 8 + 20; at < STDBITMAP_HEADER_SIZE + 8 + 20 + 8; ++at)
            f.fields.push_back(at); // frame 1's size
        formats.push_back(f);
    }
    stdBitmap_Free(picture);
    stdBitmap_Free(deep);

    const char* const extensions[] = {".bmp", ".pcx", ".gif", ".lbm", ".bm"};
    for (const Format& format : formats)
    {
        ASSERT_FALSE(format.good.empty()) << format.extension;
        std::vector<Mutant> cases = mutation::BinaryMutants(format.good, format.plan);
        for (size_t at : format.fields)
            mutation::AddOverwrites(&cases, format.good, at);
        cases.insert(cases.begin(), Mutant{"unchanged", format.good});
        int loaded = 0;
        for (const Mutant& c : cases)
        {
            const std::string what = std::string(format.extension) + " " + c.what;
            const std::string path = Save(std::string("damaged") + format.extension, c.bytes);
            TestHost::Clear();
            tBitmap* bitmap = stdCore_LoadImage(path.c_str(), 0, 0);
            if (bitmap)
            {
                ++loaded;
                CheckWholeBitmap(bitmap, what);
                stdBitmap_Free(bitmap);
            }
            else
                EXPECT_NE(TestHost::errors, "") << what << ": refused without a word";
            if (c.what == "unchanged")
            {
                EXPECT_NE(bitmap, nullptr) << what << ": " << TestHost::errors;
            }
            EXPECT_EQ(counting.Live(), 0) << what;
        }
        EXPECT_LT(loaded, static_cast<int>(cases.size())) << format.extension;

        // The good file under every other format's name is refused (or, by chance, read) just as cleanly.
        for (const char* extension : extensions)
        {
            if (std::strcmp(extension, format.extension) == 0) continue;
            const std::string what = std::string(format.extension) + " named " + extension;
            const std::string path = Save(std::string("foreign") + extension, format.good);
            TestHost::Clear();
            tBitmap* bitmap = stdCore_LoadImage(path.c_str(), 0, 0);
            if (bitmap)
                CheckWholeBitmap(bitmap, what);
            else
                EXPECT_NE(TestHost::errors, "") << what << ": refused without a word";
            stdBitmap_Free(bitmap);
            EXPECT_EQ(counting.Live(), 0) << what;
        }
    }

    // Names the dispatch must make sense of: no extension (an IFF file), capitals, an extension longer
    // than four characters, a dot in a folder's name, an extension nothing reads, a bare dot, a name
    // longer than any path.
    struct Name
    {
        std::string file; // written with the good bytes of formats[format]
        std::string load;
        size_t format;
        int loads; // 1 or 0; -1 when either is clean
    };
    const std::string longName(600, 'n');
    const Name names[] = {
        {"bare.lbm", "bare", 4, 1},
        {"UPPER.GIF", "UPPER.GIF", 3, 1},
        {"wide.bmpx", "wide.bmpx", 0, 1},
        {"dotted.dir/picture.pcx", "dotted.dir/picture.pcx", 2, 1},
        {"dotted.dir/picture", "dotted.dir/picture", 4, 0},
        {"other.tga", "other.tga", 0, 0},
        {"trailing.", "trailing.", 0, -1},
        {"long.gif", longName + ".gif", 3, 0},
    };
    for (const Name& n : names)
    {
        const std::string what = "named " + n.load.substr(0, 40);
        Save(n.file, formats[n.format].good);
        TestHost::Clear();
        tBitmap* bitmap = stdCore_LoadImage(folder.Path(n.load).c_str(), 0, 0);
        if (n.loads >= 0)
        {
            EXPECT_EQ(bitmap != nullptr, n.loads == 1) << what << ": " << TestHost::errors;
        }
        if (bitmap)
            CheckWholeBitmap(bitmap, what);
        else
            EXPECT_NE(TestHost::errors, "") << what << ": refused without a word";
        stdBitmap_Free(bitmap);
        EXPECT_EQ(counting.Live(), 0) << what;
    }
}

TEST_F(LoaderMutation, FontsLoadOnlyWithEveryGlyphInsideTheirStrip)
{
    // Three ranges over a strip of eight glyphs, 4 rows high.
    tFont* font = stdFont_New(1, 3, u'?', u'A', u'D');
    stdFont_AddRange(font, u'?', u'?');
    stdFont_AddRange(font, u'\u00E9', u'\u00EB');
    int column = 0;
    for (tFontRange* range = &font->range; range; range = range->next)
        for (int c = range->first; c <= range->last; ++c)
        {
            range->glyphs[c - range->first] = {column, 1 + c % 3};
            column += 1 + c % 3;
        }
    const tColorFormat indexed = stdImage_IndexedFormat();
    font->strip = stdImage_NewBitmap("FONTSTRIP", column, 4, &indexed, nullptr, 0, 0);
    font->strip->flags = STDBITMAP_FLAG_COLORKEY;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < column; ++x)
            stdImage_Row(font->strip->frames[0], y)[x] = static_cast<uint8_t>((x + y) % 5);
    ASSERT_EQ(stdFont_Write(folder.Path("good.sft").c_str(), font), 1);
    stdFont_Free(font);
    const std::string good = folder.Read("good.sft");

    // The header, the ranges and the words of the strip's header up to its colour format: every byte;
    // the rest of the strip at a stride.
    const size_t strip = STDFONT_HEADER_SIZE + (4 + 4 * 8) + (4 + 8) + (4 + 3 * 8);
    mutation::BinaryPlan plan;
    plan.header = strip + 32;
    plan.stride = 7;
    plan.cutStride = 5;
    std::vector<Mutant> cases = mutation::BinaryMutants(good, plan);
    cases.insert(cases.begin(), Mutant{"unchanged", good});

    tVBuffer* canvas = nullptr;
    int loaded = 0;
    for (const Mutant& c : cases)
    {
        const std::string path = Save("damaged.sft", c.bytes);
        TestHost::Clear();
        tFont* loadedFont = stdFont_Load(path.c_str(), 0, 0);
        if (c.what == "unchanged")
        {
            EXPECT_NE(loadedFont, nullptr) << TestHost::errors;
        }
        if (!loadedFont)
        {
            EXPECT_NE(TestHost::errors, "") << c.what << ": refused without a word";
            EXPECT_EQ(counting.Live(), 0) << c.what;
            continue;
        }
        ++loaded;
        ASSERT_NE(loadedFont->strip, nullptr) << c.what;
        CheckWholeBitmap(loadedFont->strip, c.what);
        const tVBuffer* stripFrame = loadedFont->strip->frames[0];
        std::u16string text = u"\t ";
        for (const tFontRange* range = &loadedFont->range; range; range = range->next)
        {
            ASSERT_LE(range->first, range->last) << c.what;
            for (uint32_t ch = range->first; ch <= range->last && text.size() < 200; ++ch)
            {
                const tFontGlyph& glyph = range->glyphs[ch - range->first];
                EXPECT_TRUE(glyph.x >= 0 && glyph.width >= 0 &&
                            int64_t{glyph.x} + glyph.width <= stripFrame->format.width)
                    << c.what;
                text += static_cast<char16_t>(ch);
            }
        }
        text += u"Z\u2028x";

        // Drawn on a canvas of the strip's own pixel format, in one line and wrapped.
        tVideoFormat format{};
        format.width = 64;
        format.height = 24;
        format.colorFormat = stripFrame->format.colorFormat;
        canvas = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
        ASSERT_NE(canvas, nullptr) << c.what;
        stdFont_Draw(canvas, loadedFont, 2, 1, 60, text.c_str(), STDDISPLAY_COPY_KEYED);
        stdFont_Draw(canvas, loadedFont, 0, 0, 1 << 20, text.c_str(), 0);
        const tRect rect{4, 2, 40, 20};
        stdFont_DrawWrapped(canvas, loadedFont, 0, &rect, STDFONT_ALIGN_HCENTER | STDFONT_ALIGN_VCENTER,
                            text.c_str(), STDDISPLAY_COPY_KEYED);
        EXPECT_GE(stdFont_GetTextWidth(loadedFont, text.c_str()), 0) << c.what;
        EXPECT_GE(stdFont_MeasureWrapped(loadedFont, text.c_str(), &rect), 0) << c.what;
        stdDisplay_VBufferFree(canvas);
        stdFont_Free(loadedFont);
        EXPECT_EQ(counting.Live(), 0) << c.what;
    }
    EXPECT_GT(loaded, 1);
    EXPECT_LT(loaded, static_cast<int>(cases.size()));
}

TEST_F(LoaderMutation, DamagedSettingsGiveStoredValuesOrDefaults)
{
    constexpr const char* PATH = "Software\\Test\\Sweep";
    const std::string file = folder.Path("settings");
    platSettings_SetFile(file.c_str());
    stdRegistry_Startup();
    // Undone however the test ends, so that no later test writes to the player's own settings.
    struct Restore
    {
        ~Restore()
        {
            stdRegistry_Shutdown();
            platSettings_SetFile(nullptr);
        }
    } restore;
    ASSERT_EQ(stdRegistry_Open(STDREGISTRY_CURRENT_USER, PATH, "2.5"), 1);
    const unsigned char map[] = {1, 2, 0, 255, 7, 0x80};
    stdRegistry_WriteInt("Screen Width", -640);
    stdRegistry_WriteFloat("Gamma", 1.25f);
    stdRegistry_WriteFloat("Far", 1e30f);
    stdRegistry_WriteBool("Sound", 1);
    stdRegistry_WriteBinary("Key Map", map, sizeof map);
    stdRegistry_WriteString("Player", "Quote \" and \\ tab\t\x01 end");
    stdRegistry_Close();
    // A second key, which the values above must not be taken from.
    platSettings_CreateKey("HKEY_USERS\\Other");
    platSettings_Write("HKEY_USERS\\Other", "Screen Width", PLATSETTINGS_INT, "\x01\x02\x03\x04", 4);
    const std::string good = folder.Read("settings");
    ASSERT_NE(good, "");

    mutation::TextPlan textPlan;
    textPlan.wordStride = 3;
    textPlan.randomCases = 16;
    std::vector<Mutant> cases = mutation::TextMutants(good, textPlan);
    mutation::BinaryPlan plan;
    plan.header = 0;
    plan.stride = 13;
    plan.cutStride = 11;
    plan.randomCases = 8;
    for (Mutant& m : mutation::BinaryMutants(good, plan))
        if (m.what.rfind("cut", 0) != 0) cases.push_back(std::move(m)); // the text mutants cut lines
    cases.insert(cases.begin(), Mutant{"unchanged", good});

    for (const Mutant& c : cases)
    {
        folder.Write("settings", c.bytes);
        platSettings_SetFile(file.c_str()); // read afresh: a rewrite may keep the size and the time
        TestHost::Clear();
        // The version may be damaged: the key is then made again and holds only the version.
        ASSERT_EQ(stdRegistry_Open(STDREGISTRY_CURRENT_USER, PATH, "2.5"), 1) << c.what;
        const int width = stdRegistry_ReadInt("Screen Width", 1);
        const float gamma = stdRegistry_ReadFloat("Gamma", 2.0f);
        stdRegistry_ReadFloat("Far", 0.0f);
        stdRegistry_ReadBool("Sound", 0);
        unsigned char bytes[sizeof map + 1] = {};
        stdRegistry_ReadBinary("Key Map", bytes, sizeof bytes);
        char text[12];
        std::memset(text, '#', sizeof text);
        stdRegistry_ReadString("Player", text, sizeof text, "default");
        EXPECT_LT(strnlen(text, sizeof text), sizeof text) << c.what;
        char version[8];
        EXPECT_EQ(stdRegistry_ReadString("Version", version, sizeof version, nullptr), 1) << c.what;
        EXPECT_STREQ(version, "2.5") << c.what;
        if (c.what == "unchanged")
        {
            EXPECT_EQ(width, -640);
            EXPECT_EQ(gamma, 1.25f);
            EXPECT_EQ(TestHost::warnings, "");
        }
        stdRegistry_Close();
        EXPECT_EQ(counting.Live(), 0) << c.what;
    }
}
} // namespace

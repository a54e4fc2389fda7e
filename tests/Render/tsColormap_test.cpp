/*
 * Checks reading, writing and freeing .cmp colormaps, and the lookup tables built from a palette.
 * Most loading tests put hand-made bytes in a folder, load them, compare the record with the
 * formula that produced the bytes, then free it and expect the count of live allocations to be
 * back at zero. The fixture starts the render module on a host table and resets the current and
 * display pointers, which are globals shared by all tests. The table tests at the end need no
 * fixture: they call the builders on plain vectors and compare the results with colours worked out
 * by hand.
 */
#include "tsColormap.h"

#include "support/testFolder.h"
#include "support/countingAllocator.h"
#include "support/testHost.h"
#include "tsRender.h"

#include "stdBytes.h"
#include "stdColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A palette with 256 distinct colours: a few greys, then an even spread of hues and brightnesses.
std::vector<uint8_t> TestPalette()
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i)
    {
        palette[3 * i] = static_cast<uint8_t>((i * 37) & 255);
        palette[3 * i + 1] = static_cast<uint8_t>((i * 101 + 13) & 255);
        // Blue equals the index, so no two entries can be the same colour. Entry 1 is (37, 114, 1)
        // and entry 2 is (74, 215, 2), the products wrapping at 256.
        palette[3 * i + 2] = static_cast<uint8_t>(i);
    }
    return palette;
}

// The bytes of a .cmp file, written here field by field without the colormap module, so that a
// fault of its writer cannot hide one of its reader.
std::string CmpBytes(uint32_t flags, int32_t version, size_t tableBytes, uint8_t tableSeed = 0)
{
    std::vector<uint8_t> bytes;
    tByteWriter w = stdBytes_Writer(&bytes);
    stdBytes_WriteBytes(&w, "CMP ", 4);
    stdBytes_WriteI32(&w, version);
    stdBytes_WriteU32(&w, flags);
    stdBytes_WriteF32(&w, 0.5f);
    stdBytes_WriteF32(&w, 0.25f);
    stdBytes_WriteF32(&w, 2.0f);
    // The zeros bring the header to 64 bytes: 4 signature, 4 version, 4 flags, 12 tint, 40 zeros.
    // With the 768 palette bytes after it, the tables start at offset 832, which later tests rely
    // on.
    stdBytes_WriteZeros(&w, 40);
    const std::vector<uint8_t> palette = TestPalette();
    stdBytes_WriteBytes(&w, palette.data(), palette.size());
    for (size_t i = 0; i < tableBytes; ++i)
        stdBytes_WriteU8(&w, static_cast<uint8_t>(i * 7 + tableSeed + i / 256));
    return std::string(bytes.begin(), bytes.end());
}

// The value CmpBytes writes at table offset i; the two formulas must change together. The i / 256
// term makes neighbouring rows differ: i * 7 alone repeats every 256 bytes, but here offset 1
// gives 7 and offset 257 gives 8.
uint8_t TableByte(size_t i, uint8_t seed = 0)
{
    return static_cast<uint8_t>(i * 7 + seed + i / 256);
}

// Members are built in the order declared and before the constructor body, so the host table
// exists when the allocator counter takes it, and both are in place before tsRender_Startup
// receives the table. The destructor body runs before the members go, so shutdown still has a live
// host.
struct ColormapTest : ::testing::Test
{
    ColormapTest()
    {
        tsRender_Startup(&host.table);
        tsColormap_current = nullptr;
        tsColormap_display = nullptr;
    }
    ~ColormapTest() override
    {
        // The globals outlive the test and may still point at a record on its stack, so they are
        // cleared for the next one.
        tsColormap_current = nullptr;
        tsColormap_display = nullptr;
        tsRender_Shutdown();
    }

    // A failed ASSERT here leaves only this helper, so the calling test still goes on to free its
    // record.
    void ExpectGreyRamp(const tsColormap& cmp)
    {
        EXPECT_STREQ("GREYRAMP.CMP", cmp.name);
        EXPECT_EQ(0u, cmp.flags);
        EXPECT_EQ(1.0f, cmp.tint[0]);
        EXPECT_EQ(1.0f, cmp.tint[2]);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ(i, cmp.palette[3 * i]);
            ASSERT_EQ(i, cmp.palette[3 * i + 2]);
        }
        ASSERT_NE(nullptr, cmp.lightTable);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(cmp.lightTable) % 256);
        EXPECT_EQ(nullptr, cmp.translucencyTable);
        EXPECT_EQ(nullptr, cmp.lightTable16);
        // Row 63 is fully lit, lower rows dimmer, row 0 black.
        for (int c = 0; c < 256; ++c)
        {
            ASSERT_EQ(c, cmp.lightTable[63 * 256 + c]);
            ASSERT_EQ(0, cmp.lightTable[c]);
            // In a grey ramp the index is also the brightness, so a dimmer colour has an index no
            // higher than c.
            ASSERT_LE(cmp.lightTable[31 * 256 + c], c);
        }
    }

    TestHost host;
    CountingAllocator counting{&host.table}; // so a failed load can be seen to leak nothing
    TestFolder folder;
};

TEST_F(ColormapTest, ReadsAnEightBitColormapWithTranslucency)
{
    // The light table has 64 rows of 256 bytes (16384) and the translucency table 256 rows of 256
    // (65536), stored in that order.
    folder.Write("a.cmp", CmpBytes(TSCOLORMAP_TRANSLUCENT, 7, 16384 + 65536));
    tsColormap* cmp = tsColormap_Load(folder.Path("a.cmp").c_str());
    ASSERT_NE(nullptr, cmp);
    EXPECT_STREQ("a.cmp", cmp->name);
    EXPECT_EQ(TSCOLORMAP_TRANSLUCENT, cmp->flags);
    EXPECT_EQ(0.5f, cmp->tint[0]);
    EXPECT_EQ(0.25f, cmp->tint[1]);
    EXPECT_EQ(2.0f, cmp->tint[2]);
    EXPECT_EQ(0, std::memcmp(TestPalette().data(), cmp->palette, 768));
    ASSERT_NE(nullptr, cmp->lightTable);
    ASSERT_NE(nullptr, cmp->translucencyTable);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(cmp->lightTable) % 256);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(cmp->translucencyTable) % 256);
    for (size_t i = 0; i < 16384; ++i)
        ASSERT_EQ(TableByte(i), cmp->lightTable[i]) << i;
    // The translucency bytes carry on the same sequence after the light table, so the first one is
    // TableByte(16384), which is 64.
    for (size_t i = 0; i < 65536; ++i)
        ASSERT_EQ(TableByte(16384 + i), cmp->translucencyTable[i]) << i;
    EXPECT_EQ(nullptr, cmp->lightTable16);
    EXPECT_EQ(nullptr, cmp->inverseTable);
    EXPECT_EQ("", TestHost::warnings);
    tsColormap_Free(cmp);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ColormapTest, ReadsASixteenBitColormap)
{
    // Flags 5: translucency, then two inverse tables of which only the first is kept.
    folder.Write("hi.cmp", CmpBytes(TSCOLORMAP_16BIT | TSCOLORMAP_TRANSLUCENT, 30, 65536 * 3));
    // The caller owns this record. tsColormap_FreeEntry releases what it holds, while
    // tsColormap_Free above also takes back the record that tsColormap_Load made.
    tsColormap cmp{};
    ASSERT_EQ(1, tsColormap_LoadEntry(folder.Path("hi.cmp").c_str(), &cmp));
    EXPECT_EQ(5u, cmp.flags);
    EXPECT_EQ(nullptr, cmp.lightTable);
    ASSERT_NE(nullptr, cmp.lightTable16);
    ASSERT_NE(nullptr, cmp.translucencyTable);
    ASSERT_NE(nullptr, cmp.inverseTable);
    for (size_t i = 0; i < 65536; ++i)
    {
        // A 16-bit file holds no 8-bit light table, so translucency starts at table offset 0 and
        // the inverse table at 65536.
        ASSERT_EQ(TableByte(i), cmp.translucencyTable[i]) << i;
        ASSERT_EQ(TableByte(65536 + i), cmp.inverseTable[i]) << i;
    }
    // The 16-bit light table is built from the palette, fading to black in 5-6-5.
    std::vector<uint16_t> expected(64 * 256);
    tColorFormat format;
    tsColormap_Format565(&format);
    // The file's tint is 0.5, 0.25, 2.0, but the expected table is built without it: loading must
    // not work the tint into the light table.
    tsColormap_BuildLightTable16(expected.data(), cmp.palette, 0.0f, 0.0f, 0.0f, &format);
    EXPECT_EQ(0, std::memcmp(expected.data(), cmp.lightTable16, expected.size() * 2));
    tsColormap_FreeEntry(&cmp);
    EXPECT_EQ(nullptr, cmp.lightTable16);
    EXPECT_EQ(0, CountingAllocator::Live());

    // Flag 4 alone: no translucency and no inverse table in the file or the record.
    folder.Write("plain16.cmp", CmpBytes(TSCOLORMAP_16BIT, 30, 0));
    // The record is reused without being zeroed, so the null checks below also show that no
    // pointer of the first load is left in it.
    ASSERT_EQ(1, tsColormap_LoadEntry(folder.Path("plain16.cmp").c_str(), &cmp));
    EXPECT_NE(nullptr, cmp.lightTable16);
    EXPECT_EQ(nullptr, cmp.translucencyTable);
    EXPECT_EQ(nullptr, cmp.inverseTable);
    tsColormap_FreeEntry(&cmp);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ColormapTest, WriteGivesBackTheBytesItRead)
{
    struct Case
    {
        uint32_t flags;
        size_t tableBytes;
    };
    for (const Case& c : {Case{0, 16384}, Case{TSCOLORMAP_TRANSLUCENT, 16384 + 65536}})
    {
        const std::string original = CmpBytes(c.flags, 30, c.tableBytes, 3);
        folder.Write("in.cmp", original);
        tsColormap cmp{};
        ASSERT_EQ(1, tsColormap_LoadEntry(folder.Path("in.cmp").c_str(), &cmp));
        ASSERT_EQ(1, tsColormap_Write(folder.Path("out.cmp").c_str(), &cmp));
        // The whole file is compared, so version, tint and header zeros must come back as well as
        // the tables. Comparing inside EXPECT_TRUE keeps a failure from printing up to 82752
        // binary bytes.
        EXPECT_TRUE(original == folder.Read("out.cmp")) << "flags " << c.flags;
        tsColormap_FreeEntry(&cmp);
    }
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ColormapTest, NotAColormapLoadsAsTheGreyRampQuietly)
{
    // The flags promise a translucency table that is not there. Reading on would end in the
    // short-file case, which warns, so the empty warnings show that the signature is judged first.
    std::string bytes = CmpBytes(TSCOLORMAP_TRANSLUCENT, 30, 16384);
    bytes[3] = 'X';
    folder.Write("wrong.cmp", bytes);
    // Shorter than the four-byte signature itself.
    folder.Write("tiny.cmp", "CM");
    for (const char* name : {"wrong.cmp", "tiny.cmp"})
    {
        tsColormap cmp{};
        EXPECT_EQ(1, tsColormap_LoadEntry(folder.Path(name).c_str(), &cmp)) << name;
        ExpectGreyRamp(cmp);
        tsColormap_FreeEntry(&cmp);
    }
    EXPECT_EQ("", TestHost::warnings);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ColormapTest, AShortFileFallsBackToTheGreyRampWithoutLeaking)
{
    // Cut inside the palette, the light table, the translucency table and the 16-bit inverse table.
    struct Case
    {
        uint32_t flags;
        size_t tableBytes;
    };
    const Case cases[] = {
        {0, 0},
        {0, 16383},
        {TSCOLORMAP_TRANSLUCENT, 16384 + 65535},
        {TSCOLORMAP_16BIT | TSCOLORMAP_TRANSLUCENT, 65536 + 100},
    };
    for (const Case& c : cases)
    {
        std::string bytes = CmpBytes(c.flags, 30, c.tableBytes);
        // Without tables the file would still be whole up to offset 832. Cutting it to 564 bytes
        // leaves 500 of the 768 palette bytes.
        if (c.tableBytes == 0) bytes.resize(64 + 500);
        folder.Write("short.cmp", bytes);
        // Otherwise the warning of an earlier case, which names the same file, would satisfy the
        // search below.
        TestHost::Clear();
        tsColormap cmp{};
        EXPECT_EQ(1, tsColormap_LoadEntry(folder.Path("short.cmp").c_str(), &cmp));
        // Some cases fail after the flags and a complete table have been read. The ramp must
        // replace all of that: flags back to 0 and no translucency table.
        ExpectGreyRamp(cmp);
        EXPECT_NE(std::string::npos, TestHost::warnings.find("short.cmp"));
        tsColormap_FreeEntry(&cmp);
        EXPECT_EQ(0, CountingAllocator::Live()) << "flags " << c.flags << " tables " << c.tableBytes;
    }
}

TEST_F(ColormapTest, MissingFileFailsAndFreesTheRecord)
{
    tsColormap cmp{};
    // A file that cannot be opened gives 0, whereas one with bad contents gives 1 and the grey
    // ramp.
    EXPECT_EQ(0, tsColormap_LoadEntry(folder.Path("none.cmp").c_str(), &cmp));
    EXPECT_EQ(nullptr, tsColormap_Load(folder.Path("none.cmp").c_str()));
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ColormapTest, CurrentAndDisplayColormaps)
{
    tsColormap a{}, b{};
    tsColormap_MakeGreyRamp(&a);
    tsColormap_MakeGreyRamp(&b);

    // The first current colormap also becomes the display one; later ones leave it alone.
    EXPECT_EQ(1, tsColormap_SetCurrent(&a));
    EXPECT_EQ(&a, tsColormap_current);
    EXPECT_EQ(&a, tsColormap_display);
    tsColormap_SetCurrent(&b);
    EXPECT_EQ(&b, tsColormap_current);
    EXPECT_EQ(&a, tsColormap_display);
    tsColormap_SetCurrent(nullptr);
    EXPECT_EQ(nullptr, tsColormap_current);
    EXPECT_EQ(&a, tsColormap_display);

    tsColormap_SetDisplay(&b);
    EXPECT_EQ(&b, tsColormap_display);
    // Null is refused here and the display colormap stays, while tsColormap_SetCurrent accepts
    // null and clears the current one.
    EXPECT_EQ(0, tsColormap_SetDisplay(nullptr));
    EXPECT_EQ(&b, tsColormap_display);

    // Freeing a colormap stops it being current or displayed.
    tsColormap_SetCurrent(&b);
    tsColormap_FreeEntry(&b);
    EXPECT_EQ(nullptr, tsColormap_current);
    EXPECT_EQ(nullptr, tsColormap_display);
    tsColormap_FreeEntry(&a);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ColormapTest, WriteRefusesARecordWithoutItsTables)
{
    tsColormap cmp{};
    tsColormap_MakeGreyRamp(&cmp);
    // The ramp has no translucency table, so the flag now claims one that is missing. The write
    // must fail before it creates the file.
    cmp.flags = TSCOLORMAP_TRANSLUCENT;
    EXPECT_EQ(0, tsColormap_Write(folder.Path("x.cmp").c_str(), &cmp));
    EXPECT_FALSE(folder.Exists("x.cmp"));
    EXPECT_NE(std::string::npos, TestHost::errors.find("x.cmp"));
    tsColormap_FreeEntry(&cmp);
}

TEST_F(ColormapTest, SixteenBitWriteCarriesBothInverseTables)
{
    tsColormap cmp{};
    tsColormap_MakeGreyRamp(&cmp);
    // The block is the allocation to free; lightTable is the 256-byte aligned pointer used for
    // lookups. Both are cleared so that neither is left dangling.
    tsRender_Free(cmp.lightTableBlock);
    cmp.lightTable = nullptr;
    cmp.lightTableBlock = nullptr;
    cmp.flags = TSCOLORMAP_16BIT | TSCOLORMAP_TRANSLUCENT;
    std::vector<uint8_t> translucency(65536, 9), inverse(65536, 4);
    // The vectors own these tables and the record only borrows them, so it is not passed to
    // tsColormap_FreeEntry.
    cmp.translucencyTable = translucency.data();
    cmp.inverseTable = inverse.data();
    ASSERT_EQ(1, tsColormap_Write(folder.Path("w16.cmp").c_str(), &cmp));
    const std::string bytes = folder.Read("w16.cmp");
    ASSERT_EQ(64u + 768 + 3 * 65536, bytes.size());
    // Tables follow in the order translucency, 5-6-5 inverse, 5-5-5 inverse, each 65536 bytes.
    EXPECT_EQ(9, bytes[832]);
    EXPECT_EQ(4, bytes[832 + 65536]);
    // The 5-5-5 table, built from the grey palette: white there is (248, 248, 248).
    EXPECT_EQ(static_cast<char>(248), bytes[832 + 2 * 65536 + 0x7FFF]);
    EXPECT_EQ(1, bytes[832 + 2 * 65536]); // black: entry 0 is never chosen, 1 is nearest
}

TEST(TsColormapTables, LightTableFadesTowardsTheFadeColour)
{
    std::vector<uint8_t> palette = TestPalette();
    // Give the fade colour an exact entry, so row 0 must find it.
    palette[3 * 77] = 10;
    palette[3 * 77 + 1] = 20;
    palette[3 * 77 + 2] = 30;
    std::vector<uint8_t> table(64 * 256);
    tsColormap_BuildLightTable(table.data(), palette.data(), 10.0f, 20.0f, 30.0f);
    // Entries 0 to 31 are fixed colours: they map to themselves at every level.
    for (int c = 0; c < 32; ++c)
        for (int level = 0; level < 64; ++level)
            ASSERT_EQ(c, table[level * 256 + c]);
    EXPECT_EQ(200, table[63 * 256 + 200]);
    for (int c = 32; c < 256; ++c)
    {
        ASSERT_EQ(c, table[63 * 256 + c]);
        ASSERT_EQ(77, table[c]) << c;
        for (int level = 0; level < 63; ++level)
        {
            // Entries 0 and 255 are never picked as a match below row 63. In row 63 each colour is
            // simply itself, so 255 does appear there.
            ASSERT_NE(0, table[level * 256 + c]);
            ASSERT_NE(255, table[level * 256 + c]);
        }
    }
    // A middle row: the colour moved 32/63 of the way, matched among entries 1..254.
    const int c = 150;
    float r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
    const float sr = (10.0f - r) * 0.015873017f, sg = (20.0f - g) * 0.015873017f,
                sb = (30.0f - b) * 0.015873017f;
    // The step is 1/63 of the distance, added 32 times for row 63 - 31. Repeated adding keeps the
    // float rounding of a stepwise fade, which one multiplication might not. Entry 150 goes from
    // (174, 59, 150) to about (90.7, 39.2, 89.0).
    for (int k = 0; k < 32; ++k)
    {
        r += sr;
        g += sg;
        b += sb;
    }
    // The search starts at entry 1 and covers 254 entries, so its result counts from there: 76
    // would mean entry 77.
    EXPECT_EQ(stdColor_FindClosest(palette.data() + 3, 254, r, g, b) + 1, table[31 * 256 + c]);
}

TEST(TsColormapTables, SixteenBitLightTableRoundsHalfAwayFromZero)
{
    std::vector<uint8_t> palette(768, 0);
    palette[3 * 5] = 255; // a fixed colour: the same pixel at every level
    palette[3 * 32] = 32;
    palette[3 * 32 + 1] = 32;
    palette[3 * 32 + 2] = 32;
    palette[3 * 40] = 100;
    palette[3 * 40 + 1] = 50;
    palette[3 * 40 + 2] = 201;
    tColorFormat format;
    tsColormap_Format565(&format);
    std::vector<uint16_t> table(64 * 256);
    tsColormap_BuildLightTable16(table.data(), palette.data(), 0.0f, 0.0f, 0.0f, &format);

    EXPECT_EQ(0xF800, table[0 * 256 + 5]);
    EXPECT_EQ(0xF800, table[63 * 256 + 5]);
    // Row 63 is already one step of 1/64 down: 32 - 0.5 = 31.5 rounds up to 32.
    EXPECT_EQ((32 >> 3) << 11 | (32 >> 2) << 5 | (32 >> 3), table[63 * 256 + 32]);
    // 100 - 100/64 = 98.4375 -> 98; 50 - 50/64 = 49.22 -> 49; 201 - 201/64 = 197.86 -> 198.
    EXPECT_EQ((98 >> 3) << 11 | (49 >> 2) << 5 | (198 >> 3), table[63 * 256 + 40]);
    EXPECT_EQ(0, table[0 * 256 + 40]); // the fade colour itself at row 0
    // Any row k steps down: the colour moved (64 - row)/64 of the way.
    for (int level = 0; level < 64; ++level)
    {
        const double k = 64 - level;
        // For values that are not negative, floor(x + 0.5) rounds halves away from zero. At level
        // 32, blue is 201 - 100.5 = 100.5 and becomes 101.
        const int r = static_cast<int>(std::floor(100.0 - 100.0 * k / 64.0 + 0.5));
        const int g = static_cast<int>(std::floor(50.0 - 50.0 * k / 64.0 + 0.5));
        const int b = static_cast<int>(std::floor(201.0 - 201.0 * k / 64.0 + 0.5));
        ASSERT_EQ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3), table[level * 256 + 40]) << level;
    }
}

TEST(TsColormapTables, InverseAndTranslucencyTablesSkipTheReservedEntries)
{
    std::vector<uint8_t> palette(768, 0); // entries 0 and 1..6 all black
    for (int i = 7; i < 256; ++i)
    {
        palette[3 * i] = static_cast<uint8_t>(i);
        palette[3 * i + 1] = static_cast<uint8_t>(i);
        palette[3 * i + 2] = static_cast<uint8_t>(i);
    }
    palette[3 * 100] = 248; // the exact colour of white in 5-6-5
    palette[3 * 100 + 1] = 252;
    palette[3 * 100 + 2] = 248;

    tColorFormat format;
    tsColormap_Format565(&format);
    std::vector<uint8_t> inverse(65536);
    tsColormap_BuildInverseTable(inverse.data(), palette.data(), &format);
    // Entries 1 to 6 are equally black, so the lowest index wins the tie.
    EXPECT_EQ(1, inverse[0]); // black: entry 0 is never taken
    EXPECT_EQ(100, inverse[0xFFFF]);
    // (0x10 << 3, 0x20 << 2, 0x10 << 3) = (128, 128, 128): the grey entry 128.
    EXPECT_EQ(128, inverse[(0x10 << 11) | (0x20 << 5) | 0x10]);

    std::vector<uint8_t> translucency(65536);
    tsColormap_BuildTranslucencyTable(translucency.data(), palette.data(), 0.5f);
    // Half of 200 plus half of 60 is 130, and entry 130 is exactly that grey. At 0.5 the order of
    // the two colours makes no difference.
    EXPECT_EQ(130, translucency[200 * 256 + 60]) << "grey 200 over grey 60";
    EXPECT_EQ(130, translucency[60 * 256 + 200]);
    EXPECT_EQ(1, translucency[0]);
    // The mix is grey 255, but entry 255 is reserved like entry 0, so the nearest one left is 254.
    EXPECT_EQ(254, translucency[255 * 256 + 255]);
}
} // namespace

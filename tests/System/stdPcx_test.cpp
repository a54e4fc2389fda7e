/*
 * Checks the PCX reader, writer and row encoder against bytes laid out by hand. Header and
 * AppendPalette build a file in order as header, encoded rows and palette, so a test can spoil one
 * part and see how the loader reacts. The writer tests compare what was produced with an expected
 * byte list, and the round trip joins both directions.
 */
#include "stdPcx.h"

#include "imageTestSupport.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

namespace
{
class PcxTest : public ImageFileTest
{
protected:
    PcxTest() : ImageFileTest("in.pcx", stdPcx_Load, stdPcx_Write) {}

    // A 128-byte header for an 8-bit, one-plane, run-length encoded picture.
    static Bytes Header(int xmin, int ymin, int xmax, int ymax, int bytesPerLine)
    {
        // Fields are packed in file order, so their order and sizes matter: the window fills bytes
        // 4 to 11, the resolution 12 to 15, and the first resize puts the plane count at byte 65,
        // where the damage table patches it.
        Bytes b = {10, 5, 1, 8};
        PutLE(&b, xmin, 2);
        PutLE(&b, ymin, 2);
        PutLE(&b, xmax, 2);
        PutLE(&b, ymax, 2);
        PutLE(&b, 72, 2);
        PutLE(&b, 72, 2);
        b.resize(65, 0); // EGA palette and the reserved byte
        b.push_back(1);  // planes
        PutLE(&b, bytesPerLine, 2);
        b.resize(128, 0);
        return b;
    }

    static void AppendPalette(Bytes* b)
    {
        // Byte 12 marks the palette. Entry n becomes the grey (n, n, n), since i / 3 stays the
        // same for three bytes in a row.
        b->push_back(12);
        for (int i = 0; i < 768; ++i)
            b->push_back(static_cast<uint8_t>(i / 3));
    }
};

TEST_F(PcxTest, EncodesRunsOfAtMost63AndMarksHighSingleBytes)
{
    struct Case
    {
        const char* what;
        Bytes row;
        Bytes encoded;
    };
    // A byte with both top bits set is a run count held in its low six bits, so a run stops at 63:
    // 70 splits into 63 + 7, giving 0xFF and 0xC7. A pixel of 192 or more would look like a count
    // and needs a run of one.
    const Case cases[] = {
        {"70 equal bytes", Bytes(70, 5), {0xFF, 5, 0xC7, 5}},
        {"a single 200", {200}, {0xC1, 200}},
        {"a single 100", {100}, {100}},
        {"a single 192", {192}, {0xC1, 192}},
        {"a single 191", {191}, {191}},
        {"64 equal bytes", Bytes(64, 9), {0xFF, 9, 9}},
        {"a pair then changes", {4, 4, 5, 6}, {0xC2, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes out;
        stdPcx_EncodeRow(c.row.data(), static_cast<int32_t>(c.row.size()), &out);
        EXPECT_EQ(out, c.encoded);
    }
}

TEST_F(PcxTest, WritesTheDocumentedHeaderAndRowsThatNeverShareARun)
{
    tBitmap* made = MakeIndexed(3, 2, [](int, int) { return uint8_t{7}; });
    ASSERT_EQ(stdPcx_Write(Path("flat.pcx").c_str(), made), 1);
    const Bytes file = FileBytes(Path("flat.pcx"));
    // The window holds the last column and row, so 3 x 2 gives 2 and 1; the size itself goes into
    // the resolution fields. One run over both rows would have been 0xC6.
    Bytes expected = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 0};
    expected.resize(65, 0);
    expected.insert(expected.end(), {1, 3, 0, 0, 0});
    expected.resize(128, 0);
    expected.insert(expected.end(), {0xC3, 7, 0xC3, 7, 12});
    expected.insert(expected.end(), made->palette, made->palette + 768);
    EXPECT_EQ(file, expected);
    stdBitmap_Free(made);
}

TEST_F(PcxTest, RoundTripsByteForByte)
{
    // Each row opens with 66 equal pixels, which must split as 63 + 3, and ends with 198 to 222,
    // values that need a run of one.
    tBitmap* made =
        MakeIndexed(75, 9, [](int x, int y) { return static_cast<uint8_t>(x < 66 ? y * 30 : x * 3); });
    ASSERT_EQ(stdPcx_Write(Path("a.pcx").c_str(), made), 1);
    tBitmap* loaded = stdPcx_Load(Path("a.pcx").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "a.pcx");
    EXPECT_EQ(loaded->type, STDBITMAP_TYPE_INDEXED);
    ExpectSamePictureAndFile(made, loaded, FileBytes(Path("a.pcx")), "b.pcx");
}

TEST_F(PcxTest, ReadsPaddedLinesOffsetWindowsAndRunsAcrossRows)
{
    // A window from x 2 to 4 (3 pixels) in lines of 4 bytes: the padding byte of each line is dropped.
    Bytes file = Header(2, 0, 4, 1, 4);
    file.insert(file.end(), {1, 2, 3, 0x55}); // row 0 and its padding byte
    file.insert(file.end(), {0xC4, 9});       // row 1: a run of four 9s, the last one padding
    AppendPalette(&file);
    tBitmap* bitmap = LoadBytes(file);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(bitmap->frames[0]->format.width, 3);
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{1, 2, 3, 9, 9, 9}));
    EXPECT_EQ(bitmap->palette[3 * 100], 100);
    stdBitmap_Free(bitmap);

    Bytes across = Header(0, 0, 1, 1, 2);
    across.insert(across.end(), {0xC3, 4, 5}); // 4 4 | 4 5
    AppendPalette(&across);
    bitmap = LoadBytes(across);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{4, 4, 4, 5}));
    stdBitmap_Free(bitmap);
}

TEST_F(PcxTest, RefusesDamagedFiles)
{
    auto with = [](Bytes header, std::initializer_list<uint8_t> pixels, bool palette)
    {
        header.insert(header.end(), pixels);
        if (palette) AppendPalette(&header);
        return header;
    };
    auto patched = [](Bytes b, size_t at, uint8_t value)
    {
        b[at] = value;
        return b;
    };
    const Bytes good = with(Header(0, 0, 1, 0, 2), {1, 2}, true);
    // The 16384 x 16384 case sits exactly at the limit, so it passes the size check and fails for
    // lack of data.
    const DamagedFile cases[] = {
        {"wrong manufacturer", patched(good, 0, 11), "is not a PCX file"},
        {"header cut short", Bytes(good.begin(), good.begin() + 60), "is not a PCX file"},
        {"1 bit per pixel", patched(good, 3, 1), "only run-length encoded 8-bit"},
        {"0 bits per pixel", patched(good, 3, 0), "only run-length encoded 8-bit"},
        {"3 planes", patched(good, 65, 3), "only run-length encoded 8-bit"},
        {"not encoded", patched(good, 2, 0), "only run-length encoded 8-bit"},
        {"xmax before xmin", with(Header(5, 0, 4, 0, 2), {1, 2}, true), "bad picture size"},
        {"line shorter than the picture", with(Header(0, 0, 7, 0, 2), {1, 2}, true), "bad picture size"},
        {"largest picture in a small file", with(Header(0, 0, 16383, 16383, 16384), {1, 2}, true),
         "cut short"},
        {"larger than the limit", with(Header(0, 0, 30000, 0, 30001), {1, 2}, true),
         "30001 x 1 pixels; "
         "pictures up to 16384 x 16384 pixels are supported"},
        {"pixels cut short", with(Header(0, 0, 1, 0, 2), {1}, false), "cut short"},
        {"run without its byte", with(Header(0, 0, 1, 0, 2), {0xC2}, false), "cut short"},
        {"palette missing", Bytes(good.begin(), good.end() - 100), "palette is missing"},
    };
    ExpectRefusedOrLoaded(cases);
    // The undamaged file must load, or the refusals above could come from the way the test builds
    // its files.
    tBitmap* bitmap = LoadBytes(good);
    EXPECT_NE(bitmap, nullptr) << TestHost::errors;
    stdBitmap_Free(bitmap);
}

TEST_F(PcxTest, WritesOnly8BitPictures)
{
    ExpectRgb565Refused("wide.pcx", "Only 8-bit pictures");
}
} // namespace

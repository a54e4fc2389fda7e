#include "stdBmp.h"

#include "imageTestSupport.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace
{
class BmpTest : public ImageFileTest
{
protected:
    BmpTest() : ImageFileTest("in.bmp", stdBmp_Load, stdBmp_Write) {}

    // The 54 header bytes of an uncompressed file with the pixels right after a table of `entries`.
    static Bytes Headers(int32_t width, int32_t height, int bits, uint32_t entries, uint32_t pixelBytes)
    {
        Bytes b;
        PutText(&b, "BM");
        PutLE(&b, 54 + entries * 4 + pixelBytes, 4); // file size
        PutLE(&b, 0, 4);                             // reserved words
        PutLE(&b, 54 + entries * 4, 4);              // pixel offset
        PutLE(&b, 40, 4);                            // information header size
        PutLE(&b, static_cast<uint32_t>(width), 4);
        PutLE(&b, static_cast<uint32_t>(height), 4);
        PutLE(&b, 1, 2);    // planes
        PutLE(&b, bits, 2); // bits per pixel
        PutLE(&b, 0, 4);    // compression
        PutLE(&b, pixelBytes, 4);
        PutLE(&b, 2834, 4);
        PutLE(&b, 2834, 4);
        PutLE(&b, entries == 256 ? 0 : entries, 4); // colours used
        PutLE(&b, 0, 4);
        return b;
    }
};

TEST_F(BmpTest, Writes8BitPicturesBottomUpWithTheirColourTableAndReadsThemBack)
{
    tBitmap* made = MakeIndexed(5, 3, [](int x, int y) { return static_cast<uint8_t>(16 * y + x); });
    ASSERT_EQ(stdBmp_Write(Path("pic.bmp").c_str(), made), 1);
    const Bytes file = FileBytes(Path("pic.bmp"));
    // Rows of 5 bytes are padded to 8.
    ASSERT_EQ(file.size(), 54u + 1024 + 3 * 8);
    EXPECT_EQ(GetLE32(file, 2), file.size());
    EXPECT_EQ(GetLE32(file, 10), 54u + 1024);
    EXPECT_EQ(GetLE32(file, 14), 40u);
    EXPECT_EQ(GetLE32(file, 18), 5u);
    EXPECT_EQ(GetLE32(file, 22), 3u);
    EXPECT_EQ(file[28], 8);
    EXPECT_EQ(GetLE32(file, 34), 24u);
    EXPECT_EQ(GetLE32(file, 38), 2834u);
    EXPECT_EQ(GetLE32(file, 42), 2834u);
    // Entry 1 of the palette (1, 254, 7) as blue, green, red, 0.
    EXPECT_EQ(Bytes(file.begin() + 58, file.begin() + 62), (Bytes{7, 254, 1, 0}));
    // The bottom row comes first.
    const size_t pixels = 54 + 1024;
    EXPECT_EQ(Bytes(file.begin() + pixels, file.begin() + pixels + 8), (Bytes{32, 33, 34, 35, 36, 0, 0, 0}));

    tBitmap* loaded = stdBmp_Load(Path("pic.bmp").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "pic.bmp");
    EXPECT_EQ(loaded->type, STDBITMAP_TYPE_INDEXED);
    EXPECT_EQ(loaded->flags, STDBITMAP_FLAG_PALETTE);
    ExpectSamePictureAndFile(made, loaded, file, "again.bmp");
}

// The file stores blue, green, red per pixel. One rule holds for 24-bit pixels everywhere (the first
// byte is the most significant), so whichever path a picture takes, red stays red.
TEST_F(BmpTest, A24BitPictureKeepsItsColoursThroughEveryPath)
{
    // 3 x 1: red, green, blue, then 3 padding bytes, written out as the file holds them.
    Bytes file = Headers(3, 1, 24, 0, 12);
    file.insert(file.end(), {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0});
    const Bytes pixels(file.begin() + 54, file.begin() + 63);
    const uint32_t red = 0, green = 1, blue = 2;
    tColorFormat rgb565, argb32;
    stdColor_FormatFromMasks(&rgb565, 16, 0xF800, 0x07E0, 0x001F, 0);
    stdColor_FormatFromMasks(&argb32, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    auto pixels16 = [](const tBitmap* b)
    {
        std::vector<uint16_t> out(3);
        std::memcpy(out.data(), b->frames[0]->pixels, 6);
        return out;
    };

    // Loaded, the bytes stay as they were and the format says which of them is red.
    tBitmap* loaded = LoadBytes(file);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(loaded->frames[0]), pixels);
    uint32_t wide[3];
    ASSERT_EQ(stdColor_ConvertPixels(wide, &argb32, loaded->frames[0]->pixels, &loaded->colorFormat, 3), 1);
    EXPECT_EQ(wide[red], 0xFF0000u);
    EXPECT_EQ(wide[green], 0x00FF00u);
    EXPECT_EQ(wide[blue], 0x0000FFu);

    // Both converters to 16 bits.
    ASSERT_EQ(stdBitmap_ConvertFormat(&rgb565, loaded), 1);
    EXPECT_EQ(pixels16(loaded), (std::vector<uint16_t>{0xF800, 0x07E0, 0x001F}));
    stdBitmap_Free(loaded);
    tBitmap* again = LoadBytes(file);
    ASSERT_EQ(stdBitmap_Convert24To16(again), again);
    EXPECT_EQ(pixels16(again), (std::vector<uint16_t>{0x7C00, 0x03E0, 0x001F}));
    stdBitmap_Free(again);

    // Through the extension dispatch, a .bm file and back: the same bytes the hand-made file has.
    tBitmap* dispatched = stdCore_LoadImage(Path("in.bmp").c_str(), 0, 0);
    ASSERT_NE(dispatched, nullptr);
    ASSERT_EQ(stdCore_SaveImage(Path("deep.bm").c_str(), dispatched), 1);
    stdBitmap_Free(dispatched);
    tBitmap* fromBm = stdCore_LoadImage(Path("deep.bm").c_str(), 0, 0);
    ASSERT_NE(fromBm, nullptr);
    ASSERT_EQ(stdBmp_Write(Path("out.bmp").c_str(), fromBm), 1);
    EXPECT_EQ(FileBytes(Path("out.bmp")), file);
    stdBitmap_Free(fromBm);

    // A frame in another layout (red first) is written as blue, green, red all the same.
    tColorFormat redFirst;
    stdColor_FormatFromMasks(&redFirst, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    tBitmap* made = stdImage_NewBitmap("made", 3, 1, &redFirst, nullptr, 0, 0);
    const uint8_t made24[9] = {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF};
    std::memcpy(made->frames[0]->pixels, made24, sizeof made24);
    ASSERT_EQ(stdBmp_Write(Path("made.bmp").c_str(), made), 1);
    EXPECT_EQ(FileBytes(Path("made.bmp")), file);
    EXPECT_EQ(FramePixels(made->frames[0]), Bytes(made24, made24 + 9)); // the bitmap is left as it was
    stdBitmap_Free(made);
}

TEST_F(BmpTest, Writes24BitRowsBottomUpWithPadding)
{
    const tColorFormat bgr = stdColor_Bgr24Format();
    tBitmap* made = stdImage_NewBitmap("deep", 3, 2, &bgr, nullptr, 0, 0);
    for (int i = 0; i < 18; ++i)
        made->frames[0]->pixels[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(stdBmp_Write(Path("deep.bmp").c_str(), made), 1);
    const Bytes file = FileBytes(Path("deep.bmp"));
    // A 3-pixel-wide row of 9 bytes gets 3 padding bytes.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(GetLE32(file, 10), 54u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
              (Bytes{10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
    tBitmap* loaded = stdBmp_Load(Path("deep.bmp").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->palette, nullptr);
    EXPECT_TRUE(stdColor_FormatsEqual(&loaded->colorFormat, &bgr));
    ExpectSamePictureAndFile(made, loaded, file, "again.bmp");
}

TEST_F(BmpTest, AScreenOf640By480In24BitsTakes921654Bytes)
{
    tColorFormat rgb24;
    stdColor_FormatFromMasks(&rgb24, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    tBitmap* screen = stdImage_NewBitmap("shot", 640, 480, &rgb24, nullptr, 0, 0);
    ASSERT_EQ(stdBmp_Write(Path("shot.bmp").c_str(), screen), 1);
    const Bytes file = FileBytes(Path("shot.bmp"));
    EXPECT_EQ(file.size(), 921654u);
    EXPECT_EQ(GetLE32(file, 2), 921654u);
    stdBitmap_Free(screen);
}

TEST_F(BmpTest, ReadsTopDownFilesShortColourTablesAndAGapBeforeThePixels)
{
    // 2 x 2, 8 bits, height -2 (top row first), a table of 2 entries, then 4 unused bytes.
    Bytes file = Headers(2, -2, 8, 2, 8);
    file[10] += 4;                         // the pixel offset points past the gap
    PutLE(&file, 0x00030201, 4);           // entry 0: blue 1, green 2, red 3
    PutLE(&file, 0x00060504, 4);           // entry 1: blue 4, green 5, red 6
    PutLE(&file, 0xEEEEEEEE, 4);           // the gap
    file.insert(file.end(), {1, 0, 0, 0}); // top row: 1 0, padded
    file.insert(file.end(), {0, 1, 0, 0}); // bottom row: 0 1
    tBitmap* bitmap = LoadBytes(file);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{1, 0, 0, 1}));
    EXPECT_EQ(Bytes(bitmap->palette, bitmap->palette + 9), (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 0}));
    stdBitmap_Free(bitmap);
}

// The longer information headers common tools write by default begin with the same 40 bytes; the
// colour table and the pixels follow the whole header.
TEST_F(BmpTest, ReadsTheLongerInformationHeadersOfCommonTools)
{
    for (const uint32_t infoSize : {52u, 56u, 108u, 124u})
    {
        SCOPED_TRACE(infoSize);
        const uint32_t extra = infoSize - 40;
        // 2 x 1, 8 bits, a table of 2 entries.
        Bytes file = Headers(2, 1, 8, 2, 4);
        file = PatchedLE(file, 14, infoSize, 4);
        file = PatchedLE(file, 10, 54 + extra + 8, 4);
        file.insert(file.begin() + 54, extra, 0xAB); // masks, colour space, gamma, intent: not needed
        PutLE(&file, 0x00030201, 4);                 // entry 0
        PutLE(&file, 0x00060504, 4);                 // entry 1
        file.insert(file.end(), {1, 0, 0, 0});
        tBitmap* bitmap = LoadBytes(file);
        ASSERT_NE(bitmap, nullptr) << TestHost::errors;
        EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{1, 0}));
        EXPECT_EQ(Bytes(bitmap->palette, bitmap->palette + 6), (Bytes{3, 2, 1, 6, 5, 4}));
        stdBitmap_Free(bitmap);

        // 24 bits with the same header: red stays red.
        Bytes deep = Headers(1, 1, 24, 0, 4);
        deep = PatchedLE(deep, 14, infoSize, 4);
        deep = PatchedLE(deep, 10, 54 + extra, 4);
        deep.insert(deep.begin() + 54, extra, 0);
        deep.insert(deep.end(), {0x00, 0x00, 0xFF, 0});
        tBitmap* red = LoadBytes(deep);
        ASSERT_NE(red, nullptr) << TestHost::errors;
        uint32_t r = 0, g = 0, b = 0;
        const uint8_t* p = red->frames[0]->pixels;
        stdColor_UnpackRgb(&red->colorFormat, static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2], &r, &g,
                           &b);
        EXPECT_EQ(r, 255u);
        EXPECT_EQ(b, 0u);
        stdBitmap_Free(red);
    }
}

// RLE8, bottom-up: runs, a literal run with its pad byte, a move, end of row and end of picture; what
// the data skips is colour 0, and a run crossing the right edge is cut there.
TEST_F(BmpTest, DecodesRle8Pictures)
{
    const Bytes body = {
        3, 7,             // bottom row: 7 7 7
        0, 3, 1, 2, 3, 0, // literal 1 2 3, padded
        0, 0,             // end of row (row 1 of the file)
        0, 2, 1, 1,       // move 1 right, 1 down: row 2 of the file, x = 1
        9, 5,             // 5 up to the right edge
        0, 1,             // end of picture: the top row stays 0
    };
    Bytes file = Headers(6, 4, 8, 2, static_cast<uint32_t>(body.size()));
    file = PatchedLE(file, 30, 1, 4); // RLE8
    PutLE(&file, 0, 4);
    PutLE(&file, 0x00FFFFFF, 4);
    file.insert(file.end(), body.begin(), body.end());
    tBitmap* bitmap = LoadBytes(file);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{0, 0, 0, 0, 0, 0, //
                                                     0, 5, 5, 5, 5, 5, //
                                                     0, 0, 0, 0, 0, 0, //
                                                     7, 7, 7, 1, 2, 3}));
    stdBitmap_Free(bitmap);

    const Bytes headers(file.begin(), file.end() - static_cast<ptrdiff_t>(body.size()));
    auto with = [&](const Bytes& tail)
    {
        Bytes b = headers;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const DamagedFile cases[] = {
        {"ends inside a pair", with({3}), "Unable to read all the data"},
        {"ends inside a literal run", with({0, 4, 1, 2}), "Unable to read all the data"},
        {"ends inside a move", with({0, 2, 1}), "Unable to read all the data"},
        {"ends before the picture does", with({6, 1, 0, 0}), "Unable to read all the data"},
        {"every row ended, no end mark", with({0, 0, 0, 0, 0, 0, 0, 0}), nullptr},
        {"a move past the last row", with({0, 2, 0, 200}), nullptr},
        {"a literal run past the right edge", with({0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}), nullptr},
    };
    ExpectRefusedOrLoaded(cases);
}

// Every fault the reader once handed to the assert slot (which ends the program) now fails the load.
TEST_F(BmpTest, RefusesDamagedAndUnsupportedFilesWithAMessage)
{
    const Bytes good = []
    {
        Bytes b = Headers(2, 2, 24, 0, 16);
        b.resize(b.size() + 16, 0x7F);
        return b;
    }();
    auto patched = [&](size_t at, uint32_t value, int size) { return PatchedLE(good, at, value, size); };
    const DamagedFile cases[] = {
        {"16 bits", patched(28, 16, 2), "16 bit-per-pixel BMP not yet supported."},
        {"32 bits", patched(28, 32, 2), "32bit-per-pixel BMP not yet supported."},
        {"4 bits", patched(28, 4, 2), "This BMP file uses a bit-depth which I do not support yet."},
        {"0 bits", patched(28, 0, 2), "This BMP file uses a bit-depth which I do not support yet."},
        {"RLE8 on a 24-bit picture", patched(30, 1, 4), "24-bit BMP file compressed as RLE8"},
        {"RLE4", patched(30, 2, 4), "compressed as RLE4; only uncompressed pictures and 8-bit RLE8"},
        {"bit fields", patched(30, 3, 4), "compressed as bit fields"},
        {"bad signature", patched(0, 'B' | 'A' << 8, 2), "is not a BMP file"},
        {"OS/2 information header", patched(14, 12, 4), "information header of 12 bytes"},
        {"information header of 64 bytes", patched(14, 64, 4), "information header of 64 bytes"},
        {"headers cut short", Bytes(good.begin(), good.begin() + 40), "cut short inside its BMP headers"},
        {"file header cut short", Bytes(good.begin(), good.begin() + 12), "is not a BMP file"},
        {"zero width", patched(18, 0, 4), "Bad BMP picture size 0 x 2"},
        {"height INT32_MIN", patched(22, 0x80000000u, 4), "Bad BMP picture size"},
        {"huge width", patched(18, 1000000, 4),
         "1000000 x 2 pixels; "
         "pictures up to 16384 x 16384 pixels are supported"},
        {"tallest picture in a small file", patched(22, 16384, 4), "Unable to read all the data"},
        // The last row may lack its padding; it may not lack pixels.
        {"last row without padding", Bytes(good.begin(), good.end() - 2), nullptr},
        {"pixels cut short", Bytes(good.begin(), good.end() - 3), "Unable to read all the data"},
        {"pixel offset past the end", patched(10, 5000, 4), "Unable to read all the data"},
        {"pixel offset inside the headers", patched(10, 20, 4), "Unable to read all the data"},
        {"colour table cut short",
         []
         {
             Bytes b = Headers(1, 1, 8, 256, 4);
             b.resize(b.size() + 100);
             return b;
         }(),
         "Unable to read the palette.  Your file is corrupted."},
    };
    ExpectRefusedOrLoaded(cases);
}

// Reading into a record: a file that is missing or refused gives 0 and leaves the record cleared.
TEST_F(BmpTest, ReadIntoARecordFailsClearedOnAMissingOrRefusedFile)
{
    tBitmap record;
    for (const char* name : {"absent.bmp", "in.bmp"})
    {
        SCOPED_TRACE(name);
        WriteFileBytes(Path("in.bmp"), Bytes{'B', 'A'});
        std::memset(&record, 0x55, sizeof record);
        EXPECT_EQ(stdBmp_Read(Path(name).c_str(), &record, 0, 0), 0);
        EXPECT_EQ(record.frames, nullptr);
        EXPECT_EQ(record.palette, nullptr);
        EXPECT_EQ(record.numFrames, 0);
    }
}

TEST_F(BmpTest, WritingOtherDepthsOrToAnUnopenableFileFails)
{
    ExpectRgb565Refused("wide.bmp", "Only 8-bit indexed and 24bpp");

    tBitmap* small = MakeIndexed(1, 1, [](int, int) { return uint8_t{0}; });
    EXPECT_EQ(stdBmp_Write(folder.Path().c_str(), small), 0); // a folder, not a file
    EXPECT_NE(TestHost::errors.find("Unable to open file"), std::string::npos);
    stdBitmap_Free(small);
}
} // namespace

#include "stdGif.h"

#include "imageTestSupport.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

namespace
{
// GIF89a, 2 x 5, interlaced, placed at (7, 3) on a 9 x 8 screen, with a graphic control extension
// whose data holds zero bytes and a comment before the image. Display row r is all colour r.
// clang-format off
const Bytes INTERLACED = {
    'G', 'I', 'F', '8', '9', 'a', // signature and version
    9, 0, 8, 0,                   // logical screen 9 x 8
    0x82,                         // global colour table of 2^(2+1) = 8 entries
    0, 0,                         // background, aspect
    0, 0, 0, 10, 20, 30, 20, 40, 60, 30, 60, 90, // entries 0..3: (i*10, i*20, i*30)
    40, 80, 120, 50, 100, 150, 60, 120, 180, 70, 140, 210, // entries 4..7
    0x21, 0xF9, 4,                // graphic control extension, one sub-block of 4 bytes:
    0, 0, 0, 0,                   //   flags 0, delay 0, transparent index 0 (a zero-byte scan stops here)
    0,                            //   end of its sub-blocks
    0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0, // a comment extension
    0x2C,                         // image descriptor
    7, 0, 3, 0,                   // left 7, top 3: where it sits on the screen, not in its rows
    2, 0, 5, 0,                   // 2 x 5
    0x40,                         // interlaced, no local table
    3,                            // LZW minimum code size: clear 8, end 9, first entry 10, 4-bit codes
    7,                            // one data sub-block of 7 bytes, codes least significant bit first:
    0x08,                         //   clear (8), 0           4-bit codes
    0x40,                         //   0, 4                   rows in file order: 0, 4, 2, 1, 3
    0x24,                         //   4, 2
    0x12,                         //   2, 1                   entry 15 made: 16 is next, codes grow to 5 bits
    0x61, 0x8C, 0x04,             //   1, 3, 3, end (9)       5-bit codes: 1 | 3 << 5 | 3 << 10 | 9 << 15
    0,                            // end of the data sub-blocks
    0x3B,                         // trailer
};
// clang-format on
// Where the last pixel's code is complete: any shorter file lacks pixels.
constexpr size_t INTERLACED_LAST_PIXEL_BYTE = 71;

// GIF87a, 3 x 1, no global table, a local table of 2 entries, not interlaced.
// clang-format off
const Bytes PLAIN = {
    'G', 'I', 'F', '8', '7', 'a', 3, 0, 1, 0,
    0x00, 0, 0,                  // no global table
    0x2C, 0, 0, 0, 0, 3, 0, 1, 0, // image descriptor: at (0, 0), 3 x 1
    0x80,                        // a local table of 2 entries
    0xFF, 0, 0, 0, 0xFF, 0,      // red, green
    2,                           // minimum code size 2: clear 4, end 5, 3-bit codes
    2, 0x0C, 0x52,               // clear, 1, 0, 1 in 3 bits; entry 7 made, so end (5) in 4 bits
    0, 0x3B,
};
// clang-format on

class GifTest : public ImageFileTest
{
protected:
    GifTest() : ImageFileTest("in.gif", stdGif_Load, stdGif_Write) {}

    // The interlaced file with its data sub-block replaced.
    static Bytes WithData(uint8_t codeSize, const Bytes& block)
    {
        Bytes b(INTERLACED.begin(), INTERLACED.begin() + 64);
        b.push_back(codeSize);
        b.push_back(static_cast<uint8_t>(block.size()));
        b.insert(b.end(), block.begin(), block.end());
        b.insert(b.end(), {0, 0x3B});
        return b;
    }
};

TEST_F(GifTest, ReadsAnInterlacedImageWithExtensionsAndAnOffsetIntoDisplayOrder)
{
    ASSERT_EQ(INTERLACED[63], 0x40);
    tBitmap* bitmap = LoadBytes(INTERLACED);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_STREQ(bitmap->name, "in.gif");
    EXPECT_EQ(bitmap->frames[0]->format.width, 2);
    EXPECT_EQ(bitmap->frames[0]->format.height, 5);
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    ASSERT_NE(bitmap->palette, nullptr);
    EXPECT_EQ(Bytes(bitmap->palette + 21, bitmap->palette + 27), (Bytes{70, 140, 210, 0, 0, 0}));
    stdBitmap_Free(bitmap);
}

TEST_F(GifTest, ReadsAGif87aWithOnlyALocalTable)
{
    tBitmap* bitmap = LoadBytes(PLAIN);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{1, 0, 1}));
    EXPECT_EQ(Bytes(bitmap->palette, bitmap->palette + 9), (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0}));
    stdBitmap_Free(bitmap);

    Bytes lower = PLAIN;
    lower[0] = 'g', lower[1] = 'i', lower[2] = 'f';
    bitmap = LoadBytes(lower);
    EXPECT_NE(bitmap, nullptr) << TestHost::errors;
    stdBitmap_Free(bitmap);
}

// Noise makes the encoder fill its table and clear it; long runs make codes that name the entry
// being made. Both must come back as they were, and a second write must give the same bytes.
TEST_F(GifTest, RoundTripsThroughTableClearsAndSelfReferencingCodes)
{
    uint32_t seed = 12345;
    tBitmap* made = MakeIndexed(160, 120,
                                [&](int x, int y)
                                {
                                    seed = seed * 1103515245u + 12345u;
                                    return static_cast<uint8_t>(y < 60 ? (seed >> 16) : x / 40);
                                });
    ASSERT_EQ(stdGif_Write(Path("a.gif").c_str(), made), 1);
    const Bytes file = FileBytes(Path("a.gif"));
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    EXPECT_EQ(file[10], 0xF7);
    EXPECT_EQ(file[13 + 768], 0x2C);
    EXPECT_EQ(file[13 + 768 + 10], 8);   // minimum code size
    EXPECT_EQ(file[13 + 768 + 11], 254); // full data sub-blocks are 254 bytes long
    EXPECT_EQ(file.back(), 0x3B);

    tBitmap* loaded = stdGif_Load(Path("a.gif").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    ExpectSamePictureAndFile(made, loaded, file, "b.gif");

    tBitmap* dot = MakeIndexed(1, 1, [](int, int) { return uint8_t{200}; });
    ASSERT_EQ(stdGif_Write(Path("dot.gif").c_str(), dot), 1);
    loaded = stdGif_Load(Path("dot.gif").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(loaded->frames[0]), Bytes{200});
    stdBitmap_Free(dot);
    stdBitmap_Free(loaded);
}

TEST_F(GifTest, CodesCrossSubBlocksAndEndWithTheirData)
{
    const Bytes data = {1, 0xAB, 2, 0xCD, 0x0E, 0};
    tByteReader r = stdBytes_Reader(data.data(), data.size());
    tGifCodeReader reader{};
    reader.data = &r;
    reader.codeSize = 12;
    EXPECT_EQ(stdGif_ReadCode(&reader), 0xDAB);
    reader.codeSize = 4;
    EXPECT_EQ(stdGif_ReadCode(&reader), 0xC); // the rest of 0xCD
    EXPECT_EQ(stdGif_ReadCode(&reader), 0xE);
    EXPECT_EQ(stdGif_ReadCode(&reader), 0x0);
    EXPECT_EQ(stdGif_ReadCode(&reader), -1);
    EXPECT_EQ(stdGif_ReadCode(&reader), -1);

    // Written codes come back through the reader, across as many sub-blocks as they need.
    Bytes out;
    tGifCodeWriter writer{};
    writer.out = &out;
    for (int i = 0; i < 1000; ++i)
    {
        writer.codeSize = 3 + i % 10;
        stdGif_WriteCode(&writer, i % (1 << writer.codeSize));
    }
    stdGif_FlushCodes(&writer);
    EXPECT_EQ(out[0], STDGIF_MAX_BLOCK);
    EXPECT_EQ(out.back(), 0);
    tByteReader back = stdBytes_Reader(out.data(), out.size());
    tGifCodeReader again{};
    again.data = &back;
    for (int i = 0; i < 1000; ++i)
    {
        again.codeSize = 3 + i % 10;
        ASSERT_EQ(stdGif_ReadCode(&again), i % (1 << again.codeSize)) << i;
    }
}

TEST_F(GifTest, RefusesDamagedFiles)
{
    auto patched = [](Bytes b, size_t at, uint8_t value)
    {
        b[at] = value;
        return b;
    };
    const Bytes header(INTERLACED.begin(), INTERLACED.begin() + 37); // signature, screen, global table
    auto then = [&](std::initializer_list<uint8_t> more)
    {
        Bytes b = header;
        b.insert(b.end(), more);
        return b;
    };
    const DamagedFile cases[] = {
        {"wrong signature", patched(INTERLACED, 2, 'X'), "is not a GIF file"},
        {"global table cut short", Bytes(INTERLACED.begin(), INTERLACED.begin() + 20), "colour table"},
        {"trailer before any image", then({0x3B}), "no image"},
        {"nothing after the table", header, "no image"},
        {"unknown block", then({0x99}), "unknown block"},
        {"extension cut short", then({0x21, 0xFE, 5, 'h', 'e'}), "extension is cut short"},
        {"zero width", patched(INTERLACED, 59, 0), "bad image size"},
        {"wider than the limit", patched(patched(INTERLACED, 59, 0x20), 60, 0x4E),
         "pictures up to 16384 x 16384 pixels are supported"},
        {"local table cut short", then({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87, 1, 2, 3}), "colour table"},
        {"code size 0", WithData(0, {0x08}), "bad LZW code size"},
        {"code size 9", WithData(9, {0x08}), "bad LZW code size"},
        {"code past the next entry", WithData(3, {0x08, 0x0F}), "bad LZW code"},
        {"an entry before any string", WithData(3, {0xC8}), "bad LZW code"},
        {"end before the last pixel", WithData(3, {0x98}), "cut short"},
        {"data sub-blocks end early", WithData(3, {0x08, 0x40}), "cut short"},
        // A picture of the largest size whose data run out after ten pixels is refused without the
        // memory for the whole picture ever being taken.
        {"largest picture in a small file",
         patched(patched(patched(patched(INTERLACED, 59, 0), 60, 0x40), 61, 0), 62, 0x40), "cut short"},
    };
    ExpectRefusedOrLoaded(cases);

    // Every cut of the file before its last pixel is refused; none reads past what is there.
    for (size_t length = 0; length < INTERLACED.size(); ++length)
    {
        SCOPED_TRACE(length);
        tBitmap* bitmap = LoadBytes(Bytes(INTERLACED.begin(), INTERLACED.begin() + length));
        EXPECT_EQ(bitmap != nullptr, length > INTERLACED_LAST_PIXEL_BYTE);
        stdBitmap_Free(bitmap);
    }
}

TEST_F(GifTest, WritesOnly8BitPictures)
{
    ExpectRgb565Refused("wide.gif", "Only 8-bit pictures");
}
} // namespace

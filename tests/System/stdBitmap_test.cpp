/*
 * Exercises the bitmap container: writing and loading it, refusing damaged input, converting its
 * pixels, copying a video buffer and freeing. Most pictures come from MakeBitmap, MakeIndexed or
 * stdImage_NewBitmap with predictable pixel bytes, so results can be compared exactly. GoodFile
 * writes one small valid file whose bytes the refusal tests then patch at fixed offsets, which
 * ties those tests to the layout the first test pins down. Failures are checked through return
 * values and the text collected in TestHost. The tests free the bitmaps they make, and frames go
 * with them once stdBitmap_SetFrame has attached them.
 */
#include "stdBitmap.h"

#include "imageTestSupport.h"
#include "stdCore.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
tColorFormat Format(int bits, uint32_t r, uint32_t g, uint32_t b)
{
    tColorFormat f;
    stdColor_FormatFromMasks(&f, bits, r, g, b, 0);
    return f;
}

// A bitmap of frames of the given sizes in the format; pixel bytes count up from a per-frame seed.
tBitmap* MakeBitmap(const tColorFormat& format, std::initializer_list<std::pair<int, int>> sizes, int flags,
                    int key)
{
    // The palette is passed only when the flag asks for one; otherwise bitmap->palette is null and
    // the frames below are created without one too.
    tBitmap* bitmap =
        stdBitmap_New(static_cast<int>(sizes.size()),
                      (flags & STDBITMAP_FLAG_PALETTE) ? TestPalette() : nullptr, 42, flags, &format);
    // The negative x lets the round trip show that the sign survives the 32-bit field in the file.
    bitmap->x = -5;
    bitmap->y = 17;
    bitmap->colorKey = key;
    int index = 0;
    for (auto [w, h] : sizes)
    {
        tVideoFormat geometry{};
        geometry.width = w;
        geometry.height = h;
        geometry.colorFormat = format;
        tVBuffer* frame = stdDisplay_VBufferNew(&geometry, 0, 0, bitmap->palette);
        // Runs over the buffer's whole size, not width times height. The cast wraps values at 256;
        // frame 2 starts at 2 * 50 = 100, so frames swapped or read from the wrong offset show up
        // as different pixels.
        for (int i = 0; i < frame->format.size; ++i)
            frame->pixels[i] = static_cast<uint8_t>(index * 50 + i);
        // The bitmap's key is set whatever the flags say, but a frame gets it only with the flag.
        // A loaded bitmap has to show the same key in both places.
        if (flags & STDBITMAP_FLAG_COLORKEY) frame->colorKey = key;
        stdBitmap_SetFrame(bitmap, index++, frame);
    }
    return bitmap;
}

// Gives the shared fixture the file name, loader and writer for this format, so its common checks
// run against .bm files.
class BitmapTest : public ImageFileTest
{
protected:
    BitmapTest() : ImageFileTest("bad.bm", stdBitmap_Load, stdBitmap_Write) {}

    // A good 8-bit file: one 4 x 2 frame, a key and a palette.
    Bytes GoodFile()
    {
        // Flags 3 ask for both a palette and a colour key. The file is 128 header bytes, 8 for the
        // frame's size, 8 pixels and 768 palette bytes, 912 in all. The frame's width is therefore
        // at offset 128, its height at 132, its pixels at 136 and the palette at 144. The tests
        // that patch or cut this file depend on those offsets.
        tBitmap* bitmap = MakeBitmap(stdImage_IndexedFormat(), {{4, 2}}, 3, 9);
        stdBitmap_Write(Path("good.bm").c_str(), bitmap);
        stdBitmap_Free(bitmap);
        return FileBytes(Path("good.bm"));
    }
};

TEST_F(BitmapTest, WritesTheDocumentedLayoutAndReadsItBackByteForByte)
{
    tBitmap* made = MakeBitmap(stdImage_IndexedFormat(), {{5, 3}, {4, 2}, {1, 1}}, 3, 7);
    ASSERT_EQ(stdBitmap_Write(Path("three.bm").c_str(), made), 1);
    const Bytes file = FileBytes(Path("three.bm"));
    // The header is followed by the frames, each with 8 bytes of width and height before its
    // pixels, and then a single palette: 128 + 23 + 16 + 9 + 768 = 944.
    ASSERT_EQ(file.size(), 128u + (8 + 15) + (8 + 8) + (8 + 1) + 768);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "BM  ");
    EXPECT_EQ(GetLE32(file, 4), 70u);
    EXPECT_EQ(GetLE32(file, 8), 42u);
    EXPECT_EQ(GetLE32(file, 12), 3u);
    EXPECT_EQ(GetLE32(file, 16), 3u);
    EXPECT_EQ(static_cast<int32_t>(GetLE32(file, 20)), -5);
    EXPECT_EQ(GetLE32(file, 24), 17u);
    EXPECT_EQ(GetLE32(file, 28), 7u);
    EXPECT_EQ(GetLE32(file, 32), static_cast<uint32_t>(STDCOLOR_INDEXED));
    EXPECT_EQ(GetLE32(file, 36), 8u);
    // The header's tail must be zero, so that the same bitmap gives the same file each time and no
    // stray memory reaches the disk.
    for (size_t i = 88; i < 128; ++i)
        EXPECT_EQ(file[i], 0) << i;
    // A frame 5 pixels wide has rows of 5 bytes in the file, whatever the buffer's pitch.
    EXPECT_EQ(GetLE32(file, 128), 5u);
    EXPECT_EQ(GetLE32(file, 132), 3u);
    EXPECT_EQ(file[136], 0);
    // Offset 14 is the last pixel of the 5 x 3 frame: row 2 * 5 + column 4.
    EXPECT_EQ(file[136 + 14], 14);
    // The second frame starts straight after the first, with no alignment: 128 + 8 + 15 = 151.
    EXPECT_EQ(GetLE32(file, 151), 4u);

    tBitmap* loaded = stdBitmap_Load(Path("three.bm").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "three.bm");
    EXPECT_EQ(loaded->type, 42);
    EXPECT_EQ(loaded->flags, 3);
    EXPECT_EQ(loaded->numFrames, 3);
    EXPECT_EQ(loaded->x, -5);
    EXPECT_EQ(loaded->y, 17);
    EXPECT_EQ(loaded->colorKey, 7);
    EXPECT_EQ(PaletteBytes(loaded), PaletteBytes(made));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(FramePixels(loaded->frames[i]), FramePixels(made->frames[i]));
        EXPECT_EQ(loaded->frames[i]->colorKey, 7);
    }
    // Writing the loaded bitmap again catches a header field that the loader drops and the checks
    // above do not name.
    ASSERT_EQ(stdBitmap_Write(Path("again.bm").c_str(), loaded), 1);
    EXPECT_EQ(FileBytes(Path("again.bm")), file);
    stdBitmap_Free(made);
    stdBitmap_Free(loaded);
}

TEST_F(BitmapTest, KeepsTheHeaderOfOtherFormatsAndNamesItselfAfterTheFilePart)
{
    const tColorFormat rgb565 = Format(16, 0xF800, 0x07E0, 0x001F);
    tBitmap* made = MakeBitmap(rgb565, {{3, 2}}, 0, 0);
    ASSERT_EQ(stdBitmap_Write(Path("deep.bm").c_str(), made), 1);
    // The host's slots take backslashes as separators too; the name is what follows the last one.
    const std::string backslashed = folder.Path() + "\\deep.bm";
    tBitmap* loaded = stdBitmap_Load(backslashed.c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "deep.bm");
    EXPECT_TRUE(stdColor_FormatsEqual(&loaded->colorFormat, &rgb565));
    EXPECT_EQ(loaded->palette, nullptr);
    EXPECT_EQ(FramePixels(loaded->frames[0]), FramePixels(made->frames[0]));
    stdBitmap_Free(made);
    stdBitmap_Free(loaded);
}

TEST_F(BitmapTest, ReadsABitmapInTheMiddleOfAFileAndStopsAfterIt)
{
    Bytes file = {'X', 'Y', 'Z'};
    const Bytes bitmapBytes = GoodFile();
    file.insert(file.end(), bitmapBytes.begin(), bitmapBytes.end());
    file.push_back('!');
    WriteFileBytes(Path("inside.bin"), file);

    const stdFile_t handle = stdCore_host->fileOpen(Path("inside.bin").c_str(), "rb");
    char skip[3];
    // Moves the handle to the bitmap's first byte. The loader has to read onward from there, since
    // offsets counted from the start of the file would be 3 too small.
    ASSERT_EQ(stdCore_host->fileRead(handle, skip, 3), 3u);
    tBitmap* bitmap = stdBitmap_LoadFromFile(handle, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    // A handle carries no path, so there is no file part to take a name from.
    EXPECT_STREQ(bitmap->name, "");
    EXPECT_EQ(bitmap->frames[0]->format.width, 4);
    char after = 0;
    // Getting the '!' proves that the loader consumed exactly the bitmap's 912 bytes and left the
    // handle open for its caller.
    EXPECT_EQ(stdCore_host->fileRead(handle, &after, 1), 1u);
    EXPECT_EQ(after, '!');
    stdCore_host->fileClose(handle);
    stdBitmap_Free(bitmap);
}

TEST_F(BitmapTest, RefusesVersion69)
{
    Bytes file = GoodFile();
    // The version is little-endian and was 70, so its upper three bytes are already zero and
    // changing the lowest byte is enough.
    file[4] = 69;
    ExpectRefused(file, "Error: Bad version 69 for bitmap file");
}

// Every count and size in the file is checked before anything is allocated or read for it.
TEST_F(BitmapTest, RefusesDamagedFilesWithoutReadingOutOfBounds)
{
    const Bytes good = GoodFile();
    auto patched = [&](size_t at, int32_t value)
    { return PatchedLE(good, at, static_cast<uint32_t>(value), 4); };
    // The messages tell which check fired. A count of 0x7FFFFFFF fails the range check, while 1000
    // passes it and fails because the file is too short. Likewise a width of 100000 is out of
    // range, but 16384 is allowed and fails only because 16384 * 2 pixel bytes are not there. The
    // two cuts near the end leave 5 of the 8 pixels, and 68 of the 768 palette bytes.
    const DamagedFile cases[] = {
        {"bad magic", patched(0, 0x4D422020), "Bad signature"},
        {"header cut short", Bytes(good.begin(), good.begin() + 100), "truncated"},
        {"no frames", patched(16, 0), "Bad frame count 0"},
        {"negative frame count", patched(16, -1), "Bad frame count -1"},
        {"huge frame count", patched(16, 0x7FFFFFFF), "Bad frame count"},
        {"more frames than the file holds", patched(16, 1000), "truncated"},
        {"zero bits per pixel", patched(36, 0), "Unsupported pixel format"},
        {"four bits per pixel", patched(36, 4), "Unsupported pixel format"},
        {"unknown colour mode", patched(32, 7), "Unsupported pixel format"},
        {"zero width", patched(128, 0), "Bad size 0 x 2 of frame 0"},
        {"negative height", patched(132, -2), "Bad size 4 x -2"},
        {"huge width", patched(128, 100000), "Bad size 100000 x 2"},
        {"largest frame in a small file", patched(128, 16384), "truncated"},
        {"rows cut short", Bytes(good.begin(), good.begin() + 128 + 8 + 5), "truncated"},
        {"palette missing", Bytes(good.begin(), good.end() - 700), "truncated"},
    };
    ExpectRefusedOrLoaded(cases);

    tBitmap record;
    // Filling the record with a nonzero pattern makes the null checks below meaningful: the
    // pointers can be null only if the failed load cleared them.
    std::memset(&record, 0x55, sizeof record);
    WriteFileBytes(Path("bad.bm"), patched(16, 1000));
    EXPECT_EQ(stdBitmap_LoadInto(Path("bad.bm").c_str(), &record, 0, 0), 0);
    EXPECT_EQ(record.frames, nullptr);
    EXPECT_EQ(record.palette, nullptr);

    EXPECT_EQ(stdBitmap_Load(Path("absent.bm").c_str(), 0, 0), nullptr);
    EXPECT_NE(TestHost::errors.find("Invalid load filename"), std::string::npos);
}

TEST_F(BitmapTest, ConvertsFramesAndKeyToAnotherFormat)
{
    const tColorFormat rgb565 = Format(16, 0xF800, 0x07E0, 0x001F);
    const tColorFormat rgb555 = Format(16, 0x7C00, 0x03E0, 0x001F);
    tBitmap* bitmap = stdBitmap_New(1, nullptr, 0, STDBITMAP_FLAG_COLORKEY, &rgb565);
    tVideoFormat geometry{};
    geometry.width = 2;
    geometry.height = 1;
    geometry.colorFormat = rgb565;
    tVBuffer* frame = stdDisplay_VBufferNew(&geometry, 0, 0, nullptr);
    const uint16_t pixels[2] = {0xF800, 0x07E0}; // full red, full green
    std::memcpy(frame->pixels, pixels, sizeof pixels);
    stdBitmap_SetFrame(bitmap, 0, frame);
    // Set after the frame was attached and only on the bitmap, so the frame's key checked below
    // has to come from the conversion.
    bitmap->colorKey = 0x001F; // full blue

    ASSERT_EQ(stdBitmap_ConvertFormat(&rgb555, bitmap), 1);
    uint16_t converted[2];
    std::memcpy(converted, bitmap->frames[0]->pixels, sizeof converted);
    // Red is 31 in both formats and only moves from bit 11 to bit 10. Green loses its lowest bit,
    // 63 becoming 31, which gives 0x03E0. Blue has the same bits in both, so the key stays 0x001F.
    EXPECT_EQ(converted[0], 0x7C00);
    EXPECT_EQ(converted[1], 0x03E0);
    EXPECT_EQ(bitmap->colorKey, 0x001F);
    EXPECT_EQ(bitmap->frames[0]->colorKey, 0x001F);
    EXPECT_TRUE(stdColor_FormatsEqual(&bitmap->colorFormat, &rgb555));

    // A depth the converters do not know is refused before any frame changes.
    tColorFormat odd = rgb555;
    odd.bitsPerPixel = 12;
    EXPECT_EQ(stdBitmap_ConvertFormat(&odd, bitmap), 0);
    EXPECT_TRUE(stdColor_FormatsEqual(&bitmap->colorFormat, &rgb555));
    stdBitmap_Free(bitmap);
}

TEST_F(BitmapTest, IndexedToAnotherIndexedFormatChangesNothing)
{
    tBitmap* bitmap = MakeIndexed(3, 2, [](int x, int y) { return static_cast<uint8_t>(x + 3 * y); });
    const tColorFormat before = bitmap->colorFormat;
    tVBuffer* frame = bitmap->frames[0];
    tColorFormat other = before;
    other.redBits = 5; // still indexed
    ASSERT_EQ(stdBitmap_ConvertFormat(&other, bitmap), 1);
    // Success here does not mean that the requested format was taken over: the bitmap keeps its
    // old redBits, and even the frame pointer is the same.
    EXPECT_TRUE(stdColor_FormatsEqual(&bitmap->colorFormat, &before));
    EXPECT_EQ(bitmap->frames[0], frame);
    EXPECT_EQ(FramePixels(frame), (Bytes{0, 1, 2, 3, 4, 5}));
    stdBitmap_Free(bitmap);
}

// A 24-bit pixel is three bytes, the first the most significant: the frame's own masks say which
// byte is red, so the two layouts below give the same 16-bit colours from mirrored bytes.
TEST_F(BitmapTest, Converts24BitFramesTo555ThroughTheirOwnLayoutAndLeavesOtherDepthsAlone)
{
    struct Layout
    {
        const char* what;
        tColorFormat format;
        uint8_t pixels[6];
    };
    const Layout layouts[] = {
        {"red first", Format(24, 0xFF0000, 0x00FF00, 0x0000FF), {0xF8, 0x08, 0x80, 0xFF, 0xFF, 0xFF}},
        {"blue first, as a .bmp file", stdColor_Bgr24Format(), {0x80, 0x08, 0xF8, 0xFF, 0xFF, 0xFF}},
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.what);
        tBitmap* bitmap = stdImage_NewBitmap("deep", 2, 1, &layout.format, nullptr, 0, 0);
        bitmap->flags = STDBITMAP_FLAG_COLORKEY;
        std::memcpy(bitmap->frames[0]->pixels, layout.pixels, sizeof layout.pixels);
        // Packed through the layout's own format, so the number differs between the two layouts
        // while the colour is the same and both must end as 0x7C00.
        bitmap->colorKey = static_cast<int32_t>(stdColor_PackRgb(&layout.format, 255, 0, 0)); // red
        // The conversion works in place and returns the bitmap it was given, so there is only one
        // to free.
        ASSERT_EQ(stdBitmap_Convert24To16(bitmap), bitmap);
        EXPECT_EQ(bitmap->colorFormat.bitsPerPixel, 16);
        // A shift of 10 tells 555 from 565, where red starts at bit 11.
        EXPECT_EQ(bitmap->colorFormat.redShift, 10);
        uint16_t out[2];
        std::memcpy(out, bitmap->frames[0]->pixels, sizeof out);
        // Each channel keeps its top five bits: 31, 1 and 16, which pack to 0x7C30.
        EXPECT_EQ(out[0], (0xF8 >> 3) << 10 | (0x08 >> 3) << 5 | (0x80 >> 3));
        EXPECT_EQ(out[1], 0x7FFF);
        EXPECT_EQ(bitmap->colorKey, 0x7C00);
        EXPECT_EQ(bitmap->frames[0]->colorKey, 0x7C00);
        stdBitmap_Free(bitmap);
    }

    tBitmap* indexed = MakeIndexed(2, 2, [](int, int) { return uint8_t{3}; });
    ASSERT_EQ(stdBitmap_Convert24To16(indexed), indexed);
    EXPECT_EQ(indexed->colorFormat.bitsPerPixel, 8);
    EXPECT_EQ(FramePixels(indexed->frames[0]), (Bytes{3, 3, 3, 3}));
    stdBitmap_Free(indexed);
}

TEST_F(BitmapTest, CopiesAVideoBufferWithItsPalette)
{
    tBitmap* source = MakeIndexed(3, 2, [](int x, int y) { return static_cast<uint8_t>(10 * y + x); });
    tVBuffer* buffer = source->frames[0];
    buffer->colorKey = 11;
    tBitmap* copy = stdBitmap_FromVBuffer(buffer, 0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numFrames, 1);
    EXPECT_EQ(copy->type, 0);
    // The key's value is copied from the buffer, but the colour key flag is not set for it.
    EXPECT_EQ(copy->flags, STDBITMAP_FLAG_PALETTE);
    EXPECT_EQ(copy->colorKey, 11);
    EXPECT_STREQ(copy->name, "");
    EXPECT_NE(copy->frames[0], buffer);
    EXPECT_EQ(FramePixels(copy->frames[0]), FramePixels(buffer));
    ASSERT_NE(copy->palette, nullptr);
    // Pixels and palette are separate copies, so the copy and the source are each freed in full
    // below.
    EXPECT_NE(copy->palette, source->palette);
    EXPECT_EQ(PaletteBytes(copy), PaletteBytes(source));
    stdBitmap_Free(copy);
    stdBitmap_Free(source);
}

TEST_F(BitmapTest, FreeingSaysSoThroughTheDebugPrinter)
{
    tBitmap* bitmap = MakeIndexed(1, 1, [](int, int) { return uint8_t{0}; });
    // Drops whatever was logged while the bitmap was made, since the comparison below is with the
    // whole debug text. The order of the two lines shows that the elements go before the record.
    TestHost::Clear();
    stdBitmap_Free(bitmap);
    EXPECT_EQ(TestHost::debug, "Bitmap elements successfully freed.\nBitmap successfully freed.\n");
}

TEST_F(BitmapTest, NewBitmapsAndFramesStayInsideTheirArrays)
{
    const tColorFormat format = stdImage_IndexedFormat();
    EXPECT_EQ(stdBitmap_New(-1, nullptr, 0, 0, &format), nullptr);
    EXPECT_EQ(stdBitmap_New(STDBITMAP_MAX_FRAMES + 1, nullptr, 0, 0, &format), nullptr);
    tBitmap* bitmap = stdBitmap_New(2, nullptr, 5, 0, &format);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->frames[0], nullptr);
    EXPECT_EQ(bitmap->frames[1], nullptr);
    // Valid indexes for two frames are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(stdBitmap_SetFrame(bitmap, 2, nullptr), 0);
    EXPECT_EQ(stdBitmap_SetFrame(bitmap, -1, nullptr), 0);
    // A bitmap with a missing frame is not written half.
    EXPECT_EQ(stdBitmap_Write(Path("half.bm").c_str(), bitmap), 0);
    // Both slots are still null here, so this also covers freeing a bitmap that never got its
    // frames.
    stdBitmap_Free(bitmap);
}
} // namespace

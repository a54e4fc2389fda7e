#pragma once
// Helpers shared by the image, bitmap and font tests: pictures made in memory, their pixels as bytes,
// files as byte vectors, little- and big-endian byte builders for hand-made files, and a fixture for
// one image reader and writer.

#include "stdBitmap.h"
#include "stdImage.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void PutLE(Bytes* b, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        b->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutBE(Bytes* b, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        b->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutText(Bytes* b, const char* text)
{
    for (; *text; ++text)
        b->push_back(static_cast<uint8_t>(*text));
}

// b with the `size` bytes at `at` replaced by value, least significant first (b grows to hold them).
inline Bytes PatchedLE(Bytes b, size_t at, uint32_t value, int size)
{
    if (b.size() < at + static_cast<size_t>(size)) b.resize(at + static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
}

// A hand-made file and the text its refusal must hold; a null message means the file must load.
struct DamagedFile
{
    const char* what;
    Bytes bytes;
    const char* message;
};

inline uint32_t GetLE32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A palette whose entry i is (i, 255 - i, i * 7).
inline uint8_t* TestPalette()
{
    uint8_t* palette = stdImage_NewPalette();
    for (int i = 0; i < 256; ++i)
    {
        palette[3 * i] = static_cast<uint8_t>(i);
        palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<uint8_t>(i * 7);
    }
    return palette;
}

// A one-frame 8-bit bitmap with pixel (x, y) = pixel(x, y).
inline tBitmap* MakeIndexed(int width, int height, const std::function<uint8_t(int, int)>& pixel,
                            bool withPalette = true)
{
    const tColorFormat format = stdImage_IndexedFormat();
    tBitmap* bitmap =
        stdImage_NewBitmap("made", width, height, &format, withPalette ? TestPalette() : nullptr, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            stdImage_Row(bitmap->frames[0], y)[x] = pixel(x, y);
    return bitmap;
}

// The frame's rows, width x bytes per pixel each, top first.
inline Bytes FramePixels(const tVBuffer* frame)
{
    Bytes out;
    const size_t row =
        static_cast<size_t>(frame->format.width) * (frame->format.colorFormat.bitsPerPixel / 8);
    for (int y = 0; y < frame->format.height; ++y)
    {
        const uint8_t* p = frame->pixels + static_cast<ptrdiff_t>(y) * frame->format.bytesPerRow;
        out.insert(out.end(), p, p + row);
    }
    return out;
}

inline Bytes PaletteBytes(const tBitmap* bitmap)
{
    return bitmap->palette ? Bytes(bitmap->palette, bitmap->palette + 768) : Bytes();
}

// A started host, a folder of its own, and hand-made files loaded through one reader (always written
// to the same input name) and written through its writer.
class ImageFileTest : public ::testing::Test
{
protected:
    using tLoad = tBitmap* (*)(const char* name, int surface, int videoMemory);
    using tWrite = int (*)(const char* name, tBitmap* bitmap);

    ImageFileTest(const char* inputName, tLoad load, tWrite write)
        : input(inputName), load(load), write(write)
    {
    }

    TestHost host;
    TestFolder folder;

    std::string Path(const char* name) { return folder.Path(name); }

    tBitmap* LoadBytes(const Bytes& bytes)
    {
        WriteFileBytes(Path(input), bytes);
        TestHost::Clear();
        return load(Path(input).c_str(), 0, 0);
    }

    // Null expected, with the error naming the fault.
    void ExpectRefused(const Bytes& bytes, const char* message)
    {
        tBitmap* bitmap = LoadBytes(bytes);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_NE(TestHost::errors.find(message), std::string::npos) << TestHost::errors;
        stdBitmap_Free(bitmap);
    }

    void ExpectRefusedOrLoaded(std::span<const DamagedFile> cases)
    {
        for (const DamagedFile& c : cases)
        {
            SCOPED_TRACE(c.what);
            if (c.message)
                ExpectRefused(c.bytes, c.message);
            else
            {
                tBitmap* bitmap = LoadBytes(c.bytes);
                EXPECT_NE(bitmap, nullptr) << TestHost::errors;
                stdBitmap_Free(bitmap);
            }
        }
    }

    // `loaded`, read from `file`, has the pixels and palette of `made`, and written again (as `again`)
    // gives the same file byte for byte. Frees both bitmaps.
    void ExpectSamePictureAndFile(tBitmap* made, tBitmap* loaded, const Bytes& file, const char* again)
    {
        EXPECT_EQ(FramePixels(loaded->frames[0]), FramePixels(made->frames[0]));
        EXPECT_EQ(PaletteBytes(loaded), PaletteBytes(made));
        ASSERT_EQ(write(Path(again).c_str(), loaded), 1);
        EXPECT_EQ(FileBytes(Path(again)), file);
        stdBitmap_Free(made);
        stdBitmap_Free(loaded);
    }

    // A 16-bit picture is not written, with an error holding `message`.
    void ExpectRgb565Refused(const char* name, const char* message)
    {
        tColorFormat rgb565;
        stdColor_FormatFromMasks(&rgb565, 16, 0xF800, 0x07E0, 0x001F, 0);
        tBitmap* wide = stdImage_NewBitmap("wide", 2, 2, &rgb565, nullptr, 0, 0);
        TestHost::Clear();
        EXPECT_EQ(write(Path(name).c_str(), wide), 0);
        EXPECT_NE(TestHost::errors.find(message), std::string::npos);
        stdBitmap_Free(wide);
    }

private:
    const char* input;
    tLoad load;
    tWrite write;
};

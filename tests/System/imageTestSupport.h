#pragma once
// Helpers shared by the image, bitmap and font tests: pictures made in memory, their pixels as bytes,
// files as byte vectors, and little- and big-endian byte builders for hand-made files.

#include "stdBitmap.h"
#include "stdImage.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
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

#pragma once
// The picture readers as every caller reaches them: through the loader that picks a reader by the
// file's extension. Every pixel of every frame a loaded bitmap promises is read, so a frame smaller
// than its header says is an overrun the sanitizer sees.

#include "fuzzSupport.h"

#include "stdBitmap.h"
#include "stdImage.h"

#include <string>

inline volatile uint32_t fuzzImageSum;

inline void Fuzz_ReadEveryPixel(const tBitmap* bitmap)
{
    uint32_t sum = 0;
    for (int32_t i = 0; bitmap->frames && i < bitmap->numFrames; ++i)
    {
        const tVBuffer* frame = bitmap->frames[i];
        if (!frame || !frame->pixels) continue;
        const tVideoFormat& format = frame->format;
        const int bytes = format.colorFormat.bitsPerPixel / 8;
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
    fuzzImageSum = fuzzImageSum + sum;
}

inline int Fuzz_LoadImage(const char* extension, const uint8_t* data, size_t size)
{
    Fuzz_Host();
    const std::string path = Fuzz_WriteFile(std::string("input") + extension, data, size);
    const int before = Fuzz_LiveBlocks();
    tBitmap* bitmap = stdCore_LoadImage(path.c_str(), 0, 0);
    if (bitmap)
    {
        Fuzz_ReadEveryPixel(bitmap);
        stdBitmap_Free(bitmap);
    }
    Fuzz_CheckBalance(before, extension);
    return 0;
}

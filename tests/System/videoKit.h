#pragma once
// Small cutscene videos for the video library's and the player's tests: pictures of a few colours,
// frames described in a line each, and hand-made files for the damaged cases.

#include "stdBytes.h"
#include "stdVideo.h"

#include <cstdint>
#include <vector>

namespace videoKit
{
struct Frame
{
    std::vector<uint8_t> picture = {};
    std::vector<uint8_t> palette = {}; // empty: none
    uint32_t subtitle = 0;
    std::vector<uint8_t> sound = {};
};

inline std::vector<uint8_t> Solid(int width, int height, uint8_t colour)
{
    return std::vector<uint8_t>(static_cast<size_t>(width) * height, colour);
}

// A picture whose pixel (x, y) is x + 3y + seed (a different value almost everywhere).
inline std::vector<uint8_t> Ramp(int width, int height, int seed)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(x + 3 * y + seed);
    return p;
}

inline std::vector<uint8_t> Grey(int shift)
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 768; ++i)
        p[i] = static_cast<uint8_t>(i / 3 + shift);
    return p;
}

inline tVideoInfo Info(int width, int height, uint32_t frames, uint32_t periodUs = 50000, uint32_t rate = 0)
{
    return {width, height, frames, periodUs, rate, rate ? 1 : 0, rate ? 16 : 0};
}

inline std::vector<uint8_t> Encode(const tVideoInfo& info, const std::vector<Frame>& frames)
{
    std::vector<tVideoFrameIn> in;
    for (const Frame& f : frames)
        in.push_back({f.picture.data(), f.palette.empty() ? nullptr : f.palette.data(), f.subtitle,
                      f.sound.empty() ? nullptr : f.sound.data(), static_cast<uint32_t>(f.sound.size())});
    std::vector<uint8_t> out;
    if (!stdVideo_Encode(&out, &info, in.data(), static_cast<uint32_t>(in.size()))) out.clear();
    return out;
}

// A file of one frame written field by field, for frames no encoder makes.
struct RawFrame
{
    uint32_t flags = 0;
    uint32_t subtitle = 0;
    std::vector<uint8_t> palette = {};
    std::vector<uint8_t> sound = {};
    uint32_t soundBytes = UINT32_MAX; // UINT32_MAX: the sound's own size
    uint8_t coding = STDVIDEO_PICTURE_OPS;
    std::vector<uint8_t> picture = {};
};

inline std::vector<uint8_t> OneFrameFile(const tVideoInfo& info, const RawFrame& f)
{
    std::vector<uint8_t> out;
    tByteWriter w = stdBytes_Writer(&out);
    stdBytes_WriteU32(&w, STDVIDEO_MAGIC);
    stdBytes_WriteU16(&w, STDVIDEO_VERSION);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(info.width));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(info.height));
    stdBytes_WriteU32(&w, 2); // the frame and a closing copy of it (frames never share their bytes)
    stdBytes_WriteU32(&w, info.periodUs);
    stdBytes_WriteU32(&w, info.soundRate);
    stdBytes_WriteU8(&w, static_cast<uint8_t>(info.soundChannels));
    stdBytes_WriteU8(&w, static_cast<uint8_t>(info.soundBits));
    stdBytes_WriteZeros(&w, 6);
    const uint32_t start = STDVIDEO_HEADER_SIZE + 16;
    std::vector<uint8_t> frame;
    tByteWriter fw = stdBytes_Writer(&frame);
    stdBytes_WriteU32(&fw, f.flags);
    stdBytes_WriteU32(&fw, f.subtitle);
    stdBytes_WriteBytes(&fw, f.palette.data(), f.palette.size());
    stdBytes_WriteU32(&fw, f.soundBytes == UINT32_MAX ? static_cast<uint32_t>(f.sound.size()) : f.soundBytes);
    stdBytes_WriteBytes(&fw, f.sound.data(), f.sound.size());
    stdBytes_WriteU8(&fw, f.coding);
    stdBytes_WriteBytes(&fw, f.picture.data(), f.picture.size());
    for (uint32_t i = 0; i < 2; ++i)
    {
        stdBytes_WriteU32(&w, start + i * static_cast<uint32_t>(frame.size()));
        stdBytes_WriteU32(&w, static_cast<uint32_t>(frame.size()));
    }
    for (int i = 0; i < 2; ++i)
        stdBytes_WriteBytes(&w, frame.data(), frame.size());
    return out;
}

inline void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace videoKit

#pragma once
// RIFF WAVE files and rendered sound for the sound tests: a writer for any layout a test needs (extra
// chunks, odd format chunks, lying lengths), tones, and the level of what a loopback device played.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace waveKit
{
inline void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
inline void Put16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
}

struct WaveLayout
{
    int channels = 1;
    uint32_t rate = 22050;
    int bits = 16;
    uint32_t formatBytes = 16;     // the format chunk's length (18 adds two zero bytes)
    std::string between;           // whole chunks between the format and the data
    int64_t dataLengthOverride = -1; // the data chunk's stated length, when it lies
    uint32_t blockAlignOverride = 0;
    bool dataFirst = false;
};

// Samples are interleaved frames as 16-bit values; 8-bit files take their top byte, offset to unsigned.
inline std::string Wave(const std::vector<int16_t>& samples, const WaveLayout& layout = {})
{
    std::string data;
    for (int16_t v : samples)
    {
        if (layout.bits == 8)
            data.push_back(static_cast<char>((v >> 8) + 128));
        else
            Put16(data, static_cast<uint16_t>(v));
    }
    const uint32_t blockAlign =
        layout.blockAlignOverride ? layout.blockAlignOverride : static_cast<uint32_t>(layout.channels * layout.bits / 8);
    std::string fmt = "fmt ";
    Put32(fmt, layout.formatBytes);
    Put16(fmt, 1);
    Put16(fmt, static_cast<uint32_t>(layout.channels));
    Put32(fmt, layout.rate);
    Put32(fmt, layout.rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, static_cast<uint32_t>(layout.bits));
    fmt.append(layout.formatBytes > 16 ? layout.formatBytes - 16 : 0, '\0');
    std::string dataChunk = "data";
    Put32(dataChunk, layout.dataLengthOverride >= 0 ? static_cast<uint32_t>(layout.dataLengthOverride)
                                                    : static_cast<uint32_t>(data.size()));
    dataChunk += data;
    std::string body = "WAVE" + (layout.dataFirst ? dataChunk + fmt : fmt + layout.between + dataChunk);
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// A sine tone of `frames` frames; stereo puts it on the left channel only when leftOnly is set.
inline std::vector<int16_t> Tone(int frames, double hz, uint32_t rate, double amplitude, int channels = 1,
                                 bool leftOnly = false)
{
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i)
    {
        const auto v = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        out.push_back(v);
        if (channels == 2) out.push_back(leftOnly ? 0 : v);
    }
    return out;
}

// Root-mean-square level of the left and right channels of interleaved float frames.
struct Level
{
    double left = 0.0;
    double right = 0.0;
};
inline Level Measure(const std::vector<float>& frames)
{
    Level level;
    const size_t n = frames.size() / 2;
    for (size_t i = 0; i < n; ++i)
    {
        level.left += frames[2 * i] * frames[2 * i];
        level.right += frames[2 * i + 1] * frames[2 * i + 1];
    }
    if (n)
    {
        level.left = std::sqrt(level.left / n);
        level.right = std::sqrt(level.right / n);
    }
    return level;
}

// What a full-scale sine of that amplitude measures.
inline double SineLevel(double amplitude)
{
    return amplitude * 32767.0 / 32768.0 / std::sqrt(2.0);
}
} // namespace waveKit

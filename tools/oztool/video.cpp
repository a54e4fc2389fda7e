// oztool video: makes cutscene videos from a small description, drawing every picture itself, and
// shows what the engine's video library reads in a video file.
//
// A description is a text file of lines ('#' starts a comment):
//   size W H          the picture (640 x 300 by default; at most 640 x 480)
//   fps N             frames a second (15 by default)
//   sound HZ          the rate of the sound, 16-bit mono (22050 by default; 0: no sound)
//   scene FRAMES PATTERN [palette R,G,B R,G,B] [subtitle N] [always] [tone HZ] [speed S]
// Scenes play one after the other. The first frame of each scene carries its palette: 256 colours
// from the first to the second (black to white by default). PATTERN is one of
//   rings    rings moving outwards from the middle (every pixel changes)
//   orbit    a disc circling over a vertical gradient (a small part changes)
//   bars     vertical bars sliding sideways (long runs)
//   stars    points drifting left over black (few changes)
//   still    the vertical gradient, unchanging
// speed scales the movement (1 by default). subtitle N puts the subtitle word N on every frame of the
// scene (its entry in the subtitle table, 0 none), and always sets the word's bit 31 (shown even
// without full subtitles). tone HZ plays a sine for the scene (silence otherwise).
// The player never shows a video's last frame: the tool adds a closing frame after the last scene, so
// that every described frame is seen.

#include "oztool.h"
#include "toolDescription.h"

#include "stdVideo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct tScene
{
    int frames = 0;
    std::string pattern;
    uint8_t from[3] = {0, 0, 0};
    uint8_t to[3] = {255, 255, 255};
    uint32_t subtitle = 0;
    double tone = 0;
    double speed = 1;
};

struct tVideoDesc
{
    int width = 640;
    int height = 300;
    int fps = 15;
    uint32_t rate = 22050;
    std::vector<tScene> scenes;
};

bool ParseColour(const std::string& word, uint8_t out[3])
{
    int r, g, b;
    char tail;
    if (std::sscanf(word.c_str(), "%d,%d,%d%c", &r, &g, &b, &tail) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    out[0] = static_cast<uint8_t>(r);
    out[1] = static_cast<uint8_t>(g);
    out[2] = static_cast<uint8_t>(b);
    return true;
}

bool KnownPattern(const std::string& p)
{
    return p == "rings" || p == "orbit" || p == "bars" || p == "stars" || p == "still";
}

bool ParseScene(std::istringstream& words, tScene* scene)
{
    if (!(words >> scene->frames >> scene->pattern) || scene->frames < 1 || scene->frames > 10000 ||
        !KnownPattern(scene->pattern))
        return false;
    std::string word;
    while (words >> word)
    {
        if (word == "palette")
        {
            std::string a, b;
            if (!(words >> a >> b) || !ParseColour(a, scene->from) || !ParseColour(b, scene->to)) return false;
        }
        else if (word == "subtitle")
        {
            long n;
            if (!(words >> n) || n < 0 || n > static_cast<long>(STDVIDEO_SUBTITLE_ENTRY)) return false;
            scene->subtitle = (scene->subtitle & STDVIDEO_SUBTITLE_ALWAYS) | static_cast<uint32_t>(n);
        }
        else if (word == "always")
            scene->subtitle |= STDVIDEO_SUBTITLE_ALWAYS;
        else if (word == "tone")
        {
            if (!(words >> scene->tone) || scene->tone <= 0 || scene->tone > 10000) return false;
        }
        else if (word == "speed")
        {
            if (!(words >> scene->speed) || !(std::fabs(scene->speed) <= 100)) return false;
        }
        else
            return false;
    }
    return true;
}

int ReadVideoDescription(const char* path, tVideoDesc* desc)
{
    return ozTool_ReadDescription(path, [&](int line, std::string word, std::istringstream& words) {
        std::string extra;
        if (word == "size")
        {
            if (!(words >> desc->width >> desc->height) || (words >> extra) || desc->width < 1 ||
                desc->width > STDVIDEO_MAX_WIDTH || desc->height < 1 || desc->height > STDVIDEO_MAX_HEIGHT)
                return ozTool_DescError(path, line, "size needs a width of 1..640 and a height of 1..480");
            return 1;
        }
        if (word == "fps")
        {
            if (!(words >> desc->fps) || (words >> extra) || desc->fps < 1 || desc->fps > 1000)
                return ozTool_DescError(path, line, "fps needs 1..1000");
            return 1;
        }
        if (word == "sound")
        {
            if (!(words >> desc->rate) || (words >> extra) ||
                (desc->rate != 0 && (desc->rate < STDVIDEO_MIN_RATE || desc->rate > STDVIDEO_MAX_RATE)))
                return ozTool_DescError(path, line, "sound needs 0 or a rate of 4000..48000");
            return 1;
        }
        if (word == "scene")
        {
            tScene scene;
            if (!ParseScene(words, &scene))
                return ozTool_DescError(path, line,
                                        "scene needs FRAMES (1..10000) and a pattern (rings, orbit, bars, stars, "
                                        "still), then palette R,G,B R,G,B, subtitle N, always, tone HZ, speed S");
            desc->scenes.push_back(scene);
            return 1;
        }
        return ozTool_DescError(path, line, "expected 'size', 'fps', 'sound' or 'scene'");
    });
}

void MakePalette(const tScene& scene, uint8_t palette[768])
{
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            palette[i * 3 + c] = static_cast<uint8_t>(scene.from[c] + (scene.to[c] - scene.from[c]) * i / 255);
}

// Picture t of a scene. Every pattern is a function of the pixel and t alone, so a picture never
// depends on the ones before it.
void DrawPicture(const tScene& scene, int t, int width, int height, uint8_t* out)
{
    const double move = t * scene.speed;
    const double cx = width / 2.0, cy = height / 2.0;
    const auto gradient = [&](int y) { return static_cast<uint8_t>(32 + 160 * y / std::max(1, height - 1)); };
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = out + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
        {
            uint8_t v = gradient(y);
            if (scene.pattern == "rings")
            {
                const double d = std::hypot(x - cx, y - cy);
                v = static_cast<uint8_t>((static_cast<int>(d / 10 - move * 0.5) & 31) * 8);
            }
            else if (scene.pattern == "bars")
                v = ((static_cast<int>(std::floor((x + move * 6) / 40))) & 1) ? 220 : 60;
            else if (scene.pattern == "stars")
                v = 0;
            row[x] = v;
        }
    }
    if (scene.pattern == "orbit")
    {
        const double angle = move * 0.15;
        const double ox = cx + std::cos(angle) * width / 4, oy = cy + std::sin(angle) * height / 4;
        const double radius = std::max(2, height / 8);
        for (int y = std::max(0, static_cast<int>(oy - radius)); y < std::min(height, static_cast<int>(oy + radius) + 1); ++y)
            for (int x = std::max(0, static_cast<int>(ox - radius)); x < std::min(width, static_cast<int>(ox + radius) + 1); ++x)
                if (std::hypot(x - ox, y - oy) <= radius) out[static_cast<size_t>(y) * width + x] = 255;
    }
    else if (scene.pattern == "stars")
    {
        // A fixed field of points, each at its own depth, drifting left at a speed of its depth.
        uint32_t seed = 12345;
        for (int i = 0; i < 150; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const int sx = static_cast<int>((seed >> 8) % static_cast<uint32_t>(width));
            seed = seed * 1103515245u + 12345u;
            const int sy = static_cast<int>((seed >> 8) % static_cast<uint32_t>(height));
            const int depth = 1 + i % 3;
            const int x = ((sx - static_cast<int>(move * depth)) % width + width) % width;
            out[static_cast<size_t>(sy) * width + x] = static_cast<uint8_t>(255 - (3 - depth) * 60);
        }
    }
}

int Make(const char* descPath, const char* outPath)
{
    tVideoDesc desc;
    if (!ReadVideoDescription(descPath, &desc)) return 1;
    if (desc.scenes.empty())
    {
        std::fprintf(stderr, "oztool: %s: no scene\n", descPath);
        return 1;
    }
    size_t frameCount = 1;
    for (const tScene& s : desc.scenes)
        frameCount += static_cast<size_t>(s.frames);
    if (frameCount > STDVIDEO_MAX_FRAMES)
    {
        std::fprintf(stderr, "oztool: %s: more than %u frames\n", descPath, STDVIDEO_MAX_FRAMES - 1);
        return 1;
    }
    const size_t pixels = static_cast<size_t>(desc.width) * desc.height;
    std::vector<uint8_t> pictures(pixels * frameCount);
    std::vector<uint8_t> palettes(768 * desc.scenes.size());
    std::vector<int16_t> samples;
    std::vector<size_t> soundStart(frameCount + 1, 0);
    std::vector<tVideoFrameIn> frames(frameCount);
    size_t f = 0;
    double phase = 0;
    for (size_t s = 0; s < desc.scenes.size(); ++s)
    {
        const tScene& scene = desc.scenes[s];
        MakePalette(scene, &palettes[768 * s]);
        for (int t = 0; t < scene.frames; ++t, ++f)
        {
            DrawPicture(scene, t, desc.width, desc.height, &pictures[pixels * f]);
            frames[f] = {&pictures[pixels * f], t == 0 ? &palettes[768 * s] : nullptr, scene.subtitle, nullptr, 0};
            // The samples up to the frame's end, counted from the start, so no frame drifts.
            const size_t end = static_cast<size_t>(static_cast<uint64_t>(f + 1) * desc.rate / desc.fps);
            soundStart[f] = samples.size();
            while (samples.size() < end)
            {
                samples.push_back(static_cast<int16_t>(scene.tone > 0 ? std::lround(std::sin(phase) * 9000) : 0));
                phase += 2 * M_PI * scene.tone / desc.rate;
            }
        }
    }
    // The closing frame: the last picture again, silent.
    std::memcpy(&pictures[pixels * f], &pictures[pixels * (f - 1)], pixels);
    frames[f] = {&pictures[pixels * f], nullptr, frames[f - 1].subtitle, nullptr, 0};
    soundStart[f] = soundStart[f + 1] = samples.size();
    for (size_t i = 0; i < f; ++i)
    {
        const size_t count = (i + 1 < f ? soundStart[i + 1] : samples.size()) - soundStart[i];
        frames[i].sound = count ? reinterpret_cast<const uint8_t*>(&samples[soundStart[i]]) : nullptr;
        frames[i].soundBytes = static_cast<uint32_t>(count * 2);
    }
    static_assert(std::endian::native == std::endian::little, "the samples are written as they lie in memory");

    tVideoInfo info{};
    info.width = desc.width;
    info.height = desc.height;
    info.frameCount = static_cast<uint32_t>(frameCount);
    info.periodUs = static_cast<uint32_t>(1000000 / desc.fps);
    info.soundRate = desc.rate;
    info.soundChannels = 1;
    info.soundBits = 16;
    if (!stdVideo_Write(outPath, &info, frames.data(), info.frameCount))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", outPath);
        return 1;
    }
    return 0;
}

const char* CodingName(uint8_t coding)
{
    switch (coding)
    {
    case STDVIDEO_PICTURE_SAME:
        return "same";
    case STDVIDEO_PICTURE_RAW:
        return "raw";
    default:
        return "ops";
    }
}

int Info(const char* path)
{
    tVideo* video = stdVideo_Open(path);
    if (!video)
    {
        std::fprintf(stderr, "oztool: '%s' is no video the game can play\n", path);
        return 1;
    }
    const tVideoInfo& i = video->info;
    std::printf("%s: %d x %d, %u frames, %u us a frame (%.3f s)\n", path, i.width, i.height, i.frameCount, i.periodUs,
                i.frameCount * static_cast<double>(i.periodUs) / 1e6);
    if (i.soundRate)
        std::printf("sound: %u Hz, %d channel%s, %d bits\n", i.soundRate, i.soundChannels, i.soundChannels > 1 ? "s" : "",
                    i.soundBits);
    else
        std::printf("sound: none\n");
    // Every frame decoded in turn, as the player would: a damaged one is named.
    int result = 0;
    for (uint32_t n = 0; n < i.frameCount; ++n)
    {
        tVideoFrameInfo frame{};
        stdVideo_GetFrameInfo(video, n, &frame);
        const uint32_t entry = frame.subtitle & STDVIDEO_SUBTITLE_ENTRY;
        std::printf("frame %u: %s %u bytes%s", n, CodingName(frame.coding), frame.pictureBytes,
                    (frame.flags & STDVIDEO_FRAME_PALETTE) ? ", palette" : "");
        if (entry) std::printf(", subtitle %u%s", entry, (frame.subtitle & STDVIDEO_SUBTITLE_ALWAYS) ? " always" : "");
        std::printf(", sound %u bytes\n", frame.soundBytes);
        if (!stdVideo_DoFrame(video))
        {
            std::fprintf(stderr, "oztool: %s: frame %u is damaged\n", path, n);
            result = 1;
            break;
        }
        stdVideo_NextFrame(video);
    }
    stdVideo_Close(video);
    return result;
}
} // namespace

int ozTool_VideoMain(int argc, char** argv)
{
    const std::string form = argv[0];
    if (form == "make" && argc == 3) return Make(argv[1], argv[2]);
    if (form == "info" && argc == 2) return Info(argv[1]);
    return OZTOOL_USAGE;
}

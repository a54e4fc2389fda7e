// oztool picture: draws 8-bit pictures from a small description with the built-in palette and writes
// them as .bmp files, for the menus' backgrounds and buttons (the bm verb turns them into .bm files).
//
// A description is a text file of lines ('#' starts a comment); each draws over what came before:
//   size W H                      the picture's size (first; 640 480 by default)
//   fill C                        every pixel palette index C
//   gradient X Y W H C0 C1 [horizontal]   indices stepping from C0 at the top (or left) to C1
//   noise X Y W H C RANGE SEED    indices C .. C + RANGE - 1 at random (our own generator)
//   rect X Y W H C                a filled rectangle
//   frame X Y W H C [THICKNESS]   a rectangle's outline (1 pixel thick by default)
//   checker X Y W H A B SIZE      squares of indices A and B
//   stripes X Y W H A B SIZE      diagonal stripes of indices A and B
//   disc CX CY R C                a filled circle
//   triangle X0 Y0 X1 Y1 X2 Y2 C  a filled triangle
//   newframe                      the lines after it draw a further frame, starting from a copy
//   colour I R G B                palette entry I of the picture becomes R G B (each 0 to 255): a colour
//                                 the program draws by its index, such as the menus' text caret (225)
// Everything is clipped to the picture.

#include "oztool.h"
#include "toolDescription.h"
#include "toolPalette.h"

#include "stdBitmap.h"
#include "stdBmp.h"
#include "stdColor.h"
#include "stdDisplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct tPicture
{
    int width = 640, height = 480;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::array<int, 4>> colours; // entries of the built-in palette replaced: index, R, G, B
};

uint32_t Mix(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

bool Ints(std::istringstream& in, int* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        long value = 0;
        if (!(in >> value) || value < -100000 || value > 100000) return false;
        out[i] = static_cast<int>(value);
    }
    return true;
}

bool IsColour(int c)
{
    return c >= 0 && c <= 255;
}

int Draw(const char* path, tPicture* pic)
{
    bool sized = false;
    auto frame = [&]() -> std::vector<uint8_t>&
    {
        if (pic->frames.empty()) pic->frames.emplace_back(static_cast<size_t>(pic->width) * pic->height, 0);
        return pic->frames.back();
    };
    auto put = [&](int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < pic->width && y < pic->height)
            frame()[static_cast<size_t>(y) * pic->width + x] = static_cast<uint8_t>(c);
    };
    auto each = [&](int line, std::string verb, std::istringstream& words)
    {
        int v[8] = {};
        if (verb == "size")
        {
            if (sized || !pic->frames.empty() || !Ints(words, v, 2) || v[0] < 1 || v[1] < 1 || v[0] > 4096 ||
                v[1] > 4096)
                return ozTool_DescError(path, line, "size W H comes first, each 1 to 4096");
            pic->width = v[0];
            pic->height = v[1];
            sized = true;
        }
        else if (verb == "fill")
        {
            if (!Ints(words, v, 1) || !IsColour(v[0])) return ozTool_DescError(path, line, "fill C");
            std::fill(frame().begin(), frame().end(), static_cast<uint8_t>(v[0]));
        }
        else if (verb == "gradient")
        {
            if (!Ints(words, v, 6) || !IsColour(v[4]) || !IsColour(v[5]) || v[2] < 1 || v[3] < 1)
                return ozTool_DescError(path, line, "gradient X Y W H C0 C1 [horizontal]");
            std::string dir;
            const bool across = (words >> dir) && dir == "horizontal";
            const int span = across ? v[2] : v[3];
            for (int y = 0; y < v[3]; ++y)
                for (int x = 0; x < v[2]; ++x)
                {
                    const int t = across ? x : y;
                    const int c = v[4] + (v[5] - v[4]) * t / std::max(1, span - 1);
                    put(v[0] + x, v[1] + y, c);
                }
        }
        else if (verb == "noise")
        {
            if (!Ints(words, v, 7) || !IsColour(v[4]) || v[5] < 1 || !IsColour(v[4] + v[5] - 1))
                return ozTool_DescError(path, line, "noise X Y W H C RANGE SEED");
            for (int y = 0; y < v[3]; ++y)
                for (int x = 0; x < v[2]; ++x)
                    put(v[0] + x, v[1] + y, v[4] + static_cast<int>(Mix(x, y, v[6]) % v[5]));
        }
        else if (verb == "rect" || verb == "frame")
        {
            if (!Ints(words, v, 5) || !IsColour(v[4]))
                return ozTool_DescError(path, line, verb + " X Y W H C");
            int thick = 1;
            if (verb == "frame" && !(words >> thick)) thick = 1;
            for (int y = 0; y < v[3]; ++y)
                for (int x = 0; x < v[2]; ++x)
                {
                    const bool edge = x < thick || y < thick || x >= v[2] - thick || y >= v[3] - thick;
                    if (verb == "rect" || edge) put(v[0] + x, v[1] + y, v[4]);
                }
        }
        else if (verb == "checker" || verb == "stripes")
        {
            if (!Ints(words, v, 7) || !IsColour(v[4]) || !IsColour(v[5]) || v[6] < 1)
                return ozTool_DescError(path, line, verb + " X Y W H A B SIZE");
            for (int y = 0; y < v[3]; ++y)
                for (int x = 0; x < v[2]; ++x)
                {
                    const bool odd = verb == "checker" ? ((x / v[6] + y / v[6]) & 1) : (((x + y) / v[6]) & 1);
                    put(v[0] + x, v[1] + y, odd ? v[5] : v[4]);
                }
        }
        else if (verb == "disc")
        {
            if (!Ints(words, v, 4) || !IsColour(v[3]) || v[2] < 0)
                return ozTool_DescError(path, line, "disc CX CY R C");
            for (int y = -v[2]; y <= v[2]; ++y)
                for (int x = -v[2]; x <= v[2]; ++x)
                    if (x * x + y * y <= v[2] * v[2]) put(v[0] + x, v[1] + y, v[3]);
        }
        else if (verb == "triangle")
        {
            if (!Ints(words, v, 7) || !IsColour(v[6]))
                return ozTool_DescError(path, line, "triangle X0 Y0 X1 Y1 X2 Y2 C");
            const int x0 = std::min({v[0], v[2], v[4]}), x1 = std::max({v[0], v[2], v[4]});
            const int y0 = std::min({v[1], v[3], v[5]}), y1 = std::max({v[1], v[3], v[5]});
            auto side = [](int ax, int ay, int bx, int by, int px, int py) {
                return static_cast<long long>(bx - ax) * (py - ay) -
                       static_cast<long long>(by - ay) * (px - ax);
            };
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const long long a = side(v[0], v[1], v[2], v[3], x, y),
                                    b = side(v[2], v[3], v[4], v[5], x, y),
                                    c = side(v[4], v[5], v[0], v[1], x, y);
                    if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) put(x, y, v[6]);
                }
        }
        else if (verb == "colour")
        {
            if (!Ints(words, v, 4) || !IsColour(v[0]) || !IsColour(v[1]) || !IsColour(v[2]) || !IsColour(v[3]))
                return ozTool_DescError(path, line, "colour I R G B, each 0 to 255");
            pic->colours.push_back({v[0], v[1], v[2], v[3]});
        }
        else if (verb == "newframe")
        {
            std::vector<uint8_t> copy = frame();
            pic->frames.push_back(std::move(copy));
        }
        else
            return ozTool_DescError(path, line, "unknown line '" + verb + "'");
        return 1;
    };
    if (!ozTool_ReadDescription(path, each)) return 0;
    frame();
    return 1;
}

int Write(const tPicture& pic, const char* out)
{
    // A .bmp holds one picture: several frames stand side by side, for the bm verb's --split.
    const int count = static_cast<int>(pic.frames.size());
    tVideoFormat format{};
    format.width = pic.width * count;
    format.height = pic.height;
    format.colorFormat.bitsPerPixel = 8;
    tVBuffer* buffer = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
    if (!buffer)
    {
        std::fprintf(stderr, "oztool: no memory for a %d x %d picture\n", format.width, format.height);
        return 0;
    }
    for (int f = 0; f < count; ++f)
        for (int y = 0; y < pic.height; ++y)
            std::memcpy(buffer->pixels + static_cast<size_t>(y) * buffer->format.bytesPerRow + f * pic.width,
                        pic.frames[f].data() + static_cast<size_t>(y) * pic.width,
                        static_cast<size_t>(pic.width));
    uint8_t palette[STDCOLOR_PALETTE_BYTES];
    ozTool_BuiltinPalette(palette);
    for (const std::array<int, 4>& c : pic.colours)
        for (int k = 0; k < 3; ++k)
            palette[3 * c[0] + k] = static_cast<uint8_t>(c[1 + k]);
    tBitmap bitmap{};
    bitmap.flags = STDBITMAP_FLAG_PALETTE;
    bitmap.colorFormat = buffer->format.colorFormat;
    bitmap.palette = palette;
    bitmap.numFrames = 1;
    bitmap.frames = &buffer;
    const int ok = stdBmp_Write(out, &bitmap);
    if (!ok) std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
    stdDisplay_VBufferFree(buffer);
    return ok;
}
} // namespace

int ozTool_PictureMain(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[0], "make") != 0) return OZTOOL_USAGE;
    tPicture pic;
    if (!Draw(argv[1], &pic)) return 1;
    return Write(pic, argv[2]) ? 0 : 1;
}

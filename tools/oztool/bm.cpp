// oztool bm: makes .bm bitmaps for the menus and the head-up display from image files and text
// pictures, and shows what a .bm file holds, through the bitmap module's own writer and reader.
//
// A text picture (a source whose name ends in ".txt") draws 8-bit frames with characters:
//
//   # a comment
//   legend . 0          the character '.' is palette index 0
//   legend # 15
//   color 15 255 255 0  palette entry 15 is yellow (entries not given stay black)
//   pixels              a frame follows, one text line per row, all rows equally wide
//   .##.
//   #..#
//   pixels              and another frame, ended like the first by the next "pixels" or the end
//   ...
//
// Legend and colour lines come before the first "pixels"; after it every line is a row.

#include "oztool.h"
#include "toolPalette.h"

#include "stdBitmap.h"
#include "stdColor.h"
#include "stdCore.h"
#include "stdImage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Turns pictures into a .bm file, describes an existing one, or rewrites one with 16-bit pixels.
// For making, each source is first read into plain, unpadded frames with an optional palette,
// whether it is text or an image, so that splitting and checking need not know where a frame came
// from. Only when the frames are known to share one pixel format and the key fits it is a tBitmap
// built, filled row by row, written and freed. The other two commands work directly on a loaded
// tBitmap, which they free before they return.
struct tFramePixels
{
    int32_t width = 0, height = 0;
    tColorFormat format{};
    std::vector<uint8_t> pixels; // rows of width x bytes per pixel, unpadded
};

// What one picture argument yields. Make moves the frames into its own list and takes the palette
// only if it has none yet.
struct tSource
{
    std::vector<tFramePixels> frames;
    std::vector<uint8_t> palette; // 768 bytes, or empty
};

// The tail must be given in lower case, because only the text is lowered before the comparison:
// "A.TXT" matches ".txt".
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    return true;
}

// Accepts a whole decimal number within low and high, both included. Trailing characters are
// refused, so "12x" fails, and so does empty text. The value is left untouched on failure.
bool ParseInt(const std::string& text, long low, long high, long* value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high) return false;
    *value = v;
    return true;
}

// Works line by line in two states: settings until the first "pixels" line, rows after it. Frames
// are added to the source as they are read, so after a failure it may hold some of them and should
// be dropped.
bool ReadTextPicture(const char* path, tSource* source)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return false;
    }
    int legend[256];
    // -1 marks a character without a legend line. 0 cannot do so, as it is a valid palette index.
    for (int& l : legend)
        l = -1;
    std::vector<uint8_t> palette(STDCOLOR_PALETTE_BYTES, 0);
    bool hasPalette = false, inPixels = false;
    std::string line;
    int lineNumber = 0;
    // Returns false so that a caller can report and leave in one statement. The line number is
    // that of the last line read; for the checks after the loop this is the end of the file.
    auto fail = [&](const char* what)
    {
        std::fprintf(stderr, "oztool: %s(%d): %s\n", path, lineNumber, what);
        return false;
    };
    while (std::getline(in, line))
    {
        ++lineNumber;
        // getline removes only the line feed. A carriage return left from a Windows file would
        // stop "pixels" from matching and would count as a pixel in each row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Tested before the row handling, so this word starts a new frame even if all its letters
        // are in the legend.
        if (line == "pixels")
        {
            tFramePixels frame;
            frame.format = stdImage_IndexedFormat();
            source->frames.push_back(frame);
            inPixels = true;
            continue;
        }
        if (inPixels)
        {
            // Blank lines between frames or at the end of the file are no rows; without this they
            // would fail the width test.
            if (line.empty()) continue;
            tFramePixels& frame = source->frames.back();
            // The first row sets the width that the later rows must match. Width is counted in
            // bytes, one to a pixel.
            if (frame.height == 0) frame.width = static_cast<int32_t>(line.size());
            if (static_cast<int32_t>(line.size()) != frame.width)
                return fail("rows of a frame must be equally wide");
            for (char c : line)
            {
                // The cast keeps characters above 127 from becoming negative indices.
                const int index = legend[static_cast<unsigned char>(c)];
                if (index < 0) return fail("a character that is not in the legend");
                frame.pixels.push_back(static_cast<uint8_t>(index));
            }
            ++frame.height;
            continue;
        }
        // A '#' starts a comment only in the settings, since rows were dealt with above. "legend #
        // 15" is not affected because it starts with another letter.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        std::vector<std::string> args;
        // Splitting at white space means a blank can never be given a legend entry, so a row with
        // a blank in it is refused.
        for (std::string a; words >> a;)
            args.push_back(a);
        long v[4];
        if (word == "legend" && args.size() == 2 && args[0].size() == 1 && ParseInt(args[1], 0, 255, &v[0]))
            legend[static_cast<unsigned char>(args[0][0])] = static_cast<int>(v[0]);
        else if (word == "color" && args.size() == 4 && ParseInt(args[0], 0, 255, &v[0]) &&
                 ParseInt(args[1], 0, 255, &v[1]) && ParseInt(args[2], 0, 255, &v[2]) &&
                 ParseInt(args[3], 0, 255, &v[3]))
        {
            // Each entry takes three bytes: colour 15 fills bytes 45, 46 and 47.
            for (int i = 0; i < 3; ++i)
                palette[static_cast<size_t>(v[0]) * 3 + i] = static_cast<uint8_t>(v[i + 1]);
            hasPalette = true;
        }
        else
            return fail("expected 'legend C INDEX', 'color INDEX R G B' or 'pixels'");
    }
    if (source->frames.empty()) return fail("no 'pixels' section");
    for (const tFramePixels& frame : source->frames)
        if (frame.height == 0) return fail("a 'pixels' section without rows");
    // Without a colour line the palette stays empty, not black, so that Make can still take one
    // from another source.
    if (hasPalette) source->palette = palette;
    return true;
}

// Copies pixels and palette out of the loaded bitmap, so the source stays valid after the bitmap
// is freed. Each frame of the file becomes a frame of the source.
bool ReadImage(const char* path, tSource* source)
{
    tBitmap* bitmap = stdCore_LoadImage(path, 0, 0);
    if (!bitmap)
    {
        std::fprintf(stderr, "oztool: cannot read image '%s'\n", path);
        return false;
    }
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        tVBuffer* buffer = bitmap->frames[i];
        tFramePixels frame;
        frame.width = buffer->format.width;
        frame.height = buffer->format.height;
        frame.format = buffer->format.colorFormat;
        const size_t rowBytes = static_cast<size_t>(frame.width) * (frame.format.bitsPerPixel / 8);
        stdDisplay_VBufferLock(buffer);
        for (int32_t y = 0; y < frame.height; ++y)
        {
            // Rows are fetched one at a time and only their visible bytes are kept, so padding in
            // the buffer does not get into the unpadded frame.
            const uint8_t* row = stdImage_Row(buffer, y);
            frame.pixels.insert(frame.pixels.end(), row, row + rowBytes);
        }
        stdDisplay_VBufferUnlock(buffer);
        source->frames.push_back(std::move(frame));
    }
    if (bitmap->palette) source->palette.assign(bitmap->palette, bitmap->palette + STDCOLOR_PALETTE_BYTES);
    stdBitmap_Free(bitmap);
    return true;
}

// Cuts every frame into `parts` frames of equal width, left to right.
bool Split(std::vector<tFramePixels>* frames, int parts)
{
    // The result is collected aside, so a frame that does not divide evenly leaves the caller's
    // list as it was. Order is kept: two frames cut in three give parts 0 to 2 from the first and
    // 3 to 5 from the second.
    std::vector<tFramePixels> out;
    for (const tFramePixels& frame : *frames)
    {
        if (frame.width % parts)
        {
            std::fprintf(stderr, "oztool: a frame %d pixels wide does not split into %d\n", frame.width,
                         parts);
            return false;
        }
        const int32_t width = frame.width / parts;
        const size_t bytes = static_cast<size_t>(frame.format.bitsPerPixel / 8);
        for (int p = 0; p < parts; ++p)
        {
            tFramePixels part;
            part.width = width;
            part.height = frame.height;
            part.format = frame.format;
            for (int32_t y = 0; y < frame.height; ++y)
            {
                // For a frame 32 pixels wide cut in four, part 2 of row 1 starts at pixel 1 x 32 +
                // 2 x 8 = 48.
                const uint8_t* row =
                    frame.pixels.data() + (static_cast<size_t>(y) * frame.width + p * width) * bytes;
                part.pixels.insert(part.pixels.end(), row, row + width * bytes);
            }
            out.push_back(std::move(part));
        }
    }
    *frames = std::move(out);
    return true;
}

// A 768-byte palette file, or the palette of any image the engine reads.
bool ReadPalette(const char* path, std::vector<uint8_t>* palette)
{
    // The .pal loader writes straight into this memory, so it must have its full size beforehand.
    palette->assign(STDCOLOR_PALETTE_BYTES, 0);
    if (EndsWith(path, ".pal")) return stdColor_LoadPalette(path, palette->data()) != 0;
    tSource source;
    if (!ReadImage(path, &source)) return false;
    if (source.palette.empty())
    {
        std::fprintf(stderr, "oztool: '%s' has no palette\n", path);
        return false;
    }
    *palette = source.palette;
    return true;
}

// Takes the output name first, then options and pictures in any order. Pictures are read as they
// are met, while split, key, type and position are applied after the last argument and so hold for
// the whole bitmap.
int Make(int argc, char** argv)
{
    const char* out = argv[0];
    if (ozTool_IsOptionLike(out)) return OZTOOL_USAGE;
    std::vector<uint8_t> palette;
    // A key of -1 means none was asked for; the option itself accepts only 0 and above.
    long key = -1, type = 0, x = 0, y = 0, split = 1;
    std::vector<tFramePixels> frames;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Reads the argument after the current one and moves i past it. This is why --pos can call
        // it twice to take two numbers.
        auto value = [&](long low, long high, long* v)
        {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], low, high, v))
            {
                std::fprintf(stderr, "oztool: %s needs a number from %ld to %ld\n", arg.c_str(), low, high);
                return false;
            }
            ++i;
            return true;
        };
        if (arg == "--palette")
        {
            if (i + 1 >= argc || !ReadPalette(argv[++i], &palette)) return 1;
        }
        else if (arg == "--key")
        {
            if (!value(0, INT32_MAX, &key)) return 1;
        }
        else if (arg == "--type")
        {
            if (!value(INT32_MIN, INT32_MAX, &type)) return 1;
        }
        else if (arg == "--pos")
        {
            if (!value(INT32_MIN, INT32_MAX, &x) || !value(INT32_MIN, INT32_MAX, &y)) return 1;
        }
        else if (arg == "--split")
        {
            if (!value(1, STDBITMAP_MAX_FRAMES, &split)) return 1;
        }
        else
        {
            tSource source;
            if (!(EndsWith(arg, ".txt") ? ReadTextPicture(argv[i], &source) : ReadImage(argv[i], &source)))
                return 1;
            // The first source with a palette supplies it. An explicit --palette wins wherever it
            // stands: given earlier it makes this test fail, given later it replaces what was
            // taken here.
            if (palette.empty()) palette = source.palette;
            for (tFramePixels& frame : source.frames)
                frames.push_back(std::move(frame));
        }
    }
    if (frames.empty())
    {
        std::fprintf(stderr, "oztool: no picture to make '%s' from\n", out);
        return 1;
    }
    if (split > 1 && !Split(&frames, static_cast<int>(split))) return 1;
    // Checked after the split, since that multiplies the frames.
    if (frames.size() > static_cast<size_t>(STDBITMAP_MAX_FRAMES))
    {
        std::fprintf(stderr, "oztool: more than %d frames\n", STDBITMAP_MAX_FRAMES);
        return 1;
    }
    // The bitmap has one colour format for all its frames, so the first frame sets it and the
    // others must agree. An 8-bit text picture cannot be joined with a 16-bit image.
    const tColorFormat format = frames[0].format;
    for (const tFramePixels& frame : frames)
        if (!stdColor_FormatsEqual(&frame.format, &format))
        {
            std::fprintf(stderr, "oztool: all frames of a bitmap must have one pixel format\n");
            return 1;
        }

    // A key is a pixel value of the frames: an 8-bit picture has no index above 255.
    const long keyMax = format.bitsPerPixel >= 32 ? INT32_MAX : (1L << format.bitsPerPixel) - 1;
    // With 16-bit frames the limit is 65535. The limit for 32 bits is set apart because a shift by
    // that much may not fit a long. A key of -1 passes.
    if (key > keyMax)
    {
        std::fprintf(stderr, "oztool: --key %ld is not a pixel value of the picture (%d bits: 0 to %ld)\n",
                     key, format.bitsPerPixel, keyMax);
        return 1;
    }

    uint8_t* owned = nullptr;
    if (!palette.empty())
    {
        owned = stdImage_NewPalette();
        if (!owned) return 1;
        std::memcpy(owned, palette.data(), STDCOLOR_PALETTE_BYTES);
    }
    // The flag is what tells key 0 from no key, because colorKey is 0 in both cases.
    const int flags = (key >= 0 ? STDBITMAP_FLAG_COLORKEY : 0) | (owned ? STDBITMAP_FLAG_PALETTE : 0);
    tBitmap* bitmap =
        stdBitmap_New(static_cast<int>(frames.size()), owned, static_cast<int>(type), flags, &format);
    if (!bitmap) return 1;
    bitmap->x = static_cast<int32_t>(x);
    bitmap->y = static_cast<int32_t>(y);
    bitmap->colorKey = key >= 0 ? static_cast<int32_t>(key) : 0;
    const size_t bytes = static_cast<size_t>(format.bitsPerPixel / 8);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        tVideoFormat geometry{};
        geometry.width = frames[i].width;
        geometry.height = frames[i].height;
        geometry.colorFormat = format;
        // Buffers take their size from their own frame, so frames of one bitmap may differ in
        // width and height. They share the one palette.
        tVBuffer* buffer = stdDisplay_VBufferNew(&geometry, 0, 0, owned);
        if (!buffer)
        {
            stdBitmap_Free(bitmap);
            return 1;
        }
        // Copied by rows because the frame is packed tightly, while stdImage_Row finds where each
        // row of the buffer begins.
        for (int32_t row = 0; row < frames[i].height; ++row)
            std::memcpy(stdImage_Row(buffer, row), frames[i].pixels.data() + row * frames[i].width * bytes,
                        frames[i].width * bytes);
        if (key >= 0) stdDisplay_VBufferSetColorKey(buffer, bitmap->colorKey);
        stdBitmap_SetFrame(bitmap, static_cast<int>(i), buffer);
    }
    const int written = stdBitmap_Write(out, bitmap);
    stdBitmap_Free(bitmap);
    return written ? 0 : 1;
}

const char* ModeName(int mode)
{
    return mode == STDCOLOR_INDEXED ? "indexed"
           : mode == STDCOLOR_RGB   ? "rgb"
           : mode == STDCOLOR_RGBA  ? "rgba"
                                    : "?";
}

// Loads the bitmap through the module's reader and prints its header fields, then the size of each
// frame. The format is used by reference, so the bitmap must not be freed before the last line is
// printed.
int Dump(const char* path)
{
    tBitmap* bitmap = stdBitmap_Load(path, 0, 0);
    if (!bitmap)
    {
        std::fprintf(stderr, "oztool: cannot read bitmap '%s'\n", path);
        return 1;
    }
    const tColorFormat& f = bitmap->colorFormat;
    std::printf("type %d\n", bitmap->type);
    std::printf("flags %d%s%s\n", bitmap->flags, (bitmap->flags & STDBITMAP_FLAG_COLORKEY) ? " colorkey" : "",
                (bitmap->flags & STDBITMAP_FLAG_PALETTE) ? " palette" : "");
    std::printf("format %s %d bits", ModeName(f.colorMode), f.bitsPerPixel);
    // Indexed pixels have no channels, so bit counts and shifts are printed only for the other
    // modes.
    if (f.colorMode != STDCOLOR_INDEXED)
        std::printf(" (red %d<<%d, green %d<<%d, blue %d<<%d, alpha %d<<%d)", f.redBits, f.redShift,
                    f.greenBits, f.greenShift, f.blueBits, f.blueShift, f.alphaBits, f.alphaShift);
    std::printf("\nposition %d %d\ncolor key %d\nframes %d\n", bitmap->x, bitmap->y, bitmap->colorKey,
                bitmap->numFrames);
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
        std::printf("frame %d: %d x %d\n", i, bitmap->frames[i]->format.width,
                    bitmap->frames[i]->format.height);
    stdBitmap_Free(bitmap);
    return 0;
}
// The 16-bit twin of an 8-bit bitmap: same frames, position, type and key, in 16-bit pixels.
int Rgb16(const char* in, const char* out)
{
    tBitmap* bitmap = stdBitmap_Load(in, 0, 0);
    if (!bitmap)
    {
        std::fprintf(stderr, "oztool: cannot read bitmap '%s'\n", in);
        return 1;
    }
    // The bitmap is converted in place, and the output is written only if that succeeded.
    const int written = ozTool_BitmapToRgb16(bitmap, nullptr) && stdBitmap_Write(out, bitmap);
    stdBitmap_Free(bitmap);
    return written ? 0 : 1;
}

} // namespace

// Removes the command word before calling on, so Make finds the output name in argv[0]. A wrong
// number of arguments for dump or rgb16 ends in the usage result.
int ozTool_BmMain(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[0], "make") == 0) return Make(argc - 1, argv + 1);
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return Dump(argv[1]);
    if (argc == 3 && std::strcmp(argv[0], "rgb16") == 0) return Rgb16(argv[1], argv[2]);
    return OZTOOL_USAGE;
}

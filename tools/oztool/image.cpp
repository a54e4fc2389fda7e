// oztool image: converts between the image-file formats and shows what a file holds, through the
// engine's own readers and writers (the extension of each name chooses the format).

#include "oztool.h"

#include "stdBitmap.h"
#include "stdImage.h"

#include <cstdio>
#include <cstring>

namespace
{
int Convert(const char* in, const char* out)
{
    tBitmap* bitmap = stdCore_LoadImage(in, 0, 0);
    if (!bitmap)
    {
        std::fprintf(stderr, "oztool: cannot read image '%s'\n", in);
        return 1;
    }
    const int saved = stdCore_SaveImage(out, bitmap);
    stdBitmap_Free(bitmap);
    if (!saved)
    {
        std::fprintf(stderr, "oztool: cannot write image '%s'\n", out);
        return 1;
    }
    return 0;
}

int Info(const char* path)
{
    tBitmap* bitmap = stdCore_LoadImage(path, 0, 0);
    if (!bitmap)
    {
        std::fprintf(stderr, "oztool: cannot read image '%s'\n", path);
        return 1;
    }
    const tVBuffer* frame = bitmap->frames[0];
    std::printf("width %d\nheight %d\nbits per pixel %d\npalette %s\n", frame->format.width,
                frame->format.height, frame->format.colorFormat.bitsPerPixel, bitmap->palette ? "yes" : "no");
    stdBitmap_Free(bitmap);
    return 0;
}
} // namespace

int ozTool_ImageMain(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[0], "convert") == 0) return Convert(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return Info(argv[1]);
    return OZTOOL_USAGE;
}

// oztool cmp: makes colormaps from a palette with the colormap module's own table builders and
// writer, and shows what its loader makes of a .cmp file.

#include "oztool.h"
#include "toolPalette.h"

#include "tsColormap.h"
#include "tsRender.h"

#include "stdBytes.h"
#include "stdCore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Makes a colormap file from a palette, or reports what the engine's loader gets from one. Making
// collects the options first, then fills the palette, lays the hand-set entries over it, builds
// the light table and, if asked, the translucency table, and writes the result. Dumping reads the
// header itself before it calls the loader, then prints the loaded fields. Both run between the
// startup and shutdown of the render module in ozTool_CmpMain.
bool ParseTriple(const char* text, float* out)
{
    char* end = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        out[i] = std::strtof(text, &end);
        if (end == text) return false;
        // The first two numbers must be followed by a comma and the third by the end of the text,
        // so "1,2" and "1,2,3,4" are both refused.
        if (i < 2 && *end != ',') return false;
        text = end + 1;
    }
    return *end == '\0';
}

// "I=R,G,B": palette entry I (0..255) gets the colour R, G, B (each 0..255).
bool ParseEntry(const char* text, int* index, uint8_t* rgb)
{
    char* end = nullptr;
    const long i = std::strtol(text, &end, 10);
    if (end == text || *end != '=' || i < 0 || i > 255) return false;
    *index = static_cast<int>(i);
    text = end + 1;
    for (int c = 0; c < 3; ++c)
    {
        const long v = std::strtol(text, &end, 10);
        // "16=255,0,0" gives index 16 and the bytes 255, 0, 0. The index and some channels may
        // already be stored when a later one is refused, so the results count only on success.
        if (end == text || v < 0 || v > 255 || *end != (c < 2 ? ',' : '\0')) return false;
        rgb[c] = static_cast<uint8_t>(v);
        text = end + 1;
    }
    return true;
}

struct tEntry
{
    int index;
    uint8_t rgb[3];
};

int Usage()
{
    return OZTOOL_USAGE;
}

int Make(int argc, char** argv)
{
    const char* source = nullptr;
    const char* out = nullptr;
    // No fade and a tint of 1 in each channel apply unless options replace them. The alpha of -1
    // lies outside the accepted range and stands for no translucency table.
    float fade[3] = {0.0f, 0.0f, 0.0f};
    float tint[3] = {1.0f, 1.0f, 1.0f};
    float alpha = -1.0f;
    bool builtin = false;
    std::vector<tEntry> entries;
    for (int i = 0; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that lacks its value matches none of the branches that need one and falls
        // through to the "--" test, which answers with the usage result.
        const bool hasValue = i + 1 < argc;
        if (arg == "--builtin")
            builtin = true;
        else if (arg == "--fade" && hasValue)
        {
            if (!ParseTriple(argv[++i], fade)) return Usage();
        }
        else if (arg == "--tint" && hasValue)
        {
            if (!ParseTriple(argv[++i], tint)) return Usage();
        }
        else if (arg == "--set" && hasValue)
        {
            tEntry e{};
            if (!ParseEntry(argv[++i], &e.index, e.rgb))
            {
                std::fprintf(stderr, "oztool: --set takes INDEX=R,G,B (an index 0..255, channels 0..255)\n");
                return 1;
            }
            // Entries are applied in this order, so the later of two for the same index wins.
            entries.push_back(e);
        }
        else if (arg == "--translucent" && hasValue)
        {
            char* end = nullptr;
            alpha = std::strtof(argv[++i], &end);
            // Written as a negated range test so that NaN, which strtof accepts, is refused too.
            if (*end || !(alpha >= 0.0f && alpha <= 1.0f))
            {
                std::fprintf(stderr, "oztool: the translucency alpha is a number from 0 to 1\n");
                return 1;
            }
        }
        else if (arg.starts_with("--"))
            return Usage();
        else if (!source && !builtin)
            source = argv[i];
        else if (!out)
            out = argv[i];
        else
            return Usage();
    }
    // True when both or neither of --builtin and a source are given. The first plain name counts
    // as the source unless --builtin came before it, so "out.cmp --builtin" is refused while
    // "--builtin out.cmp" works.
    if (!out || builtin == (source != nullptr)) return Usage();

    tsColormap cmp{};
    if (builtin)
        ozTool_BuiltinPalette(cmp.palette);
    else if (!ozTool_ReadPaletteText(source, cmp.palette))
        return 1;
    // Entries set by hand take their place before the tables are built from the palette.
    for (const tEntry& e : entries)
        std::memcpy(cmp.palette + 3 * e.index, e.rgb, 3);
    std::memcpy(cmp.tint, tint, sizeof(tint));

    // The colormap only points at these tables and does not own them, so it is not passed to
    // tsColormap_FreeEntry here. Static storage also keeps them off the stack.
    static uint8_t lightTable[TSCOLORMAP_LIGHT_TABLE_BYTES];
    static uint8_t translucencyTable[TSCOLORMAP_TRANSLUCENCY_BYTES];
    tsColormap_BuildLightTable(lightTable, cmp.palette, fade[0], fade[1], fade[2]);
    cmp.lightTable = lightTable;
    if (alpha >= 0.0f)
    {
        tsColormap_BuildTranslucencyTable(translucencyTable, cmp.palette, alpha);
        cmp.translucencyTable = translucencyTable;
        // The flag and the table pointer are set together, so the colormap does not claim a table
        // it lacks.
        cmp.flags |= TSCOLORMAP_TRANSLUCENT;
    }
    if (!tsColormap_Write(out, &cmp))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

int Dump(const char* path)
{
    // The loader ignores the version and turns a foreign file into the grey ramp, so the header is
    // looked at here first.
    uint8_t header[TSCOLORMAP_HEADER_BYTES];
    stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    const size_t got = stdCore_host->fileRead(file, header, sizeof(header));
    stdCore_host->fileClose(file);
    if (got != sizeof(header) || std::memcmp(header, "CMP ", 4) != 0)
    {
        std::fprintf(stderr, "oztool: '%s' is not a colormap\n", path);
        return 1;
    }
    tByteReader r = stdBytes_Reader(header, sizeof(header));
    // Steps over the four bytes of "CMP " compared above, so that the next read gives the version.
    stdBytes_Skip(&r, 4);
    const int32_t version = stdBytes_ReadI32(&r);

    tsColormap cmp{};
    if (!tsColormap_LoadEntry(path, &cmp))
    {
        std::fprintf(stderr, "oztool: cannot read '%s'\n", path);
        return 1;
    }
    // The loader reports success even when it falls back, so the name is the only sign of it. It
    // is compared here because the entry is freed before the result is needed.
    const bool fellBack = std::strcmp(cmp.name, TSCOLORMAP_GREYRAMP_NAME) == 0;
    std::printf("version %d\n", version);
    std::printf("flags 0x%x%s%s\n", cmp.flags, cmp.flags & TSCOLORMAP_TRANSLUCENT ? " translucent" : "",
                cmp.flags & TSCOLORMAP_16BIT ? " 16-bit" : "");
    std::printf("tint %g %g %g\n", cmp.tint[0], cmp.tint[1], cmp.tint[2]);
    std::printf("light table %s\n", cmp.lightTable ? "yes" : "no");
    std::printf("translucency table %s\n", cmp.translucencyTable ? "yes" : "no");
    std::printf("16-bit light table %s\n", cmp.lightTable16 ? "yes" : "no");
    std::printf("inverse table %s\n", cmp.inverseTable ? "yes" : "no");
    for (int i : {0, 1, 16, 32, 47, 128, 254, 255})
        std::printf("palette %d: %d %d %d\n", i, cmp.palette[3 * i], cmp.palette[3 * i + 1],
                    cmp.palette[3 * i + 2]);
    tsColormap_FreeEntry(&cmp);
    // The fields are printed even for a damaged file, but they describe the grey ramp, and the
    // exit code says so.
    if (fellBack)
    {
        std::fprintf(stderr, "oztool: '%s' is damaged; the loader used the grey ramp\n", path);
        return 1;
    }
    return 0;
}
} // namespace

// Keeps the result in a variable instead of returning from the branches, so the shutdown runs on
// each path that passed the startup. An empty command line returns before either.
int ozTool_CmpMain(int argc, char** argv)
{
    if (argc < 1) return Usage();
    tsRender_Startup(stdCore_host);
    int result = 1;
    if (std::strcmp(argv[0], "make") == 0)
        result = Make(argc - 1, argv + 1);
    else if (std::strcmp(argv[0], "dump") == 0 && argc == 2)
        result = Dump(argv[1]);
    else
        result = Usage();
    tsRender_Shutdown();
    return result;
}

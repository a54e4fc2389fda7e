// oztool spr: writes sprite files (.spr) from a description through the engine's own writer, and shows
// what the engine's reader makes of one.
//
// A description is a text file of lines ('#' starts a comment):
//   material NAME          the material the sprite is painted with (31 characters at most)
//   type N                 0, 1 or 2 (default 0)
//   size WIDTH HEIGHT      in world units, both above 0
//   modes GEO LIGHT TEX    geometry, lighting and texture modes (default 4 0 0)
//   light F                extra light (default 0)
//   offset X Y Z           added to the thing's position in camera space (default 0 0 0)

#include "oztool.h"
#include "toolDescription.h"

#include "vornSprite.h"

#include "tsRender.h"

#include "stdCore.h"
#include "stdString.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
int Make(const char* description, const char* out)
{
    vornSpriteFile file{};
    file.geometryMode = 4;
    bool haveMaterial = false, haveSize = false;
    auto each = [&](int line, std::string key, std::istringstream& words)
    {
        bool ok = true;
        if (key == "material")
        {
            std::string name;
            ok = static_cast<bool>(words >> name) && name.size() < sizeof file.material;
            if (ok) stdString_SafeCopy(file.material, name.c_str(), sizeof file.material);
            haveMaterial = ok;
        }
        else if (key == "type")
            ok = static_cast<bool>(words >> file.type);
        else if (key == "size")
            ok = haveSize = static_cast<bool>(words >> file.width >> file.height);
        else if (key == "modes")
            ok = static_cast<bool>(words >> file.geometryMode >> file.lightingMode >> file.textureMode);
        else if (key == "light")
            ok = static_cast<bool>(words >> file.extraLight);
        else if (key == "offset")
            ok = static_cast<bool>(words >> file.offset[0] >> file.offset[1] >> file.offset[2]);
        else
            return ozTool_DescError(description, line, "unknown keyword '" + key + "'");
        std::string rest;
        if (!ok || (words >> rest)) return ozTool_DescError(description, line, "bad '" + key + "' line");
        return 1;
    };
    if (!ozTool_ReadDescription(description, each)) return 1;
    if (!haveMaterial || !haveSize)
    {
        ozTool_DescError(description, 0, "a sprite needs a material and a size");
        return 1;
    }
    if (file.type < 0 || file.type > VORNSPRITE_MAX_TYPE || !(file.width > 0.0f) || !(file.height > 0.0f))
    {
        ozTool_DescError(description, 0, "the type must be 0, 1 or 2 and the size above 0");
        return 1;
    }
    if (!vornSprite_WriteFile(out, &file, description))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

int Dump(const char* path)
{
    vornSpriteFile file{};
    const int read = vornSprite_ReadFile(path, &file);
    if (read < 0)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    if (read == 0)
    {
        std::fprintf(stderr, "oztool: '%s' is not a sprite file (11 words: material, type 0..2, width and height "
                             "above 0, three modes, light, offset)\n",
                     path);
        return 1;
    }
    std::printf("material: %s\ntype: %d\nsize: %g %g\nmodes: %d %d %d\nlight: %g\noffset: %g %g %g\n", file.material,
                file.type, file.width, file.height, file.geometryMode, file.lightingMode, file.textureMode,
                file.extraLight, file.offset[0], file.offset[1], file.offset[2]);
    return 0;
}
} // namespace

int ozTool_SprMain(int argc, char** argv)
{
    int result = OZTOOL_USAGE;
    tsRender_Startup(stdCore_host);
    if (argc == 3 && std::strcmp(argv[0], "make") == 0)
        result = Make(argv[1], argv[2]);
    else if (argc == 2 && std::strcmp(argv[0], "dump") == 0)
        result = Dump(argv[1]);
    tsRender_Shutdown();
    return result;
}

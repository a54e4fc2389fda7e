#pragma once
// The game folder's shared assets for the targets whose files name others: the colormap and the two
// materials the sample worlds and models name (misc/cmp/dflt.cmp, a textured floor.mat and a flat
// wall.mat, both in mat/ where the world's material cache looks and at the top, where a model's own
// loads look), written once into the private folder with the render library's own writers.

#include "fuzzSupport.h"

#include "tsColormap.h"
#include "tsMaterial.h"

#include "stdDisplay.h"

#include <cstdlib>

inline void Fuzz_WriteGameAssets()
{
    Fuzz_WriteFile("misc/cmp/dflt.cmp", nullptr, 0);
    tsColormap colormap{};
    if (!tsColormap_MakeGreyRamp(&colormap) ||
        !tsColormap_Write(Fuzz_Path("misc/cmp/dflt.cmp").c_str(), &colormap))
        std::abort();
    tsColormap_FreeEntry(&colormap);

    // A 4x4 keyed texture and a flat colour.
    for (const char* name : {"mat/floor.mat", "mat/wall.mat", "floor.mat", "wall.mat"})
    {
        const bool textured = std::string(name).find("floor") != std::string::npos;
        Fuzz_WriteFile(name, nullptr, 0);
        tsMaterial material{};
        tsMaterialCel cel{};
        tsTexture texture{};
        material.format.bitsPerPixel = 8;
        material.celCount = 1;
        material.cels[0] = &cel;
        if (textured)
        {
            tVideoFormat format{};
            format.width = 4;
            format.height = 4;
            format.colorFormat = material.format;
            texture.mips[0] = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
            texture.mipCount = 1;
            texture.flags = TSTEXTURE_COLOR_KEY;
            material.type = TSMATERIAL_TEXTURED;
            material.textures = &texture;
            material.textureCount = 1;
            cel.flags = TSMATERIALCEL_TEXTURED;
            cel.texture = &texture;
        }
        else
            cel.colour = 7;
        const int written = tsMaterial_Write(Fuzz_Path(name).c_str(), &material);
        if (texture.mips[0]) stdDisplay_VBufferFree(texture.mips[0]);
        if (!written) std::abort();
    }
}

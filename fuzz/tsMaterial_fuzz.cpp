// The material reader: every texel of every mip of a loaded material is read, and every cel's texture
// must be one of the material's own.
#include "fuzzImage.h"

#include "tsMaterial.h"
#include "tsRender.h"

#include <cstdio>
#include <cstdlib>

// Loads the input as a material, sums its texels and palette, and checks that cel textures point
// into the material's own array. Renderer start-up happens once, before any block count is taken.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (tsRender_Startup(Fuzz_Host()), true);
    (void)started;
    const std::string path = Fuzz_WriteFile("input.mat", data, size);
    const int before = Fuzz_LiveBlocks();
    if (tsMaterial* material = tsMaterial_Load(path.c_str(), 0, 0))
    {
        uint32_t sum = 0;
        for (int32_t t = 0; t < material->textureCount; ++t)
            for (int32_t m = 0; m < material->textures[t].mipCount && m < TSMATERIAL_MAX_MIPS; ++m)
                if (const tVBuffer* mip = material->textures[t].mips[m])
                {
                    // Rows are walked in bytes: at 16 bits per pixel a mip 64 wide has 128 bytes
                    // read per row, while bytesPerRow sets the distance between rows.
                    const int bytes = mip->format.colorFormat.bitsPerPixel / 8;
                    for (int32_t y = 0; y < mip->format.height; ++y)
                        for (int32_t x = 0; x < mip->format.width * bytes; ++x)
                            sum += mip->pixels[static_cast<ptrdiff_t>(y) * mip->format.bytesPerRow + x];
                }
        for (int32_t c = 0; c < material->celCount && c < TSMATERIAL_MAX_CELS; ++c)
        {
            const tsMaterialCel* cel = tsMaterial_GetCel(material, c);
            // A missing cel or a cel without a texture passes; otherwise the pointer must lie from
            // textures up to, but not including, textures + textureCount.
            if (cel && cel->texture &&
                (cel->texture < material->textures ||
                 cel->texture >= material->textures + material->textureCount))
            {
                std::fprintf(stderr, "tsMaterial: cel %d shows a texture the material does not own\n", c);
                std::abort();
            }
        }
        if (material->palette)
            for (int i = 0; i < 768; ++i)
                sum += material->palette[i];
        // Storing the total outside this function gives the reads above a use.
        fuzzImageSum = fuzzImageSum + sum;
        tsMaterial_Free(material);
    }
    Fuzz_CheckBalance(before, "tsMaterial");
    return 0;
}

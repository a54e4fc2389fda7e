// The render library's readers of outside input, colormaps (.cmp) and materials (.mat), fed damaged
// copies of files their own writers made. A colormap always gives a usable record (its own or the
// grey ramp) holding every table its flags promise; a material loads whole or is refused with an
// error, and nothing either leaves behind outlives the record.

#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include "support/mutation.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include "stdColor.h"
#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using mutation::Mutant;

class AssetMutation : public ::testing::Test
{
protected:
    TestHost host;
    mutation::CountingAllocator counting{&host.table};
    TestFolder folder;
    int baseline = 0;

    AssetMutation()
    {
        tsRender_Startup(&host.table);
        baseline = counting.Live();
    }
    ~AssetMutation() override { tsRender_Shutdown(); }

    std::string Save(const std::string& name, const std::string& bytes)
    {
        folder.Write(name, bytes);
        return folder.Path(name);
    }
};

// Reads every byte, so that a table shorter than it should be shows up under the sanitizer; the sum
// is kept where the compiler cannot drop the reads.
volatile uint32_t touched;
void Sum(const uint8_t* bytes, size_t count)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    touched = touched + sum;
}

// Every table the flags promise is there and readable to its last byte.
void CheckUsableColormap(const tsColormap& colormap, const std::string& what)
{
    const bool sixteen = colormap.flags & TSCOLORMAP_16BIT;
    const bool translucent = colormap.flags & TSCOLORMAP_TRANSLUCENT;
    Sum(colormap.palette, sizeof colormap.palette);
    if (sixteen)
    {
        ASSERT_NE(colormap.lightTable16, nullptr) << what;
        Sum(reinterpret_cast<const uint8_t*>(colormap.lightTable16), TSCOLORMAP_LIGHT_TABLE_BYTES * 2);
        if (translucent)
        {
            ASSERT_NE(colormap.inverseTable, nullptr) << what;
            Sum(colormap.inverseTable, TSCOLORMAP_INVERSE_BYTES);
        }
    }
    else
    {
        ASSERT_NE(colormap.lightTable, nullptr) << what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(colormap.lightTable) % TSCOLORMAP_TABLE_ALIGN, 0u) << what;
        Sum(colormap.lightTable, TSCOLORMAP_LIGHT_TABLE_BYTES);
    }
    if (translucent)
    {
        ASSERT_NE(colormap.translucencyTable, nullptr) << what;
        Sum(colormap.translucencyTable, TSCOLORMAP_TRANSLUCENCY_BYTES);
    }
}

// A colormap of our own palette with the tables its flags ask for, as the file writer takes it.
std::string WrittenColormap(TestFolder& folder, uint32_t flags)
{
    tsColormap colormap{};
    colormap.flags = flags;
    colormap.tint[0] = 0.5f;
    colormap.tint[1] = 1.0f;
    colormap.tint[2] = 2.0f;
    for (int i = 0; i < 768; ++i)
        colormap.palette[i] = static_cast<uint8_t>(i * 7 + i / 3);
    // The tables' contents mean nothing to the reader; a pattern is enough and quick to make.
    std::vector<uint8_t> light(TSCOLORMAP_LIGHT_TABLE_BYTES), translucency(TSCOLORMAP_TRANSLUCENCY_BYTES),
        inverse(TSCOLORMAP_INVERSE_BYTES);
    for (size_t i = 0; i < light.size(); ++i)
        light[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);
    for (size_t i = 0; i < translucency.size(); ++i)
    {
        translucency[i] = static_cast<uint8_t>(((i & 255) + (i >> 8)) / 2);
        inverse[i] = static_cast<uint8_t>(i >> 8);
    }
    colormap.lightTable = light.data();
    colormap.translucencyTable = translucency.data();
    colormap.inverseTable = inverse.data();
    const std::string name = "good" + std::to_string(flags) + ".cmp";
    EXPECT_EQ(tsColormap_Write(folder.Path(name).c_str(), &colormap), 1);
    return folder.Read(name);
}

TEST_F(AssetMutation, ColormapsAlwaysHoldTheTablesTheirFlagsPromise)
{
    struct Kind
    {
        uint32_t flags;
        size_t header; // bytes that get every overwrite: the whole header once, then its magic and flags
        size_t stride; // through the palette and the tables
    };
    const Kind kinds[] = {{TSCOLORMAP_TRANSLUCENT, TSCOLORMAP_HEADER_BYTES, 4093},
                          {0, 12, 2039},
                          {TSCOLORMAP_16BIT | TSCOLORMAP_TRANSLUCENT, 12, 16381}};
    for (const Kind& kind : kinds)
    {
        const std::string good = WrittenColormap(folder, kind.flags);
        ASSERT_GT(good.size(), TSCOLORMAP_HEADER_BYTES + 768u);
        mutation::BinaryPlan plan;
        plan.header = kind.header;
        plan.stride = kind.stride;
        plan.cutStride = kind.stride;
        plan.randomCases = 6;
        std::vector<Mutant> cases = mutation::BinaryMutants(good, plan);
        cases.insert(cases.begin(), Mutant{"unchanged", good});
        int ramps = 0;
        for (const Mutant& c : cases)
        {
            const std::string what = "flags " + std::to_string(kind.flags) + " " + c.what;
            const std::string path = Save("damaged.cmp", c.bytes);
            TestHost::Clear();
            tsColormap* colormap = tsColormap_Load(path.c_str());
            ASSERT_NE(colormap, nullptr) << what;
            CheckUsableColormap(*colormap, what);
            if (std::string(colormap->name) == TSCOLORMAP_GREYRAMP_NAME) ++ramps;
            if (c.what == "unchanged")
            {
                EXPECT_STREQ(colormap->name, "damaged.cmp");
                EXPECT_EQ(colormap->flags, kind.flags);
                EXPECT_EQ(TestHost::warnings, "");
            }
            tsColormap_Free(colormap);
            EXPECT_EQ(counting.Live(), baseline) << what;
        }
        EXPECT_GT(ramps, 0);
        EXPECT_LT(ramps, static_cast<int>(cases.size()));
    }
}

// Every cel, texture, mip level and palette byte a loaded material claims is there.
void CheckUsableMaterial(const tsMaterial& m, const std::string& what)
{
    ASSERT_GE(m.celCount, 0) << what;
    ASSERT_LE(m.celCount, TSMATERIAL_MAX_CELS) << what;
    ASSERT_GE(m.textureCount, 0) << what;
    ASSERT_LE(m.textureCount, TSMATERIAL_MAX_TEXTURES) << what;
    ASSERT_EQ(m.textureCount > 0, m.textures != nullptr) << what;
    const int bytes = m.format.bitsPerPixel / 8;
    for (int i = 0; i < m.textureCount; ++i)
    {
        const tsTexture& t = m.textures[i];
        ASSERT_GE(t.mipCount, 1) << what;
        ASSERT_LE(t.mipCount, TSMATERIAL_MAX_MIPS) << what;
        ASSERT_GE(bytes, 1) << what;
        int width = t.widthMask + 1, height = t.heightMask + 1;
        for (int level = 0; level < t.mipCount; ++level)
        {
            const tVBuffer* mip = t.mips[level];
            ASSERT_NE(mip, nullptr) << what;
            ASSERT_EQ(mip->format.width, width) << what;
            ASSERT_EQ(mip->format.height, height) << what;
            ASSERT_GE(mip->format.bytesPerRow, width * bytes) << what;
            for (int y = 0; y < height; ++y)
                Sum(mip->pixels + static_cast<ptrdiff_t>(y) * mip->format.bytesPerRow,
                    static_cast<size_t>(width) * bytes);
            width >>= 1;
            height >>= 1;
        }
    }
    for (int i = 0; i < m.celCount; ++i)
    {
        const tsMaterialCel* cel = m.cels[i];
        ASSERT_NE(cel, nullptr) << what;
        if (!(cel->flags & TSMATERIALCEL_TEXTURED)) continue;
        ASSERT_TRUE(cel->texture >= m.textures && cel->texture < m.textures + m.textureCount) << what;
        EXPECT_EQ(tsMaterial_GetCel(&m, i), cel) << what;
    }
    EXPECT_EQ((m.type & TSMATERIAL_HAS_PALETTE) != 0, m.palette != nullptr) << what;
    if (m.palette) Sum(m.palette, 768);
}

// A material written by the material module: a flat cel and two textured ones over two textures of
// three and one mip levels, with a palette; or one 16-bit texture of two levels.
std::string WrittenMaterial(TestFolder& folder, int bitsPerPixel)
{
    tsMaterial material{};
    material.type = TSMATERIAL_TEXTURED | (bitsPerPixel == 8 ? TSMATERIAL_HAS_PALETTE : 0);
    if (bitsPerPixel == 8)
    {
        material.format.colorMode = STDCOLOR_INDEXED;
        material.format.bitsPerPixel = 8;
    }
    else
        stdColor_FormatFromMasks(&material.format, 16, 0xF800, 0x07E0, 0x001F, 0);
    tsTexture textures[2]{};
    const int sizes[2][3] = {{16, 8, 3}, {4, 4, 1}};
    const int textureCount = bitsPerPixel == 8 ? 2 : 1;
    for (int t = 0; t < textureCount; ++t)
    {
        int width = sizes[t][0], height = sizes[t][1];
        textures[t].mipCount = bitsPerPixel == 8 ? sizes[t][2] : 2;
        textures[t].flags = t == 0 ? TSTEXTURE_COLOR_KEY : 0;
        textures[t].transparentColour = 3;
        for (int level = 0; level < textures[t].mipCount; ++level)
        {
            tVideoFormat format{};
            format.width = width;
            format.height = height;
            format.colorFormat = material.format;
            tVBuffer* mip = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width * bitsPerPixel / 8; ++x)
                    mip->pixels[y * mip->format.bytesPerRow + x] =
                        static_cast<uint8_t>(x * 3 + y + level * 50);
            textures[t].mips[level] = mip;
            width >>= 1;
            height >>= 1;
        }
    }
    material.textures = textures;
    material.textureCount = textureCount;
    tsMaterialCel cels[3]{};
    cels[0].colour = 17;
    cels[1].flags = TSMATERIALCEL_TEXTURED;
    cels[1].texture = &textures[textureCount - 1];
    cels[2].flags = TSMATERIALCEL_TEXTURED;
    cels[2].texture = &textures[0];
    for (int i = 0; i < 3; ++i)
        material.cels[i] = &cels[i];
    material.celCount = 3;
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(255 - i);
    if (bitsPerPixel == 8) material.palette = palette;
    const std::string name = "good" + std::to_string(bitsPerPixel) + ".mat";
    EXPECT_EQ(tsMaterial_Write(folder.Path(name).c_str(), &material), 1);
    for (tsTexture& texture : textures)
        for (tVBuffer* mip : texture.mips)
            if (mip) stdDisplay_VBufferFree(mip);
    return folder.Read(name);
}

TEST_F(AssetMutation, MaterialsLoadWholeOrAreRefused)
{
    for (int bits : {8, 16})
    {
        const std::string good = WrittenMaterial(folder, bits);
        ASSERT_GT(good.size(), static_cast<size_t>(TSMATERIAL_HEADER_BYTES));
        // The header, the cels with their extensions and the first texture's header: every byte (of the
        // 16-bit file, which differs in its pixels, the header's), the pixels and the palette at a stride.
        const size_t cels = TSMATERIAL_CEL_BYTES * 3 + TSMATERIAL_CEL_EXTENSION_BYTES * 2;
        mutation::BinaryPlan plan;
        plan.header = bits == 8 ? TSMATERIAL_HEADER_BYTES + cels + TSMATERIAL_TEXTURE_HEADER_BYTES
                                : TSMATERIAL_HEADER_BYTES;
        plan.stride = bits == 8 ? 23 : 13;
        plan.cutStride = 13;
        std::vector<Mutant> cases = mutation::BinaryMutants(good, plan);
        if (bits == 8)
        {
            // The second texture's header, after the first one's three levels.
            const size_t second = plan.header + 16 * 8 + 8 * 4 + 4 * 2;
            for (size_t at = second; at < second + TSMATERIAL_TEXTURE_HEADER_BYTES; ++at)
                mutation::AddOverwrites(&cases, good, at);
        }
        cases.insert(cases.begin(), Mutant{"unchanged", good});

        int loaded = 0;
        for (const Mutant& c : cases)
        {
            const std::string what = std::to_string(bits) + " bits " + c.what;
            const std::string path = Save("damaged.mat", c.bytes);
            TestHost::Clear();
            tsMaterial* material = tsMaterial_Load(path.c_str(), 0, 0);
            if (material)
            {
                ++loaded;
                CheckUsableMaterial(*material, what);
                tsMaterial_Free(material);
            }
            else
                EXPECT_NE(TestHost::errors.find("damaged.mat"), std::string::npos)
                    << what << ": refused without naming the file: " << TestHost::errors;
            if (c.what == "unchanged")
            {
                EXPECT_NE(material, nullptr) << TestHost::errors;
            }
            EXPECT_EQ(counting.Live(), baseline) << what;
        }
        EXPECT_LT(loaded, static_cast<int>(cases.size()));
    }
}
} // namespace

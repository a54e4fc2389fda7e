/*
 * Checks the material module against .mat images that are built in memory, saved to a test folder
 * and loaded back through the public calls. MatSpec turns a description into file bytes, and
 * FullSpec supplies the sound description that the damage cases then spoil. The fixture starts the
 * render module on a host table watched by a counting allocator, so tests can compare live
 * allocations with zero after a free or a refused load. The loader and unloader hooks are
 * module-wide state, which the fixture clears after each of its tests. The last test needs no
 * fixture: it builds textures directly in memory and damages them one rule at a time.
 */
#include "tsMaterial.h"

#include "support/testFolder.h"
#include "support/countingAllocator.h"
#include "support/testHost.h"
#include "tsRender.h"

#include "stdBytes.h"
#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Gives a byte that depends on texture, level and position, so a texel read from the wrong place
// is likely to show. The sum wraps at 256; i * 3 alone would repeat every 256 texels, and the i /
// 7 term breaks that: texel 0 of texture 0, level 0 is 0, while texel 256 is 804 mod 256 = 36.
uint8_t Texel(int texture, int level, int i)
{
    return static_cast<uint8_t>(texture * 50 + level * 9 + i * 3 + i / 7);
}

// Members stand in the order of the 24-byte texture header in the file, and FullSpec fills them by
// position, so reordering them changes what its braces mean.
struct TextureSpec
{
    int32_t width, height;
    uint32_t flags;
    int32_t kept, transparent, mips;
};

struct CelSpec
{
    uint32_t flags;
    int32_t colour;
    int32_t textureIndex; // textured cels
};

// A .mat file written here field by field, independently of the material module's writer.
struct MatSpec
{
    // Bytes() copies exactly four characters from here, so a replacement must have at least four.
    std::string magic = "MAT ";
    int32_t version = 50;
    uint32_t type = TSMATERIAL_TEXTURED;
    int32_t bitsPerPixel = 8;
    std::vector<CelSpec> cels;
    std::vector<TextureSpec> textures;
    // The overrides change only the count in the header. The records written still follow the
    // vectors, so header and content can be made to disagree.
    std::optional<int32_t> celCountOverride;
    std::optional<int32_t> textureCountOverride;
    int32_t extensionWords12 = 0; // what a writer leaves in the unused extension words

    // Serialises in file order: a 76-byte header, the cels, each texture header followed by its
    // levels, then the palette. A flat cel takes 24 bytes and a textured one 40; the cut offsets
    // in the damage test are sums of these sizes.
    std::string Bytes() const
    {
        std::vector<uint8_t> bytes;
        tByteWriter w = stdBytes_Writer(&bytes);
        stdBytes_WriteBytes(&w, magic.data(), 4);
        stdBytes_WriteI32(&w, version);
        stdBytes_WriteU32(&w, type);
        stdBytes_WriteI32(&w, celCountOverride.value_or(static_cast<int32_t>(cels.size())));
        stdBytes_WriteI32(&w, textureCountOverride.value_or(static_cast<int32_t>(textures.size())));
        // Fourteen words make 56 bytes, which with the five fields before them gives the 76-byte
        // header. Only the second word carries a value here.
        const int32_t format[14] = {0, bitsPerPixel, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int32_t word : format)
            stdBytes_WriteI32(&w, word);
        for (size_t i = 0; i < cels.size(); ++i)
        {
            const CelSpec& c = cels[i];
            stdBytes_WriteU32(&w, c.flags);
            stdBytes_WriteI32(&w, c.colour);
            // Distinct values per cel and word, so a swapped or shifted word is noticed: cel 2
            // gets 200 to 203.
            for (int k = 0; k < 4; ++k)
                stdBytes_WriteI32(&w, static_cast<int32_t>(100 * i + k));
            if (c.flags & TSMATERIALCEL_TEXTURED)
            {
                stdBytes_WriteI32(&w, static_cast<int32_t>(1000 + i));
                stdBytes_WriteI32(&w, extensionWords12);
                stdBytes_WriteI32(&w, extensionWords12);
                stdBytes_WriteI32(&w, c.textureIndex);
            }
        }
        for (size_t t = 0; t < textures.size(); ++t)
        {
            const TextureSpec& s = textures[t];
            stdBytes_WriteI32(&w, s.width);
            stdBytes_WriteI32(&w, s.height);
            stdBytes_WriteU32(&w, s.flags);
            stdBytes_WriteI32(&w, s.kept);
            stdBytes_WriteI32(&w, s.transparent);
            stdBytes_WriteI32(&w, s.mips);
            int width = s.width, height = s.height;
            // Stops once a side reaches zero, even if the header promises more levels. A 4x4
            // texture with mips = 4 gets levels of 4x4, 2x2 and 1x1 and no fourth.
            for (int level = 0; level < s.mips && width > 0 && height > 0; ++level)
            {
                // The bound is a byte count, not a texel count; the two are equal at 8 bits per
                // pixel.
                for (int i = 0; i < width * height * bitsPerPixel / 8; ++i)
                    stdBytes_WriteU8(&w, Texel(static_cast<int>(t), level, i));
                width >>= 1;
                height >>= 1;
            }
        }
        // Three descending runs from 255 to 0, so the first palette byte is 255 and the last, at
        // 767, is 0.
        if (type & TSMATERIAL_HAS_PALETTE)
            for (int i = 0; i < 768; ++i)
                stdBytes_WriteU8(&w, static_cast<uint8_t>(255 - i % 256));
        // Built from a range because the bytes contain zeros, at which a C-string conversion would
        // stop.
        return std::string(bytes.begin(), bytes.end());
    }
};

// Cels 1 and 2 name textures 2 and 0, out of order, so a loader that paired them by position would
// fail. No cel uses texture 1. Only texture 0 carries the colour key flag, although texture 1 also
// has a nonzero transparent colour.
MatSpec FullSpec()
{
    MatSpec spec;
    spec.type = TSMATERIAL_TEXTURED | TSMATERIAL_HAS_PALETTE;
    spec.cels = {{0, 17, 0}, {TSMATERIALCEL_TEXTURED, 0, 2}, {TSMATERIALCEL_TEXTURED, 5, 0}};
    spec.textures = {{64, 64, TSTEXTURE_COLOR_KEY, 7, 9, 4}, {8, 4, 0, 0, 3, 1}, {4, 4, 0, 0, 0, 2}};
    return spec;
}

struct MaterialTest : ::testing::Test
{
    MaterialTest()
    {
        // Members are constructed before this body runs, so the counting allocator is already set
        // up on the table when the render module receives it.
        tsRender_Startup(&host.table);
    }
    // The body runs before the members are destroyed, so shutdown still finds the host table and
    // allocator alive. Clearing the hooks first keeps a test that stopped early from leaving its
    // hooks to the next one.
    ~MaterialTest() override
    {
        tsMaterial_RegisterLoader(nullptr);
        tsMaterial_RegisterUnloader(nullptr);
        tsRender_Shutdown();
    }

    // Returns the full path, so the call can be nested directly in a load.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        folder.Write(name, bytes);
        return folder.Path(name);
    }

    // Must stay declared before the counting allocator, which takes the address of its table while
    // being constructed.
    TestHost host;
    CountingAllocator counting{&host.table}; // so a failed load can be seen to leak nothing
    TestFolder folder;
};

TEST_F(MaterialTest, ReadsCelsTexturesMipsAndPalette)
{
    const std::string path = Write("wall.mat", FullSpec().Bytes());
    tsMaterial* m = tsMaterial_Load(path.c_str(), 0, 0);
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("wall.mat", m->name);
    EXPECT_EQ(3u, m->type);
    EXPECT_EQ(8, m->format.bitsPerPixel);
    EXPECT_EQ(3, m->celCount);
    EXPECT_EQ(0, m->currentCel);
    EXPECT_EQ(3, m->textureCount);

    EXPECT_EQ(0u, m->cels[0]->flags);
    EXPECT_EQ(17, m->cels[0]->colour);
    EXPECT_EQ(3, m->cels[0]->words[3]);
    EXPECT_EQ(nullptr, m->cels[0]->texture);
    EXPECT_EQ(&m->textures[2], m->cels[1]->texture); // the extension names texture 2: the third
    EXPECT_EQ(1001, m->cels[1]->extension);
    EXPECT_EQ(&m->textures[0], m->cels[2]->texture);
    // The slot after the last cel is null.
    EXPECT_EQ(nullptr, m->cels[3]);

    const tsTexture& t = m->textures[0];
    EXPECT_EQ(TSTEXTURE_COLOR_KEY, t.flags);
    EXPECT_EQ(7, t.kept);
    // 64 is 2 to the power 6, and the masks are the side minus one.
    EXPECT_EQ(6, t.log2Width);
    EXPECT_EQ(63, t.widthMask);
    EXPECT_EQ(63, t.heightMask);
    ASSERT_EQ(4, t.mipCount);
    // 4096, 1024, 256 and 64 texels, level 0 first, each buffer a row of its own width.
    for (int level = 0; level < 4; ++level)
    {
        const tVBuffer* mip = t.mips[level];
        ASSERT_NE(nullptr, mip);
        EXPECT_EQ(64 >> level, mip->format.width);
        EXPECT_EQ(64 >> level, mip->format.height);
        EXPECT_EQ(64 >> level, mip->format.bytesPerRow);
        EXPECT_EQ(9, mip->colorKey) << "level " << level; // every level of a keyed texture keeps the key
        const int count = (64 >> level) * (64 >> level);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(Texel(0, level, i), mip->pixels[i]) << "level " << level << " texel " << i;
    }
    EXPECT_EQ(9, t.transparentColour);
    // A texture without the key flag leaves its transparent colour unused.
    EXPECT_EQ(0, m->textures[1].mips[0]->colorKey);
    // The second texture is 8 wide and 4 high: log2 of 8 is 3, and the height mask is 4 - 1 = 3.
    EXPECT_EQ(3, m->textures[1].log2Width);
    EXPECT_EQ(3, m->textures[1].heightMask);
    EXPECT_EQ(Texel(2, 1, 3), m->textures[2].mips[1]->pixels[3]);
    EXPECT_EQ(nullptr, m->textures[2].mips[2]);
    ASSERT_NE(nullptr, m->palette);
    EXPECT_EQ(255, m->palette[0]);
    EXPECT_EQ(0, m->palette[767]);

    tsMaterial_Free(m);
    EXPECT_EQ(0, CountingAllocator::Live());
}

// Loads into a record the caller owns, so only its contents are released. The freed record has its
// pointers cleared and is used again for the second load.
TEST_F(MaterialTest, WriteGivesBackTheBytesItRead)
{
    const std::string original = FullSpec().Bytes();
    const std::string path = Write("in.mat", original);
    tsMaterial m{};
    ASSERT_EQ(1, tsMaterial_LoadEntry(path.c_str(), &m, 0, 0));
    ASSERT_EQ(1, tsMaterial_Write(folder.Path("out.mat").c_str(), &m));
    EXPECT_TRUE(original == folder.Read("out.mat"));
    tsMaterial_FreeEntry(&m);
    EXPECT_EQ(nullptr, m.textures);
    EXPECT_EQ(nullptr, m.cels[0]);
    EXPECT_EQ(0, CountingAllocator::Live());

    // The unused extension words are written as 0 whatever the file held.
    MatSpec spec = FullSpec();
    // The output is compared with the file whose words were 0, not with the one just loaded, since
    // 77 must not survive the round trip.
    spec.extensionWords12 = 77;
    ASSERT_EQ(1, tsMaterial_LoadEntry(Write("odd.mat", spec.Bytes()).c_str(), &m, 0, 0));
    ASSERT_EQ(1, tsMaterial_Write(folder.Path("odd_out.mat").c_str(), &m));
    EXPECT_TRUE(original == folder.Read("odd_out.mat"));
    tsMaterial_FreeEntry(&m);
}

// With no cels there is nothing to clamp an index to, so asking for the current cel gives null.
// The file is the bare 76-byte header, and writing it back must reproduce it.
TEST_F(MaterialTest, EmptyMaterialLoads)
{
    MatSpec spec;
    spec.type = 0;
    tsMaterial* m = tsMaterial_Load(Write("empty.mat", spec.Bytes()).c_str(), 0, 0);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0, m->celCount);
    EXPECT_EQ(0, m->textureCount);
    EXPECT_EQ(nullptr, m->textures);
    EXPECT_EQ(nullptr, m->palette);
    EXPECT_EQ(nullptr, tsMaterial_GetCel(m, -1));
    ASSERT_EQ(1, tsMaterial_Write(folder.Path("empty_out.mat").c_str(), m));
    EXPECT_TRUE(spec.Bytes() == folder.Read("empty_out.mat"));
    tsMaterial_Free(m);
    EXPECT_EQ(0, CountingAllocator::Live());
}

// Each case starts from a fresh sound description, spoils one thing and expects three results: no
// material, an error naming the file, and no live allocation.
TEST_F(MaterialTest, DamagedFilesAreRefusedWithoutLeaking)
{
    struct Case
    {
        const char* name;
        // Left empty by the cases that only shorten the file, hence the test before the call.
        std::function<void(MatSpec&)> change;
        size_t cutTo = 0; // 0: the whole file
    };
    // Some limits are tested apart from the size rule. Five levels would fit a 64x64 texture,
    // which can halve down to 1x1 in seven, so that case meets the cap on levels; four levels on a
    // 4x4 texture stay within the cap but exceed the three its size allows. The cuts add up record
    // sizes: 76 + 24 + 24 + 8 ends halfway through the 16-byte extension of the second cel.
    const Case cases[] = {
        {"wrong magic", [](MatSpec& s) { s.magic = "MAT_"; }},
        {"version 49", [](MatSpec& s) { s.version = 49; }},
        {"17 cels",
         [](MatSpec& s) {
             // The file really holds 17 cel records, so the count itself is what gets refused, not
             // a mismatch with the content.
             s.cels.assign(17, CelSpec{0, 1, 0});
         }},
        {"negative cel count", [](MatSpec& s) { s.celCountOverride = INT32_MIN; }},
        {"300 textures", [](MatSpec& s) { s.textureCountOverride = 300; }},
        {"mip count 0", [](MatSpec& s) { s.textures[1].mips = 0; }},
        {"mip count 5", [](MatSpec& s) { s.textures[0].mips = 5; }},
        {"width not a power of two", [](MatSpec& s) { s.textures[1].width = 12; }},
        {"height 0", [](MatSpec& s) { s.textures[1].height = 0; }},
        {"width 4096", [](MatSpec& s) { s.textures[1].width = 4096; }},
        {"more mips than pixels", [](MatSpec& s) { s.textures[2].mips = 4; }},
        {"cel names a missing texture", [](MatSpec& s) { s.cels[1].textureIndex = 3; }},
        {"negative texture index", [](MatSpec& s) { s.cels[1].textureIndex = -1; }},
        {"12 bits per pixel", [](MatSpec& s) { s.bitsPerPixel = 12; }},
        {"cut in the header", nullptr, 40},
        {"cut in a cel", nullptr, 76 + 10},
        {"cut in a cel extension", nullptr, 76 + 24 + 24 + 8},
        {"cut in a texture header", nullptr, 76 + 24 + 40 + 40 + 10},
        {"cut in the pixels", nullptr, 76 + 24 + 40 + 40 + 24 + 4000},
        {"cut in the palette", nullptr, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        MatSpec spec = FullSpec();
        if (c.change) c.change(spec);
        std::string bytes = spec.Bytes();
        // This value marks a cut of one byte from the end, wherever that falls. The palette comes
        // last, so it is left with 767 of its 768 bytes.
        if (c.cutTo == 0xFFFFFFFF)
            bytes.resize(bytes.size() - 1);
        else if (c.cutTo)
            bytes.resize(c.cutTo);
        const std::string path = Write("bad.mat", bytes);
        // The error text is shared between cases and they all use the same file name, so an
        // earlier message would otherwise satisfy the check below.
        TestHost::Clear();
        EXPECT_EQ(nullptr, tsMaterial_Load(path.c_str(), 0, 0)) << c.name;
        EXPECT_NE(std::string::npos, TestHost::errors.find("bad.mat")) << c.name;
        EXPECT_EQ(0, CountingAllocator::Live()) << c.name;
    }
    // A missing file is simply not there.
    TestHost::Clear();
    EXPECT_EQ(nullptr, tsMaterial_Load(folder.Path("none.mat").c_str(), 0, 0));
    EXPECT_EQ(0, CountingAllocator::Live());
}

// Hooks of a pretend material cache.
tsMaterial hookedMaterial;
// The hooks are plain function pointers and cannot carry state, so they report through these
// globals.
int loadCalls, freeCalls;
tsMaterial* LoadHook(const char*, int, int)
{
    ++loadCalls;
    return &hookedMaterial;
}
// Never called in the test; it only has to differ from LoadHook, so that the setter's return value
// shows which hook was in place.
tsMaterial* OtherLoadHook(const char*, int, int)
{
    return nullptr;
}
tsMaterial* lastFreed;
// Records the pointer and releases nothing, so a material handed over here stays valid for
// inspection and must be released by the test.
void FreeHook(tsMaterial* m)
{
    ++freeCalls;
    lastFreed = m;
}

TEST_F(MaterialTest, LoadHooksReplaceTheFileAndEachSetterReturnsTheOldHook)
{
    loadCalls = freeCalls = 0;
    EXPECT_EQ(nullptr, tsMaterial_RegisterLoader(LoadHook));
    // No such file exists, so a material can only have come from the hook.
    EXPECT_EQ(&hookedMaterial, tsMaterial_Load(folder.Path("no such file.mat").c_str(), 0, 0));
    EXPECT_EQ(1, loadCalls);
    EXPECT_EQ(LoadHook, tsMaterial_RegisterLoader(OtherLoadHook));
    EXPECT_EQ(OtherLoadHook, tsMaterial_RegisterLoader(nullptr));

    // A failed load goes to the free hook, half-built record and all; so does every free.
    EXPECT_EQ(nullptr, tsMaterial_RegisterUnloader(FreeHook));
    MatSpec spec = FullSpec();
    // Spoils the last texture, so the load fails after the cels and the first two textures have
    // been read and leaves a partly filled record.
    spec.textures[2].mips = 9;
    EXPECT_EQ(nullptr, tsMaterial_Load(Write("half.mat", spec.Bytes()).c_str(), 0, 0));
    EXPECT_EQ(1, freeCalls);
    ASSERT_NE(nullptr, lastFreed);
    EXPECT_EQ(3, lastFreed->celCount);
    EXPECT_EQ(FreeHook, tsMaterial_RegisterUnloader(nullptr));
    // The hook owned nothing: release the half-built record here.
    tsMaterial_FreeEntry(lastFreed);
    // FreeEntry releases what the record holds but not the record, which the failed load had
    // allocated itself.
    tsRender_Free(lastFreed);

    tsMaterial_RegisterUnloader(FreeHook);
    // The hook has to be registered here: this material is a global object, and the module's own
    // release is meant for allocated records.
    tsMaterial_Free(&hookedMaterial);
    EXPECT_EQ(2, freeCalls);
    EXPECT_EQ(&hookedMaterial, lastFreed);
    tsMaterial_RegisterUnloader(nullptr);
    EXPECT_EQ(0, CountingAllocator::Live());
}

// Index -1 means the current cel, other negatives give the first cel and too large an index gives
// the last. The current cel is clamped too: 99 with three cels gives cel 2. A null material gives
// null.
TEST_F(MaterialTest, CelChoiceClampsTheIndex)
{
    tsMaterial m{};
    ASSERT_EQ(1, tsMaterial_LoadEntry(Write("c.mat", FullSpec().Bytes()).c_str(), &m, 0, 0));
    m.currentCel = 1;
    EXPECT_EQ(m.cels[1], tsMaterial_GetCel(&m, -1));
    EXPECT_EQ(m.cels[0], tsMaterial_GetCel(&m, -5));
    EXPECT_EQ(m.cels[2], tsMaterial_GetCel(&m, 2));
    EXPECT_EQ(m.cels[2], tsMaterial_GetCel(&m, 40));
    m.currentCel = 99;
    EXPECT_EQ(m.cels[2], tsMaterial_GetCel(&m, -1));
    EXPECT_EQ(nullptr, tsMaterial_GetCel(nullptr, 0));
    tsMaterial_FreeEntry(&m);
}

TEST_F(MaterialTest, WriteRefusesAnIncompleteRecord)
{
    tsMaterial m{};
    ASSERT_EQ(1, tsMaterial_LoadEntry(Write("w.mat", FullSpec().Bytes()).c_str(), &m, 0, 0));
    tsMaterialCel* cel = m.cels[1];
    tsTexture stray{};
    // The file stores a texture as an index into the material's own array, and this one lies
    // outside it, so no index can be written.
    cel->texture = &stray;
    EXPECT_EQ(0, tsMaterial_Write(folder.Path("w_out.mat").c_str(), &m));
    EXPECT_FALSE(folder.Exists("w_out.mat"));
    EXPECT_NE(std::string::npos, TestHost::errors.find("w_out.mat"));
    // The cel still points at a local variable here, so releasing the contents must go through the
    // material's texture array and not through the cels.
    tsMaterial_FreeEntry(&m);
    EXPECT_EQ(0, CountingAllocator::Live());
}
} // namespace

namespace
{
// A texture of the given size and levels over memory of its own, packed 8-bit rows.
struct OwnTexture
{
    // The count must not exceed TSMATERIAL_MAX_MIPS, the size of the arrays filled here. The
    // object holds pointers into itself, from cel to texture to buffers to storage, so a copy
    // would still refer to the original; the damage functions therefore take it by reference.
    OwnTexture(int log2Width, int log2Height, int mips)
    {
        texture.log2Width = log2Width;
        texture.widthMask = (1 << log2Width) - 1;
        texture.heightMask = (1 << log2Height) - 1;
        texture.mipCount = mips;
        for (int level = 0; level < mips; ++level)
        {
            // Sides stop at 1 instead of reaching 0, so even an excessive level count gets real
            // storage.
            const int w = std::max((1 << log2Width) >> level, 1), h = std::max((1 << log2Height) >> level, 1);
            storage[level].assign(static_cast<size_t>(w) * h, 1);
            buffers[level].pixels = storage[level].data();
            buffers[level].format.width = w;
            buffers[level].format.height = h;
            buffers[level].format.bytesPerRow = w;
            buffers[level].format.colorFormat.bitsPerPixel = 8;
            texture.mips[level] = &buffers[level];
        }
        cel.flags = TSMATERIALCEL_TEXTURED;
        cel.texture = &texture;
    }
    std::vector<uint8_t> storage[TSMATERIAL_MAX_MIPS];
    tVBuffer buffers[TSMATERIAL_MAX_MIPS]{};
    tsTexture texture{};
    tsMaterialCel cel{};
};

// Usable shapes come first, including a single 1x1 level and a 2x16 texture; after that each case
// damages a fresh texture and must be refused.
TEST(MaterialTextureCheck, OneRuleDecidesWhatTheRasterisersCanDrawFrom)
{
    struct Case
    {
        const char* name;
        std::function<void(OwnTexture&)> damage;
    };
    const Case cases[] = {
        {"flat cel", [](OwnTexture& t) { t.cel.flags = 0; }},
        {"no texture", [](OwnTexture& t) { t.cel.texture = nullptr; }},
        {"no levels", [](OwnTexture& t) { t.texture.mipCount = 0; }},
        {"five levels", [](OwnTexture& t) { t.texture.mipCount = 5; }},
        {"more levels than the height allows", [](OwnTexture& t) { t.texture.heightMask = 1; }},
        {"more levels than the width allows", [](OwnTexture& t) { t.texture.mipCount = 4; }},
        {"width mask disagrees", [](OwnTexture& t) { t.texture.widthMask = 31; }},
        {"negative log2 width", [](OwnTexture& t) { t.texture.log2Width = -1; }},
        {"too wide to address",
         [](OwnTexture& t)
         {
             // Width and mask agree with each other here, so the rule that compares them does not
             // account for the refusal.
             t.texture.log2Width = 16;
             t.texture.widthMask = 65535;
         }},
        {"height not a power of two", [](OwnTexture& t) { t.texture.heightMask = 5; }},
        {"a level missing", [](OwnTexture& t) { t.texture.mips[2] = nullptr; }},
        {"a level without pixels", [](OwnTexture& t) { t.buffers[1].pixels = nullptr; }},
        {"16-bit level 0", [](OwnTexture& t) { t.buffers[0].format.colorFormat.bitsPerPixel = 16; }},
        {"16-bit last level", [](OwnTexture& t) { t.buffers[2].format.colorFormat.bitsPerPixel = 16; }},
        {"rows padded", [](OwnTexture& t) { t.buffers[1].format.bytesPerRow = 5; }},
        {"rows short", [](OwnTexture& t) { t.buffers[1].format.bytesPerRow = 1; }},
        {"too few rows", [](OwnTexture& t) { t.buffers[2].format.height = 1; }},
    };
    {
        OwnTexture good(3, 3, 3);
        EXPECT_EQ(1, tsMaterial_TextureUsable(&good.cel));
        OwnTexture single(0, 0, 1);
        EXPECT_EQ(1, tsMaterial_TextureUsable(&single.cel));
        // 2 wide and 16 high: the levels are 2x16 and 1x8, which uses up the width while the
        // height could go on.
        OwnTexture tall(1, 4, 2);
        EXPECT_EQ(1, tsMaterial_TextureUsable(&tall.cel));
        EXPECT_EQ(0, tsMaterial_TextureUsable(nullptr));
    }
    for (const Case& c : cases)
    {
        // The levels are 4x8, 2x4 and 1x2, and the damage values depend on that. A width of 4
        // allows exactly three levels, so a fourth is too many; a height mask of 1 means height 2,
        // which allows two. Level 1 has 2-byte rows, so 5 is padded and 1 is short, and level 2
        // needs two rows.
        OwnTexture t(2, 3, 3);
        c.damage(t);
        EXPECT_EQ(0, tsMaterial_TextureUsable(&t.cel)) << c.name;
    }
}
} // namespace

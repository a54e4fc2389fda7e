/*
 * Reads material files into records, writes them back, frees them and keeps track of the texture
 * copies held by the 3D device. A load fills the record in file order, header, cels, textures with
 * their mip levels, then an optional palette, and points the cels at their textures once these
 * exist. Each piece is attached to the record before its contents are read, so one free function
 * serves finished and half-read records alike. The writer checks the record and builds the file in
 * memory before it opens the target. Load and free hooks can replace the built-in path.
 */
#include "tsMaterial.h"

#include "tsRender.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdString.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr uint8_t TSMATERIAL_MAGIC[4] = {'M', 'A', 'T', ' '};
constexpr int TSMATERIAL_FORMAT_WORDS = 14;

tsMaterialLoadHook loadHook;
tsMaterialFreeHook freeHook;

// A file being read: every read is checked, and the first short one fails the whole load.
struct tMatFile
{
    stdFile_t file;
    const char* path;
};

// Reads count bytes and hands back a reader over them; a short read gives a failed reader.
tByteReader ReadRecord(const tMatFile& f, uint8_t* buffer, size_t count)
{
    // A short read yields a reader over no bytes, so callers can take all their fields first and
    // ask stdBytes_ReaderOk once, before they rely on any of them.
    if (tsRender_host->fileRead(f.file, buffer, count) != count) return stdBytes_Reader(buffer, 0);
    return stdBytes_Reader(buffer, count);
}

int Refuse(const tMatFile& f, const char* why)
{
    STD_REPORT(printError, "Material '%s' refused: %s.\n", f.path, why);
    return 0;
}

void ReadFormat(tByteReader* r, tColorFormat* format)
{
    // This table fixes the order of the words in the file, so it and WriteFormat's have to change
    // together.
    int32_t* words[TSMATERIAL_FORMAT_WORDS] = {&format->colorMode,  &format->bitsPerPixel, &format->redBits,
                                               &format->greenBits,  &format->blueBits,     &format->redShift,
                                               &format->greenShift, &format->blueShift,    &format->redLoss,
                                               &format->greenLoss,  &format->blueLoss,     &format->alphaBits,
                                               &format->alphaShift, &format->alphaLoss};
    for (int32_t* word : words)
        *word = stdBytes_ReadI32(r);
}

void WriteFormat(tByteWriter* w, const tColorFormat* format)
{
    const int32_t words[TSMATERIAL_FORMAT_WORDS] = {
        format->colorMode, format->bitsPerPixel, format->redBits,    format->greenBits, format->blueBits,
        format->redShift,  format->greenShift,   format->blueShift,  format->redLoss,   format->greenLoss,
        format->blueLoss,  format->alphaBits,    format->alphaShift, format->alphaLoss};
    for (int32_t word : words)
        stdBytes_WriteI32(w, word);
}

bool PowerOfTwo(int32_t n)
{
    // n & (n - 1) drops the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero would pass
    // that test, so it is excluded first.
    return n > 0 && (n & (n - 1)) == 0;
}

int BytesPerPixel(const tColorFormat& format)
{
    // Exact only for whole-byte depths, which ReadMaterial insists on before it reads a texture:
    // 16 bits give 2, 24 give 3.
    return format.bitsPerPixel / 8;
}

// Reads one mip level's pixels, a row at a time: a buffer's rows need not lie end to end.
int ReadLevel(const tMatFile& f, tVBuffer* buffer, int width, int height, int bytesPerPixel)
{
    if (!stdDisplay_VBufferLock(buffer)) return 0;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    int ok = 1;
    for (int y = 0; y < height && ok; ++y)
    {
        // Rows are stepped by the buffer's own row length while only rowBytes are filled; 64
        // pixels of 2 bytes read 128 bytes even where rows start 256 apart.
        uint8_t* row = buffer->pixels + static_cast<ptrdiff_t>(y) * buffer->format.bytesPerRow;
        // A short read ends the loop through ok and not by returning, so the unlock below is still
        // reached.
        ok = tsRender_host->fileRead(f.file, row, rowBytes) == rowBytes;
    }
    stdDisplay_VBufferUnlock(buffer);
    return ok;
}

int ReadTexture(const tMatFile& f, const tsMaterial* material, tsTexture* texture, int flagA, int flagB)
{
    uint8_t header[TSMATERIAL_TEXTURE_HEADER_BYTES];
    tByteReader r = ReadRecord(f, header, sizeof(header));
    int32_t width = stdBytes_ReadI32(&r);
    int32_t height = stdBytes_ReadI32(&r);
    texture->flags = stdBytes_ReadU32(&r);
    texture->kept = stdBytes_ReadI32(&r);
    texture->transparentColour = stdBytes_ReadI32(&r);
    const int32_t mipCount = stdBytes_ReadI32(&r);
    if (!stdBytes_ReaderOk(&r)) return Refuse(f, "the file ends inside a texture header");
    if (mipCount < 1 || mipCount > TSMATERIAL_MAX_MIPS)
        return Refuse(f, "a texture's mip count is not 1 to 4");
    if (!PowerOfTwo(width) || !PowerOfTwo(height) || width > TSMATERIAL_MAX_TEXTURE_SIZE ||
        height > TSMATERIAL_MAX_TEXTURE_SIZE)
        return Refuse(f, "a texture's size is not a power of two from 1 to 2048");
    // Each level halves both sides. 8 by 2 allows two levels, 8 by 2 and 4 by 1; a third would be
    // 2 by 0.
    if ((width >> (mipCount - 1)) < 1 || (height >> (mipCount - 1)) < 1)
        return Refuse(f, "a texture has more mip levels than its size allows");

    // Taken before the loop, which halves width and height. A width of 256 gives a shift of 8 and
    // a mask of 255.
    texture->log2Width = stdCore_Log2(width);
    texture->widthMask = width - 1;
    texture->heightMask = height - 1;
    texture->mipCount = mipCount;
    for (auto& entries : texture->cache)
        entries[0] = entries[1] = tD3DTexture{};
    for (int level = 0; level < mipCount; ++level)
    {
        tVideoFormat format{};
        format.width = width;
        format.height = height;
        format.colorFormat = material->format;
        tVBuffer* buffer = stdDisplay_VBufferNew(&format, flagA, flagB, nullptr);
        if (!buffer) return Refuse(f, "a mip level's video buffer could not be made");
        // Attached before the pixels are read, so that tsMaterial_FreeEntry finds the buffer if
        // the read fails.
        texture->mips[level] = buffer;
        if (texture->flags & TSTEXTURE_COLOR_KEY)
            stdDisplay_VBufferSetColorKey(buffer, texture->transparentColour);
        if (!ReadLevel(f, buffer, width, height, BytesPerPixel(material->format)))
            return Refuse(f, "the file ends inside a texture's pixels");
        width >>= 1;
        height >>= 1;
    }
    return 1;
}

int ReadMaterial(const tMatFile& f, tsMaterial* material, int flagA, int flagB)
{
    uint8_t header[TSMATERIAL_HEADER_BYTES];
    tByteReader r = ReadRecord(f, header, sizeof(header));
    uint8_t magic[4];
    stdBytes_ReadBytes(&r, magic, sizeof(magic));
    const int32_t version = stdBytes_ReadI32(&r);
    material->type = stdBytes_ReadU32(&r);
    const int32_t celCount = stdBytes_ReadI32(&r);
    const int32_t textureCount = stdBytes_ReadI32(&r);
    ReadFormat(&r, &material->format);
    // This one test of the reader covers the fields taken above; when it has failed, || keeps the
    // magic bytes from being compared.
    if (!stdBytes_ReaderOk(&r) || std::memcmp(magic, TSMATERIAL_MAGIC, sizeof(magic)) != 0)
        return Refuse(f, "not a material file");
    if (version != TSMATERIAL_VERSION) return Refuse(f, "its version is not 50");
    // The counts are bounded before use: cels is a fixed array in the record, and textureCount
    // sizes an allocation.
    if (celCount < 0 || celCount > TSMATERIAL_MAX_CELS) return Refuse(f, "more than 16 cels");
    if (textureCount < 0 || textureCount > TSMATERIAL_MAX_TEXTURES)
        return Refuse(f, "more than 256 textures");
    // Depth matters only to pixels, so a material without textures is accepted whatever its format
    // says.
    if (textureCount > 0 &&
        (material->format.bitsPerPixel % 8 != 0 || !stdColor_IsSupportedDepth(material->format.bitsPerPixel)))
        return Refuse(f, "its pixel depth is not 8, 16, 24 or 32 bits");

    // The textures follow the cels in the file, so each cel's index waits here until the array it
    // points into exists.
    int32_t textureIndex[TSMATERIAL_MAX_CELS] = {};
    material->celCount = celCount;
    for (int i = 0; i < celCount; ++i)
    {
        auto* cel = static_cast<tsMaterialCel*>(tsRender_Alloc(sizeof(tsMaterialCel)));
        if (!cel) return Refuse(f, "out of memory");
        *cel = tsMaterialCel{};
        material->cels[i] = cel;
        uint8_t bytes[TSMATERIAL_CEL_BYTES + TSMATERIAL_CEL_EXTENSION_BYTES];
        tByteReader c = ReadRecord(f, bytes, TSMATERIAL_CEL_BYTES);
        cel->flags = stdBytes_ReadU32(&c);
        cel->colour = stdBytes_ReadI32(&c);
        for (int32_t& word : cel->words)
            word = stdBytes_ReadI32(&c);
        if (!stdBytes_ReaderOk(&c)) return Refuse(f, "the file ends inside a cel");
        // Only a textured cel carries the extension; reading it for a plain one would swallow the
        // start of what follows.
        if (cel->flags & TSMATERIALCEL_TEXTURED)
        {
            tByteReader e = ReadRecord(f, bytes + TSMATERIAL_CEL_BYTES, TSMATERIAL_CEL_EXTENSION_BYTES);
            cel->extension = stdBytes_ReadI32(&e);
            stdBytes_Skip(&e, 8); // words 1 and 2 mean nothing here
            textureIndex[i] = stdBytes_ReadI32(&e);
            if (!stdBytes_ReaderOk(&e)) return Refuse(f, "the file ends inside a cel");
            // This also refuses a textured cel when textureCount is 0, so the linking below never
            // indexes a null texture array.
            if (textureIndex[i] < 0 || textureIndex[i] >= textureCount)
                return Refuse(f, "a cel names a texture the material does not have");
        }
    }

    if (textureCount > 0)
    {
        material->textures = static_cast<tsTexture*>(tsRender_Alloc(sizeof(tsTexture) * textureCount));
        if (!material->textures) return Refuse(f, "out of memory");
        // The whole array is cleared first: if the second of five textures fails,
        // tsMaterial_FreeEntry still walks all five and must find null mips in the rest.
        std::fill_n(material->textures, textureCount, tsTexture{});
        material->textureCount = textureCount;
        for (int i = 0; i < textureCount; ++i)
            if (!ReadTexture(f, material, &material->textures[i], flagA, flagB)) return 0;
    }
    for (int i = 0; i < celCount; ++i)
        if (material->cels[i]->flags & TSMATERIALCEL_TEXTURED)
            material->cels[i]->texture = &material->textures[textureIndex[i]];

    if (material->type & TSMATERIAL_HAS_PALETTE)
    {
        material->palette = static_cast<uint8_t*>(tsRender_Alloc(STDCOLOR_PALETTE_BYTES));
        if (!material->palette) return Refuse(f, "out of memory");
        if (tsRender_host->fileRead(f.file, material->palette, STDCOLOR_PALETTE_BYTES) !=
            STDCOLOR_PALETTE_BYTES)
            return Refuse(f, "the file ends inside its palette");
    }
    return 1;
}

void FreeRecord(tsMaterial* material)
{
    tsMaterial_FreeEntry(material);
    tsRender_Free(material);
}

// Checks that a record holds everything the file format needs, before any byte is written.
const char* WriteProblem(const tsMaterial* m)
{
    if (m->celCount < 0 || m->celCount > TSMATERIAL_MAX_CELS) return "its cel count is not 0 to 16";
    if (m->textureCount < 0 || (m->textureCount > 0 && !m->textures)) return "its textures are missing";
    if ((m->type & TSMATERIAL_HAS_PALETTE) && !m->palette) return "its palette is missing";
    for (int i = 0; i < m->celCount; ++i)
    {
        const tsMaterialCel* cel = m->cels[i];
        if (!cel) return "a cel is missing";
        if (!(cel->flags & TSMATERIALCEL_TEXTURED)) continue;
        // The file stores an index into the material's own array, so a texture outside it could
        // not be expressed.
        if (!cel->texture || cel->texture < m->textures || cel->texture >= m->textures + m->textureCount)
            return "a textured cel's texture is not one of its own";
    }
    for (int i = 0; i < m->textureCount; ++i)
    {
        const tsTexture& t = m->textures[i];
        if (t.mipCount < 1 || t.mipCount > TSMATERIAL_MAX_MIPS) return "a texture's mip count is not 1 to 4";
        for (int level = 0; level < t.mipCount; ++level)
            if (!t.mips[level]) return "a mip level is missing";
    }
    return nullptr;
}
} // namespace

tsMaterialLoadHook tsMaterial_RegisterLoader(tsMaterialLoadHook hook)
{
    const tsMaterialLoadHook previous = loadHook;
    loadHook = hook;
    return previous;
}

// A free hook also gets the records that tsMaterial_Load allocated and failed to fill, so it has
// to accept partly built ones.
tsMaterialFreeHook tsMaterial_RegisterUnloader(tsMaterialFreeHook hook)
{
    const tsMaterialFreeHook previous = freeHook;
    freeHook = hook;
    return previous;
}

tsMaterial* tsMaterial_Load(const char* name, int flagA, int flagB)
{
    if (loadHook) return loadHook(name, flagA, flagB);
    auto* material = static_cast<tsMaterial*>(tsRender_Alloc(sizeof(tsMaterial)));
    if (!material) return nullptr;
    if (tsMaterial_LoadEntry(name, material, flagA, flagB)) return material;
    if (freeHook)
        freeHook(material);
    else
        FreeRecord(material);
    return nullptr;
}

int tsMaterial_LoadEntry(const char* path, tsMaterial* material, int flagA, int flagB)
{
    if (!material) return 0;
    *material = tsMaterial{};
    // The record has been reset by now, so a failure from here on leaves it fit for
    // tsMaterial_FreeEntry. The reset releases nothing: a record that still owns data has to be
    // freed first.
    if (!path || !tsRender_host) return 0;
    const tMatFile f{tsRender_host->fileOpen(path, "rb"), path};
    if (!f.file) return 0;
    const int ok = ReadMaterial(f, material, flagA, flagB);
    tsRender_host->fileClose(f.file);
    if (ok) stdString_SafeCopy(material->name, stdCore_FilePart(path), sizeof(material->name));
    return ok;
}

void tsMaterial_Free(tsMaterial* material)
{
    if (!material) return;
    if (freeHook)
        freeHook(material);
    else
        FreeRecord(material);
}

void tsMaterial_FreeEntry(tsMaterial* material)
{
    if (!material) return;
    for (tsMaterialCel*& cel : material->cels)
    {
        tsRender_Free(cel);
        cel = nullptr;
    }
    if (material->textures)
    {
        for (int i = 0; i < material->textureCount; ++i)
        {
            // A resident copy would stay linked in the device's cache after its record is gone.
            for (auto& entries : material->textures[i].cache)
            {
                std3D_ReleaseTexture(&entries[0]);
                std3D_ReleaseTexture(&entries[1]);
            }
            for (tVBuffer*& mip : material->textures[i].mips)
            {
                if (mip) stdDisplay_VBufferFree(mip);
                mip = nullptr;
            }
        }
        tsRender_Free(material->textures);
    }
    tsRender_Free(material->palette);
    // Pointers and counts are cleared so that a second call finds nothing left; name, type and
    // format stay.
    material->textures = nullptr;
    material->textureCount = 0;
    material->celCount = 0;
    material->palette = nullptr;
}

int tsMaterial_Write(const char* path, const tsMaterial* material)
{
    if (!path || !material || !tsRender_host) return 0;
    if (const char* problem = WriteProblem(material))
    {
        STD_REPORT(printError, "Material '%s' not written: %s.\n", path, problem);
        return 0;
    }

    // The file is gathered in memory, so a level that cannot be locked leaves an existing file at
    // path untouched.
    std::vector<uint8_t> bytes;
    tByteWriter w = stdBytes_Writer(&bytes);
    stdBytes_WriteBytes(&w, TSMATERIAL_MAGIC, sizeof(TSMATERIAL_MAGIC));
    stdBytes_WriteI32(&w, TSMATERIAL_VERSION);
    stdBytes_WriteU32(&w, material->type);
    stdBytes_WriteI32(&w, material->celCount);
    stdBytes_WriteI32(&w, material->textureCount);
    WriteFormat(&w, &material->format);
    for (int i = 0; i < material->celCount; ++i)
    {
        const tsMaterialCel* cel = material->cels[i];
        stdBytes_WriteU32(&w, cel->flags);
        stdBytes_WriteI32(&w, cel->colour);
        for (int32_t word : cel->words)
            stdBytes_WriteI32(&w, word);
        if (cel->flags & TSMATERIALCEL_TEXTURED)
        {
            stdBytes_WriteI32(&w, cel->extension);
            // Holds the place of the two words the loader skips.
            stdBytes_WriteZeros(&w, 8);
            // The pointer difference is the index: a cel pointing at textures + 2 stores 2.
            // WriteProblem has made sure that it points into this array.
            stdBytes_WriteI32(&w, static_cast<int32_t>(cel->texture - material->textures));
        }
    }
    const int bytesPerPixel = BytesPerPixel(material->format);
    for (int i = 0; i < material->textureCount; ++i)
    {
        const tsTexture& texture = material->textures[i];
        // Only the top level's size is stored, since the loader halves it for the rest: 64 by 32
        // with three levels is followed by pixels for 64 by 32, 32 by 16 and 16 by 8.
        stdBytes_WriteI32(&w, texture.mips[0]->format.width);
        stdBytes_WriteI32(&w, texture.mips[0]->format.height);
        stdBytes_WriteU32(&w, texture.flags);
        stdBytes_WriteI32(&w, texture.kept);
        stdBytes_WriteI32(&w, texture.transparentColour);
        stdBytes_WriteI32(&w, texture.mipCount);
        for (int level = 0; level < texture.mipCount; ++level)
        {
            tVBuffer* buffer = texture.mips[level];
            if (!stdDisplay_VBufferLock(buffer))
            {
                STD_REPORT(printError, "Material '%s' not written: a mip level cannot be locked.\n", path);
                return 0;
            }
            // Rows go out packed, without the buffer's padding, as ReadLevel expects them.
            const size_t rowBytes = static_cast<size_t>(buffer->format.width) * bytesPerPixel;
            for (int y = 0; y < buffer->format.height; ++y)
                stdBytes_WriteBytes(
                    &w, buffer->pixels + static_cast<ptrdiff_t>(y) * buffer->format.bytesPerRow, rowBytes);
            stdDisplay_VBufferUnlock(buffer);
        }
    }
    if (material->type & TSMATERIAL_HAS_PALETTE)
        stdBytes_WriteBytes(&w, material->palette, STDCOLOR_PALETTE_BYTES);

    // Opening for writing empties an existing file, so it waits until the checks and the locks
    // have succeeded.
    const stdFile_t file = tsRender_host->fileOpen(path, "wb");
    if (!file) return 0;
    const size_t written = tsRender_host->fileWrite(file, bytes.data(), bytes.size());
    tsRender_host->fileClose(file);
    return written == bytes.size();
}

tsMaterialCel* tsMaterial_GetCel(const tsMaterial* material, int celIndex)
{
    if (!material || material->celCount <= 0) return nullptr;
    const int index = celIndex == -1 ? material->currentCel : celIndex;
    // With 4 cels, index 9 gives cel 3 and -5 gives cel 0; currentCel is clamped in the same way.
    return material->cels[std::clamp(index, 0, std::min(material->celCount, TSMATERIAL_MAX_CELS) - 1)];
}

int tsMaterial_TextureUsable(const tsMaterialCel* cel)
{
    if (!cel || !(cel->flags & TSMATERIALCEL_TEXTURED) || !cel->texture) return 0;
    const tsTexture* texture = cel->texture;
    if (texture->log2Width < 0 || texture->log2Width > TSMATERIAL_MAX_LOG2_SIZE) return 0;
    const int32_t width = int32_t{1} << texture->log2Width;
    // The height comes back from its mask, 63 giving 64; the power-of-two test below is what makes
    // the mask a valid one.
    const int32_t height = texture->heightMask + 1;
    if (texture->widthMask != width - 1) return 0;
    if (height < 1 || height > (int32_t{1} << TSMATERIAL_MAX_LOG2_SIZE) || (height & (height - 1)) != 0) return 0;
    // As the loader has it: every level at least one texel wide and high.
    if (texture->mipCount < 1 || texture->mipCount > TSMATERIAL_MAX_MIPS) return 0;
    if ((width >> (texture->mipCount - 1)) < 1 || (height >> (texture->mipCount - 1)) < 1) return 0;
    for (int32_t level = 0; level < texture->mipCount; ++level)
    {
        // The texel fetch addresses packed 8-bit rows of exactly the level's width.
        const tVBuffer* mip = texture->mips[level];
        if (!mip || !mip->pixels || mip->format.colorFormat.bitsPerPixel != 8) return 0;
        // With one byte per pixel the row length must equal the level's width: level 2 of a
        // 64-wide texture needs rows of 16 bytes. Extra rows at the bottom are accepted.
        if (mip->format.bytesPerRow != (width >> level) || mip->format.height < (height >> level)) return 0;
    }
    return 1;
}

int tsMaterial_CacheTexture(tsTexture* texture, int level, int variant)
{
    if (!texture || level < 0 || level >= texture->mipCount || level >= TSMATERIAL_MAX_MIPS || !texture->mips[level])
        return 0;
    // Each level has two entries, one for variant 0 and one for any other value.
    tD3DTexture* entry = &texture->cache[level][variant ? 1 : 0];
    if (entry->loaded)
    {
        // A copy already loaded is touched and not sent again.
        std3D_TouchTexture(entry);
        return 1;
    }
    return std3D_LoadTexture(texture->mips[level], entry, (texture->flags & TSTEXTURE_COLOR_KEY) != 0, variant);
}

// For use after the device has purged its textures: links and handles are dropped here without a
// release, so a copy still resident would be lost from its record. The mip levels stay, and
// tsMaterial_CacheTexture loads them afresh on the next request.
void tsMaterial_ResetCache(tsMaterial* material)
{
    if (!material || !material->textures) return;
    for (int i = 0; i < material->textureCount; ++i)
        for (auto& entries : material->textures[i].cache)
            for (tD3DTexture& entry : entries)
            {
                // The device let go of its copy when it purged: only the marks are left to clear.
                entry.loaded = 0;
                entry.handle = 0;
                entry.stamp = 0;
                entry.older = entry.newer = nullptr;
            }
}

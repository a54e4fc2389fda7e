#pragma once
// Materials (.mat): what faces, sprites, particles and beams are painted with. A material is a list
// of cels, each a flat palette colour or a texture, and each texture has up to four mip levels held
// in video buffers.
//
// The engine loads materials once per world through a load hook (its material cache); without a hook
// the render library allocates and frees them itself.

#include "std3D.h"
#include "stdColor.h"

#include <cstdint>

struct tVBuffer;

constexpr uint32_t TSMATERIAL_HAS_PALETTE = 0x1; // a 768-byte palette follows the textures
constexpr uint32_t TSMATERIAL_TEXTURED = 0x2;    // faces using it keep texture-vertex indices
constexpr uint32_t TSMATERIALCEL_TEXTURED = 0x8;
constexpr uint32_t TSTEXTURE_COLOR_KEY = 0x1; // texels of the transparent colour are not drawn

constexpr int TSMATERIAL_NAME_SIZE = 32;
constexpr int TSMATERIAL_MAX_CELS = 16;
constexpr int TSMATERIAL_MAX_MIPS = 4;
// Limits a file is held to: textures beyond these are refused as damaged.
constexpr int TSMATERIAL_MAX_TEXTURES = 256;
constexpr int TSMATERIAL_MAX_TEXTURE_SIZE = 2048;
// The largest texture side the software rasterisers address (log2), keeping every texel shift and mask
// inside 32 bits.
constexpr int TSMATERIAL_MAX_LOG2_SIZE = 15;
constexpr int32_t TSMATERIAL_VERSION = 50;
constexpr int TSMATERIAL_HEADER_BYTES = 76;
constexpr int TSMATERIAL_CEL_BYTES = 24;
constexpr int TSMATERIAL_CEL_EXTENSION_BYTES = 16;
constexpr int TSMATERIAL_TEXTURE_HEADER_BYTES = 24;

struct tsTexture
{
    uint32_t flags;            // TSTEXTURE_ flags
    int32_t kept;              // read and written back; nothing here interprets it
    int32_t transparentColour; // the mips' colour key when the texture is keyed
    int32_t log2Width;
    int32_t widthMask; // width - 1 of level 0
    int32_t heightMask;
    int32_t mipCount;                    // 1..4
    tVBuffer* mips[TSMATERIAL_MAX_MIPS]; // level 0 full size, each further level half as wide and high
    // The 3-D device's copies of each level: [level][0] the plain texture, [level][1] the variant the
    // hardware path asks for when the device cannot blend a translucent polygon's colours.
    tD3DTexture cache[TSMATERIAL_MAX_MIPS][2];
};

struct tsMaterialCel
{
    uint32_t flags;     // TSMATERIALCEL_TEXTURED, or a flat colour
    int32_t colour;     // low byte: the palette index of a flat cel
    int32_t words[4];   // read and written back
    int32_t extension;  // first word of a textured cel's extension
    tsTexture* texture; // textured cels only
};

struct tsMaterial
{
    uint32_t type; // TSMATERIAL_ flags
    char name[TSMATERIAL_NAME_SIZE];
    tColorFormat format; // decides the video buffers of the mips
    uint8_t* palette;    // 768 bytes with TSMATERIAL_HAS_PALETTE, else null
    int32_t celCount;    // 0..16
    int32_t currentCel;  // the cel drawn for a polygon that asks for cel -1
    tsMaterialCel* cels[TSMATERIAL_MAX_CELS];
    int32_t textureCount;
    tsTexture* textures; // textureCount records, or null
};

using tsMaterialLoadHook = tsMaterial* (*)(const char* name, int flagA, int flagB);
using tsMaterialFreeHook = void (*)(tsMaterial* material);

// Each returns the hook it replaces, so a caller can swap its own in and put the old one back.
tsMaterialLoadHook tsMaterial_RegisterLoader(tsMaterialLoadHook hook);
tsMaterialFreeHook tsMaterial_RegisterUnloader(tsMaterialFreeHook hook);

// Through the load hook when one is set; otherwise allocates a record and reads the file. A failed
// load is handed to the free hook or freed here; the result is then null.
tsMaterial* tsMaterial_Load(const char* name, int flagA, int flagB);
// Reads a .mat file into a caller's record, which it clears first. flagA and flagB go to
// stdDisplay_VBufferNew for every mip (surface, and video memory allowed). 0 for a missing, foreign,
// damaged or truncated file, leaving what was built for the caller to free.
int tsMaterial_LoadEntry(const char* path, tsMaterial* material, int flagA, int flagB);
void tsMaterial_Free(tsMaterial* material);
// Frees the cels, the mip buffers, the texture array and the palette; the record stays, cleared of
// them.
void tsMaterial_FreeEntry(tsMaterial* material);
int tsMaterial_Write(const char* path, const tsMaterial* material);

// The hardware path: makes the level resident in the 3-D device's texture cache (the plain entry for
// variant 0, the variant entry otherwise), or touches it when it is. 0 when it cannot be made
// resident, or the texture has no such level.
int tsMaterial_CacheTexture(tsTexture* texture, int level, int variant);
// Marks every cache entry of the material's textures as not resident (after the device's cache was
// purged).
void tsMaterial_ResetCache(tsMaterial* material);

// The cel a polygon draws: celIndex -1 means the current cel; either is clamped into the cel range.
// Null for a null material or one without cels.
tsMaterialCel* tsMaterial_GetCel(const tsMaterial* material, int celIndex);

// 1 when the software rasterisers can draw from the cel's texture: a textured cel whose texture has
// one to four levels of power-of-two sizes agreeing with its masks, each level at least one texel and
// held in an 8-bit video buffer of packed rows. The one rule of every drawing path: a textured polygon
// whose cel fails it is painted with the cel's colour instead.
int tsMaterial_TextureUsable(const tsMaterialCel* cel);

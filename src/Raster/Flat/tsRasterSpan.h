#pragma once
// Width-specialised span drawers of the plain textured fillers: for each of the affine Flat and
// Gouraud groups and the perspective Full, Flat and Gouraud groups, one member per power-of-two mip
// width from 8 to 256 texels, whose v shift is a constant, and one for any other width, which takes
// the shift from the texture state. All members of a family draw the same pixels for a texture of
// their width. A filler picks the member once per polygon by tsRasterPoly_texRowWidth.
//
// Also here, because the fillers' own affine spans draw by the same rules: the affine span driver.

#include "tsRaster.h"
#include "tsRasterPoly.h"

#include "tsCamera.h"
#include "tsCanvas.h"

#include "stdDisplay.h"

#include <cstdint>

// Working values of the family members as the last call left them: u, v, their steps, light, its
// step, the destination and the pixels still to draw. Nothing depends on them between calls.
extern int32_t tsRasterSpan_u;
extern int32_t tsRasterSpan_v;
extern int32_t tsRasterSpan_du;
extern int32_t tsRasterSpan_dv;
extern int32_t tsRasterSpan_light;
extern int32_t tsRasterSpan_dlight;
extern uint8_t* tsRasterSpan_dest;
extern int32_t tsRasterSpan_count;

// Family members, in table order: W8, W16, W32, W64, W128, W256, WAny.
constexpr int TSRASTERSPAN_FAMILY_SIZE = 7;
constexpr int TSRASTERSPAN_ANY = 6;

void tsRasterSpan_AffineFlatW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineFlatW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineFlatW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineFlatW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineFlatW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineFlatW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineFlatWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_AffineGouraudWAny(const tsRasterEdge* left, const tsRasterEdge* right);

void tsRasterSpan_PerspFullW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFullW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFullW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFullW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFullW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFullW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFullWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspFlatWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpan_PerspGouraudWAny(const tsRasterEdge* left, const tsRasterEdge* right);

// The families as tables, in the order above.
extern const tsRasterSpanFn tsRasterSpan_affineFlat[TSRASTERSPAN_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpan_affineGouraud[TSRASTERSPAN_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpan_perspFull[TSRASTERSPAN_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpan_perspFlat[TSRASTERSPAN_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpan_perspGouraud[TSRASTERSPAN_FAMILY_SIZE];

// The perspective families over many rows at once: each draws its rows in order, exactly as its
// member called for each row would, but sets the processor's rounding once for them all instead of
// once a row (and, where the processor has the 512-bit vector unit, makes the rows' starts sixteen at
// a time). A filler gathers its rows' edges, as they stand on each row, and hands them over; of an
// edge the drawers read x, the light, the row and the left edge's 1/z, u/z and v/z.
struct tsRasterSpanRow
{
    tsRasterEdge left, right;
};
using tsRasterSpanRowsFn = void (*)(const tsRasterSpanRow* rows, int32_t count);
extern const tsRasterSpanRowsFn tsRasterSpan_perspFullRows[TSRASTERSPAN_FAMILY_SIZE];
extern const tsRasterSpanRowsFn tsRasterSpan_perspFlatRows[TSRASTERSPAN_FAMILY_SIZE];
extern const tsRasterSpanRowsFn tsRasterSpan_perspGouraudRows[TSRASTERSPAN_FAMILY_SIZE];

// The plain perspective row of a lighting mode (TS_LIGHTING_), any width, computed with the exact
// round-toward-zero helpers of stdFloat.h instead of the processor's rounding, which the members have
// the processor do (stdFloat_ChopScope): the reference they must match byte for byte.
void tsRasterSpan_PerspReference(const tsRasterEdge* left, const tsRasterEdge* right, int lighting);

// The member index for a mip level's bytes per row: 8 gives W8 ... 256 gives W256, any other value
// WAny.
int tsRasterSpan_FamilyIndex(int32_t rowWidth);

// The canvas byte at column x of row y of the current camera's colour buffer.
inline uint8_t* tsRasterSpan_Dest(int32_t y, int32_t x)
{
    const tVBuffer* buffer = tsCamera_current->canvas->colourBuffer;
    return buffer->pixels + static_cast<intptr_t>(y) * buffer->format.bytesPerRow + x;
}

// Working values an affine span ends with.
struct tsRasterSpanEnd
{
    int32_t u, v, du, dv, light, dlight;
    uint8_t* dest;
};

// The affine span: the steps are the edges' differences times the reciprocal of the pixel count (a
// one-pixel span still steps by the whole difference), the first pixel is prestepped to its column,
// coordinates are scaled to the mip level by an arithmetic shift and rounded by the polygon's biases.
// Returns false when the span is empty.
template <tsRasterLight Light, int Blend, int VShift>
inline bool tsRasterSpan_DrawAffine(const tsRasterEdge* left, const tsRasterEdge* right, tsRasterSpanEnd* end)
{
    const int32_t xs = tsRaster_Ceil16(left->x);
    const int32_t start = xs >> 16;
    const int32_t count = (tsRaster_Ceil16(right->x) >> 16) - start;
    if (count <= 0) return false;

    const int32_t prestep = xs - left->x;
    const int32_t recip = tsRaster_recip[count];
    const int32_t mip = tsRasterPoly_mipLevel;
    const int32_t uSpan = tsRaster_MulShift16(right->u - left->u, recip);
    const int32_t vSpan = tsRaster_MulShift16(right->v - left->v, recip);
    int32_t u = ((tsRaster_MulShift16(prestep, uSpan) + left->u) >> mip) + tsRasterPoly_uBias;
    int32_t v = ((tsRaster_MulShift16(prestep, vSpan) + left->v) >> mip) + tsRasterPoly_vBias;
    const int32_t du = uSpan >> mip;
    const int32_t dv = vSpan >> mip;
    int32_t light = 0, dlight = 0;
    if constexpr (Light == tsRasterLight::Gouraud)
    {
        dlight = tsRaster_LightStep(left->light, right->light, count);
        light = tsRaster_MulShift16(prestep, dlight) + left->light;
    }

    const uint8_t* texels = tsRasterPoly_texels;
    const uint32_t uMask = static_cast<uint32_t>(tsRasterPoly_texUMask);
    const uint32_t vMask = static_cast<uint32_t>(tsRasterPoly_texVMask);
    const int vShift = 16 - tsRasterPoly_texWidthShift;
    const uint8_t* lightTable = tsRasterPoly_lightTable;
    const uint8_t* trans = tsRasterPoly_translucencyTable;
    uint8_t* dest = tsRasterSpan_Dest(left->row, start);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t t = tsRaster_Texel<VShift>(texels, u, v, uMask, vMask, vShift);
        if (!tsRaster_Skips<Blend>(t))
            *dest = tsRaster_Shade<Light, Blend>(t, *dest, light, lightTable, trans);
        ++dest;
        u += du;
        v += dv;
        if constexpr (Light == tsRasterLight::Gouraud) light += dlight;
    }
    *end = tsRasterSpanEnd{u, v, du, dv, light, dlight, dest};
    return true;
}

#include "tsSpanBufferDraw.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRaster.h"
#include "tsRasterPolyZ.h"
#include "tsRasterWindow.h"
#include "tsRender.h"

#include "stdDisplay.h"
#include "stdFloat.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int32_t tsSpanBufferDraw_mipLevel;
const uint8_t* tsSpanBufferDraw_texels;
int32_t tsSpanBufferDraw_log2Width;
int32_t tsSpanBufferDraw_texWidth;
uint32_t tsSpanBufferDraw_uMask;
uint32_t tsSpanBufferDraw_vMask;
int32_t tsSpanBufferDraw_uBias;
int32_t tsSpanBufferDraw_vBias;
const uint8_t* tsSpanBufferDraw_lightRow;
int32_t tsSpanBufferDraw_dInvZdxFixed;
float tsSpanBufferDraw_dInvZdx;
float tsSpanBufferDraw_dUZdx;
float tsSpanBufferDraw_dVZdx;
float tsSpanBufferDraw_dInvZdx16;
float tsSpanBufferDraw_dUZdx16;
float tsSpanBufferDraw_dVZdx16;
tsSpanBufferDrawSpanFn tsSpanBufferDraw_spanFn;
int tsSpanBufferDraw_vex = 2;
int tsSpanBufferDraw_depthNoted;

int tsSpanBufferDraw_VexAvailable()
{
#if TSSPANBUFFERDRAW_HAS_VEX
    static const int available = []
    {
        __builtin_cpu_init();
#if TSRASTERWINDOW
        if (tsRasterWindow_Supported()) return 2;
#endif
        return __builtin_cpu_supports("avx2") ? 1 : 0;
    }();
    return available;
#else
    return 0;
#endif
}

namespace
{
constexpr int TSSPANBUFFERDRAW_ANY_WIDTH = -1;     // a family member that reads its v shift
constexpr int TSSPANBUFFERDRAW_RUN = TSRASTER_RUN; // pixels per division of the perspective drawers
constexpr int TSSPANBUFFERDRAW_LEVEL_ROWS = 64;

enum class Light
{
    Full,   // the texel or colour as it is
    Flat,   // one light-table row for the whole polygon
    Gouraud // a light level interpolated per pixel
};

// Colour of the record being drawn by the solid drawers.
uint8_t solidColour;

// ---------------------------------------------------------------------------------------------------
// Small helpers.

// Integer steps wrap, as the 32-bit registers they model do.
inline void Step(int32_t& value, int32_t by)
{
    value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(by));
}

inline const tsCanvas* Canvas()
{
    return tsCamera_current->canvas;
}

inline uint8_t* ColourAt(int32_t x, int32_t y)
{
    const tVBuffer* buffer = Canvas()->colourBuffer;
    return buffer->pixels + static_cast<ptrdiff_t>(y) * buffer->format.bytesPerRow + x;
}

// The depth value of pixel x, y as bytes; null when the canvas has no depth buffer.
inline uint8_t* DepthAt(int32_t x, int32_t y)
{
    const tVBuffer* buffer = Canvas()->depthBuffer;
    if (!buffer || !buffer->pixels) return nullptr;
    return buffer->pixels + static_cast<ptrdiff_t>(y) * buffer->format.bytesPerRow +
           2 * static_cast<ptrdiff_t>(x);
}

// The stored depth of a 16.16 1/z, by the depth-buffered rasteriser's own rule, so that its later
// passes compare like with like: larger is nearer; a point so near that the value would pass 16 bits
// stays the nearest, and an accumulator stepped below zero (far along a receding polygon) the farthest.
inline uint16_t DepthValue(uint32_t z, int shift)
{
    return static_cast<uint16_t>(tsRasterPolyZ_DepthValue(static_cast<int32_t>(z), shift));
}

inline void StoreDepth(uint8_t* p, uint16_t value)
{
    std::memcpy(p, &value, sizeof value);
}

// The module texture state a span drawer reads, copied into locals once per span: the pixel stores
// are bytes, which may alias anything, so reading the globals in the loop would reload them per pixel.
struct tTexture
{
    const uint8_t* texels;
    uint32_t uMask;
    uint32_t vMask;
    int vShift; // of the any-width members
    const uint8_t* lightRow;
};

inline tTexture CurrentTexture()
{
    return {tsSpanBufferDraw_texels, tsSpanBufferDraw_uMask, tsSpanBufferDraw_vMask,
            16 - tsSpanBufferDraw_log2Width, tsSpanBufferDraw_lightRow};
}

// The texel at 16.16 U and V (mip level and bias applied): both wrap, so the texture tiles.
template <int VShift> inline uint8_t Fetch(const tTexture& tx, uint32_t u, uint32_t v)
{
    const int shift = VShift == TSSPANBUFFERDRAW_ANY_WIDTH ? tx.vShift : VShift;
    return tx.texels[((v >> shift) & tx.vMask) + ((u & tx.uMask) >> 16)];
}

// Light rows start on 256-byte boundaries, so the entry of texel t is the row with t as its low byte.
template <Light L> inline uint8_t Shade(const tTexture& tx, uint8_t t, uint32_t light)
{
    if constexpr (L == Light::Flat)
        return tx.lightRow[t];
    else if constexpr (L == Light::Gouraud)
        return tx.lightRow[((light >> 16) & (TSSPANBUFFERDRAW_LEVEL_ROWS - 1)) * 256 + t];
    else
        return t;
}

// The light-table row of a one-level polygon; a level is 0..63 but is kept there whatever it is.
inline int32_t LevelRow(float level)
{
    const int32_t row = floorToInt(level);
    return row < 0 ? 0 : (row > TSSPANBUFFERDRAW_LEVEL_ROWS - 1 ? TSSPANBUFFERDRAW_LEVEL_ROWS - 1 : row);
}

void VertexInvZ(tsSpanPoly* record)
{
    const tsPolygon* polygon = record->polygon;
    for (int32_t i = 0; i < polygon->vertexCount; ++i)
        record->invZ[i] = 1.0f / polygon->vertices[i].z;
}

// The common edge pattern for one attribute: its change per row and its value on the edge's first
// row, from its values at the upper and lower vertex.
inline void Interpolate(const tsSpanEdgeFrame& frame, float upper, float lower, float* start, float* step)
{
    *step = frame.divide ? (lower - upper) / frame.height : (lower - upper) * frame.inv;
    *start = *step * frame.pre + upper;
}

inline void InterpolateFixed(const tsSpanEdgeFrame& frame, float upper, float lower, int32_t* start,
                             int32_t* step)
{
    float s = 0.0f, d = 0.0f;
    Interpolate(frame, upper, lower, &s, &d);
    *start = tsSpanBuffer_Fixed(s);
    *step = tsSpanBuffer_Fixed(d);
}

// ---------------------------------------------------------------------------------------------------
// Edge set-ups and row steps.

template <bool Gouraud> void StepEdgeUntextured(tsSpanEdge* edge)
{
    tsSpanBuffer_StepX(edge);
    edge->invZ += edge->dInvZ;
    if constexpr (Gouraud) Step(edge->light, edge->dLight);
}

template <bool Gouraud> void StepEdgeAffine(tsSpanEdge* edge)
{
    tsSpanBuffer_StepX(edge);
    edge->invZ += edge->dInvZ;
    Step(edge->u, edge->du);
    Step(edge->v, edge->dv);
    if constexpr (Gouraud) Step(edge->light, edge->dLight);
}

template <bool Gouraud> void StepEdgePerspLeft(tsSpanEdge* edge)
{
    edge->invZ += edge->dInvZ;
    edge->uOverZ += edge->dUOverZ;
    edge->vOverZ += edge->dVOverZ;
    tsSpanBuffer_StepX(edge);
    if constexpr (Gouraud) Step(edge->light, edge->dLight);
}

// The right edge of a perspective polygon only bounds its spans: x, and the light of a Gouraud one.
template <bool Gouraud> void StepEdgePerspRight(tsSpanEdge* edge)
{
    tsSpanBuffer_StepX(edge);
    if constexpr (Gouraud) Step(edge->light, edge->dLight);
}

void LightAttribute(tsSpanEdge* edge, const tsSpanPoly* record, const tsSpanEdgeFrame& frame)
{
    const float* levels = record->polygon->intensities;
    InterpolateFixed(frame, levels[frame.upper], levels[frame.lower], &edge->light, &edge->dLight);
}

template <bool Gouraud>
int SetupEdgeUntextured(tsSpanEdge* edge, tsSpanPoly* record, int a, int b, tsSpanEdgeStepFn left,
                        tsSpanEdgeStepFn right)
{
    tsSpanEdgeFrame frame;
    if (!tsSpanBuffer_SetupEdgeRows(edge, record, a, b, &frame)) return 0;
    edge->step = edge->isLeft ? left : right;
    Interpolate(frame, record->invZ[frame.upper], record->invZ[frame.lower], &edge->invZ, &edge->dInvZ);
    if constexpr (Gouraud) LightAttribute(edge, record, frame);
    return 1;
}

template <bool Gouraud>
int SetupEdgeAffine(tsSpanEdge* edge, tsSpanPoly* record, int a, int b, tsSpanEdgeStepFn left,
                    tsSpanEdgeStepFn right)
{
    tsSpanEdgeFrame frame;
    if (!tsSpanBuffer_SetupEdgeRows(edge, record, a, b, &frame)) return 0;
    edge->step = edge->isLeft ? left : right;
    const tsVector2* uv = record->polygon->texVertices;
    Interpolate(frame, record->invZ[frame.upper], record->invZ[frame.lower], &edge->invZ, &edge->dInvZ);
    InterpolateFixed(frame, uv[frame.upper].x, uv[frame.lower].x, &edge->u, &edge->du);
    InterpolateFixed(frame, uv[frame.upper].y, uv[frame.lower].y, &edge->v, &edge->dv);
    if constexpr (Gouraud) LightAttribute(edge, record, frame);
    return 1;
}

// Left edges carry 1/z, u/z and v/z down the polygon from its plane gradients; right edges only x.
template <bool Gouraud>
int SetupEdgePersp(tsSpanEdge* edge, tsSpanPoly* record, int a, int b, tsSpanEdgeStepFn left,
                   tsSpanEdgeStepFn right)
{
    tsSpanEdgeFrame frame;
    if (!tsSpanBuffer_SetupEdgeRows(edge, record, a, b, &frame, 1)) return 0;
    edge->step = edge->isLeft ? left : right;
    if (edge->isLeft)
    {
        const int p = frame.upper;
        edge->dInvZ = record->dInvZdx * frame.slope + record->dInvZdy;
        edge->dUOverZ = record->dUZdx * frame.slope + record->dUZdy;
        edge->dVOverZ = record->dVZdx * frame.slope + record->dVZdy;
        const float ox = frame.xFirst - record->polygon->vertices[p].x;
        edge->invZ = record->invZ[p] + record->dInvZdy * frame.pre + record->dInvZdx * ox;
        edge->uOverZ = record->uOverZ[p] + record->dUZdy * frame.pre + record->dUZdx * ox;
        edge->vOverZ = record->vOverZ[p] + record->dVZdy * frame.pre + record->dVZdx * ox;
    }
    if constexpr (Gouraud) LightAttribute(edge, record, frame);
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Depth.

// Where a list's spans write their depth: the canvas's depth rows, looked up once per list rather than
// once per span. pixels is null when the canvas has no depth buffer.
struct tDepthTarget
{
    uint8_t* pixels;
    ptrdiff_t bytesPerRow;
    int shift;
};

tDepthTarget DepthTarget()
{
    const tsCanvas* canvas = Canvas();
    const tVBuffer* buffer = canvas->depthBuffer;
    if (!buffer || !buffer->pixels) return {nullptr, 0, 0};
    return {buffer->pixels, buffer->format.bytesPerRow, canvas->depthShift};
}

// n pixels of depth from p, the first from 1/z invZ, each next one step d further.
template <int Shift>
[[gnu::always_inline]] inline void WriteDepthAt(uint8_t* p, int shiftIn, int32_t n, float invZ, int32_t d)
{
    const int shift = Shift < 0 ? shiftIn : Shift;
    if (n <= 0) return;
    const int32_t z0 = tsSpanBuffer_Fixed(invZ);
    // 1/z is linear along the span: when both ends lie inside the 16-bit range, so does every pixel
    // between them and no step wraps, and the plain store loop (which the compiler vectorises) writes
    // what the clamped one would.
    const int64_t last = int64_t{z0} + int64_t{n - 1} * d;
    const int64_t top = (int64_t{TSRASTERPOLYZ_DEPTH_NEAREST} << shift) | ((int64_t{1} << shift) - 1);
    if (z0 >= 0 && z0 <= top && last >= 0 && last <= top)
    {
        uint16_t* row = reinterpret_cast<uint16_t*>(p); // depth rows hold aligned 16-bit values
        int32_t i = 0;
#if defined(__SSE2__)
        // Eight pixels a store, from values stepped in vectors of four (no multiply). Each is kept
        // moved up by 16 - shift bits, which a 32-bit lane holds exactly inside the range, so that its
        // stored 16 bits are the lane's top half: shifted down with the sign they fill the signed pack
        // exactly, and the pack's bits are the value's. A span of eight or more ends with the eight
        // pixels up to its last, which rewrites some of the step before with the same values.
        if (n >= 8 && shift <= 16)
        {
            const int up = 16 - shift;
            const uint32_t w0 = static_cast<uint32_t>(z0) << up, dw = static_cast<uint32_t>(d) << up;
            const __m128i ramp = _mm_setr_epi32(0, static_cast<int32_t>(dw), static_cast<int32_t>(2 * dw),
                                                static_cast<int32_t>(3 * dw));
            const __m128i four = _mm_set1_epi32(static_cast<int32_t>(4 * dw));
            const __m128i eight = _mm_set1_epi32(static_cast<int32_t>(8 * dw));
            auto store8 = [&](uint16_t* at, __m128i lo)
            {
                const __m128i hi = _mm_add_epi32(lo, four);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                                 _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16)));
            };
            __m128i lo = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(w0)), ramp);
            uint16_t* q = row;
            for (int32_t k = n >> 4; k > 0; --k, q += 16)
            {
                const __m128i next = _mm_add_epi32(lo, eight);
                store8(q, lo);
                store8(q + 8, next);
                lo = _mm_add_epi32(next, eight);
            }
            if (n & 8)
            {
                store8(q, lo);
                q += 8;
            }
            if (n & 7)
                store8(row + n - 8, _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(w0 + static_cast<uint32_t>(n - 8) * dw)),
                                                  ramp));
            return;
        }
#endif
        for (; i < n; ++i)
            row[i] = static_cast<uint16_t>((z0 + i * d) >> shift);
        return;
    }
    uint32_t z = static_cast<uint32_t>(z0);
    for (int32_t i = 0; i < n; ++i, z += static_cast<uint32_t>(d))
        StoreDepth(p + 2 * i, DepthValue(z, shift));
}

template <int Shift> [[gnu::always_inline]] inline void WriteDepth(const tDepthTarget& target, const tsSpan* span)
{
    if (!target.pixels) return;
    WriteDepthAt<Shift>(target.pixels + static_cast<ptrdiff_t>(span->y) * target.bytesPerRow + 2 * static_cast<ptrdiff_t>(span->x),
                        target.shift, span->count, span->invZ, tsSpanBufferDraw_dInvZdxFixed);
}

// The spans' depths of a list, after its colours or as they go.
void WriteSpanDepth(const tDepthTarget& target, const tsSpan* span)
{
    if (target.shift == TSCANVAS_DEPTH_SHIFT)
        WriteDepth<TSCANVAS_DEPTH_SHIFT>(target, span);
    else
        WriteDepth<-1>(target, span);
}

void WriteListDepth(const tsSpanPoly* record)
{
    if (tsSpanBufferDraw_depthNoted) return;
    const tDepthTarget target = DepthTarget();
    if (target.pixels)
        for (const tsSpan* s = record->spanHead; s; s = s->next)
            WriteSpanDepth(target, s);
}

// ---------------------------------------------------------------------------------------------------
// Affine span drawers.

template <Light L, int VShift> void SpanAffine(const tsSpan* span)
{
    const tTexture tx = CurrentTexture();
    uint32_t u = static_cast<uint32_t>(span->u) + static_cast<uint32_t>(tsSpanBufferDraw_uBias);
    uint32_t v = static_cast<uint32_t>(span->v) + static_cast<uint32_t>(tsSpanBufferDraw_vBias);
    const uint32_t du = static_cast<uint32_t>(span->du), dv = static_cast<uint32_t>(span->dv);
    uint32_t light = 0, dLight = 0;
    if constexpr (L == Light::Gouraud)
    {
        light = static_cast<uint32_t>(span->light);
        dLight = static_cast<uint32_t>(span->dLight);
    }
    uint8_t* dst = ColourAt(span->x, span->y);
    for (int32_t i = 0; i < span->count; ++i)
    {
        dst[i] = Shade<L>(tx, Fetch<VShift>(tx, u, v), light);
        u += du;
        v += dv;
        if constexpr (L == Light::Gouraud) light += dLight;
    }
}

// Keyed spans take u and v without the rounding biases and write depth only under drawn texels.
template <Light L> void SpanAffineKeyed(const tsSpan* span)
{
    const tTexture tx = CurrentTexture();
    const int depthShift = Canvas()->depthShift;
    uint8_t* dst = ColourAt(span->x, span->y);
    uint8_t* depth = DepthAt(span->x, span->y);
    uint32_t z = static_cast<uint32_t>(tsSpanBuffer_Fixed(span->invZ));
    const uint32_t dz = static_cast<uint32_t>(tsSpanBufferDraw_dInvZdxFixed);
    uint32_t u = static_cast<uint32_t>(span->u), v = static_cast<uint32_t>(span->v);
    const uint32_t du = static_cast<uint32_t>(span->du), dv = static_cast<uint32_t>(span->dv);
    uint32_t light = 0, dLight = 0;
    if constexpr (L == Light::Gouraud)
    {
        light = static_cast<uint32_t>(span->light);
        dLight = static_cast<uint32_t>(span->dLight);
    }
    for (int32_t i = 0; i < span->count; ++i)
    {
        const uint8_t t = Fetch<TSSPANBUFFERDRAW_ANY_WIDTH>(tx, u, v);
        if (t != 0)
        {
            dst[i] = Shade<L>(tx, t, light);
            if (depth) StoreDepth(depth + 2 * i, DepthValue(z, depthShift));
        }
        z += dz;
        u += du;
        v += dv;
        if constexpr (L == Light::Gouraud) light += dLight;
    }
}

// ---------------------------------------------------------------------------------------------------
// Perspective span drawers.

// The fixed-point state of the plain perspective members between segments. All float work is single
// precision rounded toward zero, every conversion a truncation.
struct tPerspFixed
{
    uint32_t u, v, du, dv;
};

// Single precision rounded toward zero: the exact helpers, the reference, or the processor's own
// operations inside a stdFloat_ChopScope (this unit is compiled with -frounding-math).
using ChopHelpers = stdFloat_ChopExact;
using ChopFast = stdFloat_ChopFast;

// x times 65536. A product with a power of two is exact under any rounding, short of an overflow, where
// the truncation after it gives the integer indefinite either way: no chopping is needed.
inline float Scale16(float x)
{
    return x * 65536.0f;
}

template <class A>
[[gnu::always_inline]] inline void ConvertChop(tPerspFixed* f, float u0, float v0, float u1, float v1, float scale)
{
    const int mip = tsSpanBufferDraw_mipLevel;
    f->u = static_cast<uint32_t>((tsRaster_TruncToInt(Scale16(u0)) >> mip) + tsSpanBufferDraw_uBias);
    f->v = static_cast<uint32_t>((tsRaster_TruncToInt(Scale16(v0)) >> mip) + tsSpanBufferDraw_vBias);
    f->du = static_cast<uint32_t>(tsRaster_TruncToInt(A::Mul(A::Sub(u1, u0), scale)) >> mip);
    f->dv = static_cast<uint32_t>(tsRaster_TruncToInt(A::Mul(A::Sub(v1, v0), scale)) >> mip);
}

// n pixels, each with its own light row. The stepping runs in locals: the byte stores could alias
// anything reached through a pointer.
template <Light L, int VShift>
inline uint8_t* DrawPixels(uint8_t* dst, int32_t n, tPerspFixed* f, uint32_t* light, uint32_t dLight,
                           const tTexture& tx)
{
    uint32_t u = f->u, v = f->v, l = *light;
    const uint32_t du = f->du, dv = f->dv;
    for (int32_t i = 0; i < n; ++i)
    {
        dst[i] = Shade<L>(tx, Fetch<VShift>(tx, u, v), l);
        u += du;
        v += dv;
        if constexpr (L == Light::Gouraud) l += dLight;
    }
    f->u = u;
    f->v = v;
    *light = l;
    return dst + n;
}

// The light a run's last pair starts from, light + reach, for the one-row test of its pairs: the
// step times the run's pair steps as a 32-bit value, or 2^30 when that product needs more bits.
inline uint32_t RowReach(uint32_t dLight)
{
    const int64_t reach = int64_t{static_cast<int32_t>(dLight)} * (TSSPANBUFFERDRAW_RUN - 2);
    return reach >= INT32_MIN && reach <= INT32_MAX ? static_cast<uint32_t>(reach) : 0x40000000u;
}

// tsRaster_OneLightRow(light, dLight, RUN - 2) from the span's RowReach, in three operations: the
// lights lie on one row when light and the wrapped sum light + reach agree above bit 15. Where the
// signed sum overflows (the test's end out of range), the two differ in the sign bit; where the product
// did not fit, the true ends lie at least 2^31 apart (out of range or rows apart), and adding 2^30
// changes bit 30 or, carrying, bit 31. Every case answers as the test does.
inline bool RunOnOneRow(uint32_t light, uint32_t reach)
{
    return (light ^ (light + reach)) < 0x10000u;
}

// A full run of 16 pixels from its texel offsets, pixel i's at at[Stride * i]; a Gouraud run takes one
// light row per pair of pixels. reach is the span's RowReach.
template <Light L, int Stride>
[[gnu::always_inline]] inline uint8_t* DrawRunFrom(uint8_t* dst, const uint32_t* at, uint32_t* light,
                                                   uint32_t dLight, uint32_t reach, const tTexture& tx)
{
    const uint8_t* const texels = tx.texels;
    if constexpr (L == Light::Gouraud)
    {
        const uint32_t pairStep = 2 * dLight;
        uint32_t l = *light;
        // Pairs that all take one light row (the usual case) read it as a one-row polygon does.
        if (RunOnOneRow(l, reach))
        {
            const uint8_t* const row = tx.lightRow + ((l >> 16) & (TSSPANBUFFERDRAW_LEVEL_ROWS - 1)) * 256;
            *light = l + TSSPANBUFFERDRAW_RUN / 2 * pairStep;
            for (int i = 0; i < TSSPANBUFFERDRAW_RUN; ++i)
                dst[i] = row[texels[at[Stride * i]]];
            return dst + TSSPANBUFFERDRAW_RUN;
        }
        for (int i = 0; i < TSSPANBUFFERDRAW_RUN; i += 2)
        {
            const uint8_t* const row = tx.lightRow + ((l >> 16) & (TSSPANBUFFERDRAW_LEVEL_ROWS - 1)) * 256;
            l += pairStep;
            dst[i] = row[texels[at[Stride * i]]];
            dst[i + 1] = row[texels[at[Stride * (i + 1)]]];
        }
        *light = l;
    }
    else
    {
        for (int i = 0; i < TSSPANBUFFERDRAW_RUN; ++i)
            dst[i] = Shade<L>(tx, texels[at[Stride * i]], 0);
    }
    return dst + TSSPANBUFFERDRAW_RUN;
}

// A full run pixel by pixel, each pair of pixels lit by the light at its first: what DrawRunFrom does,
// written plainly for the reference drawer. f is left where the run's stepping reaches.
template <Light L, int VShift>
inline uint8_t* DrawRunPlain(uint8_t* dst, tPerspFixed* f, uint32_t* light, uint32_t dLight, const tTexture& tx)
{
    uint32_t u = f->u, v = f->v;
    const uint32_t l = *light;
    for (uint32_t i = 0; i < TSSPANBUFFERDRAW_RUN; ++i)
    {
        dst[i] = Shade<L>(tx, Fetch<VShift>(tx, u, v), l + (i & ~1u) * dLight);
        u += f->du;
        v += f->dv;
    }
    f->u = u;
    f->v = v;
    *light = l + TSSPANBUFFERDRAW_RUN * dLight;
    return dst + TSSPANBUFFERDRAW_RUN;
}

// pixel(i) for i = n - 1 down to 0, n at most 16: one jump into a straight run of the pixels instead
// of a test after each.
template <class Pixel> [[gnu::always_inline]] inline void PixelsDown(int32_t n, Pixel&& pixel)
{
    switch (n)
    {
    case 16: pixel(15); [[fallthrough]];
    case 15: pixel(14); [[fallthrough]];
    case 14: pixel(13); [[fallthrough]];
    case 13: pixel(12); [[fallthrough]];
    case 12: pixel(11); [[fallthrough]];
    case 11: pixel(10); [[fallthrough]];
    case 10: pixel(9); [[fallthrough]];
    case 9: pixel(8); [[fallthrough]];
    case 8: pixel(7); [[fallthrough]];
    case 7: pixel(6); [[fallthrough]];
    case 6: pixel(5); [[fallthrough]];
    case 5: pixel(4); [[fallthrough]];
    case 4: pixel(3); [[fallthrough]];
    case 3: pixel(2); [[fallthrough]];
    case 2: pixel(1); [[fallthrough]];
    case 1: pixel(0); [[fallthrough]];
    default: break;
    }
}

// A partial run of n pixels, 1..16, each with its own light row: made as DrawPixels makes it, but from
// the offsets of a full run, which cost less made four at a time than the stepping and masking of each
// pixel. Runs of a few pixels are not worth the vectors. The list drawers compiled for processors with
// 256-bit vectors make eight offsets at once, each lane from the start plus its own multiple of the
// step (which wraps as that many single steps do), and only the eight of the second half when the run
// reaches it.
template <Light L, int VShift, bool Wide = false>
inline uint8_t* DrawPartial(uint8_t* dst, int32_t n, tPerspFixed* f, uint32_t* light, uint32_t dLight,
                            const tTexture& tx)
{
    if (n < 4) return DrawPixels<L, VShift>(dst, n, f, light, dLight, tx);
    alignas(32) uint32_t at[TSSPANBUFFERDRAW_RUN];
    if constexpr (Wide)
    {
        using tLanes = uint32_t __attribute__((vector_size(32)));
        const int shift = VShift == TSSPANBUFFERDRAW_ANY_WIDTH ? tx.vShift : VShift;
        const tLanes ramp = {0, 1, 2, 3, 4, 5, 6, 7};
        tLanes lu = f->u + ramp * f->du;
        tLanes lv = f->v + ramp * f->dv;
        const uint32_t um = tx.uMask, vm = tx.vMask;
        tLanes offsets = ((lv >> shift) & vm) + ((lu & um) >> 16);
        std::memcpy(at, &offsets, sizeof offsets);
        if (n > 8)
        {
            lu += 8 * f->du;
            lv += 8 * f->dv;
            offsets = ((lv >> shift) & vm) + ((lu & um) >> 16);
            std::memcpy(at + 8, &offsets, sizeof offsets);
        }
    }
    else
    {
        uint32_t u = f->u, v = f->v;
        tsRaster_RunOffsets<VShift>(at, u, v, f->du, f->dv, tx.uMask, tx.vMask, tx.vShift);
    }
    f->u += static_cast<uint32_t>(n) * f->du;
    f->v += static_cast<uint32_t>(n) * f->dv;
    const uint8_t* const texels = tx.texels;
    uint32_t l = *light;
    if constexpr (L == Light::Gouraud)
    {
        // Pixels that all take one light row (the usual case) read it as a one-row polygon does.
        if (tsRaster_OneLightRow(static_cast<int32_t>(l), static_cast<int32_t>(dLight), n - 1))
        {
            const uint8_t* const row = tx.lightRow + ((l >> 16) & (TSSPANBUFFERDRAW_LEVEL_ROWS - 1)) * 256;
            for (int32_t i = 0; i < n; ++i)
                dst[i] = row[texels[at[i]]];
            *light = l + static_cast<uint32_t>(n) * dLight;
            return dst + n;
        }
    }
    if constexpr (L != Light::Gouraud)
    {
        PixelsDown(n, [&](int i) __attribute__((always_inline)) { dst[i] = Shade<L>(tx, texels[at[i]], 0); });
        return dst + n;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        dst[i] = Shade<L>(tx, texels[at[i]], l);
        if constexpr (L == Light::Gouraud) l += dLight;
    }
    *light = l;
    return dst + n;
}

// Called a function away from the rounding scope its member sets, so that no float operation of it
// can be scheduled before the mode changes.
template <Light L, int VShift, class A> [[gnu::noinline]] void SpanPersp(const tsSpan* span)
{
    const tTexture tx = CurrentTexture();
    const int mip = tsSpanBufferDraw_mipLevel;
    uint8_t* dst = ColourAt(span->x, span->y);
    uint32_t light = 0, dLight = 0;
    if constexpr (L == Light::Gouraud)
    {
        light = static_cast<uint32_t>(span->light);
        dLight = static_cast<uint32_t>(span->dLight);
    }

    const float z = A::Div(1.0f, span->invZ);
    const float u = A::Mul(span->uOverZ, z);
    const float v = A::Mul(span->vOverZ, z);
    tPerspFixed f{0, 0, 0, 0};
    bool stepped = false; // a segment has drawn, leaving f where its stepping reached
    A a;
    const tsRasterPerspPlane plane{tsSpanBufferDraw_dInvZdx, tsSpanBufferDraw_dUZdx,
                                   tsSpanBufferDraw_dVZdx,   tsSpanBufferDraw_dInvZdx16,
                                   tsSpanBufferDraw_dUZdx16, tsSpanBufferDraw_dVZdx16};
    tsRaster_WalkPersp<tsRasterTail::StepsFirst>(
        a, span->x, span->count, span->invZ, span->uOverZ, span->vOverZ, u, v, plane,
        [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
        {
            if (steps > 0)
                ConvertChop<A>(&f, u0, v0, u1, v1, Scale16(tsSpanBuffer_recipFloat[steps]));
            else if (!stepped)
            {
                // No division: the pixel continues the stepping of the segment before it, or starts
                // from the span's own coordinates when it is the whole span.
                f.u = static_cast<uint32_t>((tsRaster_TruncToInt(Scale16(u0)) >> mip) + tsSpanBufferDraw_uBias);
                f.v = static_cast<uint32_t>((tsRaster_TruncToInt(Scale16(v0)) >> mip) + tsSpanBufferDraw_vBias);
            }
            if (steps == TSSPANBUFFERDRAW_RUN)
                dst = DrawRunPlain<L, VShift>(dst, &f, &light, dLight, tx);
            else
                dst = DrawPixels<L, VShift>(dst, pixels, &f, &light, dLight, tx);
            stepped = true;
        });
}

#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
// The fixed-point starts and steps of up to four full runs of a span.
struct tRunBatch
{
    alignas(16) uint32_t u[4];
    alignas(16) uint32_t v[4];
    alignas(16) uint32_t du[4];
    alignas(16) uint32_t dv[4];
    alignas(16) float ue[4]; // the float coordinates at each run's end
    alignas(16) float ve[4];
};

// The set-up of up to four full runs at once: their divisions, end points and fixed-point conversions
// in the vector unit, one run to a lane. Each lane does what the walk and ConvertChop do for its run,
// operation for operation in the same rounding (the packed operations follow the processor's mode as
// the single ones do, and the truncating conversions give the same integers, indefinite included), so
// the integers are those of the run-by-run set-up; only the latencies of four runs now overlap, instead
// of each run's division, products and conversions standing between its pixels and the next run's.
// o, ou and ov hold each run's 1/z, u/z and v/z at the pixel after it; u and v are the float
// coordinates at the first run's first pixel.
[[gnu::always_inline]] inline void SetupRuns(tRunBatch* b, __m128 o, __m128 ou, __m128 ov, float u, float v,
                                             float scale, int mip, int32_t uBias, int32_t vBias)
{
    const __m128 z = _mm_div_ps(_mm_set1_ps(1.0f), o);
    const __m128 ue = _mm_mul_ps(ou, z);
    const __m128 ve = _mm_mul_ps(ov, z);
    // Each run starts where the one before it ends: the ends moved up a lane, the first start below.
    auto starts = [](__m128 ends, float first)
    { return _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(ends), 4)), _mm_set_ss(first)); };
    const __m128 u0 = starts(ue, u), v0 = starts(ve, v);
    const __m128 one = _mm_set1_ps(65536.0f), k = _mm_set1_ps(scale);
    const __m128i shift = _mm_cvtsi32_si128(mip);
    _mm_store_si128(reinterpret_cast<__m128i*>(b->u),
                    _mm_add_epi32(_mm_sra_epi32(_mm_cvttps_epi32(_mm_mul_ps(u0, one)), shift), _mm_set1_epi32(uBias)));
    _mm_store_si128(reinterpret_cast<__m128i*>(b->v),
                    _mm_add_epi32(_mm_sra_epi32(_mm_cvttps_epi32(_mm_mul_ps(v0, one)), shift), _mm_set1_epi32(vBias)));
    _mm_store_si128(reinterpret_cast<__m128i*>(b->du),
                    _mm_sra_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(ue, u0), k)), shift));
    _mm_store_si128(reinterpret_cast<__m128i*>(b->dv),
                    _mm_sra_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(ve, v0), k)), shift));
    _mm_store_ps(b->ue, ue);
    _mm_store_ps(b->ve, ve);
}

// What the plain perspective spans of one record share, read once for all of them: the byte stores
// of the spans would make every read of the module state a reload.
struct tPerspState
{
    tTexture tx;
    int mip;
    int32_t uBias, vBias;
    float dO, dU, dV, dO16, dU16, dV16;
    float runScale; // 65536 / the steps of a full run
    uint8_t* colour;
    ptrdiff_t bytesPerRow;
};

tPerspState PerspState()
{
    const tVBuffer* buffer = Canvas()->colourBuffer;
    return {CurrentTexture(),
            tsSpanBufferDraw_mipLevel,
            tsSpanBufferDraw_uBias,
            tsSpanBufferDraw_vBias,
            tsSpanBufferDraw_dInvZdx,
            tsSpanBufferDraw_dUZdx,
            tsSpanBufferDraw_dVZdx,
            tsSpanBufferDraw_dInvZdx16,
            tsSpanBufferDraw_dUZdx16,
            tsSpanBufferDraw_dVZdx16,
            Scale16(tsSpanBuffer_recipFloat[TSSPANBUFFERDRAW_RUN]),
            buffer->pixels,
            buffer->format.bytesPerRow};
}

// A span's depth written as its colour draws, eight pixels a store: the stores WriteDepth makes on
// its vector path, where a span has eight pixels or more and both its ends lie in the 16-bit range,
// but each made on its own from the span's first value and step rather than stepped from the store
// before it. A store writes the true values of its eight pixels wherever it falls in the span, so
// stores may overlap: the alignment run and the last run take two each, placed so that they cover
// them whatever their length, and each full run two, with no loop or test of its own. row is null
// for a span the list drawer leaves to WriteSpanDepth. The list drawers compiled for processors with
// 256-bit vectors store sixteen pixels at once (Store16): one store for each full run, and for a span
// of sixteen pixels or more one from its first pixel and one to its last, which cover its alignment
// run and last run; a span of fewer takes two of eight, which cover it.
using tInts8 = int32_t __attribute__((vector_size(32)));
using tWords8 = uint32_t __attribute__((vector_size(32)));

// The step of a record's depth, moved up as the values are, and its multiples in the lanes of the
// stores: the same for all its spans.
struct tDepthSteps
{
    uint32_t dw;
    __m128i ramp, four, eight;      // 0..3 steps; 4 and 8 in every lane
    tWords8 ramp8, eight8, sixteen; // 0..7 steps; 8 and 16 in every lane
};

struct tRunDepth
{
    uint16_t* row;
    uint32_t w0; // pixel 0's value, moved up by 16 - shift bits as in WriteDepth
    const tDepthSteps* steps;

    // Pixels i..i+3 moved up: the lanes a store starts from.
    [[gnu::always_inline]] __m128i Lanes(int32_t i) const
    {
        return _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(w0 + static_cast<uint32_t>(i) * steps->dw)), steps->ramp);
    }
    // The eight pixels from i, whose first four are lo.
    [[gnu::always_inline]] void Store8From(int32_t i, __m128i lo) const
    {
        const __m128i hi = _mm_add_epi32(lo, steps->four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16)));
    }
    [[gnu::always_inline]] void Store8(int32_t i) const { Store8From(i, Lanes(i)); }

    // The sixteen pixels from i, whose first eight are lo (pixels i..i+7 moved up): the upper halves
    // of their values, as the eight-pixel stores take them.
    [[gnu::always_inline]] void Store16From(int32_t i, const tWords8& lo) const
    {
        using tHalves = uint16_t __attribute__((vector_size(32)));
        const tHalves a = reinterpret_cast<tHalves>(lo), b = reinterpret_cast<tHalves>(lo + steps->eight8);
        const tHalves upper = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        std::memcpy(row + i, &upper, sizeof upper);
    }
    [[gnu::always_inline]] void Store16(int32_t i) const
    {
        const tWords8 lo = (w0 + static_cast<uint32_t>(i) * steps->dw) + steps->ramp8;
        Store16From(i, lo);
    }
};

// What the depth plans of a record's spans share, made once per list rather than once per span: the
// target (null for none), whether its rows take the stores at all (a depth buffer, a shift of at most
// 16), the largest stored value moved up by the shift, the record's step, and its lanes, which each
// span's plan points to rather than copies.
struct tDepthRuns
{
    const tDepthTarget* target;
    bool usable;
    int up;
    int64_t top;
    int32_t d;
    tDepthSteps steps;
};

[[gnu::always_inline]] inline tDepthRuns DepthRuns(const tDepthTarget* target)
{
    tDepthRuns runs{};
    runs.target = target;
    if (!target || !target->pixels || target->shift > 16) return runs;
    const int shift = target->shift;
    runs.usable = true;
    runs.up = 16 - shift;
    runs.top = (int64_t{TSRASTERPOLYZ_DEPTH_NEAREST} << shift) | ((int64_t{1} << shift) - 1);
    runs.d = tsSpanBufferDraw_dInvZdxFixed;
    const uint32_t dw = static_cast<uint32_t>(runs.d) << runs.up;
    runs.steps.dw = dw;
    runs.steps.ramp = _mm_setr_epi32(0, static_cast<int32_t>(dw), static_cast<int32_t>(2 * dw), static_cast<int32_t>(3 * dw));
    runs.steps.four = _mm_set1_epi32(static_cast<int32_t>(4 * dw));
    runs.steps.eight = _mm_set1_epi32(static_cast<int32_t>(8 * dw));
    runs.steps.ramp8 = tWords8{0, 1, 2, 3, 4, 5, 6, 7} * dw;
    runs.steps.eight8 = tWords8{} + 8 * dw;
    runs.steps.sixteen = tWords8{} + 16 * dw;
    return runs;
}

[[gnu::always_inline]] inline tRunDepth PlanDepth(const tDepthRuns& runs, const tsSpan* span)
{
    tRunDepth plan{nullptr, 0, &runs.steps};
    const int32_t n = span->count;
    if (!runs.usable || n < 8) return plan;
    // tsSpanBuffer_Fixed where it matters: a first value below zero (or not a number, or past 32 bits)
    // leaves the span to WriteSpanDepth, and for the rest the floor is the truncation (not negative).
    const float scaled = span->invZ * 65536.0f;
    if (!(scaled >= 0.0f && scaled < 2147483648.0f)) return plan;
    const int32_t z0 = tsRaster_TruncToInt(scaled);
    const int64_t last = int64_t{z0} + int64_t{n - 1} * runs.d;
    if (!(z0 <= runs.top && last >= 0 && last <= runs.top)) return plan;
    const tDepthTarget* target = runs.target;
    plan.row = reinterpret_cast<uint16_t*>(target->pixels + static_cast<ptrdiff_t>(span->y) * target->bytesPerRow +
                                           2 * static_cast<ptrdiff_t>(span->x));
    plan.w0 = static_cast<uint32_t>(z0) << runs.up;
    return plan;
}

// The texel offsets of the Runs runs of a batch, pixel k of run r at at[Runs * k + r]: the lanes are
// the runs, each stepping as its pixels do, so a run's sixteen offsets cost a fraction of the vector
// work of making them run by run. Two pixels of each run go side by side in 2 x Runs lanes, written as
// the compiler's own vectors: four runs fill eight lanes, one operation a step in the list drawers
// compiled for processors with 256-bit integer vectors (two in the others); eight runs fill sixteen,
// one operation a step with 512-bit vectors.
using tLanes4 = uint32_t __attribute__((vector_size(16)));
using tLanes8 = uint32_t __attribute__((vector_size(32)));
using tLanes16 = uint32_t __attribute__((vector_size(64)));

// Two vectors of a batch's runs side by side (the low lanes a, the high b), or one twice over.
[[gnu::always_inline]] inline void SideBySide(tLanes8& out, const tLanes4& a, const tLanes4& b)
{
    out = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline void SideBySide(tLanes16& out, const tLanes8& a, const tLanes8& b)
{
    out = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
[[gnu::always_inline]] inline void Twice(tLanes8& out, const tLanes4& a)
{
    out = __builtin_shufflevector(a, a, 0, 1, 2, 3, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline void Twice(tLanes16& out, const tLanes8& a)
{
    out = __builtin_shufflevector(a, a, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The lanes of a batch of four or eight runs, and of its runs side by side.
template <int Runs> struct tPairLanes;
template <> struct tPairLanes<4>
{
    using Runs = tLanes4;
    using Pairs = tLanes8;
};
template <> struct tPairLanes<8>
{
    using Runs = tLanes8;
    using Pairs = tLanes16;
};

template <int Runs, int VShift, class Batch>
[[gnu::always_inline]] inline void PairedOffsets(uint32_t* at, const Batch& b, const tTexture& tx)
{
    using tRuns = typename tPairLanes<Runs>::Runs;
    using tPairs = typename tPairLanes<Runs>::Pairs;
    const int shift = VShift == TSSPANBUFFERDRAW_ANY_WIDTH ? tx.vShift : VShift;
    tRuns u0, v0, du0, dv0;
    std::memcpy(&u0, b.u, sizeof u0);
    std::memcpy(&v0, b.v, sizeof v0);
    std::memcpy(&du0, b.du, sizeof du0);
    std::memcpy(&dv0, b.dv, sizeof dv0);
    // The low lanes: the runs at pixel k; the high lanes: at pixel k + 1. Both step two pixels.
    tPairs u, v, du, dv;
    SideBySide(u, u0, u0 + du0);
    SideBySide(v, v0, v0 + dv0);
    Twice(du, du0 + du0);
    Twice(dv, dv0 + dv0);
    const uint32_t um = tx.uMask, vm = tx.vMask;
    for (int k = 0; k < TSSPANBUFFERDRAW_RUN; k += 2)
    {
        const tPairs offsets = ((v >> shift) & vm) + ((u & um) >> 16);
        std::memcpy(at + Runs * k, &offsets, sizeof offsets);
        u += du;
        v += dv;
    }
}

template <int VShift> [[gnu::always_inline]] inline void BatchOffsets(uint32_t* at, const tRunBatch& b, const tTexture& tx)
{
    PairedOffsets<4, VShift>(at, b, tx);
}

// Eight runs at once, for the list drawers compiled for processors with 256-bit vectors: SetupRuns and
// BatchOffsets over eight lanes, written as the compiler's own vectors. Each lane makes the operations
// of SetupRuns's lanes (a division, products, a difference, truncating conversions and arithmetic
// shifts), so every value is the same; a batch of eight costs one set-up where two batches of four cost
// two, and the runs' offsets take one pixel of the eight runs a step, pixel k of run r at at[8 * k + r].
using tFloats8 = float __attribute__((vector_size(32)));

struct tRunBatch8
{
    alignas(32) uint32_t u[8];
    alignas(32) uint32_t v[8];
    alignas(32) uint32_t du[8];
    alignas(32) uint32_t dv[8];
    alignas(32) float ue[8];
    alignas(32) float ve[8];
};

// The vectors come by reference: passed by value they would need the wider registers in every caller.
[[gnu::always_inline]] inline void SetupRuns8(tRunBatch8* b, const tFloats8& o, const tFloats8& ou, const tFloats8& ov,
                                              float u, float v, float scale, int mip, int32_t uBias, int32_t vBias)
{
    const tFloats8 one = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const tFloats8 z = one / o;
    const tFloats8 ue = ou * z;
    const tFloats8 ve = ov * z;
    const tFloats8 firstU = {u}, firstV = {v};
    const tFloats8 u0 = __builtin_shufflevector(ue, firstU, 8, 0, 1, 2, 3, 4, 5, 6);
    const tFloats8 v0 = __builtin_shufflevector(ve, firstV, 8, 0, 1, 2, 3, 4, 5, 6);
    const tInts8 iu = (__builtin_convertvector(u0 * 65536.0f, tInts8) >> mip) + uBias;
    const tInts8 iv = (__builtin_convertvector(v0 * 65536.0f, tInts8) >> mip) + vBias;
    const tInts8 idu = __builtin_convertvector((ue - u0) * scale, tInts8) >> mip;
    const tInts8 idv = __builtin_convertvector((ve - v0) * scale, tInts8) >> mip;
    std::memcpy(b->u, &iu, sizeof iu);
    std::memcpy(b->v, &iv, sizeof iv);
    std::memcpy(b->du, &idu, sizeof idu);
    std::memcpy(b->dv, &idv, sizeof idv);
    std::memcpy(b->ue, &ue, sizeof ue);
    std::memcpy(b->ve, &ve, sizeof ve);
}

template <int VShift> [[gnu::always_inline]] inline void BatchOffsets8(uint32_t* at, const tRunBatch8& b, const tTexture& tx)
{
    const int shift = VShift == TSSPANBUFFERDRAW_ANY_WIDTH ? tx.vShift : VShift;
    tLanes8 u, v, du, dv;
    std::memcpy(&u, b.u, sizeof u);
    std::memcpy(&v, b.v, sizeof v);
    std::memcpy(&du, b.du, sizeof du);
    std::memcpy(&dv, b.dv, sizeof dv);
    const uint32_t um = tx.uMask, vm = tx.vMask;
    for (int k = 0; k < TSSPANBUFFERDRAW_RUN; ++k)
    {
        const tLanes8 offsets = ((v >> shift) & vm) + ((u & um) >> 16);
        std::memcpy(at + 8 * k, &offsets, sizeof offsets);
        u += du;
        v += dv;
    }
}

// BatchOffsets8 in sixteen lanes, for the list drawers compiled for processors with 512-bit vectors:
// pixels k and k + 1 of the eight runs side by side, so that each step makes two pixels of every run
// (eight steps instead of sixteen). The layout of at is BatchOffsets8's.
template <int VShift> [[gnu::always_inline]] inline void BatchOffsets16(uint32_t* at, const tRunBatch8& b, const tTexture& tx)
{
    PairedOffsets<8, VShift>(at, b, tx);
}

// DrawPartial for the list drawers compiled for processors with 512-bit vectors, with one jump on n
// instead of a test for short runs, a test for the second half, the one-row test of a Gouraud run and
// a loop end: the sixteen texel offsets of a full run are made in one vector (each from the start plus
// its own multiple of the step, which wraps as that many single steps do) and, for a Gouraud run,
// each pixel's light row in another, from its own light as DrawPixels steps it; then PixelsDown jumps
// into the pixels. A partial run's length follows the span's ends, so each of those tests is
// mispredicted about as often as not; the offsets of pixels past n cost less than that.
template <Light L, int VShift>
[[gnu::always_inline]] inline uint8_t* DrawPartial16(uint8_t* dst, int32_t n, tPerspFixed* f, uint32_t* light,
                                                     uint32_t dLight, const tTexture& tx)
{
    const int shift = VShift == TSSPANBUFFERDRAW_ANY_WIDTH ? tx.vShift : VShift;
    const tLanes16 ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const tLanes16 u = f->u + ramp * f->du, v = f->v + ramp * f->dv;
    const tLanes16 offsets = ((v >> shift) & tx.vMask) + ((u & tx.uMask) >> 16);
    alignas(64) uint32_t at[TSSPANBUFFERDRAW_RUN];
    std::memcpy(at, &offsets, sizeof offsets);
    const uint8_t* const texels = tx.texels;
    if constexpr (L == Light::Gouraud)
    {
        const tLanes16 rowStarts = ((*light + ramp * dLight) >> 16 & (TSSPANBUFFERDRAW_LEVEL_ROWS - 1)) * 256;
        alignas(64) uint32_t rows[TSSPANBUFFERDRAW_RUN];
        std::memcpy(rows, &rowStarts, sizeof rowStarts);
        const uint8_t* const table = tx.lightRow;
        PixelsDown(n, [&](int i) __attribute__((always_inline)) { dst[i] = table[rows[i] + texels[at[i]]]; });
        *light += static_cast<uint32_t>(n) * dLight;
    }
    else
        PixelsDown(n, [&](int i) __attribute__((always_inline)) { dst[i] = Shade<L>(tx, texels[at[i]], 0); });
    f->u += static_cast<uint32_t>(n) * f->du;
    f->v += static_cast<uint32_t>(n) * f->dv;
    return dst + n;
}

// The plain perspective span in the processor's toward-zero rounding: the walk of SpanPersp with its
// full runs set up four at a time. With a depth target the span's depth is written too, as its runs
// draw where it can be (tRunDepth), else after it; the list drawers for a canvas whose depth is not to
// be written (none, or noted by the flush) are made without it (Depth false). Wide512 (with Wide) makes
// the offsets of a batch of eight runs in sixteen lanes and draws the alignment and last runs by
// DrawPartial16.
template <Light L, int VShift, bool Wide = false, bool Depth = true, bool Wide512 = false>
[[gnu::always_inline]] inline void SpanPerspBatched(const tsSpan* span, const tPerspState& st,
                                                    const tDepthRuns& depthRuns)
{
    using A = ChopFast;
    const tTexture& tx = st.tx;
    const int mip = st.mip;
    const int32_t uBias = st.uBias, vBias = st.vBias;
    const float dO = st.dO, dU = st.dU, dV = st.dV;
    const float dO16 = st.dO16, dU16 = st.dU16, dV16 = st.dV16;
    const float runScale = st.runScale;
    uint8_t* dst = st.colour + static_cast<ptrdiff_t>(span->y) * st.bytesPerRow + span->x;
    uint32_t light = 0, dLight = 0, reach = 0;
    if constexpr (L == Light::Gouraud)
    {
        light = static_cast<uint32_t>(span->light);
        dLight = static_cast<uint32_t>(span->dLight);
        reach = RowReach(dLight);
    }
    const float oz = span->invZ, uz = span->uOverZ, vz = span->vOverZ;
    const float z0 = A::Div(1.0f, oz);
    float u = A::Mul(uz, z0), v = A::Mul(vz, z0);
    tPerspFixed f{0, 0, 0, 0};
    bool stepped = false; // a segment has drawn, leaving f where its stepping reached

    // A segment as SpanPersp draws it, for the alignment run and the last one.
    auto segment = [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
                       __attribute__((always_inline))
    {
        if (steps > 0 || !stepped)
        {
            f.u = static_cast<uint32_t>((tsRaster_TruncToInt(Scale16(u0)) >> mip) + uBias);
            f.v = static_cast<uint32_t>((tsRaster_TruncToInt(Scale16(v0)) >> mip) + vBias);
        }
        if (steps > 0)
        {
            const float scale = Scale16(tsSpanBuffer_recipFloat[steps]);
            f.du = static_cast<uint32_t>(tsRaster_TruncToInt(A::Mul(A::Sub(u1, u0), scale)) >> mip);
            f.dv = static_cast<uint32_t>(tsRaster_TruncToInt(A::Mul(A::Sub(v1, v0), scale)) >> mip);
        }
        if constexpr (Wide512)
            dst = DrawPartial16<L, VShift>(dst, pixels, &f, &light, dLight, tx);
        else
            dst = DrawPartial<L, VShift, Wide>(dst, pixels, &f, &light, dLight, tx);
        stepped = true;
    };

    const tsRasterRuns runs = tsRaster_PlanRuns(span->x, span->count);
    const tRunDepth depth = Depth ? PlanDepth(depthRuns, span) : tRunDepth{nullptr, 0, &depthRuns.steps};
    if (depth.row)
    {
        // The alignment run and the last run (either may be empty).
        const int32_t n = span->count;
        if constexpr (Wide)
        {
            if (n >= 16)
            {
                depth.Store16(0);
                depth.Store16(n - 16);
            }
            else
            {
                depth.Store8(0);
                depth.Store8(n - 8);
            }
        }
        else
        {
            depth.Store8(0);
            depth.Store8((runs.lead > 8 ? runs.lead : 8) - 8);
            depth.Store8(n - 8);
            depth.Store8(n - runs.last < n - 8 ? n - runs.last : n - 8);
        }
    }
    float aheadO, aheadU, aheadV; // at the pixel after the next full run
    if (runs.lead > 0)
    {
        const float n = static_cast<float>(runs.lead);
        const float o = A::Add(oz, A::Mul(n, dO));
        const float ou = A::Add(uz, A::Mul(n, dU));
        const float ov = A::Add(vz, A::Mul(n, dV));
        const float z = A::Div(1.0f, o);
        const float ue = A::Mul(ou, z), ve = A::Mul(ov, z);
        segment(runs.lead, runs.lead, u, v, ue, ve);
        u = ue;
        v = ve;
        aheadO = A::Add(o, dO16);
        aheadU = A::Add(ou, dU16);
        aheadV = A::Add(ov, dV16);
    }
    else
    {
        aheadO = A::Add(oz, dO16);
        aheadU = A::Add(uz, dU16);
        aheadV = A::Add(vz, dV16);
    }
    if (runs.full > 0)
    {
        // The walk's own sums, one run after another, with 1/z, u/z and v/z side by side in one
        // vector (each lane adds as the single sums do); lanes past the span's runs go on stepping and
        // are set up but not drawn.
        const __m128 g = _mm_setr_ps(dO16, dU16, dV16, 0.0f);
        __m128 ahead = _mm_setr_ps(aheadO, aheadU, aheadV, 0.0f);
        // The n runs of a set-up batch of Lanes runs (the offsets of run r's pixel k at at[Lanes * k + r]),
        // their depth stepped from their first pixel's lanes by eight pixels a store; then where the last
        // drawn run's stepping reached, for a last pixel that carries on from it, and its end, which the
        // next run starts from.
        auto draw = [&]<int Lanes>(const auto& b, const uint32_t* at, int32_t run, int32_t n)
                        __attribute__((always_inline))
        {
            int32_t first = runs.lead + TSSPANBUFFERDRAW_RUN * run;
            __m128i lanes = depth.row && !Wide ? depth.Lanes(first) : _mm_setzero_si128();
            const tDepthSteps& steps = *depth.steps;
            tWords8 lanes16 = depth.row && Wide ? (depth.w0 + static_cast<uint32_t>(first) * steps.dw) + steps.ramp8 : tWords8{};
            for (int32_t k = 0; k < n; ++k)
            {
                if (depth.row && Wide)
                {
                    depth.Store16From(first, lanes16);
                    lanes16 += steps.sixteen;
                    first += TSSPANBUFFERDRAW_RUN;
                }
                else if (depth.row)
                {
                    depth.Store8From(first, lanes);
                    lanes = _mm_add_epi32(lanes, steps.eight);
                    depth.Store8From(first + 8, lanes);
                    lanes = _mm_add_epi32(lanes, steps.eight);
                    first += TSSPANBUFFERDRAW_RUN;
                }
                dst = DrawRunFrom<L, Lanes>(dst, at + k, &light, dLight, reach, tx);
            }
            const int32_t last = n - 1;
            f = {b.u[last] + TSSPANBUFFERDRAW_RUN * b.du[last], b.v[last] + TSSPANBUFFERDRAW_RUN * b.dv[last],
                 b.du[last], b.dv[last]};
            u = b.ue[last];
            v = b.ve[last];
        };
        // A batch of n runs from run `run`; the batches before the last have four, which the calls
        // below give as a constant.
        auto batch = [&](int32_t run, int32_t n) __attribute__((always_inline))
        {
            __m128 sums[5];
            sums[0] = ahead;
            for (int k = 1; k < 5; ++k)
                sums[k] = _mm_add_ps(sums[k - 1], g);
            ahead = sums[n];
            // Turned so that each vector holds one quantity for the four runs.
            const __m128 lo01 = _mm_unpacklo_ps(sums[0], sums[1]), lo23 = _mm_unpacklo_ps(sums[2], sums[3]);
            const __m128 hi01 = _mm_unpackhi_ps(sums[0], sums[1]), hi23 = _mm_unpackhi_ps(sums[2], sums[3]);
            tRunBatch b;
            SetupRuns(&b, _mm_movelh_ps(lo01, lo23), _mm_movehl_ps(lo23, lo01), _mm_movelh_ps(hi01, hi23), u, v,
                      runScale, mip, uBias, vBias);
            alignas(16) uint32_t at[TSSPANBUFFERDRAW_RUN * 4];
            BatchOffsets<VShift>(at, b, tx);
            draw.template operator()<4>(b, at, run, n);
        };
        int32_t run = 0;
        if constexpr (Wide)
        {
            // Eight runs a batch, and four or fewer in a batch of four.
            auto batch8 = [&](int32_t run, int32_t n) __attribute__((always_inline))
            {
                __m128 sums[9];
                sums[0] = ahead;
                for (int k = 1; k < 9; ++k)
                    sums[k] = _mm_add_ps(sums[k - 1], g);
                ahead = sums[n];
                const __m128 lo01 = _mm_unpacklo_ps(sums[0], sums[1]), lo23 = _mm_unpacklo_ps(sums[2], sums[3]);
                const __m128 hi01 = _mm_unpackhi_ps(sums[0], sums[1]), hi23 = _mm_unpackhi_ps(sums[2], sums[3]);
                const __m128 lo45 = _mm_unpacklo_ps(sums[4], sums[5]), lo67 = _mm_unpacklo_ps(sums[6], sums[7]);
                const __m128 hi45 = _mm_unpackhi_ps(sums[4], sums[5]), hi67 = _mm_unpackhi_ps(sums[6], sums[7]);
                const __m128 o0 = _mm_movelh_ps(lo01, lo23), ou0 = _mm_movehl_ps(lo23, lo01), ov0 = _mm_movelh_ps(hi01, hi23);
                const __m128 o1 = _mm_movelh_ps(lo45, lo67), ou1 = _mm_movehl_ps(lo67, lo45), ov1 = _mm_movelh_ps(hi45, hi67);
                tRunBatch8 b;
                SetupRuns8(&b, __builtin_shufflevector(o0, o1, 0, 1, 2, 3, 4, 5, 6, 7),
                           __builtin_shufflevector(ou0, ou1, 0, 1, 2, 3, 4, 5, 6, 7),
                           __builtin_shufflevector(ov0, ov1, 0, 1, 2, 3, 4, 5, 6, 7), u, v, runScale, mip, uBias, vBias);
                alignas(32) uint32_t at[TSSPANBUFFERDRAW_RUN * 8];
                if constexpr (Wide512)
                    BatchOffsets16<VShift>(at, b, tx);
                else
                    BatchOffsets8<VShift>(at, b, tx);
                draw.template operator()<8>(b, at, run, n);
            };
            for (; runs.full - run > 8; run += 8)
                batch8(run, 8);
            if (runs.full - run > 4)
                batch8(run, runs.full - run);
            else
                batch(run, runs.full - run);
        }
        else
        {
            for (; runs.full - run > 4; run += 4)
                batch(run, 4);
            batch(run, runs.full - run);
        }
        stepped = true;
        alignas(16) float after[4];
        _mm_store_ps(after, ahead);
        aheadO = after[0];
        aheadU = after[1];
        aheadV = after[2];
    }
    if (runs.last >= 2)
    {
        const int32_t steps = runs.last - 1;
        const float j = static_cast<float>(steps);
        const float o = A::Add(A::Sub(A::Mul(j, dO), dO16), aheadO);
        const float ou = A::Add(A::Sub(A::Mul(j, dU), dU16), aheadU);
        const float ov = A::Add(A::Sub(A::Mul(j, dV), dV16), aheadV);
        const float z = A::Div(1.0f, o);
        segment(runs.last, steps, u, v, A::Mul(ou, z), A::Mul(ov, z));
    }
    else if (runs.last == 1)
        segment(1, 0, u, v, u, v);
    const tDepthTarget* target = depthRuns.target;
    if (Depth && target && target->pixels && !depth.row) WriteSpanDepth(*target, span);
}
#endif

#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
// One span, a function away from the rounding scope of its caller, as SpanPersp is.
template <Light L, int VShift> [[gnu::noinline]] void SpanPerspOne(const tsSpan* span)
{
    SpanPerspBatched<L, VShift, false, false>(span, PerspState(), DepthRuns(nullptr));
}

// A record's plain perspective spans and their depths, in the rounding its list drawer set a function
// away.
template <Light L, int VShift, bool Wide, bool Depth, bool Wide512 = false>
[[gnu::always_inline]] inline void ListPerspBody(const tsSpan* head, const tDepthTarget& target)
{
    const tPerspState st = PerspState();
    const tDepthRuns depthRuns = DepthRuns(Depth ? &target : nullptr);
    if constexpr (L == Light::Gouraud)
    {
        // A span whose light stays on one light-table row from its first pixel to its last (a polygon
        // lit evenly, or a short span) is drawn as a one-row span with that row: every pixel would read
        // it, and the light of each run or pair need not be followed or tested.
        tPerspState oneRow = st;
        for (const tsSpan* s = head; s; s = s->next)
        {
            if (tsRaster_OneLightRow(s->light, s->dLight, s->count - 1))
            {
                oneRow.tx.lightRow =
                    st.tx.lightRow + ((static_cast<uint32_t>(s->light) >> 16) & (TSSPANBUFFERDRAW_LEVEL_ROWS - 1)) * 256;
                SpanPerspBatched<Light::Flat, VShift, Wide, Depth, Wide512>(s, oneRow, depthRuns);
            }
            else
                SpanPerspBatched<L, VShift, Wide, Depth, Wide512>(s, st, depthRuns);
        }
    }
    else
    {
        for (const tsSpan* s = head; s; s = s->next)
            SpanPerspBatched<L, VShift, Wide, Depth, Wide512>(s, st, depthRuns);
    }
}

template <Light L, int VShift, bool Depth>
[[gnu::noinline]] void ListPersp(const tsSpan* head, const tDepthTarget& target)
{
    ListPerspBody<L, VShift, false, Depth>(head, target);
}

using tListFn = void (*)(const tsSpan* head, const tDepthTarget& target);
template <Light L, bool Depth>
constexpr tListFn LIST_PERSP[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    ListPersp<L, TSSPANBUFFERDRAW_ANY_WIDTH, Depth>, ListPersp<L, 13, Depth>, ListPersp<L, 12, Depth>,
    ListPersp<L, 11, Depth>, ListPersp<L, 10, Depth>, ListPersp<L, 9, Depth>, ListPersp<L, 8, Depth>};

#if TSSPANBUFFERDRAW_HAS_VEX
// The same list drawers in the three-operand encoding of the same operations, for processors that
// have it: each vector operation may write a register other than its operands, so the copies that the
// two-operand forms need before nearly every operation go (about a tenth of the drawers'
// instructions). They also set a span's runs up eight at a time where it has more than four (one
// set-up instead of two, in 256-bit vectors). The operations of each run, and so every value, are the
// same.
template <Light L, int VShift, bool Depth>
[[gnu::noinline, gnu::target("avx2")]] void ListPerspVex(const tsSpan* head, const tDepthTarget& target)
{
    ListPerspBody<L, VShift, true, Depth>(head, target);
}

template <Light L, bool Depth>
constexpr tListFn LIST_PERSP_VEX[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    ListPerspVex<L, TSSPANBUFFERDRAW_ANY_WIDTH, Depth>, ListPerspVex<L, 13, Depth>, ListPerspVex<L, 12, Depth>,
    ListPerspVex<L, 11, Depth>, ListPerspVex<L, 10, Depth>, ListPerspVex<L, 9, Depth>, ListPerspVex<L, 8, Depth>};
#endif

#if TSRASTERWINDOW
// The same list drawers once more for processors with 512-bit vectors: the compiler's own vectors of
// the batches (set-ups, offsets, depth stores) in the EVEX encoding, with its 32 registers, and a
// batch of eight runs' offsets made two pixels a step (BatchOffsets16). The operations of each run, and
// so every value, are the same. Everything the drawer calls is inlined into it, in its encoding.
template <Light L, int VShift, bool Depth>
[[gnu::noinline, gnu::flatten]] TSRASTERWINDOW_TARGET void ListPersp512(const tsSpan* head, const tDepthTarget& target)
{
    ListPerspBody<L, VShift, true, Depth, true>(head, target);
}

template <Light L, bool Depth>
constexpr tListFn LIST_PERSP_512[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    ListPersp512<L, TSSPANBUFFERDRAW_ANY_WIDTH, Depth>, ListPersp512<L, 13, Depth>, ListPersp512<L, 12, Depth>,
    ListPersp512<L, 11, Depth>, ListPersp512<L, 10, Depth>, ListPersp512<L, 9, Depth>, ListPersp512<L, 8, Depth>};
#endif
#endif

// A plain perspective member: the span in the processor's toward-zero rounding, which the list
// drawers already set for a whole record.
template <Light L, int VShift> void SpanPerspMember(const tsSpan* span)
{
    const stdFloat_ChopScope chop;
#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
    SpanPerspOne<L, VShift>(span);
#else
    SpanPersp<L, VShift, ChopFast>(span);
#endif
}

// The keyed perspective spans: the same cutting, in ordinary rounding with floor conversions, the key
// test and the depth write in the pixel loop.
template <Light L> void SpanPerspKeyed(const tsSpan* span)
{
    const tTexture tx = CurrentTexture();
    const int mip = tsSpanBufferDraw_mipLevel;
    const int depthShift = Canvas()->depthShift;
    uint8_t* dst = ColourAt(span->x, span->y);
    uint8_t* depth = DepthAt(span->x, span->y);
    uint32_t z = static_cast<uint32_t>(tsSpanBuffer_Fixed(span->invZ));
    const uint32_t dz = static_cast<uint32_t>(tsSpanBufferDraw_dInvZdxFixed);
    uint32_t light = 0, dLight = 0;
    if constexpr (L == Light::Gouraud)
    {
        light = static_cast<uint32_t>(span->light);
        dLight = static_cast<uint32_t>(span->dLight);
    }
    uint32_t u = 0, v = 0, du = 0, dv = 0;
    int32_t i = 0; // pixels drawn so far

    auto start = [&](float us, float vs)
    {
        u = static_cast<uint32_t>((tsSpanBuffer_Fixed(us) >> mip) + tsSpanBufferDraw_uBias);
        v = static_cast<uint32_t>((tsSpanBuffer_Fixed(vs) >> mip) + tsSpanBufferDraw_vBias);
    };
    auto draw = [&](int32_t n)
    {
        for (const int32_t end = i + n; i < end; ++i)
        {
            const uint8_t t = Fetch<TSSPANBUFFERDRAW_ANY_WIDTH>(tx, u, v);
            if (t != 0)
            {
                dst[i] = Shade<L>(tx, t, light);
                if (depth) StoreDepth(depth + 2 * i, DepthValue(z, depthShift));
            }
            z += dz;
            u += du;
            v += dv;
            if constexpr (L == Light::Gouraud) light += dLight;
        }
    };
    // A stretch of n pixels from (us, vs) towards (ue, ve), k the reciprocal of its pixel steps.
    auto stretch = [&](int32_t n, float us, float vs, float ue, float ve, float k)
    {
        du = static_cast<uint32_t>(tsSpanBuffer_Fixed((ue - us) * k) >> mip);
        dv = static_cast<uint32_t>(tsSpanBuffer_Fixed((ve - vs) * k) >> mip);
        start(us, vs);
        draw(n);
    };

    const float r0 = 1.0f / span->invZ;
    const float us = span->uOverZ * r0, vs = span->vOverZ * r0;
    bool stepped = false; // a stretch has drawn, leaving u and v where its stepping reached
    tsRasterNearest a;
    const tsRasterPerspPlane plane{tsSpanBufferDraw_dInvZdx, tsSpanBufferDraw_dUZdx,
                                   tsSpanBufferDraw_dVZdx,   tsSpanBufferDraw_dInvZdx16,
                                   tsSpanBufferDraw_dUZdx16, tsSpanBufferDraw_dVZdx16};
    tsRaster_WalkPersp<tsRasterTail::AheadFirst>(
        a, span->x, span->count, span->invZ, span->uOverZ, span->vOverZ, us, vs, plane,
        [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
        {
            if (steps > 0)
                stretch(pixels, u0, v0, u1, v1, tsSpanBuffer_recipFloat[steps]);
            else
            {
                if (!stepped) start(u0, v0);
                draw(1);
            }
            stepped = true;
        });
}

// ---------------------------------------------------------------------------------------------------
// Texture set-up.

// Level-dependent texture fields of a record, for the level its gradient routine chose.
void FillTexture(tsSpanPoly* record, const tsTexture* texture)
{
    int32_t level = record->mipLevel;
    if (level > texture->mipCount - 1) level = texture->mipCount - 1;
    // A level narrower than one texel does not exist; the widest level that does is drawn.
    if (level > texture->log2Width) level = texture->log2Width;
    if (level < 0) level = 0;
    record->mipLevel = level;
    const tVBuffer* mip = texture->mips[level];
    record->texels = mip->pixels;
    record->texWidth = mip->format.bytesPerRow;
    record->log2Width = texture->log2Width - level;
    record->uMask = (static_cast<uint32_t>(texture->widthMask) >> level) << 16;
    record->vMask = (static_cast<uint32_t>(texture->heightMask) >> level) << record->log2Width;
}

// The three vertices the gradients are taken from: the top one T, the bottom one B and the one S
// farthest to the side of the line between them, walking the side the polygon bulges out on.
struct tTriangle
{
    int t, b, s;
};

tTriangle ChooseVertices(const tsPolygon* polygon)
{
    const int n = polygon->vertexCount;
    if (n == 3) return {0, 1, 2};
    const tsVector3* v = polygon->vertices;
    int t = polygon->topVertex, b = polygon->bottomVertex;
    if (t < 0 || t >= n || b < 0 || b >= n)
    {
        // A polygon that did not come through the queue: find them as the queue would.
        t = 0;
        b = 0;
        for (int i = 1; i < n; ++i)
        {
            if (v[i].y < v[t].y) t = i;
            if (v[i].y > v[b].y) b = i;
        }
    }
    const tsRasterPlaneVertices p = tsRaster_ChoosePlaneVertices(v, n, t, b);
    return {p.top, p.bottom, p.third};
}

// Screen gradients of a per-vertex quantity over the triangle T, B, S, the differences taken from S.
struct tPlane
{
    double xt, yt, xb, yb; // T and B relative to S
    double inverse;        // 1 / D; 0 when the three lie on one line
};

tPlane MakePlane(const tsPolygon* polygon, const tTriangle& tri)
{
    const tsVector3* v = polygon->vertices;
    tPlane plane;
    plane.xt = static_cast<double>(v[tri.t].x) - v[tri.s].x;
    plane.yt = static_cast<double>(v[tri.t].y) - v[tri.s].y;
    plane.xb = static_cast<double>(v[tri.b].x) - v[tri.s].x;
    plane.yb = static_cast<double>(v[tri.b].y) - v[tri.s].y;
    const double d = plane.yt * plane.xb - plane.yb * plane.xt;
    // Three vertices on one line give no plane: flat gradients serve.
    plane.inverse = d != 0.0 ? 1.0 / d : 0.0;
    return plane;
}

inline void Gradient(const tPlane& plane, double qt, double qb, double qs, double* dx, double* dy)
{
    const double at = qt - qs, ab = qb - qs;
    *dx = (ab * plane.yt - at * plane.yb) * plane.inverse;
    *dy = -(ab * plane.xt - at * plane.xb) * plane.inverse;
}

void SetupTextured(tsSpanPoly* record, tsMaterialCel* cel, bool persp, Light light, float level,
                   tsSpanDrawListFn drawList, tsSpanSetupEdgeFn setupEdge)
{
    const tsTexture* texture = cel->texture;
    if (persp)
    {
        tsSpanBufferDraw_GradientsPersp(record, texture->mipCount - 1);
        record->dInvZdx16 = 16.0f * record->dInvZdx;
        record->dUZdx16 = 16.0f * record->dUZdx;
        record->dVZdx16 = 16.0f * record->dVZdx;
    }
    else
    {
        tsSpanBufferDraw_GradientsAffine(record, texture->mipCount - 1);
    }
    FillTexture(record, texture);
    uint8_t* table = record->polygon->colormap ? record->polygon->colormap->lightTable : nullptr;
    if (light == Light::Flat)
        record->lightRow = table + LevelRow(level) * 256;
    else if (light == Light::Gouraud)
        record->lightRow = table;
    record->drawList = drawList;
    record->setupEdge = setupEdge;
}

// ---------------------------------------------------------------------------------------------------
// List drawers.

void LoadTexture(const tsSpanPoly* record, Light light, bool persp)
{
    tsSpanBufferDraw_mipLevel = record->mipLevel;
    tsSpanBufferDraw_texels = record->texels;
    tsSpanBufferDraw_log2Width = record->log2Width;
    tsSpanBufferDraw_texWidth = record->texWidth;
    tsSpanBufferDraw_uMask = record->uMask;
    tsSpanBufferDraw_vMask = record->vMask;
    tsSpanBufferDraw_uBias = record->uBias;
    tsSpanBufferDraw_vBias = record->vBias;
    tsSpanBufferDraw_dInvZdxFixed = record->dInvZdxFixed;
    if (light != Light::Full) tsSpanBufferDraw_lightRow = record->lightRow;
    if (persp)
    {
        tsSpanBufferDraw_dInvZdx = record->dInvZdx;
        tsSpanBufferDraw_dUZdx = record->dUZdx;
        tsSpanBufferDraw_dVZdx = record->dVZdx;
        tsSpanBufferDraw_dInvZdx16 = record->dInvZdx16;
        tsSpanBufferDraw_dUZdx16 = record->dUZdx16;
        tsSpanBufferDraw_dVZdx16 = record->dVZdx16;
    }
}

void DrawListPlain(tsSpanPoly* record, Light light, bool persp, const tsSpanBufferDrawSpanFn* family)
{
    LoadTexture(record, light, persp);
    tsSpanBufferDraw_spanFn = family[tsSpanBufferDraw_WidthIndex(record->texWidth)];
    {
        // The perspective members round toward zero; one change of mode serves the whole record.
        // Each span's depth follows its colour, so that the depth stores drain while the next span's
        // texels are fetched (the depth write takes no float rounding: its one conversion is exact).
        std::optional<stdFloat_ChopScope> chop;
        if (persp) chop.emplace();
        const tsSpanBufferDrawSpanFn draw = tsSpanBufferDraw_spanFn;
        const tDepthTarget target = tsSpanBufferDraw_depthNoted ? tDepthTarget{nullptr, 0, 0} : DepthTarget();
#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
        if (persp)
        {
            // The width member's list form: the record's state read once for all its spans.
            const int member = tsSpanBufferDraw_WidthIndex(record->texWidth);
            // Without depth to write (the usual case inside a flush) the drawers carry none of its code.
            const bool depth = target.pixels != nullptr;
            tListFn list = light == Light::Full   ? (depth ? LIST_PERSP<Light::Full, true> : LIST_PERSP<Light::Full, false>)[member]
                           : light == Light::Flat ? (depth ? LIST_PERSP<Light::Flat, true> : LIST_PERSP<Light::Flat, false>)[member]
                                                  : (depth ? LIST_PERSP<Light::Gouraud, true> : LIST_PERSP<Light::Gouraud, false>)[member];
#if TSSPANBUFFERDRAW_HAS_VEX
            if (tsSpanBufferDraw_vex && tsSpanBufferDraw_VexAvailable())
                list = light == Light::Full ? (depth ? LIST_PERSP_VEX<Light::Full, true> : LIST_PERSP_VEX<Light::Full, false>)[member]
                       : light == Light::Flat
                           ? (depth ? LIST_PERSP_VEX<Light::Flat, true> : LIST_PERSP_VEX<Light::Flat, false>)[member]
                           : (depth ? LIST_PERSP_VEX<Light::Gouraud, true> : LIST_PERSP_VEX<Light::Gouraud, false>)[member];
#endif
#if TSRASTERWINDOW
            if (tsSpanBufferDraw_vex >= 2 && tsSpanBufferDraw_VexAvailable() >= 2)
                list = light == Light::Full ? (depth ? LIST_PERSP_512<Light::Full, true> : LIST_PERSP_512<Light::Full, false>)[member]
                       : light == Light::Flat
                           ? (depth ? LIST_PERSP_512<Light::Flat, true> : LIST_PERSP_512<Light::Flat, false>)[member]
                           : (depth ? LIST_PERSP_512<Light::Gouraud, true> : LIST_PERSP_512<Light::Gouraud, false>)[member];
#endif
            list(record->spanHead, target);
            return;
        }
#endif
        for (const tsSpan* s = record->spanHead; s; s = s->next)
        {
            draw(s);
            if (target.pixels) WriteSpanDepth(target, s);
        }
    }
}

void DrawListKeyed(tsSpanPoly* record, Light light, bool persp, tsSpanBufferDrawSpanFn keyed)
{
    LoadTexture(record, light, persp);
    for (const tsSpan* s = record->spanHead; s; s = s->next)
        keyed(s);
}
} // namespace

bool tsSpanBufferDraw_RunLightsOnOneRow(uint32_t light, uint32_t dLight)
{
    return RunOnOneRow(light, RowReach(dLight));
}

int tsSpanBufferDraw_WidthIndex(int32_t texWidth)
{
    switch (texWidth)
    {
    case 8:
        return 1;
    case 16:
        return 2;
    case 32:
        return 3;
    case 64:
        return 4;
    case 128:
        return 5;
    case 256:
        return 6;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------
// Untextured modes.

void tsSpanBufferDraw_SetupWire(tsSpanPoly* record, tsMaterialCel* cel)
{
    VertexInvZ(record);
    record->colour = cel->colour;
    record->drawList = tsSpanBufferDraw_DrawListWire;
    record->setupEdge = tsSpanBufferDraw_SetupEdgeWire;
}

void tsSpanBufferDraw_SetupSolidFull(tsSpanPoly* record, tsMaterialCel* cel)
{
    VertexInvZ(record);
    record->colour = cel->colour;
    record->drawList = tsSpanBufferDraw_DrawListSolidFull;
    record->setupEdge = tsSpanBufferDraw_SetupEdgeSolidFull;
}

void tsSpanBufferDraw_SetupSolidDiffuse(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    VertexInvZ(record);
    const uint8_t* table = record->polygon->colormap->lightTable;
    record->colour = table[LevelRow(level) * 256 + (cel->colour & 0xFF)];
    record->drawList = tsSpanBufferDraw_DrawListSolidFlat;
    record->setupEdge = tsSpanBufferDraw_SetupEdgeSolidFlat;
}

void tsSpanBufferDraw_SetupSolidGouraud(tsSpanPoly* record, tsMaterialCel* cel)
{
    VertexInvZ(record);
    record->colour = cel->colour;
    record->lightRow = record->polygon->colormap->lightTable;
    record->drawList = tsSpanBufferDraw_DrawListSolidGouraud;
    record->setupEdge = tsSpanBufferDraw_SetupEdgeSolidGouraud;
}

int tsSpanBufferDraw_SetupEdgeWire(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeUntextured<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftWire,
                                      tsSpanBufferDraw_StepEdgeRightWire);
}

int tsSpanBufferDraw_SetupEdgeSolidFull(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeUntextured<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftSolidFull,
                                      tsSpanBufferDraw_StepEdgeRightSolidFull);
}

int tsSpanBufferDraw_SetupEdgeSolidFlat(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeUntextured<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftSolidFlat,
                                      tsSpanBufferDraw_StepEdgeRightSolidFlat);
}

int tsSpanBufferDraw_SetupEdgeSolidGouraud(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeUntextured<true>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftSolidGouraud,
                                     tsSpanBufferDraw_StepEdgeRightSolidGouraud);
}

void tsSpanBufferDraw_StepEdgeLeftWire(tsSpanEdge* edge)
{
    StepEdgeUntextured<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightWire(tsSpanEdge* edge)
{
    StepEdgeUntextured<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftSolidFull(tsSpanEdge* edge)
{
    StepEdgeUntextured<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightSolidFull(tsSpanEdge* edge)
{
    StepEdgeUntextured<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftSolidFlat(tsSpanEdge* edge)
{
    StepEdgeUntextured<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightSolidFlat(tsSpanEdge* edge)
{
    StepEdgeUntextured<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftSolidGouraud(tsSpanEdge* edge)
{
    StepEdgeUntextured<true>(edge);
}

void tsSpanBufferDraw_StepEdgeRightSolidGouraud(tsSpanEdge* edge)
{
    StepEdgeUntextured<true>(edge);
}

// Marks both ends of every visible span: the visible parts of the polygon's side outlines.
void tsSpanBufferDraw_DrawListWire(tsSpanPoly* record)
{
    const uint8_t c = static_cast<uint8_t>(record->colour);
    for (const tsSpan* s = record->spanHead; s; s = s->next)
    {
        uint8_t* row = ColourAt(s->x, s->y);
        row[0] = c;
        row[s->count - 1] = c;
    }
}

void tsSpanBufferDraw_DrawListSolidFull(tsSpanPoly* record)
{
    solidColour = static_cast<uint8_t>(record->colour);
    tsSpanBufferDraw_dInvZdxFixed = record->dInvZdxFixed;
    for (const tsSpan* s = record->spanHead; s; s = s->next)
        std::memset(ColourAt(s->x, s->y), solidColour, static_cast<size_t>(s->count));
    WriteListDepth(record);
}

void tsSpanBufferDraw_DrawListSolidFlat(tsSpanPoly* record)
{
    // The one level's colour was looked up by the set-up.
    tsSpanBufferDraw_DrawListSolidFull(record);
}

void tsSpanBufferDraw_DrawListSolidGouraud(tsSpanPoly* record)
{
    solidColour = static_cast<uint8_t>(record->colour);
    tsSpanBufferDraw_lightRow = record->lightRow;
    tsSpanBufferDraw_dInvZdxFixed = record->dInvZdxFixed;
    const tTexture tx = CurrentTexture();
    const uint8_t colour = solidColour;
    for (const tsSpan* s = record->spanHead; s; s = s->next)
    {
        uint8_t* dst = ColourAt(s->x, s->y);
        uint32_t light = static_cast<uint32_t>(s->light);
        const uint32_t step = static_cast<uint32_t>(s->dLight);
        for (int32_t i = 0; i < s->count; ++i)
        {
            dst[i] = Shade<Light::Gouraud>(tx, colour, light);
            light += step;
        }
    }
    WriteListDepth(record);
}

// ---------------------------------------------------------------------------------------------------
// Depth.

void tsSpanBufferDraw_WriteSpanDepth(const tsSpan* span)
{
    WriteDepth<TSCANVAS_DEPTH_SHIFT>(DepthTarget(), span);
}

void tsSpanBufferDraw_WriteSpanDepthShift(const tsSpan* span)
{
    WriteDepth<-1>(DepthTarget(), span);
}

void tsSpanBufferDraw_WriteDepthRun(uint8_t* first, int shift, int32_t count, float invZ, int32_t dInvZ)
{
    if (shift == TSCANVAS_DEPTH_SHIFT)
        WriteDepthAt<TSCANVAS_DEPTH_SHIFT>(first, shift, count, invZ, dInvZ);
    else
        WriteDepthAt<-1>(first, shift, count, invZ, dInvZ);
}

bool tsSpanBufferDraw_WritesListDepth(tsSpanDrawListFn drawList)
{
    static constexpr tsSpanDrawListFn WHOLE[] = {
        tsSpanBufferDraw_DrawListSolidFull,   tsSpanBufferDraw_DrawListSolidFlat,
        tsSpanBufferDraw_DrawListSolidGouraud, tsSpanBufferDraw_DrawListAffineFull,
        tsSpanBufferDraw_DrawListAffineFlat,  tsSpanBufferDraw_DrawListAffineGouraud,
        tsSpanBufferDraw_DrawListPerspFull,   tsSpanBufferDraw_DrawListPerspFlat,
        tsSpanBufferDraw_DrawListPerspGouraud};
    for (const tsSpanDrawListFn fn : WHOLE)
        if (fn == drawList) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Gradients.

void tsSpanBufferDraw_GradientsAffine(tsSpanPoly* record, int maxLevel)
{
    const tsPolygon* polygon = record->polygon;
    VertexInvZ(record);
    const tTriangle tri = ChooseVertices(polygon);
    const tPlane plane = MakePlane(polygon, tri);
    const tsVector2* uv = polygon->texVertices;
    double dudx, dudy, dvdx, dvdy;
    Gradient(plane, uv[tri.t].x, uv[tri.b].x, uv[tri.s].x, &dudx, &dudy);
    Gradient(plane, uv[tri.t].y, uv[tri.b].y, uv[tri.s].y, &dvdx, &dvdy);
    record->uBias = tsRaster_Bias(dudx, dudy);
    record->vBias = tsRaster_Bias(dvdx, dvdy);
    record->mipLevel = tsRender_MipLevelForDepth(polygon->nearZ, maxLevel + 1);
}

void tsSpanBufferDraw_GradientsPersp(tsSpanPoly* record, int maxLevel)
{
    const tsPolygon* polygon = record->polygon;
    const tsVector2* uv = polygon->texVertices;
    for (int32_t i = 0; i < polygon->vertexCount; ++i)
    {
        const float invZ = 1.0f / polygon->vertices[i].z;
        record->invZ[i] = invZ;
        record->uOverZ[i] = uv[i].x * invZ;
        record->vOverZ[i] = uv[i].y * invZ;
    }
    const tTriangle tri = ChooseVertices(polygon);
    const tPlane plane = MakePlane(polygon, tri);
    double dx, dy;
    Gradient(plane, record->invZ[tri.t], record->invZ[tri.b], record->invZ[tri.s], &dx, &dy);
    record->dInvZdx = static_cast<float>(dx);
    record->dInvZdy = static_cast<float>(dy);
    Gradient(plane, record->uOverZ[tri.t], record->uOverZ[tri.b], record->uOverZ[tri.s], &dx, &dy);
    record->dUZdx = static_cast<float>(dx);
    record->dUZdy = static_cast<float>(dy);
    Gradient(plane, record->vOverZ[tri.t], record->vOverZ[tri.b], record->vOverZ[tri.s], &dx, &dy);
    record->dVZdx = static_cast<float>(dx);
    record->dVZdy = static_cast<float>(dy);
    record->dInvZdxFixed = truncToInt(static_cast<double>(record->dInvZdx) * 65536.0);

    // The signs of du/dx and du/dy at vertex T, without a division: (u/z)' * (1/z) - (u/z) * (1/z)'.
    const double izT = record->invZ[tri.t];
    const double uzT = record->uOverZ[tri.t], vzT = record->vOverZ[tri.t];
    record->uBias = tsRaster_Bias(izT * record->dUZdx - uzT * record->dInvZdx,
                                  izT * record->dUZdy - uzT * record->dInvZdy);
    record->vBias = tsRaster_Bias(izT * record->dVZdx - vzT * record->dInvZdx,
                                  izT * record->dVZdy - vzT * record->dInvZdy);
    record->mipLevel = tsRender_MipLevelForDepth(polygon->nearZ, maxLevel + 1);
}

// ---------------------------------------------------------------------------------------------------
// Affine textured modes.

void tsSpanBufferDraw_SetupAffineFull(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, false, Light::Full, 0.0f, tsSpanBufferDraw_DrawListAffineFull,
                  tsSpanBufferDraw_SetupEdgeAffineFull);
}

void tsSpanBufferDraw_SetupAffineFlat(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    SetupTextured(record, cel, false, Light::Flat, level, tsSpanBufferDraw_DrawListAffineFlat,
                  tsSpanBufferDraw_SetupEdgeAffineFlat);
}

void tsSpanBufferDraw_SetupAffineGouraud(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, false, Light::Gouraud, 0.0f, tsSpanBufferDraw_DrawListAffineGouraud,
                  tsSpanBufferDraw_SetupEdgeAffineGouraud);
}

void tsSpanBufferDraw_SetupAffineFullKeyed(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, false, Light::Full, 0.0f, tsSpanBufferDraw_DrawListAffineFullKeyed,
                  tsSpanBufferDraw_SetupEdgeAffineFull);
}

void tsSpanBufferDraw_SetupAffineFlatKeyed(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    SetupTextured(record, cel, false, Light::Flat, level, tsSpanBufferDraw_DrawListAffineFlatKeyed,
                  tsSpanBufferDraw_SetupEdgeAffineFlat);
}

void tsSpanBufferDraw_SetupAffineGouraudKeyed(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, false, Light::Gouraud, 0.0f, tsSpanBufferDraw_DrawListAffineGouraudKeyed,
                  tsSpanBufferDraw_SetupEdgeAffineGouraud);
}

int tsSpanBufferDraw_SetupEdgeAffineFull(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeAffine<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftAffineFull,
                                  tsSpanBufferDraw_StepEdgeRightAffineFull);
}

int tsSpanBufferDraw_SetupEdgeAffineFlat(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeAffine<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftAffineFlat,
                                  tsSpanBufferDraw_StepEdgeRightAffineFlat);
}

int tsSpanBufferDraw_SetupEdgeAffineGouraud(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgeAffine<true>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftAffineGouraud,
                                 tsSpanBufferDraw_StepEdgeRightAffineGouraud);
}

void tsSpanBufferDraw_StepEdgeLeftAffineFull(tsSpanEdge* edge)
{
    StepEdgeAffine<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightAffineFull(tsSpanEdge* edge)
{
    StepEdgeAffine<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftAffineFlat(tsSpanEdge* edge)
{
    StepEdgeAffine<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightAffineFlat(tsSpanEdge* edge)
{
    StepEdgeAffine<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftAffineGouraud(tsSpanEdge* edge)
{
    StepEdgeAffine<true>(edge);
}

void tsSpanBufferDraw_StepEdgeRightAffineGouraud(tsSpanEdge* edge)
{
    StepEdgeAffine<true>(edge);
}

void tsSpanBufferDraw_DrawListAffineFull(tsSpanPoly* record)
{
    DrawListPlain(record, Light::Full, false, tsSpanBufferDraw_familyAffineFull);
}

void tsSpanBufferDraw_DrawListAffineFlat(tsSpanPoly* record)
{
    DrawListPlain(record, Light::Flat, false, tsSpanBufferDraw_familyAffineFlat);
}

void tsSpanBufferDraw_DrawListAffineGouraud(tsSpanPoly* record)
{
    DrawListPlain(record, Light::Gouraud, false, tsSpanBufferDraw_familyAffineGouraud);
}

void tsSpanBufferDraw_DrawListAffineFullKeyed(tsSpanPoly* record)
{
    DrawListKeyed(record, Light::Full, false, tsSpanBufferDraw_SpanAffineFullKeyed);
}

void tsSpanBufferDraw_DrawListAffineFlatKeyed(tsSpanPoly* record)
{
    DrawListKeyed(record, Light::Flat, false, tsSpanBufferDraw_SpanAffineFlatKeyed);
}

void tsSpanBufferDraw_DrawListAffineGouraudKeyed(tsSpanPoly* record)
{
    DrawListKeyed(record, Light::Gouraud, false, tsSpanBufferDraw_SpanAffineGouraudKeyed);
}

void tsSpanBufferDraw_SpanAffineFullKeyed(const tsSpan* span)
{
    SpanAffineKeyed<Light::Full>(span);
}

void tsSpanBufferDraw_SpanAffineFlatKeyed(const tsSpan* span)
{
    SpanAffineKeyed<Light::Flat>(span);
}

void tsSpanBufferDraw_SpanAffineGouraudKeyed(const tsSpan* span)
{
    SpanAffineKeyed<Light::Gouraud>(span);
}

// The members of a width family differ only in the v shift, 16 - log2 of the width.
void tsSpanBufferDraw_SpanAffineFullWAny(const tsSpan* s)
{
    SpanAffine<Light::Full, TSSPANBUFFERDRAW_ANY_WIDTH>(s);
}
void tsSpanBufferDraw_SpanAffineFullW8(const tsSpan* s)
{
    SpanAffine<Light::Full, 13>(s);
}
void tsSpanBufferDraw_SpanAffineFullW16(const tsSpan* s)
{
    SpanAffine<Light::Full, 12>(s);
}
void tsSpanBufferDraw_SpanAffineFullW32(const tsSpan* s)
{
    SpanAffine<Light::Full, 11>(s);
}
void tsSpanBufferDraw_SpanAffineFullW64(const tsSpan* s)
{
    SpanAffine<Light::Full, 10>(s);
}
void tsSpanBufferDraw_SpanAffineFullW128(const tsSpan* s)
{
    SpanAffine<Light::Full, 9>(s);
}
void tsSpanBufferDraw_SpanAffineFullW256(const tsSpan* s)
{
    SpanAffine<Light::Full, 8>(s);
}
void tsSpanBufferDraw_SpanAffineFlatWAny(const tsSpan* s)
{
    SpanAffine<Light::Flat, TSSPANBUFFERDRAW_ANY_WIDTH>(s);
}
void tsSpanBufferDraw_SpanAffineFlatW8(const tsSpan* s)
{
    SpanAffine<Light::Flat, 13>(s);
}
void tsSpanBufferDraw_SpanAffineFlatW16(const tsSpan* s)
{
    SpanAffine<Light::Flat, 12>(s);
}
void tsSpanBufferDraw_SpanAffineFlatW32(const tsSpan* s)
{
    SpanAffine<Light::Flat, 11>(s);
}
void tsSpanBufferDraw_SpanAffineFlatW64(const tsSpan* s)
{
    SpanAffine<Light::Flat, 10>(s);
}
void tsSpanBufferDraw_SpanAffineFlatW128(const tsSpan* s)
{
    SpanAffine<Light::Flat, 9>(s);
}
void tsSpanBufferDraw_SpanAffineFlatW256(const tsSpan* s)
{
    SpanAffine<Light::Flat, 8>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudWAny(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, TSSPANBUFFERDRAW_ANY_WIDTH>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudW8(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, 13>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudW16(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, 12>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudW32(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, 11>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudW64(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, 10>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudW128(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, 9>(s);
}
void tsSpanBufferDraw_SpanAffineGouraudW256(const tsSpan* s)
{
    SpanAffine<Light::Gouraud, 8>(s);
}

const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyAffineFull[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    tsSpanBufferDraw_SpanAffineFullWAny, tsSpanBufferDraw_SpanAffineFullW8,
    tsSpanBufferDraw_SpanAffineFullW16,  tsSpanBufferDraw_SpanAffineFullW32,
    tsSpanBufferDraw_SpanAffineFullW64,  tsSpanBufferDraw_SpanAffineFullW128,
    tsSpanBufferDraw_SpanAffineFullW256};
const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyAffineFlat[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    tsSpanBufferDraw_SpanAffineFlatWAny, tsSpanBufferDraw_SpanAffineFlatW8,
    tsSpanBufferDraw_SpanAffineFlatW16,  tsSpanBufferDraw_SpanAffineFlatW32,
    tsSpanBufferDraw_SpanAffineFlatW64,  tsSpanBufferDraw_SpanAffineFlatW128,
    tsSpanBufferDraw_SpanAffineFlatW256};
const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyAffineGouraud[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    tsSpanBufferDraw_SpanAffineGouraudWAny, tsSpanBufferDraw_SpanAffineGouraudW8,
    tsSpanBufferDraw_SpanAffineGouraudW16,  tsSpanBufferDraw_SpanAffineGouraudW32,
    tsSpanBufferDraw_SpanAffineGouraudW64,  tsSpanBufferDraw_SpanAffineGouraudW128,
    tsSpanBufferDraw_SpanAffineGouraudW256};

// ---------------------------------------------------------------------------------------------------
// Perspective textured modes.

void tsSpanBufferDraw_SetupPerspFull(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, true, Light::Full, 0.0f, tsSpanBufferDraw_DrawListPerspFull,
                  tsSpanBufferDraw_SetupEdgePerspFull);
}

void tsSpanBufferDraw_SetupPerspFlat(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    SetupTextured(record, cel, true, Light::Flat, level, tsSpanBufferDraw_DrawListPerspFlat,
                  tsSpanBufferDraw_SetupEdgePerspFlat);
}

void tsSpanBufferDraw_SetupPerspGouraud(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, true, Light::Gouraud, 0.0f, tsSpanBufferDraw_DrawListPerspGouraud,
                  tsSpanBufferDraw_SetupEdgePerspGouraud);
}

void tsSpanBufferDraw_SetupPerspFullKeyed(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, true, Light::Full, 0.0f, tsSpanBufferDraw_DrawListPerspFullKeyed,
                  tsSpanBufferDraw_SetupEdgePerspFull);
}

void tsSpanBufferDraw_SetupPerspFlatKeyed(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    SetupTextured(record, cel, true, Light::Flat, level, tsSpanBufferDraw_DrawListPerspFlatKeyed,
                  tsSpanBufferDraw_SetupEdgePerspFlat);
}

void tsSpanBufferDraw_SetupPerspGouraudKeyed(tsSpanPoly* record, tsMaterialCel* cel)
{
    SetupTextured(record, cel, true, Light::Gouraud, 0.0f, tsSpanBufferDraw_DrawListPerspGouraudKeyed,
                  tsSpanBufferDraw_SetupEdgePerspGouraud);
}

int tsSpanBufferDraw_SetupEdgePerspFull(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgePersp<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftPerspFull,
                                 tsSpanBufferDraw_StepEdgeRightPerspFull);
}

int tsSpanBufferDraw_SetupEdgePerspFlat(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgePersp<false>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftPerspFlat,
                                 tsSpanBufferDraw_StepEdgeRightPerspFlat);
}

int tsSpanBufferDraw_SetupEdgePerspGouraud(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    return SetupEdgePersp<true>(edge, record, a, b, tsSpanBufferDraw_StepEdgeLeftPerspGouraud,
                                tsSpanBufferDraw_StepEdgeRightPerspGouraud);
}

void tsSpanBufferDraw_StepEdgeLeftPerspFull(tsSpanEdge* edge)
{
    StepEdgePerspLeft<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightPerspFull(tsSpanEdge* edge)
{
    StepEdgePerspRight<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftPerspFlat(tsSpanEdge* edge)
{
    StepEdgePerspLeft<false>(edge);
}

void tsSpanBufferDraw_StepEdgeRightPerspFlat(tsSpanEdge* edge)
{
    StepEdgePerspRight<false>(edge);
}

void tsSpanBufferDraw_StepEdgeLeftPerspGouraud(tsSpanEdge* edge)
{
    StepEdgePerspLeft<true>(edge);
}

void tsSpanBufferDraw_StepEdgeRightPerspGouraud(tsSpanEdge* edge)
{
    StepEdgePerspRight<true>(edge);
}

void tsSpanBufferDraw_DrawListPerspFull(tsSpanPoly* record)
{
    DrawListPlain(record, Light::Full, true, tsSpanBufferDraw_familyPerspFull);
}

void tsSpanBufferDraw_DrawListPerspFlat(tsSpanPoly* record)
{
    DrawListPlain(record, Light::Flat, true, tsSpanBufferDraw_familyPerspFlat);
}

void tsSpanBufferDraw_DrawListPerspGouraud(tsSpanPoly* record)
{
    DrawListPlain(record, Light::Gouraud, true, tsSpanBufferDraw_familyPerspGouraud);
}

void tsSpanBufferDraw_DrawListPerspFullKeyed(tsSpanPoly* record)
{
    DrawListKeyed(record, Light::Full, true, tsSpanBufferDraw_SpanPerspFullKeyed);
}

void tsSpanBufferDraw_DrawListPerspFlatKeyed(tsSpanPoly* record)
{
    DrawListKeyed(record, Light::Flat, true, tsSpanBufferDraw_SpanPerspFlatKeyed);
}

void tsSpanBufferDraw_DrawListPerspGouraudKeyed(tsSpanPoly* record)
{
    DrawListKeyed(record, Light::Gouraud, true, tsSpanBufferDraw_SpanPerspGouraudKeyed);
}

void tsSpanBufferDraw_SpanPerspFullKeyed(const tsSpan* span)
{
    SpanPerspKeyed<Light::Full>(span);
}

void tsSpanBufferDraw_SpanPerspFlatKeyed(const tsSpan* span)
{
    SpanPerspKeyed<Light::Flat>(span);
}

void tsSpanBufferDraw_SpanPerspGouraudKeyed(const tsSpan* span)
{
    SpanPerspKeyed<Light::Gouraud>(span);
}

void tsSpanBufferDraw_SpanPerspFullWAny(const tsSpan* s)
{
    SpanPerspMember<Light::Full, TSSPANBUFFERDRAW_ANY_WIDTH>(s);
}
void tsSpanBufferDraw_SpanPerspFullW8(const tsSpan* s)
{
    SpanPerspMember<Light::Full, 13>(s);
}
void tsSpanBufferDraw_SpanPerspFullW16(const tsSpan* s)
{
    SpanPerspMember<Light::Full, 12>(s);
}
void tsSpanBufferDraw_SpanPerspFullW32(const tsSpan* s)
{
    SpanPerspMember<Light::Full, 11>(s);
}
void tsSpanBufferDraw_SpanPerspFullW64(const tsSpan* s)
{
    SpanPerspMember<Light::Full, 10>(s);
}
void tsSpanBufferDraw_SpanPerspFullW128(const tsSpan* s)
{
    SpanPerspMember<Light::Full, 9>(s);
}
void tsSpanBufferDraw_SpanPerspFullW256(const tsSpan* s)
{
    SpanPerspMember<Light::Full, 8>(s);
}
void tsSpanBufferDraw_SpanPerspFlatWAny(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, TSSPANBUFFERDRAW_ANY_WIDTH>(s);
}
void tsSpanBufferDraw_SpanPerspFlatW8(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, 13>(s);
}
void tsSpanBufferDraw_SpanPerspFlatW16(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, 12>(s);
}
void tsSpanBufferDraw_SpanPerspFlatW32(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, 11>(s);
}
void tsSpanBufferDraw_SpanPerspFlatW64(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, 10>(s);
}
void tsSpanBufferDraw_SpanPerspFlatW128(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, 9>(s);
}
void tsSpanBufferDraw_SpanPerspFlatW256(const tsSpan* s)
{
    SpanPerspMember<Light::Flat, 8>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudWAny(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, TSSPANBUFFERDRAW_ANY_WIDTH>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudW8(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, 13>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudW16(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, 12>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudW32(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, 11>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudW64(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, 10>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudW128(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, 9>(s);
}
void tsSpanBufferDraw_SpanPerspGouraudW256(const tsSpan* s)
{
    SpanPerspMember<Light::Gouraud, 8>(s);
}

const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyPerspFull[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    tsSpanBufferDraw_SpanPerspFullWAny, tsSpanBufferDraw_SpanPerspFullW8,  tsSpanBufferDraw_SpanPerspFullW16,
    tsSpanBufferDraw_SpanPerspFullW32,  tsSpanBufferDraw_SpanPerspFullW64, tsSpanBufferDraw_SpanPerspFullW128,
    tsSpanBufferDraw_SpanPerspFullW256};
const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyPerspFlat[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    tsSpanBufferDraw_SpanPerspFlatWAny, tsSpanBufferDraw_SpanPerspFlatW8,  tsSpanBufferDraw_SpanPerspFlatW16,
    tsSpanBufferDraw_SpanPerspFlatW32,  tsSpanBufferDraw_SpanPerspFlatW64, tsSpanBufferDraw_SpanPerspFlatW128,
    tsSpanBufferDraw_SpanPerspFlatW256};
const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyPerspGouraud[TSSPANBUFFERDRAW_FAMILY_SIZE] = {
    tsSpanBufferDraw_SpanPerspGouraudWAny, tsSpanBufferDraw_SpanPerspGouraudW8,
    tsSpanBufferDraw_SpanPerspGouraudW16,  tsSpanBufferDraw_SpanPerspGouraudW32,
    tsSpanBufferDraw_SpanPerspGouraudW64,  tsSpanBufferDraw_SpanPerspGouraudW128,
    tsSpanBufferDraw_SpanPerspGouraudW256};

void tsSpanBufferDraw_SpanPerspReference(const tsSpan* span, int lighting)
{
    if (lighting == TS_LIGHTING_FULL)
        SpanPersp<Light::Full, TSSPANBUFFERDRAW_ANY_WIDTH, ChopHelpers>(span);
    else if (lighting == TS_LIGHTING_GOURAUD)
        SpanPersp<Light::Gouraud, TSSPANBUFFERDRAW_ANY_WIDTH, ChopHelpers>(span);
    else
        SpanPersp<Light::Flat, TSSPANBUFFERDRAW_ANY_WIDTH, ChopHelpers>(span);
}

#include "tsSpanBuffer.h"

#include "tsSpanBufferDraw.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include "stdCore.h"
#include "stdDisplay.h"

#include <algorithm>
#include <cstddef>
#include <emmintrin.h>
#include <iterator>

tsSpanPoly tsSpanBuffer_polys[TSSPANBUFFER_MAX_POLYS];
uint32_t tsSpanBuffer_polyCount;
tsSpanEdge tsSpanBuffer_edges[TSSPANBUFFER_MAX_EDGES];
uint32_t tsSpanBuffer_edgeCount;
tsSpan tsSpanBuffer_spans[TSSPANBUFFER_MAX_SPANS];
uint32_t tsSpanBuffer_spanCount;
tsSpanEdge* tsSpanBuffer_rowStart[TSSPANBUFFER_MAX_ROWS];
tsSpanEdge* tsSpanBuffer_rowEnd[TSSPANBUFFER_MAX_ROWS];
uint32_t tsSpanBuffer_firstRow;
uint32_t tsSpanBuffer_lastRow;
uint32_t tsSpanBuffer_row;
tsSpanEdge tsSpanBuffer_head;
tsSpanEdge tsSpanBuffer_tail;
uint32_t tsSpanBuffer_statPolys;
int tsSpanBuffer_noteDepth = 1;

float tsSpanBuffer_recipFloat[TSSPANBUFFER_RECIP_SIZE];
int32_t tsSpanBuffer_recipFixed[TSSPANBUFFER_RECIP_SIZE];

namespace
{
// The rows the last reset emptied, and the clip rectangle of the canvas being drawn: no edge is filed
// outside those rows and no span leaves those columns.
int32_t rowMin = 0;
int32_t rowMax = TSSPANBUFFER_MAX_ROWS - 1;
int32_t colMin = 0;
int32_t colMax = TSSPANBUFFER_RECIP_SIZE - 2;
// A canvas the span buffer cannot draw into is reported once, not on every flush.
bool canvasReported = false;

constexpr int32_t TSSPANBUFFER_FLAT_LIGHT_STEP = 1310;
constexpr uint32_t TSSPANBUFFER_NO_ROW = 0xFFFFFFFF;

// ceilX: the 16.16 ceiling, also of negative values; wraps like the 32-bit sum it is.
inline int32_t CeilX(int32_t x)
{
    return static_cast<int32_t>((static_cast<uint32_t>(x) + 0xFFFFu) & 0xFFFF0000u);
}

// The pixel width of a record on the current row, the index of both reciprocal tables. A polygon whose
// edges cross or reach off the canvas can give any value; it is kept inside the tables.
inline uint32_t PixelWidth(const tsSpanPoly* record)
{
    const tsSpanEdge* left = record->leftEdge;
    const tsSpanEdge* right = record->rightEdge ? record->rightEdge : left;
    const uint32_t w = static_cast<uint32_t>(CeilX(right->x) - CeilX(left->x)) >> 16;
    return w < static_cast<uint32_t>(TSSPANBUFFER_RECIP_SIZE) ? w : TSSPANBUFFER_RECIP_SIZE - 1;
}

using tsSetupFn = void (*)(tsSpanPoly* record, tsMaterialCel* cel);
using tsSetupLevelFn = void (*)(tsSpanPoly* record, tsMaterialCel* cel, float level);

// Textured set-ups: [perspective][keyed].
constexpr tsSetupFn SETUP_TEXTURE_FULL[2][2] = {
    {tsSpanBufferDraw_SetupAffineFull, tsSpanBufferDraw_SetupAffineFullKeyed},
    {tsSpanBufferDraw_SetupPerspFull, tsSpanBufferDraw_SetupPerspFullKeyed}};
constexpr tsSetupLevelFn SETUP_TEXTURE_FLAT[2][2] = {
    {tsSpanBufferDraw_SetupAffineFlat, tsSpanBufferDraw_SetupAffineFlatKeyed},
    {tsSpanBufferDraw_SetupPerspFlat, tsSpanBufferDraw_SetupPerspFlatKeyed}};
constexpr tsSetupFn SETUP_TEXTURE_GOURAUD[2][2] = {
    {tsSpanBufferDraw_SetupAffineGouraud, tsSpanBufferDraw_SetupAffineGouraudKeyed},
    {tsSpanBufferDraw_SetupPerspGouraud, tsSpanBufferDraw_SetupPerspGouraudKeyed}};

// The standard modes' edge steps, and which attributes each adds its steps to besides x. An edge
// with one of them is stepped by the sweep itself (StepUniform), which adds every attribute's step:
// the filing zeroes the attributes and steps the mode leaves alone, so that they stay as they were
// and only the stepped ones change, by the same additions in the same precision.
constexpr uint32_t STEPS_INV_Z = 0x1;
constexpr uint32_t STEPS_UV_OVER_Z = 0x2;
constexpr uint32_t STEPS_UV = 0x4;
constexpr uint32_t STEPS_LIGHT = 0x8;
struct tUniformStep
{
    tsSpanEdgeStepFn step;
    uint32_t steps;
};
constexpr uint32_t PERSP_LEFT = STEPS_INV_Z | STEPS_UV_OVER_Z;
constexpr uint32_t AFFINE = STEPS_INV_Z | STEPS_UV;
// The most common first: perspective modes, then affine, then untextured.
const tUniformStep UNIFORM_STEPS[] = {
    {tsSpanBufferDraw_StepEdgeLeftPerspGouraud, PERSP_LEFT | STEPS_LIGHT},
    {tsSpanBufferDraw_StepEdgeRightPerspGouraud, STEPS_LIGHT},
    {tsSpanBufferDraw_StepEdgeLeftPerspFlat, PERSP_LEFT},
    {tsSpanBufferDraw_StepEdgeRightPerspFlat, 0},
    {tsSpanBufferDraw_StepEdgeLeftPerspFull, PERSP_LEFT},
    {tsSpanBufferDraw_StepEdgeRightPerspFull, 0},
    {tsSpanBufferDraw_StepEdgeLeftAffineGouraud, AFFINE | STEPS_LIGHT},
    {tsSpanBufferDraw_StepEdgeRightAffineGouraud, AFFINE | STEPS_LIGHT},
    {tsSpanBufferDraw_StepEdgeLeftAffineFlat, AFFINE},
    {tsSpanBufferDraw_StepEdgeRightAffineFlat, AFFINE},
    {tsSpanBufferDraw_StepEdgeLeftAffineFull, AFFINE},
    {tsSpanBufferDraw_StepEdgeRightAffineFull, AFFINE},
    {tsSpanBufferDraw_StepEdgeLeftSolidGouraud, STEPS_INV_Z | STEPS_LIGHT},
    {tsSpanBufferDraw_StepEdgeRightSolidGouraud, STEPS_INV_Z | STEPS_LIGHT},
    {tsSpanBufferDraw_StepEdgeLeftSolidFlat, STEPS_INV_Z},
    {tsSpanBufferDraw_StepEdgeRightSolidFlat, STEPS_INV_Z},
    {tsSpanBufferDraw_StepEdgeLeftSolidFull, STEPS_INV_Z},
    {tsSpanBufferDraw_StepEdgeRightSolidFull, STEPS_INV_Z},
    {tsSpanBufferDraw_StepEdgeLeftWire, STEPS_INV_Z},
    {tsSpanBufferDraw_StepEdgeRightWire, STEPS_INV_Z},
};

static_assert(offsetof(tsSpanEdge, uOverZ) == offsetof(tsSpanEdge, invZ) + 4 &&
                  offsetof(tsSpanEdge, vOverZ) == offsetof(tsSpanEdge, invZ) + 8 &&
                  offsetof(tsSpanEdge, floatSpare) == offsetof(tsSpanEdge, invZ) + 12 &&
                  offsetof(tsSpanEdge, dInvZ) == offsetof(tsSpanEdge, invZ) + 16 &&
                  offsetof(tsSpanEdge, dUOverZ) == offsetof(tsSpanEdge, dInvZ) + 4 &&
                  offsetof(tsSpanEdge, dVOverZ) == offsetof(tsSpanEdge, dInvZ) + 8 &&
                  offsetof(tsSpanEdge, dFloatSpare) == offsetof(tsSpanEdge, dInvZ) + 12,
              "an edge's float attributes and their steps are two groups of four lanes");
static_assert(offsetof(tsSpanEdge, v) == offsetof(tsSpanEdge, u) + 4 &&
                  offsetof(tsSpanEdge, light) == offsetof(tsSpanEdge, u) + 8 &&
                  offsetof(tsSpanEdge, intSpare) == offsetof(tsSpanEdge, u) + 12 &&
                  offsetof(tsSpanEdge, du) == offsetof(tsSpanEdge, u) + 16 &&
                  offsetof(tsSpanEdge, dv) == offsetof(tsSpanEdge, du) + 4 &&
                  offsetof(tsSpanEdge, dLight) == offsetof(tsSpanEdge, du) + 8 &&
                  offsetof(tsSpanEdge, dIntSpare) == offsetof(tsSpanEdge, du) + 12,
              "an edge's integer attributes and their steps are two groups of four lanes");

// After a mode's edge set-up: whether the sweep may step the edge itself, and if so the attributes the
// mode leaves alone zeroed.
void ChooseEdgeStep(tsSpanEdge* edge)
{
    edge->uniformStep = 0;
    uint32_t steps = 0;
    bool found = false;
    for (const tUniformStep& u : UNIFORM_STEPS)
        if (edge->step == u.step)
        {
            steps = u.steps;
            found = true;
            break;
        }
    if (!found) return;
    edge->floatSpare = edge->dFloatSpare = 0.0f;
    edge->intSpare = edge->dIntSpare = 0;
    if (!(steps & STEPS_INV_Z)) edge->invZ = edge->dInvZ = 0.0f;
    if (!(steps & STEPS_UV_OVER_Z))
    {
        edge->uOverZ = edge->dUOverZ = 0.0f;
        edge->vOverZ = edge->dVOverZ = 0.0f;
    }
    if (!(steps & STEPS_UV)) edge->u = edge->du = edge->v = edge->dv = 0;
    if (!(steps & STEPS_LIGHT)) edge->light = edge->dLight = 0;
    edge->uniformStep = 1;
}

// One row down an edge of a standard mode: x from its fine value, and every attribute by its step
// (floats in single precision, integers wrapping), as the mode's own step would.
inline void StepUniform(tsSpanEdge* edge)
{
    const __m128 f = _mm_loadu_ps(&edge->invZ);
    const __m128 df = _mm_loadu_ps(&edge->dInvZ);
    _mm_storeu_ps(&edge->invZ, _mm_add_ps(f, df));
    const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&edge->u));
    const __m128i di = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&edge->du));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&edge->u), _mm_add_epi32(i, di));
    tsSpanBuffer_StepX(edge);
}

// Whether record r, entering at edge e, is in front of record q of the covering stack.
bool InFront(const tsSpanPoly* r, const tsSpanEdge* e, const tsSpanPoly* q)
{
    const uint32_t kr = r->sortKey;
    const uint32_t kq = q->sortKey;
    if ((kr & 0xFFFF) == (kq & 0xFFFF))
    {
        // Polygons of one group are layered by the high halves of their keys, whatever their depth.
        if ((kr >> 16) > (kq >> 16)) return true;
        if ((kr >> 16) < (kq >> 16)) return false;
    }
    const tsSpanEdge* ql = q->leftEdge;
    const double zr = e->invZ;
    const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(e->x) - static_cast<uint32_t>(ql->x));
    const double zq = static_cast<double>(ql->invZ) + static_cast<double>(dx) * (1.0 / 65536.0) * q->dInvZdx;
    if (zr > zq) return true;
    if (zr == zq) return r->dInvZdx > q->dInvZdx;
    return false;
}

// The pool is full: its lists are drawn and it starts again.
[[gnu::noinline]] void DrainSpans()
{
    tsSpanBuffer_DrawPendingLists();
}

// Makes the stretch of record r from its visibleFrom up to pixel column x (16.16, whole) a span of
// its list on row y, with the attributes its drawer needs at the span's first pixel. Inlined into the
// row sweep, which calls it for every span.
[[gnu::always_inline]] inline void Emit(tsSpanPoly* r, int32_t x, uint32_t y)
{
    // Columns as 64-bit values so that no edge, however far off the canvas, wraps them.
    int64_t first = r->visibleFrom >> 16;
    int64_t end = x >> 16;
    first = std::max<int64_t>(first, colMin);
    end = std::min<int64_t>(end, static_cast<int64_t>(colMax) + 1);
    if (end <= first) return;

    if (tsSpanBuffer_spanCount >= static_cast<uint32_t>(TSSPANBUFFER_MAX_SPANS)) [[unlikely]]
        DrainSpans();
    tsSpan* s = &tsSpanBuffer_spans[tsSpanBuffer_spanCount++];
    s->x = static_cast<int32_t>(first);
    s->count = static_cast<int32_t>(end - first);
    s->y = static_cast<int32_t>(y);
    s->next = nullptr;

    const tsSpanEdge* left = r->leftEdge;
    // From the exact edge to the first pixel's centre, in 16.16.
    const int32_t d =
        static_cast<int32_t>(static_cast<uint32_t>(s->x) * 65536u - static_cast<uint32_t>(left->x));
    // d / 65536 rounded once to single precision: scaling by a power of two after the rounding of d
    // gives the same float as rounding the exact quotient, whatever the rounding mode.
    const float fd = static_cast<float>(d) * (1.0f / 65536.0f);
    s->invZ = r->dInvZdx * fd + left->invZ;

    if (r->attributes & (TSSPANPOLY_AFFINE | TSSPANPOLY_GOURAUD))
    {
        const tsSpanEdge* right = r->rightEdge ? r->rightEdge : left;
        const int32_t recip = tsSpanBuffer_recipFixed[PixelWidth(r)];
        if (r->attributes & TSSPANPOLY_AFFINE)
        {
            // The row's u and v slopes come from its two edges, not from the polygon's plane.
            const int32_t du = tsSpanBuffer_MulShift(
                static_cast<int32_t>(static_cast<uint32_t>(right->u) - static_cast<uint32_t>(left->u)),
                recip);
            const int32_t dv = tsSpanBuffer_MulShift(
                static_cast<int32_t>(static_cast<uint32_t>(right->v) - static_cast<uint32_t>(left->v)),
                recip);
            s->du = du >> r->mipLevel;
            s->dv = dv >> r->mipLevel;
            s->u = static_cast<int32_t>(static_cast<uint32_t>(tsSpanBuffer_MulShift(d, du)) +
                                        static_cast<uint32_t>(left->u)) >>
                   r->mipLevel;
            s->v = static_cast<int32_t>(static_cast<uint32_t>(tsSpanBuffer_MulShift(d, dv)) +
                                        static_cast<uint32_t>(left->v)) >>
                   r->mipLevel;
        }
        if (r->attributes & TSSPANPOLY_GOURAUD)
        {
            int32_t dl = tsSpanBuffer_MulShift(static_cast<int32_t>(static_cast<uint32_t>(right->light) -
                                                                    static_cast<uint32_t>(left->light)),
                                               recip);
            // The truncated reciprocal lets a constant light creep down; a fall this small is none.
            if (dl < 0 && dl > -TSSPANBUFFER_FLAT_LIGHT_STEP) dl = 0;
            s->dLight = dl;
            s->light = static_cast<int32_t>(static_cast<uint32_t>(tsSpanBuffer_MulShift(d, dl)) +
                                            static_cast<uint32_t>(left->light));
        }
    }
    if (r->attributes & TSSPANPOLY_PERSPECTIVE)
    {
        s->uOverZ = r->dUZdx * fd + left->uOverZ;
        s->vOverZ = r->dVZdx * fd + left->vOverZ;
    }

    if (r->spanTail)
        r->spanTail->next = s;
    else
        r->spanHead = s;
    r->spanTail = s;
}
// ---------------------------------------------------------------------------------------------------
// Noted depth.

// One span's depth to write: columns x..x + count - 1 of its row, from 1/z invZ by dInvZ (16.16).
struct tNote
{
    uint16_t x;
    uint16_t count;
    float invZ;
    int32_t dInvZ;
    int32_t next; // the row's next note, or NO_NOTE
};
static_assert(TSSPANBUFFER_RECIP_SIZE <= 65536, "note columns and counts fit 16 bits");
constexpr int32_t NO_NOTE = -1;

// A row's notes, oldest first, and the current flush's part of them: where it begins and how many
// pixels it covers, valid while the row's stamp is the flush's.
struct tNotedRow
{
    int32_t head;
    int32_t tail;
    int32_t flushFirst;
    int32_t flushCovered;
    uint32_t stamp;
};

// Two pools: the live notes are compacted from one into the other.
tNote notePools[2][TSSPANBUFFER_MAX_NOTES];
tNote* notes = notePools[0];
bool noting = false; // a flush is noting its plain spans' depth
uint32_t noteCount; // entries of the pool in use, live or dropped
tNotedRow notedRows[TSSPANBUFFER_MAX_ROWS];
uint32_t noteStamp = 1;
bool notedRowsReady = false; // every row outside notedFirstRow..notedLastRow is empty
int32_t notedFirstRow = TSSPANBUFFER_MAX_ROWS, notedLastRow = -1;

// The buffer and the drawing rules the notes were made for.
struct tNotedTarget
{
    const tVBuffer* buffer;
    uint8_t* pixels;
    int32_t bytesPerRow, width, height;
    int32_t shift;
    int32_t colMin, colMax; // the flushes' clip columns
};
tNotedTarget noted{};

constexpr tNotedRow EMPTY_ROW{NO_NOTE, NO_NOTE, NO_NOTE, 0, 0};

void EmptyRows()
{
    if (!notedRowsReady)
    {
        std::fill(std::begin(notedRows), std::end(notedRows), EMPTY_ROW);
        notedRowsReady = true;
    }
    for (int32_t y = std::max(notedFirstRow, 0); y <= notedLastRow; ++y)
        notedRows[y] = EMPTY_ROW;
    notedFirstRow = TSSPANBUFFER_MAX_ROWS;
    notedLastRow = -1;
    noteCount = 0;
    // A flush that is noting goes on noting into its rows.
    if (noting)
    {
        notedFirstRow = rowMin;
        notedLastRow = rowMax;
    }
}

bool NotedBuffer(const tsCanvas* canvas)
{
    const tVBuffer* buffer = canvas ? canvas->depthBuffer : nullptr;
    return buffer && buffer == noted.buffer && buffer->pixels == noted.pixels &&
           buffer->format.bytesPerRow == noted.bytesPerRow && buffer->format.width == noted.width &&
           buffer->format.height == noted.height;
}

void WriteNotedRow(int32_t y)
{
    uint8_t* row = noted.pixels + static_cast<ptrdiff_t>(y) * noted.bytesPerRow;
    for (int32_t i = notedRows[y].head; i != NO_NOTE; i = notes[i].next)
    {
        const tNote& n = notes[i];
        tsSpanBufferDraw_WriteDepthRun(row + 2 * static_cast<ptrdiff_t>(n.x), noted.shift, n.count, n.invZ, n.dInvZ);
    }
    notedRows[y] = EMPTY_ROW;
}

void WriteAllNoted()
{
    for (int32_t y = std::max(notedFirstRow, 0); y <= notedLastRow; ++y)
        if (notedRows[y].head != NO_NOTE) WriteNotedRow(y);
    EmptyRows();
}

// Copies the live notes into the other pool, row by row; returns how many there are.
uint32_t CompactNotes()
{
    tNote* to = notes == notePools[0] ? notePools[1] : notePools[0];
    uint32_t n = 0;
    for (int32_t y = std::max(notedFirstRow, 0); y <= notedLastRow; ++y)
    {
        tNotedRow& row = notedRows[y];
        if (row.head == NO_NOTE) continue;
        const int32_t head = static_cast<int32_t>(n);
        for (int32_t i = row.head; i != NO_NOTE; i = notes[i].next)
        {
            to[n] = notes[i];
            to[n].next = static_cast<int32_t>(n + 1);
            ++n;
        }
        to[n - 1].next = NO_NOTE;
        row = {head, static_cast<int32_t>(n - 1), NO_NOTE, 0, 0};
    }
    notes = to;
    noteCount = n;
    return n;
}

// At the start of a flush into the canvas: whether its plain spans' depth is noted, after the notes
// of another buffer or of other rules are dealt with.
bool BeginNotes(const tsCanvas* canvas)
{
    if (!notedRowsReady) EmptyRows();
    const tVBuffer* buffer = canvas->depthBuffer;
    if (!buffer || !buffer->pixels) return false;
    if (!tsSpanBuffer_noteDepth)
    {
        if (notedLastRow >= 0 && NotedBuffer(canvas)) WriteAllNoted();
        return false;
    }
    const tNotedTarget target{buffer, buffer->pixels, buffer->format.bytesPerRow, buffer->format.width,
                              buffer->format.height, canvas->depthShift, colMin, colMax};
    if (notedLastRow >= 0)
    {
        if (!NotedBuffer(canvas))
            EmptyRows();
        else if (noted.shift != target.shift || noted.colMin != target.colMin || noted.colMax != target.colMax)
            WriteAllNoted();
        else if (noteCount > TSSPANBUFFER_MAX_NOTES / 2 && CompactNotes() > TSSPANBUFFER_MAX_NOTES / 4)
            // Notes of rows that no flush covers whole pile up; past a quarter of the pool they are written.
            WriteAllNoted();
    }
    noted = target;
    ++noteStamp;
    // The rows this flush may note.
    notedFirstRow = std::min(notedFirstRow, rowMin);
    notedLastRow = std::max(notedLastRow, rowMax);
    return true;
}

// Notes the depth of a record's spans, each from its first 1/z by dInvZ. The pool's state is kept in
// locals: the stores into the notes would otherwise make every read of it a reload.
void NoteList(const tsSpan* s, int32_t dInvZ)
{
    tNote* const pool = notes;
    uint32_t count = noteCount;
    const uint32_t stamp = noteStamp;
    const int32_t width = noted.colMax - noted.colMin + 1;
    for (; s; s = s->next)
    {
        if (count >= static_cast<uint32_t>(TSSPANBUFFER_MAX_NOTES))
        {
            noteCount = count;
            WriteAllNoted();
            count = 0;
        }
        const int32_t i = static_cast<int32_t>(count++);
        pool[i] = {static_cast<uint16_t>(s->x), static_cast<uint16_t>(s->count), s->invZ, dInvZ, NO_NOTE};
        tNotedRow& row = notedRows[s->y];
        if (row.stamp != stamp)
        {
            row.stamp = stamp;
            row.flushFirst = i;
            row.flushCovered = 0;
        }
        if (row.tail != NO_NOTE)
            pool[row.tail].next = i;
        else
            row.head = i;
        row.tail = i;
        // The spans of one flush never overlap: once this flush's cover the clip columns, the row's older
        // notes would all be overwritten.
        row.flushCovered += s->count;
        if (row.flushCovered == width) row.head = row.flushFirst;
    }
    noteCount = count;
}
} // namespace

int tsSpanBuffer_Startup()
{
    tsSpanBuffer_ForgetNotedDepth();
    return 1;
}

void tsSpanBuffer_Shutdown()
{
    tsSpanBuffer_ForgetNotedDepth();
}

void tsSpanBuffer_ForgetNotedDepth()
{
    notedRowsReady = false;
    EmptyRows();
    noted = {};
}

uint32_t tsSpanBuffer_NotedSpans()
{
    uint32_t n = 0;
    for (int32_t y = std::max(notedFirstRow, 0); y <= notedLastRow; ++y)
        for (int32_t i = notedRows[y].head; i != NO_NOTE; i = notes[i].next)
            ++n;
    return n;
}

void tsSpanBuffer_WriteNotedDepth(const tsCanvas* canvas, int32_t firstRow, int32_t lastRow)
{
    if (notedLastRow < 0 || !NotedBuffer(canvas)) return;
    if (firstRow <= notedFirstRow && lastRow >= notedLastRow)
    {
        WriteAllNoted();
        return;
    }
    const int32_t first = std::max(firstRow, notedFirstRow), last = std::min(lastRow, notedLastRow);
    for (int32_t y = first; y <= last; ++y)
        if (notedRows[y].head != NO_NOTE) WriteNotedRow(y);
}

void tsSpanBuffer_ClearNotedDepth(const tsCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (notedLastRow < 0 || !NotedBuffer(canvas)) return;
    const bool covers = x1 <= noted.colMin && x2 >= noted.colMax;
    const int32_t first = std::max(y1, notedFirstRow), last = std::min(y2, notedLastRow);
    for (int32_t y = first; y <= last; ++y)
        if (notedRows[y].head != NO_NOTE)
        {
            if (covers)
                notedRows[y] = EMPTY_ROW;
            else
                WriteNotedRow(y);
        }
}

void tsSpanBuffer_BuildReciprocalTables()
{
    tsSpanBuffer_recipFloat[0] = TSSPANBUFFER_RECIP_FLOAT_ZERO;
    tsSpanBuffer_recipFixed[0] = TSSPANBUFFER_RECIP_FIXED_ZERO;
    for (int n = 1; n < TSSPANBUFFER_RECIP_SIZE; ++n)
    {
        // The float entry is the correctly rounded 1/n; the fixed one is the integer part of the exact
        // quotient, not of the rounded float (1/3 rounds up in single precision).
        tsSpanBuffer_recipFloat[n] = 1.0f / static_cast<float>(n);
        tsSpanBuffer_recipFixed[n] = 65536 / n;
    }
}

void tsSpanBuffer_Reset()
{
    const tsCanvas* canvas = tsCamera_current ? tsCamera_current->canvas : nullptr;
    if (canvas)
    {
        // Only the rows the canvas clips to are emptied; a clip rectangle reaching beyond the row
        // lists is cut to them rather than written past their end.
        const int first = std::max(canvas->y1, 0);
        const int last = std::min(canvas->y2, TSSPANBUFFER_MAX_ROWS - 1);
        for (int y = first; y <= last; ++y)
        {
            tsSpanBuffer_rowStart[y] = nullptr;
            tsSpanBuffer_rowEnd[y] = nullptr;
        }
        rowMin = first;
        rowMax = last;
    }
    else
    {
        // No rows were emptied, so none may be filed.
        rowMin = 1;
        rowMax = 0;
    }

    tsSpanBuffer_head.x = TSSPANBUFFER_HEAD_X;
    tsSpanBuffer_head.prev = nullptr;
    tsSpanBuffer_head.next = &tsSpanBuffer_tail;
    tsSpanBuffer_tail.x = TSSPANBUFFER_TAIL_X;
    tsSpanBuffer_tail.prev = &tsSpanBuffer_head;
    tsSpanBuffer_tail.next = nullptr;

    tsSpanBuffer_firstRow = 0x7FFFFFFF;
    tsSpanBuffer_lastRow = 0;
    tsSpanBuffer_polyCount = 0;
    tsSpanBuffer_edgeCount = 0;
    tsSpanBuffer_spanCount = 0;
}

void tsSpanBuffer_ResetStats()
{
    tsSpanBuffer_statPolys = 0;
}

int tsSpanBuffer_CanvasFits(const tsCanvas* canvas)
{
    // Row lists exist for rows 0..1023; a row's pixel width indexes the reciprocal tables.
    constexpr tsCanvasNeeds needs{TSCANVAS_USES_DEPTH | TSCANVAS_CLIP_INSIDE, TSSPANBUFFER_RECIP_SIZE - 1,
                                  TSSPANBUFFER_MAX_ROWS};
    return tsCanvas_Check(canvas, needs, nullptr);
}

int tsSpanBuffer_SetupEdgeRows(tsSpanEdge* edge, const tsSpanPoly* record, int a, int b,
                               tsSpanEdgeFrame* frame, int divide)
{
    const tsVector3* v = record->polygon->vertices;
    const int32_t ra = ceilToInt(v[a].y);
    const int32_t rb = ceilToInt(v[b].y);
    if (ra == rb) return 0; // horizontal, or reaching no new row

    int32_t p = a, q = b, top = ra, bottom = rb;
    edge->isLeft = 1;
    if (rb < ra)
    {
        // Running up the screen: the polygon's leaving side.
        p = b;
        q = a;
        top = rb;
        bottom = ra;
        edge->isLeft = 0;
    }
    // Rows top..bottom - 1, cut to the rows the flush has lists for.
    const int64_t first = std::max<int64_t>(top, rowMin);
    const int64_t end = std::min<int64_t>(bottom, static_cast<int64_t>(rowMax) + 1);
    if (end <= first) return 0;
    edge->startRow = static_cast<int32_t>(first);
    edge->rowCount = static_cast<int32_t>(end - first);

    const float xp = v[p].x, yp = v[p].y;
    frame->upper = p;
    frame->lower = q;
    frame->pre = static_cast<float>(first) - yp;
    frame->divide = divide;
    frame->height = v[q].y - yp;
    frame->inv = 1.0f / frame->height;
    frame->slope = divide ? (v[q].x - xp) / frame->height : (v[q].x - xp) * frame->inv;
    frame->xFirst = frame->slope * frame->pre + xp;
    // An edge of one row too is cut by its row where it crosses it: taken at its upper vertex, a
    // nearly level edge would end its polygon's row up to the edge's whole width away from the line,
    // and a neighbour meeting the line along a longer edge would leave that stretch uncovered.
    const tsEdgeLine line =
        tsCache_EdgeEnds(v, record->polygon->edgeLines, record->polygon->vertexCount, p, q);
    tsSpanBuffer_EdgeLine(line.x0, line.y0, line.x1, line.y1, static_cast<int32_t>(first), &edge->xFine,
                          &edge->dxFine);
    edge->x = tsSpanBuffer_FineToFixed(edge->xFine);
    edge->dx = tsSpanBuffer_FineToFixed(edge->dxFine);
    return 1;
}

int tsSpanBuffer_SetupPolygon(tsPolygon* polygon)
{
    if (tsSpanBuffer_polyCount >= static_cast<uint32_t>(TSSPANBUFFER_MAX_POLYS)) return 0;
    // The per-vertex arrays of a record hold 32 entries; the queue never delivers more.
    if (!polygon || !polygon->vertices || polygon->vertexCount < 3 ||
        polygon->vertexCount > TSSPANBUFFER_MAX_VERTICES)
        return 0;

    // The dispatch's own choice of modes, cel and light levels.
    tsPolygonChoice choice;
    if (!tsCache_ChoosePolygon(polygon, &choice)) return 0;
    const int32_t geometry = choice.geometry, lighting = choice.lighting, texture = choice.texture;
    tsMaterialCel* cel = choice.cel;
    const float level = choice.level;

    // Which row of the set-up table the modes select; no row, no drawing.
    bool selected = false;
    if (geometry == TS_GEOMETRY_WIREFRAME)
        selected = lighting >= 0 && lighting <= 4;
    else if (geometry == TS_GEOMETRY_SOLID)
        selected = lighting >= 0 && lighting <= TS_LIGHTING_GOURAUD;
    else if (geometry == TS_GEOMETRY_TEXTURE)
        selected = lighting >= 0 && lighting <= TS_LIGHTING_GOURAUD && texture >= 0 && texture <= 2;
    if (!selected) return 0;

    const bool custom = (polygon->flags & TSPOLYGON_CUSTOM) != 0;
    if (custom ? !polygon->customSetup : tsRender_GetDepthMode() != TS_DEPTH_WRITE) return 0;

    const bool lit = geometry != TS_GEOMETRY_WIREFRAME && lighting != TS_LIGHTING_FULL;
    if (!custom)
    {
        // What the mode set-ups draw from.
        if (!cel) return 0;
        if (lit && (!polygon->colormap || !polygon->colormap->lightTable)) return 0;
        if (geometry == TS_GEOMETRY_TEXTURE && !polygon->texVertices) return 0;
    }
    if (lit && lighting == TS_LIGHTING_GOURAUD && !polygon->intensities) return 0;

    tsSpanPoly* record = &tsSpanBuffer_polys[tsSpanBuffer_polyCount];
    record->polygon = polygon;
    record->sortKey = polygon->sortKey;
    record->spanHead = nullptr;
    record->spanTail = nullptr;
    record->leftEdge = nullptr;
    record->rightEdge = nullptr;
    record->insideCount = 0;
    record->nearer = nullptr;
    record->farther = nullptr;
    record->rowStamp = TSSPANBUFFER_NO_ROW;
    // A set-up that installs nothing leaves a record that draws nothing, never an earlier polygon's
    // operations.
    record->drawList = nullptr;
    record->setupEdge = nullptr;
    record->attributes = 0;
    if (geometry == TS_GEOMETRY_TEXTURE)
        record->attributes |= texture == TS_TEXTURE_AFFINE ? TSSPANPOLY_AFFINE : TSSPANPOLY_PERSPECTIVE;
    if (lit && lighting == TS_LIGHTING_GOURAUD) record->attributes |= TSSPANPOLY_GOURAUD;

    if (custom)
        polygon->customSetup(record, cel, level);
    else if (geometry == TS_GEOMETRY_WIREFRAME)
        tsSpanBufferDraw_SetupWire(record, cel);
    else if (geometry == TS_GEOMETRY_SOLID)
    {
        if (lighting == TS_LIGHTING_FULL)
            tsSpanBufferDraw_SetupSolidFull(record, cel);
        else if (lighting == TS_LIGHTING_GOURAUD)
            tsSpanBufferDraw_SetupSolidGouraud(record, cel);
        else
            tsSpanBufferDraw_SetupSolidDiffuse(record, cel, level);
    }
    else
    {
        const int persp = texture == TS_TEXTURE_AFFINE ? 0 : 1;
        const int keyed = (cel->texture->flags & TSTEXTURE_COLOR_KEY) ? 1 : 0;
        if (lighting == TS_LIGHTING_FULL)
            SETUP_TEXTURE_FULL[persp][keyed](record, cel);
        else if (lighting == TS_LIGHTING_GOURAUD)
            SETUP_TEXTURE_GOURAUD[persp][keyed](record, cel);
        else
            SETUP_TEXTURE_FLAT[persp][keyed](record, cel, level);
    }
    ++tsSpanBuffer_polyCount;
    ++tsSpanBuffer_statPolys;
    return 1;
}

void tsSpanBuffer_AddQueuedPolygons()
{
    const uint32_t queued = std::min<uint32_t>(tsCache_polygonCount, TSCACHE_MAX_POLYGONS);
    for (uint32_t i = 0; i < queued; ++i)
        tsSpanBuffer_SetupPolygon(&tsCache_polygons[i]);

    for (uint32_t i = 0; i < tsSpanBuffer_polyCount; ++i)
    {
        tsSpanPoly* record = &tsSpanBuffer_polys[i];
        if (!record->setupEdge) continue;
        const int32_t n = record->polygon->vertexCount;
        // A polygon's edges go in whole or not at all: one with half its edges filed would never
        // balance its covering count. The pool holds every edge of a full queue, so this only
        // guards the sizing.
        if (tsSpanBuffer_edgeCount + static_cast<uint32_t>(n) > static_cast<uint32_t>(TSSPANBUFFER_MAX_EDGES))
            continue;
        const uint32_t firstEdge = tsSpanBuffer_edgeCount;
        bool fits = true;
        for (int32_t j = 0; j < n; ++j)
        {
            const int32_t k = j + 1 < n ? j + 1 : 0;
            const int32_t a = record->polygon->reversed ? k : j;
            const int32_t b = record->polygon->reversed ? j : k;
            tsSpanEdge* edge = &tsSpanBuffer_edges[tsSpanBuffer_edgeCount];
            if (!record->setupEdge(edge, record, a, b)) continue;
            edge->poly = record;
            ChooseEdgeStep(edge);
            // A polygon's own set-up may file rows the flush has no lists for.
            if (edge->rowCount < 1 || edge->startRow < rowMin || edge->startRow > rowMax ||
                edge->rowCount > rowMax - edge->startRow + 1)
                fits = false;
            ++tsSpanBuffer_edgeCount;
        }
        if (!fits)
        {
            tsSpanBuffer_edgeCount = firstEdge;
            continue;
        }

        for (uint32_t e = firstEdge; e < tsSpanBuffer_edgeCount; ++e)
        {
            tsSpanEdge* edge = &tsSpanBuffer_edges[e];
            const uint32_t start = static_cast<uint32_t>(edge->startRow);
            const uint32_t last = start + static_cast<uint32_t>(edge->rowCount) - 1;
            // In front of the first edge at or right of it, so that of equal x the last filed is first.
            tsSpanEdge** link = &tsSpanBuffer_rowStart[start];
            while (*link && (*link)->x < edge->x)
                link = &(*link)->next;
            edge->next = *link;
            *link = edge;
            edge->nextEnding = tsSpanBuffer_rowEnd[last];
            tsSpanBuffer_rowEnd[last] = edge;
            if (start < tsSpanBuffer_firstRow) tsSpanBuffer_firstRow = start;
            if (last > tsSpanBuffer_lastRow) tsSpanBuffer_lastRow = last;
        }
    }
}

void tsSpanBuffer_ResolveRow()
{
    if (tsSpanBuffer_edgeCount == 0 || tsSpanBuffer_head.next == &tsSpanBuffer_tail) return;

    const uint32_t row = tsSpanBuffer_row;
    tsSpanPoly* front = nullptr;
    for (tsSpanEdge* e = tsSpanBuffer_head.next; e != &tsSpanBuffer_tail; e = e->next)
    {
        tsSpanPoly* r = e->poly;
        if (r->rowStamp != row)
        {
            r->rowStamp = row;
            r->insideCount = 0;
            r->nearer = nullptr;
            r->farther = nullptr;
        }

        if (e->isLeft)
        {
            if (++r->insideCount != 1) continue;
            const int32_t x = CeilX(e->x);
            if (!(r->attributes & TSSPANPOLY_PERSPECTIVE))
            {
                const tsSpanEdge* right = r->rightEdge ? r->rightEdge : r->leftEdge;
                r->dInvZdx = (right->invZ - r->leftEdge->invZ) * tsSpanBuffer_recipFloat[PixelWidth(r)];
                r->dInvZdxFixed = tsSpanBuffer_Fixed(r->dInvZdx);
            }
            if (!front)
            {
                r->nearer = nullptr;
                r->farther = nullptr;
                r->visibleFrom = x;
                front = r;
            }
            else if (InFront(r, e, front))
            {
                Emit(front, x, row);
                r->farther = front;
                front->nearer = r;
                r->nearer = nullptr;
                r->visibleFrom = x;
                front = r;
            }
            else
            {
                tsSpanPoly* p = front;
                tsSpanPoly* q = front->farther;
                while (q && !InFront(r, e, q))
                {
                    p = q;
                    q = q->farther;
                }
                r->nearer = p;
                r->farther = q;
                p->farther = r;
                if (q) q->nearer = r;
            }
        }
        else
        {
            if (--r->insideCount != 0) continue;
            const int32_t x = CeilX(e->x);
            if (r == front)
            {
                Emit(r, x, row);
                front = r->farther;
                if (front)
                {
                    front->visibleFrom = x;
                    front->nearer = nullptr;
                }
            }
            else
            {
                if (r->farther) r->farther->nearer = r->nearer;
                if (r->nearer) r->nearer->farther = r->farther;
            }
        }
    }
}

void tsSpanBuffer_DrawPendingLists()
{
    for (uint32_t i = 0; i < tsSpanBuffer_polyCount; ++i)
    {
        tsSpanPoly* record = &tsSpanBuffer_polys[i];
        if (!record->spanHead) continue;
        if (record->drawList)
        {
            if (!noting)
                record->drawList(record);
            else if (tsSpanBufferDraw_WritesListDepth(record->drawList))
            {
                // Its depth is noted (the drawer's step, which it takes from the record), its colour drawn.
                NoteList(record->spanHead, record->dInvZdxFixed);
                tsSpanBufferDraw_depthNoted = 1;
                record->drawList(record);
                tsSpanBufferDraw_depthNoted = 0;
            }
            else
            {
                // A drawer that writes depth its own way, or reads it, finds its rows as they would be.
                for (const tsSpan* s = record->spanHead; s; s = s->next)
                    if (notedRows[s->y].head != NO_NOTE) WriteNotedRow(s->y);
                record->drawList(record);
            }
        }
        record->spanHead = nullptr;
        record->spanTail = nullptr;
    }
    tsSpanBuffer_spanCount = 0;
}

void tsSpanBuffer_Flush()
{
    const tsCanvas* canvas = tsCamera_current ? tsCamera_current->canvas : nullptr;
    if (!tsSpanBuffer_CanvasFits(canvas))
    {
        if (!canvasReported && stdCore_host)
            STD_REPORT(printError,
                       "The span buffer cannot draw into this canvas: it needs an 8-bit canvas "
                       "of at most %d rows and %d columns; nothing drawn.\n",
                       TSSPANBUFFER_MAX_ROWS, TSSPANBUFFER_RECIP_SIZE - 1);
        canvasReported = true;
        return;
    }
    canvasReported = false;
    rowMin = std::max(rowMin, canvas->y1);
    rowMax = std::min(rowMax, canvas->y2);
    colMin = canvas->x1;
    colMax = canvas->x2;

    tsSpanBuffer_AddQueuedPolygons();
    noting = BeginNotes(canvas);

    for (uint32_t r = tsSpanBuffer_firstRow; r <= tsSpanBuffer_lastRow; ++r)
    {
        tsSpanBuffer_row = r;

        // Merge the row's new edges in one forward pass: both lists are sorted by x.
        tsSpanEdge* cursor = tsSpanBuffer_head.next;
        for (tsSpanEdge* n = tsSpanBuffer_rowStart[r]; n;)
        {
            tsSpanEdge* following = n->next;
            while (n->x > cursor->x)
                cursor = cursor->next;
            n->prev = cursor->prev;
            n->next = cursor;
            cursor->prev->next = n;
            cursor->prev = n;
            if (n->isLeft)
                n->poly->leftEdge = n;
            else
                n->poly->rightEdge = n;
            n = following;
        }

        tsSpanBuffer_ResolveRow();

        for (tsSpanEdge* e = tsSpanBuffer_rowEnd[r]; e; e = e->nextEnding)
        {
            e->prev->next = e->next;
            e->next->prev = e->prev;
        }

        // Step every edge to the next row and keep the list sorted: an edge that overtook its
        // predecessor moves left past every edge with a larger x.
        for (tsSpanEdge* e = tsSpanBuffer_head.next; e != &tsSpanBuffer_tail;)
        {
            tsSpanEdge* following = e->next;
            if (e->uniformStep)
                StepUniform(e);
            else if (e->step)
                e->step(e);
            tsSpanEdge* p = e->prev;
            if (p != &tsSpanBuffer_head && e->x < p->x)
            {
                p->next = e->next;
                e->next->prev = p;
                tsSpanEdge* w = p->prev;
                // The head sentinel stops the walk even for an edge left of -1.0.
                while (w != &tsSpanBuffer_head && e->x < w->x)
                    w = w->prev;
                e->prev = w;
                e->next = w->next;
                w->next->prev = e;
                w->next = e;
            }
            e = following;
        }
    }

    tsSpanBuffer_DrawPendingLists();
    noting = false;
}

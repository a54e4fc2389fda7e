#pragma once
// The span buffer's records, fixed pools and per-row edge lists, and the reciprocal tables that all
// three software rasterisers read.
//
// One flush of the polygon queue gives every queued polygon a record, every non-horizontal edge of it
// an edge node filed under its first and last row, and every stretch of a row where a polygon is the
// nearest a visible-span node in that polygon's list. Everything is module state: a flush allocates
// nothing, and the records are valid from tsSpanBuffer_Reset to the end of the flush that follows it.

#include "stdFloat.h"

#include <cmath>
#include <cstdint>

struct tsCanvas;
struct tsPolygon;
struct tsSpanPoly;
struct tsSpanEdge;
struct tsSpan;

constexpr int TSSPANBUFFER_MAX_POLYS = 1024;
constexpr int TSSPANBUFFER_MAX_VERTICES = 32;
// Room for every edge of a full queue of the largest polygons: an edge pool that ran dry part-way
// through a polygon would leave it with unmatched edges and corrupt the covering counts of every row
// it crosses.
constexpr int TSSPANBUFFER_MAX_EDGES = TSSPANBUFFER_MAX_POLYS * TSSPANBUFFER_MAX_VERTICES;
constexpr int TSSPANBUFFER_MAX_SPANS = 2048; // in use at once; the pending lists are drawn when it fills
constexpr int TSSPANBUFFER_MAX_ROWS = 1024;  // canvas rows 0..1023 have row lists
// Entries of each reciprocal table: every index, a span width or a segment length, stays below it.
constexpr int TSSPANBUFFER_RECIP_SIZE = 2048;
// Whether a canvas of the size lies within the row lists and the reciprocal tables (which the flat
// fillers share): the largest picture every software drawer draws, 2047 x 1024.
constexpr bool tsSpanBuffer_SizeFits(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= TSSPANBUFFER_RECIP_SIZE - 1 && height <= TSSPANBUFFER_MAX_ROWS;
}

constexpr int32_t TSSPANBUFFER_HEAD_X = -65536;     // -1.0 in 16.16: left of every real edge
constexpr int32_t TSSPANBUFFER_TAIL_X = 0x7FFFFFFF; // right of every real edge
constexpr int32_t TSSPANBUFFER_RECIP_FIXED_ZERO = 0x7FFFFFFF;
constexpr float TSSPANBUFFER_RECIP_FLOAT_ZERO = 3.4e38f;

// tsSpanPoly::attributes: what the row sweep interpolates for a record's spans, from the modes its
// set-up was chosen by.
constexpr uint32_t TSSPANPOLY_AFFINE = 0x1;      // u and v from the two edges of each row
constexpr uint32_t TSSPANPOLY_PERSPECTIVE = 0x2; // 1/z, u/z and v/z from the plane gradients
constexpr uint32_t TSSPANPOLY_GOURAUD = 0x4;     // a light level from the two edges of each row

// Operations a mode set-up installs.
using tsSpanDrawListFn = void (*)(tsSpanPoly* record);
using tsSpanSetupEdgeFn = int (*)(tsSpanEdge* edge, tsSpanPoly* record, int a, int b); // 0: edge refused
using tsSpanEdgeStepFn = void (*)(tsSpanEdge* edge);

// The fields the row sweep reads and writes for every edge it passes come first, in one cache line:
// the sweep touches a record at every one of its edges, and the rest of the record only at set-up
// and drawing.
struct alignas(64) tsSpanPoly
{
    // The row on which the sweep last met one of the record's edges: its covering count and stack
    // links start afresh on every row, even if a polygon's own edges left them unbalanced.
    uint32_t rowStamp;
    int32_t insideCount; // entering minus leaving edges passed on the current row
    int32_t visibleFrom; // 16.16: where the current visible stretch began, while in front
    uint32_t attributes; // TSSPANPOLY_ flags
    uint32_t sortKey;    // the polygon's, which orders the records of one group
    float dInvZdx;
    float dUZdx;
    float dVZdx;
    tsSpanEdge* leftEdge;  // the entering edge now in the active list
    tsSpanEdge* rightEdge; // the leaving edge now in the active list
    tsSpanPoly* nearer;    // the covering stack, nearest first
    tsSpanPoly* farther;
    tsSpan* spanHead; // pending visible spans; null when none
    tsSpan* spanTail;
    int32_t mipLevel;
    int32_t dInvZdxFixed; // 16.16, for the depth writers
    tsPolygon* polygon;
    float invZ[TSSPANBUFFER_MAX_VERTICES];   // 1/z per vertex
    float uOverZ[TSSPANBUFFER_MAX_VERTICES]; // perspective textured modes
    float vOverZ[TSSPANBUFFER_MAX_VERTICES];
    float dInvZdy;
    float dUZdy;
    float dVZdy;
    int32_t uBias;
    int32_t vBias;
    float dInvZdx16; // run gradients of the perspective drawers: 16 pixels' worth
    float dUZdx16;
    float dVZdx16;
    tsSpanDrawListFn drawList;
    uint8_t* texels;
    int32_t log2Width;
    int32_t texWidth;
    int32_t colour;
    uint32_t uMask;
    uint32_t vMask;
    uint8_t* lightRow;
    tsSpanSetupEdgeFn setupEdge;
};

// An edge's attributes and their steps a row down lie four to a group, floats and integers apart, so
// that the sweep steps every edge of the standard modes with two vector additions (see
// the filing of edges in tsSpanBuffer_AddQueuedPolygons); the spare lanes and the attributes a mode does not step stay zero.
struct tsSpanEdge
{
    float invZ;
    float uOverZ;
    float vOverZ;
    float floatSpare;
    float dInvZ;
    float dUOverZ;
    float dVOverZ;
    float dFloatSpare;
    int32_t u; // 16.16, as are all the integer attributes below
    int32_t v;
    int32_t light;
    int32_t intSpare;
    int32_t du;
    int32_t dv;
    int32_t dLight;
    int32_t dIntSpare;
    // x and dx with 32 fraction bits, from which x is taken on every row: a 16.16 step truncated and
    // added row after row drifts left by up to a unit a row, and two polygons meeting along one line
    // from edges of different lengths would part, leaving pixel centres between them that neither
    // covers.
    int64_t xFine;
    int64_t dxFine;
    int32_t x;
    int32_t dx;
    int32_t isLeft; // 1: entering edge
    // 1: the sweep steps the edge itself (one of the standard modes' steps, whose unstepped
    // attributes the filing zeroed); 0: it calls step, when there is one.
    int32_t uniformStep;
    tsSpanPoly* poly;
    int32_t startRow; // ceil of the upper vertex's y
    int32_t rowCount; // at least 1 for a stored edge
    tsSpanEdgeStepFn step;
    tsSpanEdge* prev;
    tsSpanEdge* next; // the active list, or the start-row list before the edge is merged into it
    tsSpanEdge* nextEnding;
};

// The textured attributes of a span are integers in affine modes and floats in perspective modes;
// each mode reads the member its set-up and the sweep wrote.
struct tsSpan
{
    int32_t x;
    int32_t count; // at least 1
    int32_t y;
    union
    {
        int32_t u; // affine, shifted right by the record's mip level
        float uOverZ;
    };
    union
    {
        int32_t du; // affine
        float vOverZ;
    };
    int32_t v;  // affine
    int32_t dv; // affine
    float invZ;
    int32_t light; // Gouraud
    int32_t dLight;
    tsSpan* next;
};

extern tsSpanPoly tsSpanBuffer_polys[TSSPANBUFFER_MAX_POLYS];
extern uint32_t tsSpanBuffer_polyCount;
extern tsSpanEdge tsSpanBuffer_edges[TSSPANBUFFER_MAX_EDGES];
extern uint32_t tsSpanBuffer_edgeCount;
extern tsSpan tsSpanBuffer_spans[TSSPANBUFFER_MAX_SPANS];
extern uint32_t tsSpanBuffer_spanCount;
extern tsSpanEdge* tsSpanBuffer_rowStart[TSSPANBUFFER_MAX_ROWS]; // by startRow, ascending x, via next
extern tsSpanEdge* tsSpanBuffer_rowEnd[TSSPANBUFFER_MAX_ROWS];   // by last row, via nextEnding
extern uint32_t tsSpanBuffer_firstRow;
extern uint32_t tsSpanBuffer_lastRow;
extern uint32_t tsSpanBuffer_row;
extern tsSpanEdge tsSpanBuffer_head; // sentinels bounding the active list
extern tsSpanEdge tsSpanBuffer_tail;
extern uint32_t tsSpanBuffer_statPolys; // polygons set up since the last statistics reset

// Entry n is 1/n (float) and 65536/n truncated (16.16); entry 0 holds a huge stand-in. Built once at
// render start-up: a multiplication by an entry replaces a division by a small pixel count.
extern float tsSpanBuffer_recipFloat[TSSPANBUFFER_RECIP_SIZE];
extern int32_t tsSpanBuffer_recipFixed[TSSPANBUFFER_RECIP_SIZE];

// What the common edge rule works out for a mode's edge set-up, which adds its own attributes from
// it: upper vertex p and lower vertex q, the sub-row pre-step from p down to the edge's first row and
// 1 / (yq - yp). Every edge, one row tall or more, takes its values where it crosses its first row.
struct tsSpanEdgeFrame
{
    int32_t upper;
    int32_t lower;
    float pre;
    float inv;
    float height; // yq - yp
    int32_t divide; // 1: slopes are differences divided by the height, not times its reciprocal
    float slope;  // dx/dy
    float xFirst; // x on the first row, in single precision: the modes' attributes start from it
};

// A float as 16.16: the product with 65536 rounded to single precision, then its floor.
inline int32_t tsSpanBuffer_Fixed(float value)
{
    return floorToInt(value * 65536.0f);
}

// Bits 16..47 of the 64-bit product of two 16.16 numbers (or a number and a 16.16 reciprocal).
inline int32_t tsSpanBuffer_MulShift(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

int tsSpanBuffer_Startup();
void tsSpanBuffer_Shutdown();
void tsSpanBuffer_BuildReciprocalTables();
// Empties the row lists of the current camera's canvas rows, the active list and the counts.
void tsSpanBuffer_Reset();
void tsSpanBuffer_ResetStats();

// 1 when the span buffer can draw into the canvas: an 8-bit colour buffer holding the clip rectangle,
// rows within the row lists, narrower than the reciprocal tables, and a depth buffer (when it has one)
// covering the rectangle with a shift below 32.
int tsSpanBuffer_CanvasFits(const tsCanvas* canvas);

// Draws the whole polygon queue: sets every polygon up, sweeps the rows resolving the nearest polygon
// over every stretch, and draws each record's visible spans. Follows tsSpanBuffer_Reset. A canvas
// that does not fit is reported once and nothing is drawn into it.
void tsSpanBuffer_Flush();
// Sets up every queued polygon, then builds and files the edges of every record.
void tsSpanBuffer_AddQueuedPolygons();
// 0 when the polygon is refused: record table full, no geometry in effect, modes that select no
// set-up, or a polygon lacking what its modes draw from (vertices, a cel, texture coordinates,
// intensities or a light table).
int tsSpanBuffer_SetupPolygon(tsPolygon* polygon);
// Resolves row tsSpanBuffer_row over the active edge list into visible spans.
void tsSpanBuffer_ResolveRow();
// Hands every record with pending spans to its list drawer, empties the lists and the span pool.
void tsSpanBuffer_DrawPendingLists();

// Depth noted, written when it is needed. The list drawers that write every pixel of their spans
// untested (tsSpanBufferDraw_WritesListDepth) leave the depth to the flush, which notes each span's
// row, columns, first 1/z and step instead, by rows; a row's notes are written, oldest first, with the
// values the drawers would have stored, when something is about to read or write the row: a
// depth-tested filler (before each polygon, the rows it spans), a depth clear (which drops the notes
// it covers), a flush into the same buffer with another clip rectangle or shift (all rows first), or
// the caller of tsSpanBuffer_WriteNotedDepth. A flush that covers a row whole with noted spans drops
// the row's earlier notes, which its own would overwrite, so a frame that reads only a few rows of
// depth writes only those. The notes belong to one depth buffer: a flush into another canvas's
// depth buffer, and the render library's start-up and shut-down, forget those of the one before
// (it may be gone), as does tsSpanBuffer_ForgetNotedDepth.
constexpr int TSSPANBUFFER_MAX_NOTES = 32768;
// 1 unless changed: flushes note the plain drawers' depth. 0: they leave it to the drawers, which write
// it as they draw (a flush writes the notes still kept for its buffer first).
extern int tsSpanBuffer_noteDepth;
// Writes the notes of rows firstRow..lastRow (cut to the noted rows) when the canvas's depth buffer is
// the noted one; else nothing.
void tsSpanBuffer_WriteNotedDepth(const tsCanvas* canvas, int32_t firstRow = 0,
                                  int32_t lastRow = TSSPANBUFFER_MAX_ROWS - 1);
// Before the canvas's depth buffer is filled over columns x1..x2 of rows y1..y2: the notes of those rows
// are dropped when the fill covers their columns, else written.
void tsSpanBuffer_ClearNotedDepth(const tsCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void tsSpanBuffer_ForgetNotedDepth();
// Notes kept (for the tests): those of rows not yet written or dropped, and the pool's use.
uint32_t tsSpanBuffer_NotedSpans();

// The rule every mode's edge set-up starts with: rows, side, pre-step and 16.16 x and dx, the rows
// cut to those of the current flush's canvas. 0 when the edge covers none of them. The perspective
// modes divide each difference by the edge's height (divide = 1); the others multiply by its
// reciprocal, which can differ in the last unit. x itself is the edge's line at the row, worked out
// in double precision from the two vertices and kept with 32 fraction bits (xFine), so that edges
// along one line agree on every row whichever vertices they run between: a pixel whose centre lies
// inside one of two polygons meeting there is drawn by that one, and one whose centre lies on the
// line by the polygon on its right.
int tsSpanBuffer_SetupEdgeRows(tsSpanEdge* edge, const tsSpanPoly* record, int a, int b,
                               tsSpanEdgeFrame* frame, int divide = 0);
// x of an edge: its fine value rounded to the nearest 1/4096 of a pixel, in 16.16. Edges along one
// line whose vertices were projected apart (a vertex of one polygon lying on another's edge is on it
// only to single precision) agree within a ten-thousandth of a pixel; rounded, they agree exactly on
// the rows where the line passes through a pixel centre, which is where the fill rule decides
// between them.
constexpr int TSSPANBUFFER_X_SNAP_BITS = 20; // of the 32 fraction bits, those below 1/4096
inline int32_t tsSpanBuffer_FineToFixed(int64_t fine)
{
    const uint64_t half = uint64_t{1} << (TSSPANBUFFER_X_SNAP_BITS - 1);
    const uint64_t snapped = (static_cast<uint64_t>(fine) + half) >> TSSPANBUFFER_X_SNAP_BITS;
    return static_cast<int32_t>(snapped << (TSSPANBUFFER_X_SNAP_BITS - 16));
}
// A value with 32 fraction bits, rounded toward minus infinity; beyond +-2^30 (no edge of a canvas
// gets there, but a polygon's own vertices might) it is held there.
inline int64_t tsSpanBuffer_FineX(double value)
{
    constexpr double LIMIT = 1073741824.0 * 4294967296.0;
    const double v = value * 4294967296.0;
    if (!(v > -LIMIT)) return static_cast<int64_t>(-LIMIT);
    if (!(v < LIMIT)) return static_cast<int64_t>(LIMIT);
    return static_cast<int64_t>(std::floor(v));
}
// The edge rule of all three software rasterisers: the x where the line from upper vertex p down to
// lower vertex q crosses row `row`, and its change per row, with 32 fraction bits, worked out in
// double precision from the vertices. An edge one row tall is cut by its row like any other.
inline void tsSpanBuffer_EdgeLine(float xp, float yp, float xq, float yq, int32_t row, int64_t* xFine,
                                  int64_t* dxFine)
{
    const double slope = (static_cast<double>(xq) - xp) / (static_cast<double>(yq) - yp);
    *xFine = tsSpanBuffer_FineX(slope * (static_cast<double>(row) - yp) + xp);
    *dxFine = tsSpanBuffer_FineX(slope);
}
// One row down an edge set up by the rule above.
inline void tsSpanBuffer_StepX(tsSpanEdge* edge)
{
    edge->xFine += edge->dxFine;
    edge->x = tsSpanBuffer_FineToFixed(edge->xFine);
}

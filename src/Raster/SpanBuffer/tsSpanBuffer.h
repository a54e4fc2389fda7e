#pragma once
// The span buffer's records, fixed pools and per-row edge lists, and the reciprocal tables that all
// three software rasterisers read.
//
// One flush of the polygon queue gives every queued polygon a record, every non-horizontal edge of it
// an edge node filed under its first and last row, and every stretch of a row where a polygon is the
// nearest a visible-span node in that polygon's list. Everything is module state: a flush allocates
// nothing, and the records are valid from tsSpanBuffer_Reset to the end of the flush that follows it.

#include <cstdint>

struct tsPolygon;
struct tsSpanPoly;
struct tsSpanEdge;
struct tsSpan;

constexpr int TSSPANBUFFER_MAX_POLYS = 1024;
constexpr int TSSPANBUFFER_MAX_EDGES = 4096;
constexpr int TSSPANBUFFER_MAX_SPANS = 2048; // in use at once; the pending lists are drawn when it fills
constexpr int TSSPANBUFFER_MAX_ROWS = 1024;  // canvas rows 0..1023 have row lists
constexpr int TSSPANBUFFER_MAX_VERTICES = 32;
// Entries of each reciprocal table: every index, a span width or a segment length, stays below it.
constexpr int TSSPANBUFFER_RECIP_SIZE = 2048;

constexpr int32_t TSSPANBUFFER_HEAD_X = -65536;     // -1.0 in 16.16: left of every real edge
constexpr int32_t TSSPANBUFFER_TAIL_X = 0x7FFFFFFF; // right of every real edge
constexpr int32_t TSSPANBUFFER_RECIP_FIXED_ZERO = 0x7FFFFFFF;
constexpr float TSSPANBUFFER_RECIP_FLOAT_ZERO = 3.4e38f;

// Operations a mode set-up installs.
using tsSpanDrawListFn = void (*)(tsSpanPoly* record);
using tsSpanSetupEdgeFn = int (*)(tsSpanEdge* edge, tsSpanPoly* record, int a, int b); // 0: edge refused
using tsSpanEdgeStepFn = void (*)(tsSpanEdge* edge);

struct tsSpanPoly
{
    tsPolygon* polygon;
    float invZ[TSSPANBUFFER_MAX_VERTICES];   // 1/z per vertex
    float uOverZ[TSSPANBUFFER_MAX_VERTICES]; // perspective textured modes
    float vOverZ[TSSPANBUFFER_MAX_VERTICES];
    float dInvZdx;
    float dInvZdy;
    float dUZdx;
    float dUZdy;
    float dVZdx;
    float dVZdy;
    int32_t dInvZdxFixed; // 16.16, for the depth writers
    int32_t uBias;
    int32_t vBias;
    float dInvZdx16; // run gradients of the perspective drawers: 16 pixels' worth
    float dUZdx16;
    float dVZdx16;
    tsSpanDrawListFn drawList;
    tsSpan* spanHead; // pending visible spans; null when none
    tsSpan* spanTail;
    int32_t mipLevel;
    uint8_t* texels;
    int32_t log2Width;
    int32_t texWidth;
    int32_t colour;
    uint32_t uMask;
    uint32_t vMask;
    uint8_t* lightRow;
    tsSpanSetupEdgeFn setupEdge;
    tsSpanEdge* leftEdge;  // the entering edge now in the active list
    tsSpanEdge* rightEdge; // the leaving edge now in the active list
    int32_t visibleFrom;   // 16.16: where the current visible stretch began, while in front
    int32_t insideCount;   // entering minus leaving edges passed on the current row
    tsSpanPoly* nearer;    // the covering stack, nearest first
    tsSpanPoly* farther;
};

struct tsSpanEdge
{
    int32_t isLeft; // 1: entering edge
    tsSpanPoly* poly;
    int32_t startRow; // ceil of the upper vertex's y
    int32_t rowCount; // at least 1 for a stored edge
    float invZ;
    float dInvZ;
    float uOverZ;
    float dUOverZ;
    float vOverZ;
    float dVOverZ;
    int32_t x; // 16.16, as are all the integer attributes below
    int32_t dx;
    int32_t u;
    int32_t du;
    int32_t v;
    int32_t dv;
    int32_t light;
    int32_t dLight;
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

int tsSpanBuffer_Startup();
void tsSpanBuffer_BuildReciprocalTables();
// Empties the row lists of the current camera's canvas rows, the active list and the counts.
void tsSpanBuffer_Reset();
void tsSpanBuffer_ResetStats();

#include "tsSpanBuffer.h"

#include "tsCamera.h"
#include "tsCanvas.h"

#include <algorithm>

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

float tsSpanBuffer_recipFloat[TSSPANBUFFER_RECIP_SIZE];
int32_t tsSpanBuffer_recipFixed[TSSPANBUFFER_RECIP_SIZE];

int tsSpanBuffer_Startup()
{
    return 1;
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

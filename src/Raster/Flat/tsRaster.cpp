#include "tsRaster.h"

#include "stdFloat.h"

#include <cmath>

tsRasterPlaneVertices tsRaster_ChoosePlaneVertices(const tsVector3* v, int32_t count, int32_t top, int32_t bottom)
{
    if (count == 3) return {0, 1, 2};
    auto next = [count](int32_t i) { return i + 1 < count ? i + 1 : 0; };
    auto prev = [count](int32_t i) { return i > 0 ? i - 1 : count - 1; };

    // The side to walk: away from a neighbouring bottom vertex, else away from the first vertex after
    // the top one when that lies (within a pixel) on the line from top to bottom, where the three
    // would give no plane.
    const int32_t n = next(top);
    int32_t third = n;
    bool backwards;
    if (n == bottom)
    {
        backwards = true;
        third = prev(top);
    }
    else if (prev(top) == bottom)
        backwards = false;
    else
    {
        const int32_t offTop = truncToInt(v[n].x - v[top].x);
        const int32_t offBottom = truncToInt(v[n].x - v[bottom].x);
        if (offTop >= -1 && offTop <= 1 && offBottom >= -1 && offBottom <= 1)
            backwards = true;
        else if (v[bottom].x == v[top].x)
            backwards = false; // a vertical line: every vertex is off it
        else
        {
            const float lineY =
                v[top].y + (v[n].x - v[top].x) * (v[bottom].y - v[top].y) / (v[bottom].x - v[top].x);
            backwards = std::fabs(v[n].y - lineY) < 1.0f;
        }
    }

    // The walked vertex farthest across from the middle of top and bottom; of equal distances the first.
    // The walk is bounded by the vertex count in case top and bottom coincide.
    const float middle = (v[top].x + v[bottom].x) * 0.5f;
    float best = 0.0f;
    int32_t i = backwards ? prev(top) : next(top);
    for (int32_t k = 0; i != bottom && k < count; ++k, i = backwards ? prev(i) : next(i))
    {
        const float distance = std::fabs(v[i].x - middle);
        if (distance > best)
        {
            best = distance;
            third = i;
        }
    }
    return {top, bottom, third};
}

#include "stdRect.h"

#include <algorithm>
#include <bit>

// Edges are compared in 64 bits: a rectangle near the end of the int32 range must not wrap into a
// false match.
namespace
{
int64_t Right(const tRect& r)
{
    return static_cast<int64_t>(r.x) + r.width;
}

int64_t Bottom(const tRect& r)
{
    return static_cast<int64_t>(r.y) + r.height;
}

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

int stdRect_Touches(const tRect* a, const tRect* b)
{
    if (!a || !b) return 0;
    return a->x <= Right(*b) && b->x <= Right(*a) && a->y <= Bottom(*b) && b->y <= Bottom(*a);
}

int stdRect_Overlaps(const tRect* a, const tRect* b)
{
    if (!a || !b) return 0;
    return a->x < Right(*b) && b->x < Right(*a) && a->y < Bottom(*b) && b->y < Bottom(*a);
}

tRect* stdRect_Union(tRect* a, const tRect* b)
{
    if (!a || !b) return a;
    const int64_t right = std::max(Right(*a), Right(*b));
    const int64_t bottom = std::max(Bottom(*a), Bottom(*b));
    const int32_t x = std::min(a->x, b->x);
    const int32_t y = std::min(a->y, b->y);
    a->x = x;
    a->y = y;
    a->width = Clamp32(right - x);
    a->height = Clamp32(bottom - y);
    return a;
}

uint32_t stdRect_Checksum(const void* data, size_t length, uint32_t seed)
{
    uint32_t h = seed;
    if (!data) return h;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        h = bytes[i] ^ std::rotl(h, 1);
    return h;
}

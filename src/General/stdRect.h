#pragma once
// Rectangle helpers and the rotate-XOR byte checksum the engine runs over world data.

#include <cstddef>
#include <cstdint>

// Covers x .. x + width - 1 and y .. y + height - 1.
struct tRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// 1 when the rectangles overlap or share an edge; 0 otherwise or for a null argument.
int stdRect_Touches(const tRect* a, const tRect* b);

// 1 when they share a non-empty area; 0 otherwise or for a null argument.
int stdRect_Overlaps(const tRect* a, const tRect* b);

// Grows a to the smallest rectangle holding both; returns a.
tRect* stdRect_Union(tRect* a, const tRect* b);

// h = seed, then for every byte: h = byte XOR (h rotated left by one bit).
uint32_t stdRect_Checksum(const void* data, size_t length, uint32_t seed);

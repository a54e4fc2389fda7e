#pragma once
// A growable array of fixed-size items, kept inside its owner's record (the menu lists use it).

#include <cstdint>

constexpr uint32_t STDDARRAY_TAG = 0xDA88DA88; // set while initialised; cleared by a failed growth

struct tDarray
{
    void* data; // capacity x itemSize bytes, null while capacity is 0
    int itemSize;
    int capacity;
    int count;
    uint32_t tag;
};

// Returns 0 for a match, like a comparison.
using tDarrayMatchFn = int (*)(void* userData, void* item);

int stdDarray_Init(tDarray* array, int itemSize, int capacity);
void stdDarray_Free(tDarray* array);
void* stdDarray_Append(tDarray* array);
void* stdDarray_Get(tDarray* array, int index);
void stdDarray_Clear(tDarray* array);
int stdDarray_Find(tDarray* array, tDarrayMatchFn match, void* userData);

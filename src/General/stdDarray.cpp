/*
 * Keeps equal-sized items in one host-allocated block that doubles when full. Init must come
 * first, since it sets the item size and the tag Append checks. Append returns a new slot for the
 * caller to fill; growth may move the block, so item pointers should not be held across an Append.
 */
#include "stdDarray.h"

#include "stdCore.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace
{
constexpr int DARRAY_FIRST_CAPACITY = 4;

size_t BytesFor(const tDarray* array, int capacity)
{
    return static_cast<size_t>(array->itemSize) * static_cast<size_t>(capacity);
}
} // namespace

int stdDarray_Init(tDarray* array, int itemSize, int capacity)
{
    if (!array) return 0;
    *array = {};
    if (itemSize <= 0 || capacity < 0) return 0;
    array->itemSize = itemSize;
    array->tag = STDDARRAY_TAG;
    if (capacity == 0) return 1;

    array->data = stdCore_host->alloc(BytesFor(array, capacity));
    if (!array->data)
    {
        STD_REPORT(printError, "Ran out of memory initializing Darray.\n");
        // Tag and item size stay set with capacity 0, so a later Append asks for memory again.
        return 0;
    }
    array->capacity = capacity;
    return 1;
}

void stdDarray_Free(tDarray* array)
{
    if (!array) return;
    if (array->data) stdCore_host->free(array->data);
    // Item size and tag are kept, so the array still passes Append's check.
    array->data = nullptr;
    array->capacity = 0;
    array->count = 0;
}

void* stdDarray_Append(tDarray* array)
{
    if (!array || array->tag != STDDARRAY_TAG) return nullptr;
    if (array->count == array->capacity)
    {
        void* data = nullptr;
        int capacity = 0;
        // Doubling a larger capacity would overflow int; data then stays null and the failure path
        // runs.
        if (array->capacity <= INT_MAX / 2)
        {
            // Capacity 0 or 1 becomes 4, then 8; 3 becomes 6.
            capacity =
                array->capacity * 2 < DARRAY_FIRST_CAPACITY ? DARRAY_FIRST_CAPACITY : array->capacity * 2;
            data = stdCore_host->realloc(array->data, BytesFor(array, capacity));
        }
        if (!data)
        {
            // The old storage is still ours after a failed resize: release it rather than lose it.
            if (array->data) stdCore_host->free(array->data);
            *array = {};
            STD_REPORT(printError, "Ran out of memory reallocating data for Darray.\n");
            return nullptr;
        }
        array->data = data;
        array->capacity = capacity;
    }
    array->count++;
    return stdDarray_Get(array, array->count - 1);
}

void* stdDarray_Get(tDarray* array, int index)
{
    return static_cast<char*>(array->data) + static_cast<ptrdiff_t>(array->itemSize) * index;
}

void stdDarray_Clear(tDarray* array)
{
    if (!array) return;
    // Zeroes the whole capacity, not just count items, so slots reused by Append start as zeros.
    if (array->data) memset(array->data, 0, BytesFor(array, array->capacity));
    array->count = 0;
}

int stdDarray_Find(tDarray* array, tDarrayMatchFn match, void* userData)
{
    if (!array || !match) return -1;
    for (int i = 0; i < array->count; i++)
    {
        // Among duplicates the lowest index wins.
        if (match(userData, stdDarray_Get(array, i)) == 0) return i;
    }
    return -1;
}

#pragma once
// A counting wrapper around a host table's allocator slots.

#include "stdHostServices.h"

#include <cstddef>

// Counts the blocks live through a host table's allocator slots, so a sweep can see that a refused
// (or loaded and freed) input gave back everything it took. Install it before anything is allocated
// through the table; one is live at a time.
class CountingAllocator
{
public:
    explicit CountingAllocator(tHostServices* table) : table(table)
    {
        realAlloc = table->alloc;
        realFree = table->free;
        realRealloc = table->realloc;
        live = 0;
        table->alloc = Alloc;
        table->free = Free;
        table->realloc = Realloc;
    }
    ~CountingAllocator()
    {
        table->alloc = realAlloc;
        table->free = realFree;
        table->realloc = realRealloc;
    }
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    static int Live() { return live; }

private:
    static void* Alloc(size_t size)
    {
        void* block = realAlloc(size);
        if (block) ++live;
        return block;
    }
    static void Free(void* block)
    {
        if (block) --live;
        realFree(block);
    }
    static void* Realloc(void* block, size_t size)
    {
        void* grown = realRealloc(block, size);
        if (!block && grown) ++live;
        if (block && size == 0 && !grown) --live;
        return grown;
    }

    tHostServices* table;
    static inline void* (*realAlloc)(size_t);
    static inline void (*realFree)(void*);
    static inline void* (*realRealloc)(void*, size_t);
    static inline int live;
};

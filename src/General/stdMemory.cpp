#include "stdMemory.h"

#include "stdCore.h"

#include <cstdlib>
#include <cstring>

tMemoryStats stdMemory_stats;

namespace
{
constexpr uint16_t POOL_END = static_cast<uint16_t>(STDMEMORY_POOL_FREE_BYTES);
constexpr const char* BOGUS_FREE_TEXT = "Attempting to dispose a bogus or already-disposed-of block!";

struct tPoolDescriptor
{
    uint8_t* base;
    tMemoryPoolHeader* hint; // the pool's largest free block, so a full pool is passed over unwalked
    uint32_t largest;        // payload of the hint block, 0 when none
    int created;             // stays set once the descriptor has held a pool, even after its release
};

// Heap blocks carry {total size, 0}: the zero sits where a pool block keeps its owner.
struct tHeapHeader
{
    uint32_t total;
    uint32_t owner;
};
static_assert(sizeof(tHeapHeader) == STDMEMORY_POOL_HEADER);

tPoolDescriptor pools[STDMEMORY_NUM_POOLS];
int started;
int leakReportEnabled;

uint16_t SizeOf(const tMemoryPoolHeader* h)
{
    return h->size & STDMEMORY_BLOCK_SIZE_MASK;
}

bool IsUsed(const tMemoryPoolHeader* h)
{
    return (h->size & STDMEMORY_BLOCK_USED) != 0;
}

tMemoryPoolHeader* At(uint8_t* base, size_t offset)
{
    return reinterpret_cast<tMemoryPoolHeader*>(base + offset);
}

tMemoryPoolHeader* Step(tMemoryPoolHeader* h, ptrdiff_t bytes)
{
    return reinterpret_cast<tMemoryPoolHeader*>(reinterpret_cast<uint8_t*>(h) + bytes);
}

uint32_t OwnerWordOf(const void* payload)
{
    uint32_t owner;
    memcpy(&owner, static_cast<const uint8_t*>(payload) - sizeof(uint32_t), sizeof owner);
    return owner;
}

void* HeapAlloc(size_t n)
{
    // The header's size word is 32 bits: a request whose total does not fit is refused.
    if (n > UINT32_MAX - sizeof(tHeapHeader)) return nullptr;
    auto* block = static_cast<tHeapHeader*>(malloc(n + sizeof(tHeapHeader)));
    if (!block) return nullptr;
    block->total = static_cast<uint32_t>(n + sizeof(tHeapHeader));
    block->owner = 0;
    return block + 1;
}

tHeapHeader* HeapHeaderOf(void* payload)
{
    return static_cast<tHeapHeader*>(payload) - 1;
}

int CreatePool(int index)
{
    auto* base = static_cast<uint8_t*>(malloc(STDMEMORY_POOL_BYTES));
    if (!base) return 0;
    const uint32_t owner = static_cast<uint32_t>(index) + 1;
    *At(base, 0) = {POOL_END, 0, owner};
    *At(base, POOL_END) = {0, POOL_END, owner};

    tPoolDescriptor& pool = pools[index];
    pool.base = base;
    pool.hint = At(base, 0);
    pool.largest = POOL_END - STDMEMORY_POOL_HEADER;
    pool.created = 1;
    return 1;
}

void RefreshHint(tPoolDescriptor& pool)
{
    // A header-only block holds nothing, so it never becomes the hint.
    pool.hint = nullptr;
    pool.largest = 0;
    uint16_t best = STDMEMORY_POOL_HEADER;
    for (size_t offset = 0; offset < POOL_END;)
    {
        tMemoryPoolHeader* h = At(pool.base, offset);
        const uint16_t size = SizeOf(h);
        if (size == 0) break;
        if (!IsUsed(h) && size > best)
        {
            best = size;
            pool.hint = h;
        }
        offset += size;
    }
    if (pool.hint) pool.largest = best - STDMEMORY_POOL_HEADER;
}

tMemoryPoolHeader* PoolAlloc(int index, uint16_t need)
{
    tPoolDescriptor& pool = pools[index];

    tMemoryPoolHeader* chosen = nullptr;
    uint16_t chosenSize = 0;
    for (size_t offset = 0; offset < POOL_END;)
    {
        tMemoryPoolHeader* h = At(pool.base, offset);
        const uint16_t size = SizeOf(h);
        if (size == 0) break;
        // Strictly smaller excess only, so the first of equal fits wins.
        if (!IsUsed(h) && size >= need && (!chosen || size < chosenSize))
        {
            chosen = h;
            chosenSize = size;
            // Nothing later can beat an exact fit, and it is already the first of its equals.
            if (size == need) break;
        }
        offset += size;
    }
    if (!chosen) return nullptr;

    const uint32_t owner = static_cast<uint32_t>(index) + 1;
    chosen->size = need | STDMEMORY_BLOCK_USED;
    chosen->owner = owner;
    if (chosenSize > need)
    {
        const uint16_t rest = chosenSize - need;
        *Step(chosen, need) = {rest, need, owner};
        Step(chosen, chosenSize)->prevSize = rest;
    }
    if (chosen == pool.hint) RefreshHint(pool);
    return chosen;
}

// The pool block in front of a payload whose owner word names a pool, or null when the header is not
// one this allocator could have handed out. Only memory inside the named pool is read, so a stale or
// foreign pointer is refused without touching anything it cannot vouch for.
tMemoryPoolHeader* ValidPoolBlock(void* payload, uint32_t owner, tPoolDescriptor** poolOut)
{
    if (owner < 1 || owner > static_cast<uint32_t>(STDMEMORY_NUM_POOLS)) return nullptr;
    tPoolDescriptor& pool = pools[owner - 1];
    if (!pool.base) return nullptr;

    const uintptr_t base = reinterpret_cast<uintptr_t>(pool.base);
    const uintptr_t header = reinterpret_cast<uintptr_t>(payload) - STDMEMORY_POOL_HEADER;
    if (header < base || header - base >= POOL_END || (header - base) % STDMEMORY_ALIGN != 0) return nullptr;
    const size_t offset = header - base;

    // The boundary tags on both sides must agree with this block, as they do for every real block.
    tMemoryPoolHeader* h = At(pool.base, offset);
    const uint16_t size = SizeOf(h);
    if (!IsUsed(h) || size < STDMEMORY_POOL_HEADER || size % STDMEMORY_ALIGN != 0 || offset + size > POOL_END)
        return nullptr;
    if (At(pool.base, offset + size)->prevSize != size) return nullptr;
    if ((h->prevSize == 0) != (offset == 0) || h->prevSize > offset || h->prevSize % STDMEMORY_ALIGN != 0)
        return nullptr;
    if (h->prevSize != 0 && SizeOf(At(pool.base, offset - h->prevSize)) != h->prevSize) return nullptr;

    *poolOut = &pool;
    return h;
}

void WarnBogus()
{
    if (stdCore_host) STD_REPORT(printWarning, "%s", BOGUS_FREE_TEXT);
}

void PoolFree(tPoolDescriptor& pool, tMemoryPoolHeader* h)
{
    uint16_t size = SizeOf(h);
    tMemoryPoolHeader* start = h;

    tMemoryPoolHeader* next = Step(h, size);
    if (SizeOf(next) != 0 && !IsUsed(next)) // the terminator has size 0 and is never merged
        size += SizeOf(next);
    if (h->prevSize != 0)
    {
        tMemoryPoolHeader* prev = Step(h, -static_cast<ptrdiff_t>(h->prevSize));
        if (!IsUsed(prev))
        {
            start = prev;
            size += SizeOf(prev);
        }
    }
    start->size = size;
    start->owner = h->owner;
    Step(start, size)->prevSize = size;

    if (size - STDMEMORY_POOL_HEADER > pool.largest)
    {
        if (size == POOL_END)
        {
            free(pool.base);
            pool.base = nullptr;
            pool.hint = nullptr;
            pool.largest = 0;
        }
        else
        {
            pool.hint = start;
            pool.largest = size - STDMEMORY_POOL_HEADER;
        }
    }
}
} // namespace

void* stdMemory_Alloc(size_t n)
{
    if (n > STDMEMORY_LARGE_THRESHOLD) return HeapAlloc(n);

    const uint16_t m = static_cast<uint16_t>((n + STDMEMORY_ALIGN - 1) & ~(STDMEMORY_ALIGN - 1));
    // An empty request still needs a header-sized block, which only a pool with a payload-bearing
    // free block is sure to have; a released pool (largest 0) must never be picked.
    const uint32_t wanted = m ? m : STDMEMORY_ALIGN;

    int index = -1;
    for (int i = 0; i < STDMEMORY_NUM_POOLS && pools[i].created; i++)
    {
        if (pools[i].base && pools[i].largest >= wanted)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        for (int i = 0; i < STDMEMORY_NUM_POOLS; i++)
        {
            if (!pools[i].created || !pools[i].base)
            {
                index = i;
                break;
            }
        }
        if (index < 0 || !CreatePool(index)) return HeapAlloc(m);
    }

    tMemoryPoolHeader* block = PoolAlloc(index, static_cast<uint16_t>(m + STDMEMORY_POOL_HEADER));
    if (!block) return HeapAlloc(m);
    return block + 1;
}

void stdMemory_Free(void* payload)
{
    if (!payload) return;
    const uint32_t owner = OwnerWordOf(payload);
    if (owner == 0)
    {
        free(HeapHeaderOf(payload));
        return;
    }
    tPoolDescriptor* pool = nullptr;
    tMemoryPoolHeader* h = ValidPoolBlock(payload, owner, &pool);
    if (!h)
    {
        WarnBogus();
        return;
    }
    PoolFree(*pool, h);
}

void* stdMemory_Realloc(void* payload, size_t n)
{
    if (!payload) return stdMemory_Alloc(n);
    if (n == 0)
    {
        stdMemory_Free(payload);
        return nullptr;
    }

    size_t oldPayload;
    const uint32_t owner = OwnerWordOf(payload);
    if (owner == 0)
    {
        oldPayload = HeapHeaderOf(payload)->total - sizeof(tHeapHeader);
    }
    else
    {
        tPoolDescriptor* pool = nullptr;
        tMemoryPoolHeader* h = ValidPoolBlock(payload, owner, &pool);
        if (!h)
        {
            WarnBogus();
            return nullptr;
        }
        oldPayload = SizeOf(h) - STDMEMORY_POOL_HEADER;
    }

    void* moved = stdMemory_Alloc(n);
    if (!moved) return nullptr;
    memcpy(moved, payload, n < oldPayload ? n : oldPayload);
    stdMemory_Free(payload);
    return moved;
}

int stdMemory_LivePools()
{
    int live = 0;
    for (const tPoolDescriptor& pool : pools)
        live += pool.base != nullptr;
    return live;
}

int stdMemory_Startup()
{
    memset(&stdMemory_stats, 0, sizeof stdMemory_stats);
    started = 1;
    return 1;
}

void stdMemory_Shutdown()
{
    started = 0;
}

// Tracking allocator -------------------------------------------------------------------------------

namespace
{
constexpr uint8_t TRACKED_NEW_FILL = 0xCC;
constexpr uint8_t TRACKED_FREED_FILL = 0xDD;

tMemoryBlockHeader* TrackedHeaderOf(void* payload)
{
    return static_cast<tMemoryBlockHeader*>(payload) - 1;
}

void WriteTrailingGuard(tMemoryBlockHeader* h)
{
    // The payload size need not be a multiple of 4, so the trailing word may sit unaligned.
    const uint32_t guard = STDMEMORY_GUARD;
    memcpy(reinterpret_cast<uint8_t*>(h + 1) + h->size, &guard, sizeof guard);
}

void NotePeak()
{
    if (stdMemory_stats.bytesAllocated > stdMemory_stats.peakBytes)
        stdMemory_stats.peakBytes = stdMemory_stats.bytesAllocated;
}

bool TrackedSizeFits(size_t n)
{
    return n <= static_cast<size_t>(INT32_MAX) - STDMEMORY_TRACKED_OVERHEAD;
}
} // namespace

void* stdMemory_TrackedAlloc(size_t n, const char* sourceFile, int line)
{
    if (!TrackedSizeFits(n)) return nullptr;
    auto* h = static_cast<tMemoryBlockHeader*>(stdCore_host->alloc(n + STDMEMORY_TRACKED_OVERHEAD));
    if (!h) return nullptr;

    h->number = stdMemory_stats.blocksAllocated;
    h->self = h;
    h->size = static_cast<int32_t>(n);
    h->sourceFile = sourceFile;
    h->line = line;
    h->guard = STDMEMORY_GUARD;
    memset(h + 1, TRACKED_NEW_FILL, n);
    WriteTrailingGuard(h);

    // Newest first; the list head is shaped like a header so unlinking needs no special case.
    tMemoryBlockHeader* head = &stdMemory_stats.head;
    h->prev = head;
    h->next = head->next;
    if (head->next) head->next->prev = h;
    head->next = h;

    stdMemory_stats.bytesAllocated += h->size;
    NotePeak();
    stdMemory_stats.blocksAllocated++;
    return h + 1;
}

void stdMemory_TrackedFree(void* payload)
{
    if (!payload) return;
    tMemoryBlockHeader* h = TrackedHeaderOf(payload);
    memset(payload, TRACKED_FREED_FILL, static_cast<size_t>(h->size));
    if (h->prev) h->prev->next = h->next;
    if (h->next) h->next->prev = h->prev;
    stdMemory_stats.bytesAllocated -= h->size;
    stdMemory_stats.blocksAllocated--;
    stdCore_host->free(h);
}

void* stdMemory_TrackedRealloc(void* payload, size_t n, const char* sourceFile, int line)
{
    if (!payload) return stdMemory_TrackedAlloc(n, sourceFile, line);
    if (n == 0)
    {
        stdMemory_TrackedFree(payload);
        return nullptr;
    }
    if (!TrackedSizeFits(n)) return nullptr;

    tMemoryBlockHeader* old = TrackedHeaderOf(payload);
    const int32_t oldSize = old->size;
    auto* h = static_cast<tMemoryBlockHeader*>(stdCore_host->realloc(old, n + STDMEMORY_TRACKED_OVERHEAD));
    if (!h) return nullptr;

    h->self = h;
    h->size = static_cast<int32_t>(n);
    h->sourceFile = sourceFile;
    h->line = line;
    h->guard = STDMEMORY_GUARD;
    WriteTrailingGuard(h);
    if (h->prev) h->prev->next = h;
    if (h->next) h->next->prev = h;

    stdMemory_stats.bytesAllocated += h->size - oldSize;
    NotePeak();
    return h + 1;
}

int stdMemory_EnableLeakReport()
{
    if (leakReportEnabled) return 0;
    leakReportEnabled = 1;
    return 1;
}

int stdMemory_ReportLeaks()
{
    if (leakReportEnabled && (stdMemory_stats.bytesAllocated || stdMemory_stats.blocksAllocated) &&
        stdCore_host && stdCore_host->printError)
    {
        stdCore_host->printError("File\tLine\tSize\tNumber\n\n");
        for (const tMemoryBlockHeader* h = stdMemory_stats.head.next; h; h = h->next)
            stdCore_host->printError("%s\t%d\t%d\t%d\n\n", h->sourceFile ? h->sourceFile : "", h->line,
                                     h->size, h->number);
    }
    leakReportEnabled = 0;
    return 0;
}

#include "stdMemory.h"

#include "stdCore.h"

#include <bit>
#include <cstdlib>
#include <cstring>

// Under AddressSanitizer every byte of a pool that no caller owns is poisoned: block headers, free
// blocks and the rounding slack after each payload. Otherwise an overrun from one small block into the
// next, or a write into a freed block, stays inside one big host allocation and goes unseen.
#if defined(__SANITIZE_ADDRESS__)
#define STDMEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STDMEMORY_ASAN 1
#endif
#endif

#ifdef STDMEMORY_ASAN
#include <sanitizer/asan_interface.h>
// The allocator's own bookkeeping lives in the poisoned bytes (headers, free-list links), so the
// functions that keep it are built without the checks; they touch nothing a caller owns.
#define STDMEMORY_BOOKKEEPING __attribute__((no_sanitize("address")))
#else
#define STDMEMORY_BOOKKEEPING
#endif

tMemoryStats stdMemory_stats;

namespace
{
constexpr uint16_t POOL_END = static_cast<uint16_t>(STDMEMORY_POOL_FREE_BYTES);
constexpr const char* BOGUS_FREE_TEXT = "Attempting to dispose a bogus or already-disposed-of block!";

// The free blocks of a pool are kept in lists by size class, chained through the owner words they do
// not need while free: the word holds LINK_TAG | previous << 16 | next, offsets from the pool's base.
// Invariant: each list holds exactly the pool's free blocks of its class (header-only fragments
// included, the terminator never), and a class's bit in the mask is set while its list is not empty.
// The best fit and the hint therefore look at one or two lists instead of walking every block of the
// pool. Classes rise with size without overlapping, so the first class from the request's own that has
// a block large enough holds the best fit; within a list the order carries no meaning, so every search
// breaks ties by address, which picks the very block a walk from the base would pick.
// The tag bit keeps a linked owner word above every descriptor number and away from 0, so freeing the
// payload of a free block still names no pool and is refused, never taken for a heap block.
constexpr uint32_t LINK_TAG = 0x80000000u;
constexpr uint16_t NO_LINK = 0x7FFF; // beyond every block offset, and fits beside the tag bit
static_assert(POOL_END < NO_LINK);

// One class per block size up to 512 bytes, where nearly every request falls; above that one class
// per power of two (513..1024, ..., 16385..32768), searched by size within the list.
constexpr int EXACT_CLASSES = 64;
constexpr uint16_t EXACT_CLASS_LIMIT = EXACT_CLASSES * STDMEMORY_ALIGN;
constexpr int NUM_CLASSES = EXACT_CLASSES + 6;
constexpr int MASK_WORDS = (NUM_CLASSES + 63) / 64;

struct tPoolDescriptor
{
    uint8_t* base;
    tMemoryPoolHeader* hint;        // the pool's largest free block, so a full pool is passed over unwalked
    uint32_t largest;               // payload of the hint block, 0 when none
    int created;                    // stays set once the descriptor has held a pool, even after its release
    uint64_t classMask[MASK_WORDS]; // bit set per class whose free list is not empty
    uint16_t freeHead[NUM_CLASSES]; // offset of each class's first free block, NO_LINK when none
};

// Heap blocks carry {total size, 0}: the zero sits where a pool block keeps its owner.
struct tHeapHeader
{
    uint32_t total;
    uint32_t owner;
};
static_assert(sizeof(tHeapHeader) == STDMEMORY_POOL_HEADER);

tPoolDescriptor pools[STDMEMORY_NUM_POOLS];

void Poison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n)
{
#ifdef STDMEMORY_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

void Unpoison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n)
{
#ifdef STDMEMORY_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}
int started;
int leakReportEnabled;

STDMEMORY_BOOKKEEPING uint16_t SizeOf(const tMemoryPoolHeader* h)
{
    return h->size & STDMEMORY_BLOCK_SIZE_MASK;
}

STDMEMORY_BOOKKEEPING bool IsUsed(const tMemoryPoolHeader* h)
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

uint16_t OffsetOf(const tPoolDescriptor& pool, const tMemoryPoolHeader* h)
{
    return static_cast<uint16_t>(reinterpret_cast<const uint8_t*>(h) - pool.base);
}

STDMEMORY_BOOKKEEPING uint16_t NextFree(const tMemoryPoolHeader* h)
{
    return static_cast<uint16_t>(h->owner & 0xFFFF);
}

STDMEMORY_BOOKKEEPING uint16_t PrevFree(const tMemoryPoolHeader* h)
{
    return static_cast<uint16_t>((h->owner & ~LINK_TAG) >> 16);
}

STDMEMORY_BOOKKEEPING void SetLinks(tMemoryPoolHeader* h, uint16_t prev, uint16_t next)
{
    h->owner = LINK_TAG | static_cast<uint32_t>(prev) << 16 | next;
}

constexpr int ClassOf(uint16_t size)
{
    if (size <= EXACT_CLASS_LIMIT) return size / STDMEMORY_ALIGN - 1;
    // Sizes 513..1024 are the ones whose size - 1 is 10 bits wide, 1025..2048 11 bits, and so on.
    return EXACT_CLASSES + std::bit_width(size - 1u) - std::bit_width(EXACT_CLASS_LIMIT - 1u) - 1;
}
static_assert(ClassOf(EXACT_CLASS_LIMIT + STDMEMORY_ALIGN) == EXACT_CLASSES);
static_assert(ClassOf(POOL_END) == NUM_CLASSES - 1);

// The first class at or above `from` with a free block, -1 when none.
int NextClass(const tPoolDescriptor& pool, int from)
{
    for (int w = from / 64; w < MASK_WORDS; w++)
    {
        uint64_t bits = pool.classMask[w];
        if (w == from / 64) bits &= ~uint64_t{0} << (from % 64);
        if (bits) return w * 64 + std::countr_zero(bits);
    }
    return -1;
}

// The highest class with a free block, -1 when none.
int LastClass(const tPoolDescriptor& pool)
{
    for (int w = MASK_WORDS - 1; w >= 0; w--)
        if (pool.classMask[w]) return w * 64 + 63 - std::countl_zero(pool.classMask[w]);
    return -1;
}

// Files a free block under the class of its current size.
STDMEMORY_BOOKKEEPING void LinkFree(tPoolDescriptor& pool, tMemoryPoolHeader* h)
{
    const int c = ClassOf(SizeOf(h));
    const uint16_t offset = OffsetOf(pool, h);
    const uint16_t head = pool.freeHead[c];
    SetLinks(h, NO_LINK, head);
    if (head != NO_LINK)
    {
        tMemoryPoolHeader* next = At(pool.base, head);
        SetLinks(next, offset, NextFree(next));
    }
    pool.freeHead[c] = offset;
    pool.classMask[c / 64] |= uint64_t{1} << (c % 64);
}

// Takes a free block out of its list; its size must still be the one it was filed under.
STDMEMORY_BOOKKEEPING void UnlinkFree(tPoolDescriptor& pool, tMemoryPoolHeader* h)
{
    const uint16_t prev = PrevFree(h);
    const uint16_t next = NextFree(h);
    if (prev != NO_LINK)
    {
        tMemoryPoolHeader* p = At(pool.base, prev);
        SetLinks(p, PrevFree(p), next);
    }
    else
    {
        const int c = ClassOf(SizeOf(h));
        pool.freeHead[c] = next;
        if (next == NO_LINK) pool.classMask[c / 64] &= ~(uint64_t{1} << (c % 64));
    }
    if (next != NO_LINK)
    {
        tMemoryPoolHeader* n = At(pool.base, next);
        SetLinks(n, prev, NextFree(n));
    }
}

STDMEMORY_BOOKKEEPING uint32_t OwnerWordOf(const void* payload)
{
    // Byte by byte: the library's copy would be checked, and a bogus pointer need not be aligned.
    uint32_t owner;
    const uint8_t* from = static_cast<const uint8_t*>(payload) - sizeof owner;
    auto* to = reinterpret_cast<uint8_t*>(&owner);
    for (size_t i = 0; i < sizeof owner; i++)
        to[i] = from[i];
    return owner;
}

STDMEMORY_BOOKKEEPING void* HeapAlloc(size_t n)
{
    // The header's size word is 32 bits: a request whose total does not fit is refused.
    if (n > UINT32_MAX - sizeof(tHeapHeader)) return nullptr;
    auto* block = static_cast<tHeapHeader*>(malloc(n + sizeof(tHeapHeader)));
    if (!block) return nullptr;
    block->total = static_cast<uint32_t>(n + sizeof(tHeapHeader));
    block->owner = 0;
    Poison(block, sizeof *block);
    return block + 1;
}

tHeapHeader* HeapHeaderOf(void* payload)
{
    return static_cast<tHeapHeader*>(payload) - 1;
}

STDMEMORY_BOOKKEEPING size_t HeapPayloadBytes(void* payload)
{
    return HeapHeaderOf(payload)->total - sizeof(tHeapHeader);
}

STDMEMORY_BOOKKEEPING int CreatePool(int index)
{
    auto* base = static_cast<uint8_t*>(malloc(STDMEMORY_POOL_BYTES));
    if (!base) return 0;
    const uint32_t owner = static_cast<uint32_t>(index) + 1;
    *At(base, 0) = {POOL_END, 0, 0};
    *At(base, POOL_END) = {0, POOL_END, owner};

    tPoolDescriptor& pool = pools[index];
    pool.base = base;
    for (uint16_t& head : pool.freeHead)
        head = NO_LINK;
    for (uint64_t& word : pool.classMask)
        word = 0;
    LinkFree(pool, At(base, 0));
    pool.hint = At(base, 0);
    pool.largest = POOL_END - STDMEMORY_POOL_HEADER;
    pool.created = 1;
    Poison(base, STDMEMORY_POOL_BYTES);
    return 1;
}

// Makes the hint the first (lowest) free block of the greatest size; a header-only block holds
// nothing, so it never becomes the hint.
STDMEMORY_BOOKKEEPING void RefreshHint(tPoolDescriptor& pool)
{
    pool.hint = nullptr;
    pool.largest = 0;
    const int c = LastClass(pool);
    if (c <= ClassOf(STDMEMORY_POOL_HEADER)) return;

    uint16_t best = 0;
    uint16_t bestOffset = NO_LINK;
    for (uint16_t offset = pool.freeHead[c]; offset != NO_LINK;)
    {
        tMemoryPoolHeader* h = At(pool.base, offset);
        const uint16_t size = SizeOf(h);
        if (size > best || (size == best && offset < bestOffset))
        {
            best = size;
            bestOffset = offset;
        }
        offset = NextFree(h);
    }
    pool.hint = At(pool.base, bestOffset);
    pool.largest = best - STDMEMORY_POOL_HEADER;
}

STDMEMORY_BOOKKEEPING tMemoryPoolHeader* PoolAlloc(int index, uint16_t need)
{
    tPoolDescriptor& pool = pools[index];

    // Smallest excess, then lowest address: the first of equal fits in the pool's order. Only the
    // request's own class can hold blocks too small for it; any later class beats none.
    uint16_t chosenSize = 0;
    uint16_t chosenOffset = NO_LINK;
    for (int c = NextClass(pool, ClassOf(need)); c >= 0 && chosenOffset == NO_LINK;
         c = NextClass(pool, c + 1))
    {
        for (uint16_t offset = pool.freeHead[c]; offset != NO_LINK;)
        {
            tMemoryPoolHeader* h = At(pool.base, offset);
            const uint16_t size = SizeOf(h);
            if (size >= need && (chosenOffset == NO_LINK || size < chosenSize ||
                                 (size == chosenSize && offset < chosenOffset)))
            {
                chosenSize = size;
                chosenOffset = offset;
            }
            offset = NextFree(h);
        }
    }
    if (chosenOffset == NO_LINK) return nullptr;

    tMemoryPoolHeader* chosen = At(pool.base, chosenOffset);
    UnlinkFree(pool, chosen);
    chosen->size = need | STDMEMORY_BLOCK_USED;
    chosen->owner = static_cast<uint32_t>(index) + 1;
    if (chosenSize > need)
    {
        const uint16_t rest = chosenSize - need;
        tMemoryPoolHeader* restBlock = Step(chosen, need);
        restBlock->size = rest;
        restBlock->prevSize = need;
        LinkFree(pool, restBlock);
        Step(chosen, chosenSize)->prevSize = rest;
    }
    if (chosen == pool.hint) RefreshHint(pool);
    return chosen;
}

// The pool block in front of a payload whose owner word names a pool, or null when the header is not
// one this allocator could have handed out. Only memory inside the named pool is read, so a stale or
// foreign pointer is refused without touching anything it cannot vouch for.
STDMEMORY_BOOKKEEPING tMemoryPoolHeader* ValidPoolBlock(void* payload, uint32_t owner, tPoolDescriptor** poolOut)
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

STDMEMORY_BOOKKEEPING void PoolFree(tPoolDescriptor& pool, tMemoryPoolHeader* h)
{
    uint16_t size = SizeOf(h);
    tMemoryPoolHeader* start = h;
    Poison(h + 1, size - STDMEMORY_POOL_HEADER);

    tMemoryPoolHeader* next = Step(h, size);
    if (SizeOf(next) != 0 && !IsUsed(next)) // the terminator has size 0 and is never merged
    {
        UnlinkFree(pool, next);
        size += SizeOf(next);
    }
    if (h->prevSize != 0)
    {
        tMemoryPoolHeader* prev = Step(h, -static_cast<ptrdiff_t>(h->prevSize));
        if (!IsUsed(prev))
        {
            UnlinkFree(pool, prev); // it grows, so it moves to another class
            start = prev;
            size += SizeOf(prev);
        }
    }
    start->size = size;
    LinkFree(pool, start);
    Step(start, size)->prevSize = size;

    if (size - STDMEMORY_POOL_HEADER > pool.largest)
    {
        if (size == POOL_END)
        {
            Unpoison(pool.base, STDMEMORY_POOL_BYTES);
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
    Unpoison(block + 1, n); // the rounding slack after the payload stays poisoned
    return block + 1;
}

void stdMemory_Free(void* payload)
{
    if (!payload) return;
    const uint32_t owner = OwnerWordOf(payload);
    if (owner == 0)
    {
        Unpoison(HeapHeaderOf(payload), sizeof(tHeapHeader));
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
        oldPayload = HeapPayloadBytes(payload);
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
    // The whole old block is copied, slack included (the caller's size is not recorded), and freed
    // right after, which poisons it again.
    const size_t kept = n < oldPayload ? n : oldPayload;
    Unpoison(payload, kept);
    memcpy(moved, payload, kept);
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

int stdMemory_PoolView(int index, tMemoryPoolView* view)
{
    if (index < 0 || index >= STDMEMORY_NUM_POOLS || !view || !pools[index].base) return 0;
    const tPoolDescriptor& pool = pools[index];
    view->base = pool.base;
    view->hintOffset = pool.hint ? OffsetOf(pool, pool.hint) : -1;
    view->largest = pool.largest;
    return 1;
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

uint8_t* TrailingGuardOf(tMemoryBlockHeader* h)
{
    return reinterpret_cast<uint8_t*>(h + 1) + h->size;
}

// The trailing guard is poisoned while the block is live, so a sanitizer build reports the overrun
// that a release build only leaves in the guard; it is unpoisoned before the host gets the block back.
void WriteTrailingGuard(tMemoryBlockHeader* h)
{
    // The payload size need not be a multiple of 4, so the trailing word may sit unaligned.
    const uint32_t guard = STDMEMORY_GUARD;
    memcpy(TrailingGuardOf(h), &guard, sizeof guard);
    Poison(TrailingGuardOf(h), sizeof guard);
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
    Unpoison(TrailingGuardOf(h), sizeof(uint32_t));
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
    Unpoison(TrailingGuardOf(old), sizeof(uint32_t));
    auto* h = static_cast<tMemoryBlockHeader*>(stdCore_host->realloc(old, n + STDMEMORY_TRACKED_OVERHEAD));
    if (!h)
    {
        Poison(TrailingGuardOf(old), sizeof(uint32_t));
        return nullptr;
    }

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

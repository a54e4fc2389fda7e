#pragma once
// The default allocator behind the host table's alloc, free and realloc slots, and the tracking
// allocator used by development builds to find leaks.
//
// Small requests are carved out of large pools by a best-fit sub-allocator with boundary tags, so the
// thousands of little records a level makes (names, hash entries, list items, script values) do not
// each cost a general heap block. Larger requests go to the heap behind a small header of their own.

#include <cstddef>
#include <cstdint>

constexpr int STDMEMORY_NUM_POOLS = 1057;
constexpr size_t STDMEMORY_POOL_BYTES = 0x7C00;    // keeps every block size within 15 bits
constexpr size_t STDMEMORY_LARGE_THRESHOLD = 4096; // requests above this go to the heap
constexpr size_t STDMEMORY_ALIGN = 8;              // request granularity; keeps pointer fields aligned
constexpr uint16_t STDMEMORY_BLOCK_USED = 0x8000;  // allocated bit of a pool block's size word
constexpr uint16_t STDMEMORY_BLOCK_SIZE_MASK = 0x7FFF;
constexpr uint32_t STDMEMORY_GUARD = 0x12345678; // tracking allocator's guard words

// The 8 bytes in front of every payload the pools hand out. The owner is the pool descriptor's index
// plus one; 0 marks a heap block, whose header is {total size, 0} instead. While a pool block is free
// its owner word links it to the pool's other free blocks instead, and never reads as an owner.
struct tMemoryPoolHeader
{
    uint16_t size;     // whole block including this header; STDMEMORY_BLOCK_USED while allocated
    uint16_t prevSize; // size of the block just before, 0 for a pool's first block
    uint32_t owner;
};
static_assert(sizeof(tMemoryPoolHeader) == 8);

// A free pool block whose size is exactly the header (the remainder of a near-exact fit).
constexpr size_t STDMEMORY_POOL_HEADER = sizeof(tMemoryPoolHeader);
// The single free block of a fresh pool; the terminator header follows it.
constexpr size_t STDMEMORY_POOL_FREE_BYTES = STDMEMORY_POOL_BYTES - STDMEMORY_POOL_HEADER;

void* stdMemory_Alloc(size_t size);
void stdMemory_Free(void* payload);
void* stdMemory_Realloc(void* payload, size_t size);

// Number of descriptors holding a pool right now (released pools do not count).
int stdMemory_LivePools();

// A pool as a test follows it: where its memory starts and its largest-free hint.
struct tMemoryPoolView
{
    const uint8_t* base;
    int32_t hintOffset; // from base, -1 when the pool has no free block with a payload
    uint32_t largest;   // payload bytes of the hint block, 0 when none
};

// Fills `view` for the descriptor at `index` (0-based); 0 when it holds no pool.
int stdMemory_PoolView(int index, tMemoryPoolView* view);

int stdMemory_Startup();
void stdMemory_Shutdown();

// Tracking allocator -------------------------------------------------------------------------------

struct tMemoryBlockHeader
{
    int32_t number; // live blocks when this one was allocated
    tMemoryBlockHeader* self;
    int32_t size;
    const char* sourceFile;
    int32_t line;
    tMemoryBlockHeader* prev;
    tMemoryBlockHeader* next;
    uint32_t guard;
};

// A tracked block's host allocation: the header, the payload and the trailing guard word.
constexpr size_t STDMEMORY_TRACKED_OVERHEAD = sizeof(tMemoryBlockHeader) + sizeof(uint32_t);

struct tMemoryStats
{
    int32_t bytesAllocated;
    int32_t blocksAllocated;
    int32_t peakBytes;
    tMemoryBlockHeader head; // only its next link is used: the newest block
};

// Read as it stands by the developer console commands.
extern tMemoryStats stdMemory_stats;

void* stdMemory_TrackedAlloc(size_t size, const char* sourceFile, int line);
void stdMemory_TrackedFree(void* payload);
void* stdMemory_TrackedRealloc(void* payload, size_t size, const char* sourceFile, int line);

int stdMemory_EnableLeakReport();
int stdMemory_ReportLeaks();

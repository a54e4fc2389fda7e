/*
 * Tests two allocators. The pool allocator is checked by reading the 8-byte headers in front of
 * its payloads, first in small hand-laid layouts and then over a long random sequence replayed
 * against a simple model. The tracking allocator takes its memory through the host function table,
 * which its fixture points at recording or failing functions, and is checked through its block
 * list, guards and totals. Pool layouts are asserted from a pool's first block, so no test may
 * leave a block allocated. Sanitizer builds add child-process tests for accesses to bytes that no
 * caller owns.
 */
#include "stdMemory.h"

#include "support/sanitizer.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr const char* BOGUS_TEXT = "Attempting to dispose a bogus or already-disposed-of block!";

// The header of the block starting `offset` bytes after the header of `payload`'s block.
tMemoryPoolHeader HeaderAt(const void* payload, ptrdiff_t offset = 0)
{
    tMemoryPoolHeader h;
    // Steps back from the payload to its header, then on by `offset`, so HeaderAt(p, 16) is the
    // header after a 16-byte block. Headers are poisoned in sanitizer builds, so the bytes are
    // fetched with RawCopy and not through a cast pointer.
    RawCopy(&h, static_cast<const uint8_t*>(payload) - sizeof h + offset, sizeof h);
    return h;
}

uint16_t SizeOf(const tMemoryPoolHeader& h)
{
    // The size field also carries the used flag, which has to be masked off before sizes are
    // compared.
    return h.size & STDMEMORY_BLOCK_SIZE_MASK;
}

bool IsUsed(const tMemoryPoolHeader& h)
{
    return (h.size & STDMEMORY_BLOCK_USED) != 0;
}

uint8_t* Bytes(void* p)
{
    return static_cast<uint8_t*>(p);
}

bool AllEqual(const void* p, size_t n, uint8_t value)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return std::all_of(b, b + n, [value](uint8_t x) { return x == value; });
}

// Pool layouts are asserted from a pool's first block, so every test here starts with no pool alive
// and leaves none behind (CTest also runs each test in a process of its own).
class MemoryPoolTest : public ::testing::Test
{
protected:
    TestHost host;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so one leaking test does not
        // produce misleading layout failures in the next.
        ASSERT_EQ(stdMemory_LivePools(), 0) << "an earlier test left pool blocks allocated";
    }
    void TearDown() override
    {
        EXPECT_EQ(stdMemory_LivePools(), 0) << "the test did not free every pool block";
    }
};

TEST_F(MemoryPoolTest, RequestsRoundUpToEightBytesPlusHeader)
{
    struct Case
    {
        size_t request;
        uint16_t blockSize;
    };
    // The block size is the request rounded up to a multiple of 8, plus 8 for the header: 9
    // becomes 16 + 8 = 24, and 4095 becomes 4096 + 8 = 4104. A request of 0 is a header alone.
    const Case cases[] = {{0, 8}, {1, 16}, {7, 16}, {8, 16}, {9, 24}, {16, 24}, {4095, 4104}, {4096, 4104}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* p = stdMemory_Alloc(c.request);
        ASSERT_NE(p, nullptr);
        const tMemoryPoolHeader h = HeaderAt(p);
        EXPECT_EQ(SizeOf(h), c.blockSize) << "request " << c.request;
        EXPECT_TRUE(IsUsed(h));
        // The owner is the pool's index plus one, which leaves 0 free to mark heap blocks. These
        // eight blocks fit together in the first pool.
        EXPECT_EQ(h.owner, 1u) << "request " << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        stdMemory_Free(p);
}

TEST_F(MemoryPoolTest, EmptyRequestsGetDistinctBlocks)
{
    // An empty block is a header with no payload, so its pointer is the address of the next
    // block's header. It is unique and can be freed, but not a single byte may be written through
    // it.
    void* a = stdMemory_Alloc(0);
    void* b = stdMemory_Alloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(SizeOf(HeaderAt(a)), 8);
    stdMemory_Free(a);
    stdMemory_Free(b);
    EXPECT_TRUE(TestHost::warnings.empty());
}

TEST_F(MemoryPoolTest, FreshPoolIsOneFreeBlockAndATerminator)
{
    void* p = stdMemory_Alloc(8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeaderAt(p).prevSize, 0);
    // The first block takes 16 bytes and the rest of the pool stays one free block. A header's
    // prevSize repeats the size of the block before it, which lets a free find its left neighbour;
    // 0 marks the first block.
    const tMemoryPoolHeader rest = HeaderAt(p, 16);
    EXPECT_FALSE(IsUsed(rest));
    EXPECT_EQ(SizeOf(rest), STDMEMORY_POOL_FREE_BYTES - 16);
    EXPECT_EQ(rest.prevSize, 16);
    // The terminator sits just past the usable bytes. Its size of 0 ends a forward walk, and its
    // prevSize still has to follow changes to the last block.
    const tMemoryPoolHeader end = HeaderAt(p, STDMEMORY_POOL_FREE_BYTES);
    EXPECT_EQ(end.size, 0);
    EXPECT_EQ(end.prevSize, STDMEMORY_POOL_FREE_BYTES - 16);
    stdMemory_Free(p);
}

TEST_F(MemoryPoolTest, LargeRequestsComeFromTheHeapWithTheirTotalInTheHeader)
{
    void* pooled = stdMemory_Alloc(4096);
    void* large = stdMemory_Alloc(4097);
    ASSERT_NE(pooled, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_NE(HeaderAt(pooled).owner, 0u);

    uint32_t words[2];
    RawCopy(words, Bytes(large) - 8, sizeof words);
    // A heap block uses the same 8 bytes as two 32-bit words. The first is the unrounded total,
    // 4097 + 8 = 4105; the second lies where a pool header keeps its owner, and its 0 tells the
    // two kinds apart.
    EXPECT_EQ(words[0], 4105u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 8, 0u);
    memset(large, 0x5A, 4097); // the whole payload is ours

    stdMemory_Free(large);
    stdMemory_Free(pooled);
}

TEST_F(MemoryPoolTest, RequestsWhoseTotalCannotBeRecordedAreRefused)
{
    EXPECT_EQ(stdMemory_Alloc(SIZE_MAX), nullptr);
    // Adding the 8-byte header gives exactly 2^32, one more than the 32-bit total can hold. With
    // SIZE_MAX the addition itself would wrap.
    EXPECT_EQ(stdMemory_Alloc(size_t{UINT32_MAX} - 7), nullptr);
}

TEST_F(MemoryPoolTest, BestFitTakesTheSmallestExcessAndTheFirstOfEquals)
{
    // Holes of 72, 40, 40 and 56 bytes, kept apart by 16-byte fences, then the pool's tail.
    void* fence1 = stdMemory_Alloc(8);
    void* hole72 = stdMemory_Alloc(64);
    void* fence2 = stdMemory_Alloc(8);
    void* hole40a = stdMemory_Alloc(32);
    void* fence3 = stdMemory_Alloc(8);
    void* hole40b = stdMemory_Alloc(32);
    void* fence4 = stdMemory_Alloc(8);
    void* hole56 = stdMemory_Alloc(48);
    void* fence5 = stdMemory_Alloc(8);
    // Four fences of 16 bytes plus 72 + 40 + 40 + 56 make 272, which proves that the blocks lie
    // side by side in the order they were requested.
    ASSERT_EQ(Bytes(fence5) - Bytes(fence1), 272);
    for (void* hole : {hole72, hole40a, hole40b, hole56})
        stdMemory_Free(hole);

    // 32 bytes need a 40-byte block. Both 40-byte holes fit exactly, and the lower address wins.
    EXPECT_EQ(stdMemory_Alloc(32), hole40a) << "exact fit, first of two";
    EXPECT_EQ(stdMemory_Alloc(32), hole40b) << "exact fit, second of two";
    EXPECT_EQ(stdMemory_Alloc(40), hole56) << "excess 8 beats excess 24";

    // The 8 bytes left of the 56-byte hole are a header-only free block before fence5.
    const tMemoryPoolHeader fragment = HeaderAt(hole56, 48);
    EXPECT_FALSE(IsUsed(fragment));
    EXPECT_EQ(SizeOf(fragment), 8);
    EXPECT_EQ(HeaderAt(fence5).prevSize, 8);

    EXPECT_EQ(stdMemory_Alloc(64), hole72);

    // Only an empty request fits the fragment; anything else goes to the tail.
    void* elsewhere = stdMemory_Alloc(8);
    EXPECT_GT(Bytes(elsewhere), Bytes(fence5));
    void* empty = stdMemory_Alloc(0);
    // The empty block takes over the 8-byte fragment, so its payload pointer coincides with the
    // header of fence5.
    EXPECT_EQ(Bytes(empty), Bytes(fence5) - 8);

    for (void* p :
         {fence1, hole72, fence2, hole40a, fence3, hole40b, fence4, hole56, fence5, elsewhere, empty})
        stdMemory_Free(p);
}

TEST_F(MemoryPoolTest, AdjacentFreesMergeWhateverTheOrder)
{
    std::array<int, 3> order = {0, 1, 2};
    // next_permutation visits all six orders only when it starts from the sorted one. Between them
    // the orders cover joining with the block after, the block before, and both at once, as when
    // the middle block goes last.
    do
    {
        void* blocks[3] = {stdMemory_Alloc(16), stdMemory_Alloc(24), stdMemory_Alloc(32)}; // 24+32+40 bytes
        // Without the fence the third block would merge with the pool's free tail and the merged
        // size would not be 96.
        void* fence = stdMemory_Alloc(8);
        for (int i : order)
            stdMemory_Free(blocks[i]);

        const tMemoryPoolHeader merged = HeaderAt(blocks[0]);
        EXPECT_FALSE(IsUsed(merged));
        EXPECT_EQ(SizeOf(merged), 96);
        // The block after a merged one must learn the new size, or a later free of it would look
        // for its left neighbour in the wrong place.
        EXPECT_EQ(HeaderAt(fence).prevSize, 96);

        void* combined = stdMemory_Alloc(88);
        EXPECT_EQ(combined, blocks[0]);
        EXPECT_EQ(HeaderAt(combined).size, 96 | STDMEMORY_BLOCK_USED) << "an exact fit leaves no remainder";
        stdMemory_Free(combined);
        stdMemory_Free(fence);
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_TRUE(TestHost::warnings.empty());
}

TEST_F(MemoryPoolTest, BogusFreesWarnAndChangeNothing)
{
    void* freed = stdMemory_Alloc(16);
    void* kept = stdMemory_Alloc(40);
    stdMemory_Free(freed);
    const uint32_t owner = HeaderAt(kept).owner;

    // A fake allocated header inside `kept`'s payload: right owner, inside the pool, but its
    // boundary tags do not match any real block.
    memset(kept, 0, 40);
    // Its size says that the next header is 16 bytes on, at offset 24 of the payload. That memory
    // was just zeroed, so the prevSize found there is 0 and not 16.
    const tMemoryPoolHeader fake = {16 | STDMEMORY_BLOCK_USED, 0, owner};
    memcpy(Bytes(kept) + 8, &fake, sizeof fake);

    // Fake blocks outside every pool: an owner beyond the descriptors, and a real owner.
    alignas(8) uint8_t outside[2][32] = {};
    // Valid owners run from 1 to STDMEMORY_NUM_POOLS, so this is the first value that names no
    // descriptor.
    const tMemoryPoolHeader farOwner = {16 | STDMEMORY_BLOCK_USED, 0, STDMEMORY_NUM_POOLS + 1};
    const tMemoryPoolHeader strayOwner = {16 | STDMEMORY_BLOCK_USED, 0, owner};
    memcpy(outside[0], &farOwner, sizeof farOwner);
    memcpy(outside[1], &strayOwner, sizeof strayOwner);

    struct Case
    {
        const char* what;
        void* payload;
    };
    const Case cases[] = {
        {"second free", freed},
        {"header inside a payload", Bytes(kept) + 16},
        {"owner beyond the descriptors", outside[0] + 8},
        {"owner of a live pool, address outside it", outside[1] + 8},
    };

    // The snapshot runs from the header of `freed` to the end of the header after `kept`: 24 + 48
    // + 8 = 80 bytes. Damage to a neighbour's tags therefore shows as well as damage to the blocks
    // themselves.
    std::vector<uint8_t> before(Bytes(kept) + 48 - Bytes(freed) + 8);
    RawCopy(before.data(), Bytes(freed) - 8, before.size());
    for (const Case& c : cases)
    {
        // Cleared for each case so that a warning left by the previous one cannot satisfy the
        // check.
        TestHost::Clear();
        stdMemory_Free(c.payload);
        EXPECT_NE(TestHost::warnings.find(BOGUS_TEXT), std::string::npos) << c.what;
        EXPECT_TRUE(RawEqual(before.data(), Bytes(freed) - 8, before.size())) << c.what;

        EXPECT_EQ(stdMemory_Realloc(c.payload, 8), nullptr) << c.what;
        EXPECT_TRUE(RawEqual(before.data(), Bytes(freed) - 8, before.size())) << c.what;
    }
    // The allocation needs 24 bytes and the hole is 24. Had a refused free altered the hole, the
    // block would have come from elsewhere.
    EXPECT_EQ(stdMemory_Alloc(16), freed) << "the hole is still free and still fits exactly";
    stdMemory_Free(freed);
    stdMemory_Free(kept);
}

TEST_F(MemoryPoolTest, FreeOfNullDoesNothing)
{
    stdMemory_Free(nullptr);
    EXPECT_TRUE(TestHost::warnings.empty());
}

TEST_F(MemoryPoolTest, EmptiedPoolsAreReleasedAndTheirDescriptorsReused)
{
    // Seven 4104-byte blocks fill a pool so that an eighth does not fit.
    constexpr int PER_POOL = 7;
    std::vector<void*> blocks;
    for (int i = 0; i < 3 * PER_POOL; i++)
        blocks.push_back(stdMemory_Alloc(4096));
    // Blocks 0 to 6 belong to owner 1, 7 to 13 to owner 2 and 14 to 20 to owner 3, so a new pool
    // is opened only once the earlier ones are full.
    for (int i = 0; i < 3 * PER_POOL; i++)
        ASSERT_EQ(HeaderAt(blocks[i]).owner, static_cast<uint32_t>(i / PER_POOL + 1)) << "block " << i;
    EXPECT_EQ(stdMemory_LivePools(), 3);

    for (int i = PER_POOL; i < 2 * PER_POOL; i++)
    {
        // Checked before each free: the pool has to survive six of them and go with the seventh.
        EXPECT_EQ(stdMemory_LivePools(), 3) << "released before its last block went";
        stdMemory_Free(blocks[i]);
    }
    EXPECT_EQ(stdMemory_LivePools(), 2);

    // The released second descriptor comes before the never-created fourth.
    for (int i = PER_POOL; i < 2 * PER_POOL; i++)
    {
        blocks[i] = stdMemory_Alloc(4096);
        EXPECT_EQ(HeaderAt(blocks[i]).owner, 2u);
    }
    void* fourth = stdMemory_Alloc(4096);
    EXPECT_EQ(HeaderAt(fourth).owner, 4u);
    EXPECT_EQ(stdMemory_LivePools(), 4);

    // A small request fits the room left in the first pool.
    void* small = stdMemory_Alloc(100);
    // 100 bytes need a 112-byte block. That is too small to matter to the seven large blocks, and
    // pools are searched from the first, so the leftover space there is used before later pools.
    EXPECT_EQ(HeaderAt(small).owner, 1u);

    stdMemory_Free(small);
    stdMemory_Free(fourth);
    for (void* p : blocks)
        stdMemory_Free(p);
}

TEST_F(MemoryPoolTest, ReallocOfNullAllocatesAndToZeroFrees)
{
    void* p = stdMemory_Realloc(nullptr, 24);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeaderAt(p).size, 32 | STDMEMORY_BLOCK_USED);
    EXPECT_EQ(stdMemory_Realloc(p, 0), nullptr);
    EXPECT_EQ(stdMemory_LivePools(), 0) << "the block was freed";
}

TEST_F(MemoryPoolTest, ReallocGrowingCopiesOnlyTheOldPayload)
{
    void* a = stdMemory_Alloc(16);
    void* b = stdMemory_Alloc(16);
    void* hole = stdMemory_Alloc(48);
    void* fence = stdMemory_Alloc(8);
    // Zeroing the future destination makes bytes copied beyond the old payload visible.
    memset(hole, 0, 48);
    stdMemory_Free(hole);
    memset(a, 0xAB, 16);
    // `b` directly follows `a`, so a copy of the full 48 bytes would bring along b's header and
    // its 0xEE bytes.
    memset(b, 0xEE, 16);

    // 48 bytes need a 56-byte block, exactly the size of the hole, so the destination is known in
    // advance.
    void* grown = stdMemory_Realloc(a, 48);
    ASSERT_EQ(grown, hole);
    EXPECT_TRUE(AllEqual(grown, 16, 0xAB));
    EXPECT_TRUE(AllEqual(Bytes(grown) + 16, 32, 0x00)) << "read past the old payload";
    EXPECT_FALSE(IsUsed(HeaderAt(a))) << "the old block is freed";

    for (void* p : {grown, b, fence})
        stdMemory_Free(p);
}

TEST_F(MemoryPoolTest, ReallocShrinkingCopiesOnlyTheNewSize)
{
    void* hole = stdMemory_Alloc(8);
    void* fence = stdMemory_Alloc(8);
    void* old = stdMemory_Alloc(64);
    void* fence2 = stdMemory_Alloc(8);
    stdMemory_Free(hole);
    memset(fence, 0x11, 8);
    memset(old, 0xAB, 64);

    void* shrunk = stdMemory_Realloc(old, 8);
    // The 8-byte request fits the hole at the front exactly. Copying the old 64 bytes into it
    // would run over the header and payload of `fence`, which the checks below would reveal.
    ASSERT_EQ(shrunk, hole);
    EXPECT_TRUE(AllEqual(shrunk, 8, 0xAB));
    EXPECT_EQ(HeaderAt(fence).size, 16 | STDMEMORY_BLOCK_USED);
    EXPECT_TRUE(AllEqual(fence, 8, 0x11));

    for (void* p : {shrunk, fence, fence2})
        stdMemory_Free(p);
}

TEST_F(MemoryPoolTest, ReallocMovesBetweenPoolAndHeap)
{
    void* p = stdMemory_Alloc(100);
    memset(p, 0x3C, 100);
    void* large = stdMemory_Realloc(p, 5000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(HeaderAt(large).owner, 0u);
    EXPECT_TRUE(AllEqual(large, 100, 0x3C));
    // The block that moved out was the last one in its pool, so the move also released the pool.
    EXPECT_EQ(stdMemory_LivePools(), 0);

    memset(large, 0x4D, 5000);
    void* small = stdMemory_Realloc(large, 10);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(HeaderAt(small).owner, 0u);
    EXPECT_TRUE(AllEqual(small, 10, 0x4D));
    stdMemory_Free(small);
}

TEST_F(MemoryPoolTest, FailedReallocLeavesTheBlockValid)
{
    void* p = stdMemory_Alloc(32);
    memset(p, 0x77, 32);
    // The new block is obtained before the old one is given up, so a failure leaves the caller
    // still owning `p`, with header and contents intact.
    EXPECT_EQ(stdMemory_Realloc(p, SIZE_MAX), nullptr);
    EXPECT_EQ(HeaderAt(p).size, 40 | STDMEMORY_BLOCK_USED);
    EXPECT_TRUE(AllEqual(p, 32, 0x77));
    stdMemory_Free(p);
    EXPECT_TRUE(TestHost::warnings.empty());
}

// The allocator as documented, over a plain list of blocks in address order: every search walks all
// of a pool's blocks from its base. The pools must hand out the same blocks and keep the same hints.
class ReferencePools
{
public:
    // Identifies a block without an address, so that a result of the model can be compared with a
    // real pointer once Locate has translated it.
    struct Where
    {
        int pool; // -1 for a heap block
        uint16_t offset;
    };

    Where Alloc(size_t n)
    {
        if (n > STDMEMORY_LARGE_THRESHOLD) return {-1, 0};
        const uint16_t m = static_cast<uint16_t>((n + 7) & ~size_t{7});
        // An empty request needs no payload, yet a pool is taken for it only if its largest free
        // payload is at least 8. A header-only fragment is thus not enough to select a pool.
        const uint32_t wanted = m ? m : 8;

        int index = -1;
        // Takes the first pool whose recorded largest payload is big enough, not the pool with the
        // best fit. Descriptors are created in index order, so the search can stop at the first
        // one that was not.
        for (int i = 0; i < STDMEMORY_NUM_POOLS && pools[i].created; i++)
        {
            if (pools[i].live && pools[i].largest >= wanted)
            {
                index = i;
                break;
            }
        }
        if (index < 0)
        {
            for (int i = 0; i < STDMEMORY_NUM_POOLS && index < 0; i++)
                if (!pools[i].created || !pools[i].live) index = i;
            if (index < 0) return {-1, 0};
            Pool& fresh = pools[index];
            fresh = {true, true, {{0, STDMEMORY_POOL_FREE_BYTES, false}}, 0, STDMEMORY_POOL_FREE_BYTES - 8};
            highest = std::max(highest, index);
        }

        Pool& pool = pools[index];
        const uint16_t need = m + 8;
        int chosen = -1;
        for (size_t k = 0; k < pool.blocks.size(); k++)
        {
            const Block& b = pool.blocks[k];
            // The strict comparison keeps the first of several equal blocks, the same tie rule
            // that the hand-made layout test asserts.
            if (!b.used && b.size >= need && (chosen < 0 || b.size < pool.blocks[chosen].size))
                chosen = static_cast<int>(k);
        }
        if (chosen < 0) return {-1, 0};

        // Copied because the slot is overwritten next and the insert may move the vector's
        // storage.
        const Block old = pool.blocks[chosen];
        pool.blocks[chosen] = {old.offset, need, true};
        if (old.size > need)
            pool.blocks.insert(
                pool.blocks.begin() + chosen + 1,
                {static_cast<uint16_t>(old.offset + need), static_cast<uint16_t>(old.size - need), false});
        // Using some other block leaves the hint correct, so the search is repeated only when the
        // hinted block itself was taken.
        if (old.offset == pool.hint)
        {
            // The first free block of the greatest size holding any payload.
            pool.hint = -1;
            pool.largest = 0;
            // Starting at 8 keeps header-only fragments from becoming the hint. With free blocks
            // of 8, 40 and 40 bytes, the hint is the first 40 and `largest` is 32; with just the
            // 8, the hint stays -1 and `largest` 0.
            uint16_t best = 8;
            for (const Block& b : pool.blocks)
            {
                if (!b.used && b.size > best)
                {
                    best = b.size;
                    pool.hint = b.offset;
                }
            }
            if (pool.hint >= 0) pool.largest = best - 8u;
        }
        return {index, old.offset};
    }

    void Free(Where where)
    {
        if (where.pool < 0) return;
        Pool& pool = pools[where.pool];
        auto it = std::find_if(pool.blocks.begin(), pool.blocks.end(),
                               [&](const Block& b) { return b.offset == where.offset; });
        ASSERT_NE(it, pool.blocks.end());
        size_t k = static_cast<size_t>(it - pool.blocks.begin());
        pool.blocks[k].used = false;
        // The right neighbour is absorbed first, since that leaves index k valid for the merge to
        // the left. After both steps no two free blocks are adjacent.
        if (k + 1 < pool.blocks.size() && !pool.blocks[k + 1].used)
        {
            pool.blocks[k].size += pool.blocks[k + 1].size;
            pool.blocks.erase(pool.blocks.begin() + k + 1);
        }
        if (k > 0 && !pool.blocks[k - 1].used)
        {
            pool.blocks[k - 1].size += pool.blocks[k].size;
            pool.blocks.erase(pool.blocks.begin() + k);
            k--;
        }
        const Block& merged = pool.blocks[k];
        // A pool that has become wholly free passes this test without a separate check: until now
        // some block was in use, so `largest` was below the full payload size.
        if (merged.size - 8u > pool.largest)
        {
            if (merged.size == STDMEMORY_POOL_FREE_BYTES)
            {
                // `created` stays true, so the search for a pool can pass over this gap to live
                // pools behind it.
                pool.live = false;
                pool.blocks.clear();
                pool.hint = -1;
                pool.largest = 0;
            }
            else
            {
                pool.hint = merged.offset;
                pool.largest = merged.size - 8u;
            }
        }
    }

    bool Live(int index) const { return pools[index].live; }

    // Compares every pool the model has created with the real one: presence and hint always, the
    // whole block layout when asked.
    void Check(bool layout, int step) const
    {
        for (int i = 0; i <= highest; i++)
        {
            const Pool& pool = pools[i];
            tMemoryPoolView view;
            ASSERT_EQ(stdMemory_PoolView(i, &view), pool.live ? 1 : 0) << "step " << step << ", pool " << i;
            if (!pool.live) continue;
            ASSERT_EQ(view.hintOffset, pool.hint) << "step " << step << ", pool " << i;
            ASSERT_EQ(view.largest, pool.largest) << "step " << step << ", pool " << i;
            if (!layout) continue;
            uint16_t prevSize = 0;
            for (const Block& b : pool.blocks)
            {
                // view.base is the first block's header, while HeaderAt expects a payload, hence
                // the 8.
                const tMemoryPoolHeader h = HeaderAt(view.base + 8, b.offset);
                ASSERT_EQ(SizeOf(h), b.size) << "step " << step << ", pool " << i << " offset " << b.offset;
                ASSERT_EQ(IsUsed(h), b.used) << "step " << step << ", pool " << i << " offset " << b.offset;
                ASSERT_EQ(h.prevSize, prevSize)
                    << "step " << step << ", pool " << i << " offset " << b.offset;
                // The owner is compared for used blocks alone; the model makes no claim about that
                // field in a free block.
                if (b.used)
                {
                    ASSERT_EQ(h.owner, static_cast<uint32_t>(i + 1))
                        << "step " << step << ", offset " << b.offset;
                }
                prevSize = b.size;
            }
            // Once the sizes have matched along the walk, the terminator has to name the last
            // block as its predecessor.
            const tMemoryPoolHeader end = HeaderAt(view.base + 8, STDMEMORY_POOL_FREE_BYTES);
            ASSERT_EQ(end.size, 0) << "step " << step << ", pool " << i;
            ASSERT_EQ(end.prevSize, prevSize) << "step " << step << ", pool " << i;
        }
    }

private:
    // Offsets count from the pool's base to the block's header. The list stays in address order
    // without gaps, so each offset is the previous offset plus the previous size.
    struct Block
    {
        uint16_t offset;
        uint16_t size;
        bool used;
    };
    // `hint` is the offset of the first free block of the greatest size and `largest` its payload
    // size. When no free block can hold a payload they are -1 and 0.
    struct Pool
    {
        bool created = false;
        bool live = false;
        std::vector<Block> blocks;
        int32_t hint = -1;
        uint32_t largest = 0;
    };
    std::vector<Pool> pools = std::vector<Pool>(STDMEMORY_NUM_POOLS);
    int highest = -1;
};

// Where the allocator put `payload`, in the model's terms.
ReferencePools::Where Locate(void* payload)
{
    const uint32_t owner = HeaderAt(payload).owner;
    if (owner == 0) return {-1, 0};
    tMemoryPoolView view;
    if (owner > static_cast<uint32_t>(STDMEMORY_NUM_POOLS) ||
        !stdMemory_PoolView(static_cast<int>(owner) - 1, &view))
        return {-2, 0};
    return {static_cast<int>(owner) - 1, static_cast<uint16_t>(Bytes(payload) - 8 - view.base)};
}

bool operator==(ReferencePools::Where a, ReferencePools::Where b)
{
    // The model has no address for a heap block, so two of them count as equal whatever their
    // offsets.
    return a.pool == b.pool && (a.pool < 0 || a.offset == b.offset);
}

std::ostream& operator<<(std::ostream& out, ReferencePools::Where w)
{
    // gtest uses this to print both places when a comparison fails.
    return out << "pool " << w.pool << " offset " << w.offset;
}

TEST_F(MemoryPoolTest, MatchesTheBlockWalkOverALongRandomSequence)
{
    struct Live
    {
        void* payload;
        ReferencePools::Where where;
    };
    ReferencePools model;
    std::vector<Live> live;
    // The fixed seed makes a run repeatable, so the step number in a failure message can be
    // reached again.
    std::mt19937 rng(20240611);
    auto pick = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    auto requestSize = [&]() -> size_t
    {
        // 40 percent of requests are up to 64 bytes, 30 percent up to 512 and 23 percent up to the
        // pool limit. Another 2 percent sit within 8 bytes of that limit, where rounding matters,
        // and the last 5 percent go to the heap.
        const size_t kind = pick(0, 99);
        if (kind < 40) return pick(0, 64);
        if (kind < 70) return pick(65, 512);
        if (kind < 93) return pick(513, STDMEMORY_LARGE_THRESHOLD);
        if (kind < 95) return STDMEMORY_LARGE_THRESHOLD - pick(0, 8);
        return pick(STDMEMORY_LARGE_THRESHOLD + 1, 9000);
    };
    auto allocated = [&](void* p, size_t n, int step)
    {
        ASSERT_NE(p, nullptr) << "step " << step;
        // The model makes the same request after the allocator and must arrive at the same pool
        // and offset. A failed ASSERT in here leaves just the lambda, so the main loop has to look
        // at HasFailure itself.
        const ReferencePools::Where expected = model.Alloc(n);
        ASSERT_EQ(Locate(p), expected) << "step " << step << ", request " << n;
        live.push_back({p, expected});
    };

    // The number of live blocks drifts towards a target that changes every few thousand steps, down to
    // nothing now and then so that pools are released and their descriptors taken again.
    constexpr size_t TARGETS[] = {0, 40, 400, 1500, 0, 200, 2500, 10};
    constexpr int STEPS = 120000;
    int refused = 0;
    for (int step = 0; step < STEPS; step++)
    {
        const size_t target = TARGETS[(step / 5000) % std::size(TARGETS)];
        // Walking whole pools at each step would be slow. Presence and hints are compared every
        // time, the full layout every 61st step.
        bool wholeLayout = step % 61 == 0;

        // Below the target three steps in four allocate, above it one in four, so the count drifts
        // instead of jumping and frees stay mixed in with allocations.
        if (live.empty() || pick(0, 99) < (live.size() < target ? 75 : 25))
        {
            // Now and then through a realloc of nothing, which is a plain allocation.
            const size_t n = requestSize();
            allocated(pick(0, 7) == 0 ? stdMemory_Realloc(nullptr, n) : stdMemory_Alloc(n), n, step);
        }
        else
        {
            const size_t slot = pick(0, live.size() - 1);
            const Live victim = live[slot];
            // Fills the gap with the last entry; the order of this list does not matter because
            // victims are picked at random.
            live[slot] = live.back();
            live.pop_back();
            const size_t how = pick(0, 9);
            if (how < 3)
            {
                // The new block is taken before the old one goes back (a size of 0 is a free, below).
                const size_t n = std::max<size_t>(requestSize(), 1);
                // The model has to allocate before it frees, as the real realloc does. The other
                // order could hand the new block the space of the old one and the positions would
                // no longer agree.
                allocated(stdMemory_Realloc(victim.payload, n), n, step);
                model.Free(victim.where);
            }
            else if (how == 3)
            {
                ASSERT_EQ(stdMemory_Realloc(victim.payload, 0), nullptr) << "step " << step;
                model.Free(victim.where);
            }
            else
            {
                stdMemory_Free(victim.payload);
                model.Free(victim.where);
                // Freeing it again is refused while its pool lives (after that the memory is gone).
                if (how == 9 && victim.where.pool >= 0 && model.Live(victim.where.pool))
                {
                    TestHost::Clear();
                    stdMemory_Free(victim.payload);
                    EXPECT_NE(TestHost::warnings.find(BOGUS_TEXT), std::string::npos) << "step " << step;
                    TestHost::Clear();
                    EXPECT_EQ(stdMemory_Realloc(victim.payload, 16), nullptr) << "step " << step;
                    EXPECT_NE(TestHost::warnings.find(BOGUS_TEXT), std::string::npos) << "step " << step;
                    // A refused free must not have touched a boundary tag, so the full layout is
                    // compared right after it.
                    wholeLayout = true;
                    refused++;
                }
            }
        }
        model.Check(wholeLayout, step);
        if (HasFailure()) return;
    }
    // Guards the test itself: a change in the odds could otherwise leave the double-free branch
    // almost unused without notice.
    EXPECT_GT(refused, 100) << "the sequence should try plenty of second frees";
    for (const Live& block : live)
        stdMemory_Free(block.payload);
}

// Tracking allocator -------------------------------------------------------------------------------

size_t lastHostRequest;
std::vector<void*> heldByFree;
bool failHostAlloc;

void* RecordingAlloc(size_t size)
{
    lastHostRequest = size;
    return failHostAlloc ? nullptr : stdMemory_Alloc(size);
}

// Keeps freed blocks readable until the test has looked at them.
void HoldingFree(void* block)
{
    heldByFree.push_back(block);
}

void* FailingRealloc(void*, size_t)
{
    return nullptr;
}

class TrackedMemoryTest : public ::testing::Test
{
protected:
    TestHost host;

    void SetUp() override
    {
        stdMemory_Startup();
        lastHostRequest = 0;
        failHostAlloc = false;
        heldByFree.clear();
        host.table.alloc = RecordingAlloc;
    }
    void TearDown() override
    {
        // Blocks kept back by HoldingFree were not returned to the pool, so they have to be freed
        // for real here.
        for (void* p : heldByFree)
            stdMemory_Free(p);
        EXPECT_EQ(stdMemory_stats.blocksAllocated, 0) << "the test left tracked blocks";
        stdMemory_ReportLeaks(); // nothing live: just turns the report off for the next test
        stdMemory_Shutdown();
    }

    static tMemoryBlockHeader* HeaderOf(void* payload)
    {
        // The payload starts right after the header, so one header back from it is the block's
        // start.
        return static_cast<tMemoryBlockHeader*>(payload) - 1;
    }
    static uint32_t TrailingGuard(void* payload, size_t n)
    {
        uint32_t guard;
        // The guard follows the last payload byte without padding, so for a 13-byte payload it is
        // unaligned and has to be copied out.
        RawCopy(&guard, Bytes(payload) + n, sizeof guard);
        return guard;
    }
};

TEST_F(TrackedMemoryTest, AllocWritesHeaderGuardsAndFill)
{
    void* first = stdMemory_TrackedAlloc(10, "first.cpp", 5);
    ASSERT_NE(first, nullptr);
    // The host is asked for header, payload and 4 bytes of trailing guard in a single block.
    EXPECT_EQ(lastHostRequest, 10 + sizeof(tMemoryBlockHeader) + 4);

    void* p = stdMemory_TrackedAlloc(13, "second.cpp", 42);
    ASSERT_NE(p, nullptr);
    const tMemoryBlockHeader* h = HeaderOf(p);
    // The number is the count of live blocks when this one was made; the first block was 0.
    EXPECT_EQ(h->number, 1);
    EXPECT_EQ(h->self, h);
    EXPECT_EQ(h->size, 13);
    EXPECT_STREQ(h->sourceFile, "second.cpp");
    EXPECT_EQ(h->line, 42);
    EXPECT_EQ(h->guard, STDMEMORY_GUARD);
    // New blocks go in at the front. The list starts at a header inside stdMemory_stats, so even
    // the newest block has a real predecessor and unlinking needs no special case for it.
    EXPECT_EQ(h->prev, &stdMemory_stats.head);
    EXPECT_EQ(h->next, HeaderOf(first));
    EXPECT_EQ(stdMemory_stats.head.next, h);
    EXPECT_TRUE(AllEqual(p, 13, 0xCC));
    EXPECT_EQ(TrailingGuard(p, 13), STDMEMORY_GUARD);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);

    // The totals count requested payload bytes, 10 + 13, without headers or guards.
    EXPECT_EQ(stdMemory_stats.bytesAllocated, 23);
    EXPECT_EQ(stdMemory_stats.blocksAllocated, 2);
    EXPECT_EQ(stdMemory_stats.peakBytes, 23);

    stdMemory_TrackedFree(first);
    EXPECT_EQ(stdMemory_stats.bytesAllocated, 13);
    EXPECT_EQ(stdMemory_stats.blocksAllocated, 1);
    EXPECT_EQ(stdMemory_stats.peakBytes, 23);
    EXPECT_EQ(h->next, nullptr);
    stdMemory_TrackedFree(p);
    EXPECT_EQ(stdMemory_stats.head.next, nullptr);
}

TEST_F(TrackedMemoryTest, FailedHostAllocGivesNullAndChangesNothing)
{
    failHostAlloc = true;
    EXPECT_EQ(stdMemory_TrackedAlloc(10, "x.cpp", 1), nullptr);
    EXPECT_EQ(stdMemory_stats.blocksAllocated, 0);
    EXPECT_EQ(stdMemory_stats.bytesAllocated, 0);
    EXPECT_EQ(stdMemory_stats.head.next, nullptr);
}

TEST_F(TrackedMemoryTest, FreeFillsThePayloadAndUnlinks)
{
    // The pool is bypassed on free so that the fill pattern can still be read afterwards.
    host.table.free = HoldingFree;
    void* a = stdMemory_TrackedAlloc(8, "a.cpp", 1);
    void* b = stdMemory_TrackedAlloc(8, "b.cpp", 2);
    void* c = stdMemory_TrackedAlloc(8, "c.cpp", 3);
    stdMemory_TrackedFree(b);
    ASSERT_EQ(heldByFree.size(), 1u);
    // The host gets the start of the block, not the payload pointer that the caller held.
    EXPECT_EQ(heldByFree[0], HeaderOf(b));
    EXPECT_TRUE(AllEqual(b, 8, 0xDD));
    EXPECT_EQ(HeaderOf(c)->next, HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->prev, HeaderOf(c));
    stdMemory_TrackedFree(c);
    stdMemory_TrackedFree(a);
}

TEST_F(TrackedMemoryTest, LeakReportListsNewestFirstOnce)
{
    EXPECT_EQ(stdMemory_EnableLeakReport(), 1);
    // A return of 0 means that the report was already on.
    EXPECT_EQ(stdMemory_EnableLeakReport(), 0);

    void* a = stdMemory_TrackedAlloc(10, "a.cpp", 5);
    void* b = stdMemory_TrackedAlloc(20, "b.cpp", 7);
    void* c = stdMemory_TrackedAlloc(30, "c.cpp", 9);
    stdMemory_TrackedFree(b);
    // Numbers can repeat: `c` was made while `a` and `b` were live, `d` while `a` and `c` were, so
    // both carry 2 in the report below.
    void* d = stdMemory_TrackedAlloc(40, "d.cpp", 11); // two live blocks when made

    TestHost::Clear();
    EXPECT_EQ(stdMemory_ReportLeaks(), 0);
    EXPECT_EQ(TestHost::errors, "File\tLine\tSize\tNumber\n\n"
                                "d.cpp\t11\t40\t2\n\n"
                                "c.cpp\t9\t30\t2\n\n"
                                "a.cpp\t5\t10\t0\n\n");
    EXPECT_TRUE(TestHost::warnings.empty());

    TestHost::Clear();
    stdMemory_ReportLeaks();
    EXPECT_TRUE(TestHost::errors.empty()) << "the report turns itself off";
    EXPECT_EQ(stdMemory_EnableLeakReport(), 1);

    for (void* p : {a, c, d})
        stdMemory_TrackedFree(p);
    TestHost::Clear();
    stdMemory_ReportLeaks();
    EXPECT_TRUE(TestHost::errors.empty()) << "nothing live, nothing printed";
}

TEST_F(TrackedMemoryTest, ReallocRelinksAndAdjustsTotals)
{
    // The list now reads c, b, a. Reallocating the middle block means that both neighbours have to
    // be pointed at its new address.
    void* a = stdMemory_TrackedAlloc(8, "a.cpp", 1);
    void* b = stdMemory_TrackedAlloc(8, "b.cpp", 2);
    void* c = stdMemory_TrackedAlloc(8, "c.cpp", 3);
    memset(b, 0x42, 8);

    void* grown = stdMemory_TrackedRealloc(b, 100, "grow.cpp", 20);
    ASSERT_NE(grown, nullptr);
    tMemoryBlockHeader* h = HeaderOf(grown);
    EXPECT_EQ(h->self, h);
    EXPECT_EQ(h->size, 100);
    EXPECT_STREQ(h->sourceFile, "grow.cpp");
    EXPECT_EQ(h->line, 20);
    EXPECT_EQ(h->number, 1) << "keeps its number";
    EXPECT_EQ(h->guard, STDMEMORY_GUARD);
    EXPECT_EQ(TrailingGuard(grown, 100), STDMEMORY_GUARD);
    EXPECT_TRUE(AllEqual(grown, 8, 0x42));
    EXPECT_EQ(HeaderOf(c)->next, h);
    EXPECT_EQ(HeaderOf(a)->prev, h);
    EXPECT_EQ(h->prev, HeaderOf(c));
    EXPECT_EQ(h->next, HeaderOf(a));
    // 8 + 100 + 8 bytes. The shrink further down brings the total to 8 + 4 + 8 = 20 while the peak
    // stays at 116.
    EXPECT_EQ(stdMemory_stats.bytesAllocated, 116);
    EXPECT_EQ(stdMemory_stats.blocksAllocated, 3);
    EXPECT_EQ(stdMemory_stats.peakBytes, 116);

    void* shrunk = stdMemory_TrackedRealloc(grown, 4, "shrink.cpp", 30);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(stdMemory_stats.bytesAllocated, 20);
    EXPECT_EQ(stdMemory_stats.peakBytes, 116);
    EXPECT_EQ(TrailingGuard(shrunk, 4), STDMEMORY_GUARD);

    host.table.realloc = FailingRealloc;
    EXPECT_EQ(stdMemory_TrackedRealloc(shrunk, 64, "fail.cpp", 40), nullptr);
    // When the host cannot reallocate, the old block must remain linked, with its size and the
    // totals as they were.
    EXPECT_EQ(HeaderOf(shrunk)->size, 4);
    EXPECT_EQ(HeaderOf(c)->next, HeaderOf(shrunk));
    EXPECT_EQ(stdMemory_stats.bytesAllocated, 20);

    EXPECT_EQ(stdMemory_TrackedRealloc(shrunk, 0, "free.cpp", 50), nullptr);
    EXPECT_EQ(stdMemory_stats.blocksAllocated, 2);
    void* fresh = stdMemory_TrackedRealloc(nullptr, 6, "new.cpp", 60);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(HeaderOf(fresh)->size, 6);
    EXPECT_EQ(stdMemory_stats.blocksAllocated, 3);

    for (void* p : {a, c, fresh})
        stdMemory_TrackedFree(p);
}

TEST_F(TrackedMemoryTest, StartupZeroesTheTotals)
{
    void* p = stdMemory_TrackedAlloc(8, "a.cpp", 1);
    stdMemory_TrackedFree(p);
    EXPECT_EQ(stdMemory_stats.peakBytes, 8);
    // Startup is called again here with nothing live, and it clears the peak that the freed block
    // had left behind.
    EXPECT_EQ(stdMemory_Startup(), 1);
    EXPECT_EQ(stdMemory_stats.peakBytes, 0);
    EXPECT_EQ(stdMemory_stats.head.next, nullptr);
}

#ifdef OZ_TEST_ASAN
// Every byte of a pool that no caller owns is poisoned in sanitizer builds, so a stray access inside
// one pool is reported as surely as one past a heap block. Each case runs in a child process that the
// sanitizer must stop with its report.
struct PoisonCase
{
    const char* what;
    // A plain function pointer, so the cases below are lambdas without captures.
    void (*access)();
};

volatile uint8_t sink;

void Touch(void* p, ptrdiff_t offset)
{
    // The volatile access keeps the compiler from dropping a store whose result is not used.
    static_cast<volatile uint8_t*>(p)[offset] = 0x5A;
}

const PoisonCase POISON_CASES[] = {
    {"16 bytes past a 768-byte block",
     [] {
         void* p = stdMemory_Alloc(768);
         void* next = stdMemory_Alloc(768);
         (void)next;
         for (ptrdiff_t i = 0; i < 16; i++)
             Touch(p, 768 + i);
     }},
    {"the rounding slack after a 5-byte payload", [] { Touch(stdMemory_Alloc(5), 5); }},
    {"a read past the payload",
     [] { sink = static_cast<volatile uint8_t*>(stdMemory_Alloc(40))[40]; }},
    {"the header in front of a block", [] { Touch(stdMemory_Alloc(32), -1); }},
    {"a freed block",
     [] {
         void* p = stdMemory_Alloc(64);
         // Freeing the only block would release the whole pool, and the access would then hit
         // returned memory instead of a poisoned part of a live pool.
         void* fence = stdMemory_Alloc(8); // keeps the pool alive
         (void)fence;
         stdMemory_Free(p);
         Touch(p, 0);
     }},
    {"the free space after the last block", [] { Touch(stdMemory_Alloc(8), 64); }},
    {"the header of a heap block", [] { Touch(stdMemory_Alloc(5000), -2); }},
    {"the guard after a tracked block", [] { Touch(stdMemory_TrackedAlloc(10, "t.cpp", 1), 10); }},
};

TEST(MemoryPoisonDeathTest, StrayAccessesInsideThePoolsAreReported)
{
    // The threadsafe style starts the test program afresh for each child instead of continuing
    // from a bare fork, so a case does not depend on threads or state of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const PoisonCase& c : POISON_CASES)
        EXPECT_DEATH(
            {
                TestHost host;
                c.access();
            },
            "AddressSanitizer: use-after-poison")
            << c.what;
}

TEST(MemoryPoisonDeathTest, OwnedBytesStayUsable)
{
    // The same blocks as above, used to the last byte they own: nothing is reported.
    TestHost host;
    void* p = stdMemory_Alloc(768);
    void* q = stdMemory_Alloc(5);
    void* large = stdMemory_Alloc(5000);
    void* tracked = stdMemory_TrackedAlloc(10, "t.cpp", 1);
    memset(p, 1, 768);
    memset(q, 2, 5);
    memset(large, 3, 5000);
    memset(tracked, 4, 10);
    void* grown = stdMemory_Realloc(q, 700); // copies the whole old block, slack included
    memset(grown, 5, 700);
    // After the move the old pointer is dead, so `tracked` is replaced before the new 300 bytes
    // are used.
    tracked = stdMemory_TrackedRealloc(tracked, 300, "t.cpp", 2);
    memset(tracked, 6, 300);
    stdMemory_TrackedFree(tracked);
    for (void* b : {p, grown, large})
        stdMemory_Free(b);
    EXPECT_TRUE(TestHost::warnings.empty());
    EXPECT_EQ(stdMemory_LivePools(), 0);
}
#endif
} // namespace

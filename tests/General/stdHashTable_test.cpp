/*
 * Tests a hash table that maps string keys to pointers. The first entry of a bucket lies in the
 * bucket array itself and later ones hang behind it as allocated, doubly linked blocks, so several
 * tests use CollidingKeys to force keys into one bucket and then follow the chain. The table keeps
 * the caller's key pointers, so key strings have to outlive their use in the table. TearDown
 * expects no live memory blocks, so a test has to free each table it makes.
 */
#include "stdHashTable.h"

#include "stdMemory.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Allocations that LimitedAlloc may still grant. It only counts down, so set it before each step
// under test.
int allocsLeft;

// Lets a set number of allocations through, then fails every one after.
void* LimitedAlloc(size_t size)
{
    if (allocsLeft <= 0) return nullptr;
    allocsLeft--;
    return stdMemory_Alloc(size);
}

class HashTableTest : public ::testing::Test
{
protected:
    TestHost host;
    int values[8] = {};

    void TearDown() override { EXPECT_EQ(stdMemory_LivePools(), 0) << "the table left blocks behind"; }

    // `count` distinct keys that all land in the same bucket of a table of `buckets`.
    static std::vector<std::string> CollidingKeys(int buckets, int count)
    {
        // Tries key0, key1 and so on until one bucket has `count` keys. For 3 keys in 23 buckets
        // that takes at most 2 * 23 + 1 = 47 tries. `count` has to be at least 1; with 0 the loop
        // would not end.
        std::map<int, std::vector<std::string>> byBucket;
        for (int i = 0;; i++)
        {
            std::string key = "key" + std::to_string(i);
            auto& keys = byBucket[stdHashTable_HashString(key.c_str(), buckets)];
            keys.push_back(key);
            if (static_cast<int>(keys.size()) == count) return keys;
        }
    }
};

TEST_F(HashTableTest, BucketCountIsTheNextListedPrimeOrASearchedOne)
{
    struct Case
    {
        int expected;
        int buckets;
    };
    // Small counts go to the next larger listed prime, so 23 gives 53, not 23. From 1999 on a
    // prime is kept as it is and other counts move up, as 2004 does to 2011. Zero and negative
    // counts get the smallest size.
    const Case cases[] = {{-5, 23},     {0, 23},      {22, 23},     {23, 53},     {100, 101},
                          {1998, 1999}, {1999, 1999}, {2000, 2003}, {2003, 2003}, {2004, 2011}};
    for (const Case& c : cases)
    {
        tHashTable* table = stdHashTable_New(c.expected);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->bucketCount, c.buckets) << "expected count " << c.expected;
        EXPECT_EQ(table->hashFn, stdHashTable_HashString);
        for (int i = 0; i < table->bucketCount; i++)
            ASSERT_EQ(table->buckets[i].key, nullptr);
        stdHashTable_Free(table);
    }
}

TEST_F(HashTableTest, HashIsMultiplyBy65599OverSignedBytes)
{
    struct Case
    {
        const char* key;
        int buckets;
        int index;
    };
    // Each step multiplies the hash by 65599 and adds the byte as a signed value; the index is the
    // remainder without its sign. Two 0xff bytes give -1, then -1 * 65599 - 1 = -65600, and so
    // index 51. With unsigned bytes a single 0xff would give 255 % 23 = 2 instead of 1. Sums wrap
    // at 32 bits, so a wider type would change the index of longer keys.
    const Case cases[] = {
        {"", 23, 0},
        {"a", 23, 97 % 23},
        {"ab", 53, (97 * 65599 + 98) % 53},
        {"\xff", 23, 1},       // -1
        {"\x80", 23, 13},      // -128 % 23 = -13
        {"\xff\xff", 101, 51}, // -65600 % 101 = -51
        {"hello world", 1999, 1193},
        {"Hello World", 1999, 1306}, // wraps to -922159996
        {"textures\\wall.mat", 2003, 355},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stdHashTable_HashString(c.key, c.buckets), c.index) << '"' << c.key << '"';
}

TEST_F(HashTableTest, AddFindAndRefuseDuplicates)
{
    tHashTable* table = stdHashTable_New(10);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(stdHashTable_Add(table, "alpha", &values[0]), 1);
    EXPECT_EQ(stdHashTable_Add(table, "beta", &values[1]), 1);
    EXPECT_EQ(stdHashTable_Add(table, "alpha", &values[2]), 0);
    EXPECT_EQ(stdHashTable_Find(table, "alpha"), &values[0]);
    EXPECT_EQ(stdHashTable_Find(table, "beta"), &values[1]);
    EXPECT_EQ(stdHashTable_Find(table, "gamma"), nullptr);

    // Keys are compared by content, never copied.
    std::string alpha = "alpha";
    // This string has its own address, so a comparison of pointers would miss the entry.
    EXPECT_EQ(stdHashTable_Find(table, alpha.c_str()), &values[0]);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, KeysDifferingOnlyInCaseAreDifferent)
{
    tHashTable* table = stdHashTable_New(10);
    EXPECT_EQ(stdHashTable_Add(table, "Name", &values[0]), 1);
    EXPECT_EQ(stdHashTable_Add(table, "name", &values[1]), 1);
    EXPECT_EQ(stdHashTable_Find(table, "Name"), &values[0]);
    EXPECT_EQ(stdHashTable_Find(table, "name"), &values[1]);
    EXPECT_EQ(stdHashTable_Find(table, "NAME"), nullptr);
    EXPECT_EQ(stdHashTable_Remove(table, "NAME"), 0);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, AnEntryWithANullValueDoesNotClaimItsKey)
{
    tHashTable* table = stdHashTable_New(10);
    // Find answers null both for a missing key and for a stored null. The same key can therefore
    // be added again behind this entry, and the second value shows only after the first entry is
    // removed.
    EXPECT_EQ(stdHashTable_Add(table, "k", nullptr), 1);
    EXPECT_EQ(stdHashTable_Add(table, "k", &values[0]), 1);
    EXPECT_EQ(stdHashTable_Find(table, "k"), nullptr) << "the first entry is the one found";
    EXPECT_EQ(stdHashTable_Remove(table, "k"), 1);
    EXPECT_EQ(stdHashTable_Find(table, "k"), &values[0]);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, ChainsGrowAtTheEndAndSurviveRemovals)
{
    tHashTable* table = stdHashTable_New(0);
    const std::vector<std::string> keys = CollidingKeys(table->bucketCount, 3);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(stdHashTable_Add(table, keys[i].c_str(), &values[i]), 1);

    // The bucket array stays in place while entries come and go, so this pointer is good for the
    // whole test.
    tHashEntry* bucket = &table->buckets[stdHashTable_HashString(keys[0].c_str(), table->bucketCount)];
    EXPECT_EQ(stdLinkList_Count(&bucket->link), 3);
    EXPECT_EQ(bucket->key, keys[0].c_str());
    EXPECT_EQ(stdHashTable_ChainLast(bucket)->key, keys[2].c_str());

    // Removing the inline entry pulls its successor into the bucket.
    EXPECT_EQ(stdHashTable_Remove(table, keys[0].c_str()), 1);
    EXPECT_EQ(stdHashTable_Find(table, keys[0].c_str()), nullptr);
    EXPECT_EQ(stdHashTable_Find(table, keys[1].c_str()), &values[1]);
    EXPECT_EQ(stdHashTable_Find(table, keys[2].c_str()), &values[2]);
    EXPECT_EQ(bucket->key, keys[1].c_str());
    // The successor has moved from its own block into the array. It now heads the chain, so its
    // prev is null, and the entry after it has to point back to the bucket, no longer to the old
    // block.
    EXPECT_EQ(bucket->link.prev, nullptr);
    ASSERT_NE(bucket->link.next, nullptr);
    EXPECT_EQ(bucket->link.next->prev, &bucket->link);
    EXPECT_EQ(stdLinkList_Count(&bucket->link), 2);

    // A chained entry goes on its own; the last inline entry empties the bucket.
    EXPECT_EQ(stdHashTable_Remove(table, keys[2].c_str()), 1);
    EXPECT_EQ(stdLinkList_Count(&bucket->link), 1);
    EXPECT_EQ(stdHashTable_Remove(table, keys[1].c_str()), 1);
    EXPECT_EQ(bucket->key, nullptr);
    EXPECT_EQ(bucket->link.next, nullptr);
    EXPECT_EQ(stdHashTable_Remove(table, keys[1].c_str()), 0);

    // The emptied bucket takes the next key inline again.
    EXPECT_EQ(stdHashTable_Add(table, keys[2].c_str(), &values[2]), 1);
    EXPECT_EQ(bucket->key, keys[2].c_str());
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, RemovingTheMiddleOfAChainKeepsBothEnds)
{
    tHashTable* table = stdHashTable_New(0);
    const std::vector<std::string> keys = CollidingKeys(table->bucketCount, 3);
    for (int i = 0; i < 3; i++)
        stdHashTable_Add(table, keys[i].c_str(), &values[i]);
    EXPECT_EQ(stdHashTable_Remove(table, keys[1].c_str()), 1);
    EXPECT_EQ(stdHashTable_Find(table, keys[0].c_str()), &values[0]);
    EXPECT_EQ(stdHashTable_Find(table, keys[2].c_str()), &values[2]);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, NullTableAndNullKeyAreRefused)
{
    EXPECT_EQ(stdHashTable_Find(nullptr, "x"), nullptr);
    EXPECT_EQ(stdHashTable_Remove(nullptr, "x"), 0);
    EXPECT_EQ(stdHashTable_Add(nullptr, "x", &values[0]), 0);
    stdHashTable_Free(nullptr);

    tHashTable* table = stdHashTable_New(5);
    EXPECT_EQ(stdHashTable_Add(table, nullptr, &values[0]), 0);
    EXPECT_EQ(stdHashTable_Find(table, nullptr), nullptr);
    EXPECT_EQ(stdHashTable_Remove(table, nullptr), 0);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, AllocationFailuresGiveNullOrZero)
{
    // The table uses the host's allocator slot as it is at the time of the call, so the
    // replacement works at once.
    host.table.alloc = LimitedAlloc;
    // A new table needs two blocks. When the second one fails, the first has to be given back, or
    // TearDown would find it.
    for (int allowed : {0, 1})
    {
        allocsLeft = allowed;
        EXPECT_EQ(stdHashTable_New(10), nullptr) << allowed << " allocations allowed";
    }

    allocsLeft = 2;
    tHashTable* table = stdHashTable_New(0);
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> keys = CollidingKeys(table->bucketCount, 2);
    EXPECT_EQ(stdHashTable_Add(table, keys[0].c_str(), &values[0]), 1) << "the inline entry needs no block";
    EXPECT_EQ(stdHashTable_Add(table, keys[1].c_str(), &values[1]), 0);
    EXPECT_EQ(stdHashTable_Find(table, keys[1].c_str()), nullptr);
    EXPECT_EQ(stdHashTable_Find(table, keys[0].c_str()), &values[0]);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, FreeChainDropsEverythingAfterTheEntry)
{
    tHashTable* table = stdHashTable_New(0);
    const std::vector<std::string> keys = CollidingKeys(table->bucketCount, 3);
    for (int i = 0; i < 3; i++)
        stdHashTable_Add(table, keys[i].c_str(), &values[i]);
    tHashEntry* bucket = &table->buckets[stdHashTable_HashString(keys[0].c_str(), table->bucketCount)];
    // Releases the two blocks behind the bucket's own entry, which stays. Its next link has to be
    // cleared, or freeing the table would follow it into released memory.
    stdHashTable_FreeChain(bucket);
    EXPECT_EQ(bucket->link.next, nullptr);
    EXPECT_EQ(stdHashTable_Find(table, keys[0].c_str()), &values[0]);
    EXPECT_EQ(stdHashTable_Find(table, keys[2].c_str()), nullptr);
    EXPECT_EQ(stdHashTable_ChainLast(bucket), bucket);
    stdHashTable_Free(table);
}

TEST_F(HashTableTest, DiagnosticsPrintThroughTheDebugPrinter)
{
    tHashTable* table = stdHashTable_New(0); // 23 buckets
    const std::vector<std::string> keys = CollidingKeys(table->bucketCount, 3);
    for (int i = 0; i < 3; i++)
        stdHashTable_Add(table, keys[i].c_str(), &values[i]);
    const char* other = "x";
    // A clash would put all four keys in one bucket and change the figures below.
    ASSERT_NE(stdHashTable_HashString(other, 23), stdHashTable_HashString(keys[0].c_str(), 23));
    stdHashTable_Add(table, other, &values[3]);

    TestHost::Clear();
    // Four entries sit in two buckets: the longest chain is 3, 2 / 23 is 8.70 percent, the average
    // over filled buckets is 4 / 2 = 2.00, and over all buckets it is 4 / 23 = 0.17.
    stdHashTable_PrintDiagnostics(table);
    EXPECT_EQ(TestHost::debug, "\nHASHTABLE Diagnostics\n"
                               "---------------------\n"
                               " Maximum Lookups = 3\n"
                               " Filled Indices = 2/23 (8.70%)\n"
                               " Average Lookup = 2.00\n"
                               " Weighted Lookup = 0.17\n"
                               "---------------------\n");

    TestHost::Clear();
    stdHashTable_Dump(table);
    std::string expected = "\nHASHTABLE\n---------\n";
    for (int i = 0; i < 23; i++)
    {
        expected += "Index: " + std::to_string(i) + "\tStrings:";
        if (i == stdHashTable_HashString(keys[0].c_str(), 23))
            expected += " '" + keys[0] + "' '" + keys[1] + "' '" + keys[2] + "'";
        if (i == stdHashTable_HashString(other, 23)) expected += " 'x'";
        expected += "\n";
    }
    EXPECT_EQ(TestHost::debug, expected);
    EXPECT_TRUE(TestHost::messages.empty() && TestHost::errors.empty());

    // Without a debug printer both are silent.
    host.table.printDebug = nullptr;
    stdHashTable_PrintDiagnostics(table);
    stdHashTable_Dump(table);
    stdHashTable_Free(table);
}
} // namespace

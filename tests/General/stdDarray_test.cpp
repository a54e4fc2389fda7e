/*
 * Checks the growable array: its growth steps, its refusal of bad shapes, its behaviour when
 * memory runs out, and clearing and searching. Memory comes from the host's table, so a test makes
 * an allocation fail by putting a failing function there. When a test ends the fixture counts the
 * live memory pools, so an array that was given storage must be freed by the test or have released
 * it itself.
 */
#include "stdDarray.h"

#include "stdMemory.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
void* FailingAlloc(size_t)
{
    return nullptr;
}

void* FailingRealloc(void*, size_t)
{
    return nullptr;
}

// Matches only the tail because reports begin with a file name and line. The size check comes
// first, since the subtraction would wrap for a shorter text.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Returns 0 for a match, as strcmp does; the wanted value comes first and the array item second.
int MatchInt(void* userData, void* item)
{
    return *static_cast<int*>(item) == *static_cast<int*>(userData) ? 0 : 1;
}

class DarrayTest : public ::testing::Test
{
protected:
    TestHost host;
    tDarray array;

    void SetUp() override
    {
        memset(&array, 0x5C, sizeof array); // Init must not rely on a cleared record
    }
    void TearDown() override { EXPECT_EQ(stdMemory_LivePools(), 0) << "the array left its storage behind"; }
};

TEST_F(DarrayTest, EmptyArrayGrowsToFourThenDoubles)
{
    ASSERT_EQ(stdDarray_Init(&array, sizeof(int), 0), 1);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.itemSize, 4);
    EXPECT_EQ(array.tag, STDDARRAY_TAG);

    // A full array doubles at the next append: the fifth takes 4 to 8 and the ninth 8 to 16.
    const int capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; i++)
    {
        auto* slot = static_cast<int*>(stdDarray_Append(&array));
        ASSERT_NE(slot, nullptr);
        *slot = i * 10;
        EXPECT_EQ(array.count, i + 1);
        EXPECT_EQ(array.capacity, capacities[i]) << "after append " << i + 1;
    }
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(*static_cast<int*>(stdDarray_Get(&array, i)), i * 10) << "growth kept item " << i;
    stdDarray_Free(&array);
    EXPECT_EQ(array.data, nullptr);
}

TEST_F(DarrayTest, GivenCapacityIsAllocatedAndDoubledWhenFull)
{
    ASSERT_EQ(stdDarray_Init(&array, 12, 3), 1);
    EXPECT_NE(array.data, nullptr);
    EXPECT_EQ(array.capacity, 3);
    for (int i = 0; i < 4; i++)
        ASSERT_NE(stdDarray_Append(&array), nullptr);
    EXPECT_EQ(array.capacity, 6);
    EXPECT_EQ(static_cast<char*>(stdDarray_Get(&array, 3)) - static_cast<char*>(array.data), 36);
    stdDarray_Free(&array);
}

TEST_F(DarrayTest, InitFailureIsReportedAndLeavesNoStorage)
{
    host.table.alloc = FailingAlloc;
    EXPECT_EQ(stdDarray_Init(&array, 8, 10), 0);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_TRUE(EndsWith(TestHost::errors, "Ran out of memory initializing Darray.\n")) << TestHost::errors;
    stdDarray_Free(&array);
}

TEST_F(DarrayTest, GrowthFailureZeroesTheRecordAndIsReported)
{
    ASSERT_EQ(stdDarray_Init(&array, 4, 2), 1);
    stdDarray_Append(&array);
    stdDarray_Append(&array);
    host.table.realloc = FailingRealloc;
    // The failing function leaves the old block alone, so the array has to release it itself or
    // TearDown finds a live pool.
    EXPECT_EQ(stdDarray_Append(&array), nullptr);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.itemSize, 0);
    EXPECT_EQ(array.tag, 0u);
    EXPECT_TRUE(EndsWith(TestHost::errors, "Ran out of memory reallocating data for Darray.\n"))
        << TestHost::errors;

    TestHost::Clear();
    host.table.realloc = stdMemory_Realloc;
    EXPECT_EQ(stdDarray_Append(&array), nullptr) << "a failed array stays unusable until initialised again";
    EXPECT_TRUE(TestHost::errors.empty());
}

TEST_F(DarrayTest, BadShapesAreRefused)
{
    EXPECT_EQ(stdDarray_Init(&array, 0, 4), 0);
    // After a refused Init the record must not pass for a usable array, even though the fixture
    // left it full of pattern bytes.
    EXPECT_EQ(stdDarray_Append(&array), nullptr);
    EXPECT_EQ(stdDarray_Init(&array, 4, -1), 0);
    EXPECT_EQ(stdDarray_Init(nullptr, 4, 4), 0);
}

TEST_F(DarrayTest, ClearZeroesTheWholeCapacity)
{
    ASSERT_EQ(stdDarray_Init(&array, 4, 0), 1);
    for (int i = 0; i < 5; i++)
        *static_cast<int*>(stdDarray_Append(&array)) = -1;
    // Five appends leave capacity 8, so 32 bytes must be zero, not only the 20 that held items;
    // the storage itself is kept.
    stdDarray_Clear(&array);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 8);
    const auto* bytes = static_cast<const unsigned char*>(array.data);
    for (int i = 0; i < 8 * 4; i++)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    stdDarray_Free(&array);
}

TEST_F(DarrayTest, FindReturnsTheFirstMatch)
{
    ASSERT_EQ(stdDarray_Init(&array, sizeof(int), 0), 1);
    int wanted = 7;
    EXPECT_EQ(stdDarray_Find(&array, MatchInt, &wanted), -1) << "empty array";
    for (int v : {3, 7, 5, 7})
        *static_cast<int*>(stdDarray_Append(&array)) = v;
    // 7 stands at indexes 1 and 3; the search runs from the front and returns 1.
    EXPECT_EQ(stdDarray_Find(&array, MatchInt, &wanted), 1);
    wanted = 5;
    EXPECT_EQ(stdDarray_Find(&array, MatchInt, &wanted), 2);
    wanted = 9;
    EXPECT_EQ(stdDarray_Find(&array, MatchInt, &wanted), -1);
    stdDarray_Free(&array);
}
} // namespace

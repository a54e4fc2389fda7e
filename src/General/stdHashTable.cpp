/*
 * Turns each key into a bucket index through the table's own hash function and walks that bucket's
 * chain comparing texts. A chain's first entry sits inside the bucket array and later ones are
 * separate host allocations, so adding, removing and freeing treat the two kinds differently.
 * Adding, finding and removing share one lookup, and new entries go to the chain's end. All memory
 * comes from stdCore_host, which must be in place before a table is made.
 */
#include "stdHashTable.h"

#include "stdCore.h"

#include <cstdint>
#include <cstring>

namespace
{
// Bucket counts for the expected sizes the system asks for; larger tables search for a prime.
constexpr int PRIMES[] = {23,   53,   79,   101,  151,  211,  251,  307,  353,  401, 457,
                          503,  557,  601,  653,  701,  751,  809,  853,  907,  953, 1009,
                          1103, 1201, 1301, 1409, 1511, 1601, 1709, 1801, 1901, 1999};

bool IsPrime(int64_t n)
{
    if (n < 2) return false;
    for (int64_t d = 2; d * d <= n; d++)
    {
        if (n % d == 0) return false;
    }
    return true;
}

// The listed prime must be strictly greater than the expected count: 22 gives 23, but 23 gives 53.
// From 1999 up the search starts at the count itself, so 1999 stays 1999 and 2000 becomes 2003.
int BucketCountFor(int expected)
{
    for (int prime : PRIMES)
    {
        if (prime > expected) return prime;
    }
    // INT32_MAX is itself prime, so this search always ends in range.
    int count = expected;
    while (!IsPrime(count))
        count++;
    return count;
}

tHashEntry* EntryOf(tLinkNode* node)
{
    return reinterpret_cast<tHashEntry*>(node);
}

tHashEntry* NextOf(tHashEntry* entry)
{
    return EntryOf(entry->link.next);
}

tHashEntry* BucketOf(tHashTable* table, const char* key)
{
    // The index is used unchecked, so a hash function must return 0 to bucketCount - 1. It must
    // also stay the same while the table holds entries, or they are sought in the wrong bucket.
    int index = table->hashFn(key, table->bucketCount);
    return &table->buckets[index];
}

tHashEntry* Lookup(tHashTable* table, const char* key)
{
    for (tHashEntry* e = BucketOf(table, key); e; e = NextOf(e))
    {
        // Only an empty bucket's own entry has a null key; strcmp must not see it.
        if (!e->key) return nullptr;
        if (strcmp(e->key, key) == 0) return e;
    }
    return nullptr;
}
} // namespace

tHashTable* stdHashTable_New(int expectedCount)
{
    auto* table = static_cast<tHashTable*>(stdCore_host->alloc(sizeof(tHashTable)));
    if (!table) return nullptr;
    table->bucketCount = BucketCountFor(expectedCount);
    const size_t bytes = sizeof(tHashEntry) * static_cast<size_t>(table->bucketCount);
    table->buckets = static_cast<tHashEntry*>(stdCore_host->alloc(bytes));
    if (!table->buckets)
    {
        stdCore_host->free(table);
        return nullptr;
    }
    // Zeroed entries have null keys and null links, which is how the other functions recognise an
    // empty bucket.
    memset(table->buckets, 0, bytes);
    table->hashFn = stdHashTable_HashString;
    return table;
}

void stdHashTable_Free(tHashTable* table)
{
    if (!table) return;
    // Frees only the chained entries; the first ones go with the bucket array. Keys and values
    // stay the caller's to release.
    for (int i = 0; i < table->bucketCount; i++)
        stdHashTable_FreeChain(&table->buckets[i]);
    stdCore_host->free(table->buckets);
    stdCore_host->free(table);
}

int stdHashTable_Add(tHashTable* table, const char* key, void* value)
{
    if (!table || !key) return 0;
    // An entry holding a null value does not claim its key.
    tHashEntry* existing = Lookup(table, key);
    if (existing && existing->value) return 0;

    tHashEntry* last = stdHashTable_ChainLast(BucketOf(table, key));
    // A last entry without a key means the whole bucket is empty, so its built-in entry is filled
    // and nothing is allocated.
    if (!last->key)
    {
        *last = {};
        last->key = key;
        last->value = value;
        return 1;
    }
    auto* added = static_cast<tHashEntry*>(stdCore_host->alloc(sizeof(tHashEntry)));
    if (!added) return 0;
    *added = {};
    added->key = key;
    added->value = value;
    // Linking sets the new entry's prev, which later tells removal that this block was allocated
    // on its own.
    stdLinkList_InsertAfter(&last->link, &added->link);
    return 1;
}

void* stdHashTable_Find(tHashTable* table, const char* key)
{
    if (!table || !key) return nullptr;
    tHashEntry* e = Lookup(table, key);
    return e ? e->value : nullptr;
}

int stdHashTable_Remove(tHashTable* table, const char* key)
{
    if (!table || !key) return 0;
    tHashEntry* e = Lookup(table, key);
    if (!e) return 0;

    // A non-null prev marks a separately allocated entry, which can be unlinked and freed.
    if (e->link.prev)
    {
        stdLinkList_Unlink(&e->link);
        stdCore_host->free(e);
        return 1;
    }
    // The bucket's own entry cannot go away: its successor moves into it instead.
    tHashEntry* successor = NextOf(e);
    if (!successor)
    {
        *e = {};
        return 1;
    }
    // Only key, value and next are taken over; prev stays null, as a first entry needs. With chain
    // A, B, C, removing A puts B's contents in the bucket and frees B's old block.
    e->key = successor->key;
    e->value = successor->value;
    e->link.next = successor->link.next;
    // The third entry still points back at the block about to be freed, so it is redirected first.
    if (e->link.next) e->link.next->prev = &e->link;
    stdCore_host->free(successor);
    return 1;
}

int stdHashTable_HashString(const char* key, int bucketCount)
{
    if (!key || bucketCount <= 0) return 0;
    uint32_t h = 0;
    // The sum wraps in unsigned 32-bit arithmetic. Going through signed char makes bytes above 127
    // count as negative on every platform, so the index does not depend on the compiler's plain
    // char.
    for (const char* c = key; *c; c++)
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    const int32_t remainder = static_cast<int32_t>(h) % bucketCount;
    // Hashes with the top bit set give a negative remainder. Negating after the division cannot
    // overflow, as the remainder is smaller than bucketCount: a single byte 0xFF gives -1, then
    // index 1 of 23.
    return remainder < 0 ? -remainder : remainder;
}

void stdHashTable_PrintDiagnostics(tHashTable* table)
{
    if (!table || !stdCore_host->printDebug) return;
    int longest = 0, filled = 0, entries = 0;
    for (int i = 0; i < table->bucketCount; i++)
    {
        tHashEntry* bucket = &table->buckets[i];
        if (!bucket->key) continue;
        const int chain = stdLinkList_Count(&bucket->link);
        filled++;
        entries += chain;
        if (chain > longest) longest = chain;
    }
    const double count = table->bucketCount;
    const tPrintFn print = stdCore_host->printDebug;
    print("\nHASHTABLE Diagnostics\n");
    print("---------------------\n");
    print(" Maximum Lookups = %d\n", longest);
    print(" Filled Indices = %d/%d (%2.2f%%)\n", filled, table->bucketCount, filled * 100.0 / count);
    // The average is over filled buckets, the weighted figure over all of them: 6 entries in 4 of
    // 23 buckets print 1.50 and 0.26. With no bucket filled, the test avoids dividing by zero.
    print(" Average Lookup = %2.2f\n", filled ? static_cast<double>(entries) / filled : 0.0);
    print(" Weighted Lookup = %2.2f\n", entries / count);
    print("---------------------\n");
}

void stdHashTable_Dump(tHashTable* table)
{
    if (!table || !stdCore_host->printDebug) return;
    const tPrintFn print = stdCore_host->printDebug;
    print("\nHASHTABLE\n---------\n");
    for (int i = 0; i < table->bucketCount; i++)
    {
        print("Index: %d\t", i);
        print("Strings:");
        for (tHashEntry* e = &table->buckets[i]; e && e->key; e = NextOf(e))
            print(" '%s'", e->key);
        print("\n");
    }
}

tHashEntry* stdHashTable_ChainLast(tHashEntry* entry)
{
    return entry ? EntryOf(stdLinkList_Last(&entry->link)) : nullptr;
}

void stdHashTable_FreeChain(tHashEntry* entry)
{
    if (!entry) return;
    tHashEntry* e = NextOf(entry);
    // Cut first, so the kept entry never points at a freed block.
    entry->link.next = nullptr;
    while (e)
    {
        tHashEntry* next = NextOf(e);
        stdCore_host->free(e);
        e = next;
    }
}

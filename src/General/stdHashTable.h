#pragma once
// String-keyed chained hash table: every name lookup of the system (resource caches, templates, script
// symbols, string tables, archive directories, console commands, AI classes) goes through one.
// Keys are the caller's own texts and are never copied: a key must outlive its entry.

#include "stdLinkList.h"

#include <cstddef>
#include <type_traits>

struct tHashEntry
{
    tLinkNode link; // prev is null for a chain's first entry, which lives inside the bucket array
    const char* key;
    void* value;
};
static_assert(std::is_standard_layout_v<tHashEntry> && offsetof(tHashEntry, link) == 0);

using tHashFn = int (*)(const char* key, int bucketCount);

struct tHashTable
{
    int bucketCount;
    tHashEntry* buckets; // an empty bucket has a null key
    tHashFn hashFn;
};

tHashTable* stdHashTable_New(int expectedCount);
void stdHashTable_Free(tHashTable* table);
int stdHashTable_Add(tHashTable* table, const char* key, void* value);
void* stdHashTable_Find(tHashTable* table, const char* key);
int stdHashTable_Remove(tHashTable* table, const char* key);
int stdHashTable_HashString(const char* key, int bucketCount);

void stdHashTable_PrintDiagnostics(tHashTable* table);
void stdHashTable_Dump(tHashTable* table);
tHashEntry* stdHashTable_ChainLast(tHashEntry* entry);
void stdHashTable_FreeChain(tHashEntry* entry);

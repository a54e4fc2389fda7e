#pragma once
// String tables (.uni): every text shown to the player is looked up by a key such as
// "ERR_NEED_256_COLOR" in a loaded table. A table file is text:
//
//   MSGS <n>
//   "KEY" <number> "text"      (n such lines; anything after the text's closing quote is ignored)
//   END
//
// Lines whose first non-blank character is "#", and empty lines, are skipped everywhere. Texts are
// kept wide, widened byte by byte.

#include "stdHashTable.h"
#include "stdHostServices.h"

#include <cstdint>

constexpr uint32_t STDSTRTABLE_TAG = 0x7354626C; // 's' 'T' 'b' 'l', set while a table is loaded
constexpr int STDSTRTABLE_LINE_SIZE = 256;       // a line is looked at up to its 254th character
constexpr int STDSTRTABLE_FIELD_SIZE = 256;      // keys and texts: 255 characters and a terminator
constexpr int STDSTRTABLE_KEY_RESULT_SIZE = 64;  // GetStringOrKey's widened key: 63 and a terminator
// Header counts above this are refused as damage rather than allocated.
constexpr int STDSTRTABLE_MAX_ENTRIES = 65536;

struct tStrTableEntry
{
    char* key;      // null when the entry's line was not understood
    char16_t* text; // null when the entry's line was not understood
    int number;
};

struct tStrTable
{
    int count;
    tStrTableEntry* entries;
    tHashTable* keys; // key -> entry
    uint32_t tag;
};

// 1 when the whole file was understood, 0 otherwise. The table is usable (tagged) whenever the header
// was read, also after a 0 caused by a later error; it must then be freed.
int stdStrTable_Load(tStrTable* table, const char* name);
// Frees a tagged table; nothing for an untagged one.
void stdStrTable_Free(tStrTable* table);

// The text of the key (case-sensitive), or null when it is missing or the table is empty.
const char16_t* stdStrTable_GetString(const tStrTable* table, const char* key);
// The text, or the key itself widened into a buffer shared by every call (63 characters at most).
const char16_t* stdStrTable_GetStringOrKey(const tStrTable* table, const char* key);

// Reads the next significant line into buffer (at most size - 1 characters of it; the rest of a
// longer line is skipped) without its line end. Returns buffer, or null at the end of the file.
char* stdStrTable_ReadLine(stdFile_t file, char* buffer, int size);

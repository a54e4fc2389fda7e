#include "stdStrTable.h"

#include "stdCore.h"
#include "stdString.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* STRTABLE_WHITE_SPACE = " \t\n\v\f\r";
constexpr const char* STRTABLE_WORD_DELIMITERS = " \t\n\r";
constexpr int STRTABLE_DISCARD_SIZE = 64;

char16_t keyResult[STDSTRTABLE_KEY_RESULT_SIZE];

// Compares the first n characters of text with a lower-case word, ignoring case.
bool StartsWithWord(const char* text, const char* word, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!text[i] || stdString_LowerChar(text[i]) != word[i]) return false;
    return true;
}

// The first word of the line, split at blanks, tabs and line ends, is "end" in any case.
bool IsEndLine(const char* line)
{
    char word[8];
    stdString_NextToken(line, word, sizeof word, STRTABLE_WORD_DELIMITERS);
    return std::strlen(word) == 3 && StartsWithWord(word, "end", 3);
}

// A decimal number with an optional sign, up to its first non-digit; 0 when it has no digits.
// Values beyond an int are held at its limits.
int ParseNumber(const char* text, const char** end)
{
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    if (end) *end = stop;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// "MSGS n": the word in capitals and one number.
bool ParseHeader(const char* line, int* count)
{
    const char* p = line + std::strspn(line, STRTABLE_WHITE_SPACE);
    if (std::strncmp(p, "MSGS", 4) != 0) return false;
    p += 4;
    const char* end = nullptr;
    *count = ParseNumber(p, &end);
    return end != p;
}

[[noreturn]] void OutOfMemory()
{
    stdCore_host->assertFail("Out of memory--cannot load string table", __FILE__, __LINE__);
}

// Fills one entry from its line. A line that cannot be understood leaves the entry empty; both
// reports let the load go on.
void ParseEntry(tStrTable* table, tStrTableEntry* entry, const char* line, const char* name)
{
    char field[STDSTRTABLE_FIELD_SIZE];
    const char* after = stdString_QuotedToken(line, field, sizeof field);
    if (!after)
    {
        STD_REPORT(printError, "Cannot understand this line in string table '%s'.\n   >>> %s\n", name, line);
        return;
    }
    char* key = stdString_Dup(field);
    if (!key) OutOfMemory();

    // The number is the next word; the text is the first quoted text from there on.
    const char* word = after + std::strspn(after, " \t");
    if (!*word || std::strchr(STRTABLE_WORD_DELIMITERS, *word))
    {
        stdCore_host->free(key);
        STD_REPORT(printError, "Cannot understand this line in string table '%s'.\n   >>> %s\n", name, line);
        return;
    }
    const int number = ParseNumber(word, nullptr);
    stdString_QuotedToken(word, field, sizeof field); // leaves field empty when there is no text
    char16_t* text = stdString_NewWide(field);
    if (!text) OutOfMemory();

    entry->key = key;
    entry->text = text;
    entry->number = number;
    if (!stdHashTable_Add(table->keys, key, entry))
    {
        if (!stdHashTable_Find(table->keys, key)) OutOfMemory();
        STD_REPORT(printError, "The key '%s' is in the string table '%s' more than once.\n   >>>%s\n", key,
                   name, line);
    }
}
} // namespace

char* stdStrTable_ReadLine(stdFile_t file, char* buffer, int size)
{
    if (!file || !buffer || size < 2) return nullptr;
    for (;;)
    {
        if (!stdCore_host->fileGets(file, buffer, size)) return nullptr;
        // Only the start of a long line is looked at; the rest is read and dropped.
        if (!std::strchr(buffer, '\n'))
        {
            char scratch[STRTABLE_DISCARD_SIZE];
            while (stdCore_host->fileGets(file, scratch, sizeof scratch) && !std::strchr(scratch, '\n'))
            {
            }
        }
        size_t length = std::strlen(buffer);
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            buffer[--length] = '\0';
        const char* first = buffer + std::strspn(buffer, STRTABLE_WHITE_SPACE);
        if (*first && *first != '#') return buffer;
    }
}

int stdStrTable_Load(tStrTable* table, const char* name)
{
    if (!table || !name) return 0;
    *table = {};
    stdFile_t file = stdCore_host->fileOpen(name, "rt");
    if (file <= 0) return 0;

    char line[STDSTRTABLE_LINE_SIZE];
    int count = 0;
    // A negative or absurd count is damage, not a request for memory.
    if (!stdStrTable_ReadLine(file, line, STDSTRTABLE_LINE_SIZE - 1) || !ParseHeader(line, &count) ||
        count < 0 || count > STDSTRTABLE_MAX_ENTRIES)
    {
        stdCore_host->fileClose(file);
        stdCore_host->printError("Bad 'MSG n' line in string table file '%s'\n", name);
        return 0;
    }

    if (count > 0)
    {
        const size_t bytes = sizeof(tStrTableEntry) * static_cast<size_t>(count);
        table->entries = static_cast<tStrTableEntry*>(stdCore_host->alloc(bytes));
        if (!table->entries) OutOfMemory();
        std::memset(table->entries, 0, bytes);
    }
    table->keys = stdHashTable_New(count * 3 / 2);
    if (!table->keys) OutOfMemory();
    table->tag = STDSTRTABLE_TAG;

    int result = 1;
    int i = 0;
    for (; i < count; ++i)
    {
        if (!stdStrTable_ReadLine(file, line, STDSTRTABLE_LINE_SIZE - 1))
        {
            stdCore_host->printError(
                "Premature end of file after only %d lines in '%s'.  Check number in 'MSG xxx' "
                "header.\n",
                i, name);
            result = 0;
            break;
        }
        if (StartsWithWord(line, "end", 3))
        {
            stdCore_host->printError(
                "Premature 'END' found after only %d lines in '%s'.  Check number in 'MSG xxx' "
                "header.\n",
                i, name);
            result = 0;
            break;
        }
        table->count = i + 1;
        ParseEntry(table, &table->entries[i], line, name);
    }
    table->count = i;

    if (result && (!stdStrTable_ReadLine(file, line, STDSTRTABLE_LINE_SIZE - 1) || !IsEndLine(line)))
    {
        stdCore_host->printError("'END' not found in '%s'.  Enlarge number in 'MSG xxx' header.\n", name);
        result = 0;
    }
    stdCore_host->fileClose(file);
    return result;
}

void stdStrTable_Free(tStrTable* table)
{
    if (!table || table->tag != STDSTRTABLE_TAG) return;
    table->tag = 0;
    for (int i = 0; i < table->count; ++i)
    {
        if (table->entries[i].text) stdCore_host->free(table->entries[i].text);
        if (table->entries[i].key) stdCore_host->free(table->entries[i].key);
    }
    table->count = 0;
    stdHashTable_Free(table->keys);
    table->keys = nullptr;
    if (table->entries) stdCore_host->free(table->entries);
    table->entries = nullptr;
}

const char16_t* stdStrTable_GetString(const tStrTable* table, const char* key)
{
    if (!table || !key || table->tag != STDSTRTABLE_TAG || table->count == 0) return nullptr;
    const auto* entry = static_cast<const tStrTableEntry*>(stdHashTable_Find(table->keys, key));
    return entry ? entry->text : nullptr;
}

const char16_t* stdStrTable_GetStringOrKey(const tStrTable* table, const char* key)
{
    if (const char16_t* text = stdStrTable_GetString(table, key)) return text;
    const size_t length = stdString_CharToWide(keyResult, key ? key : "", STDSTRTABLE_KEY_RESULT_SIZE - 1);
    keyResult[length] = 0;
    return keyResult;
}

#pragma once
// Small text routines every module uses: bounded formatting and copying, token extraction for the
// data readers, byte <-> wide conversion, wide-text editing for the menu text boxes, lowercasing and
// file-exists tests through the host file slots. New blocks come from the host alloc slot.
//
// Narrow and wide text convert by code: a byte is the wide character of the same value, and a wide
// character above 255 becomes '?'.

#include "stdFmt.h"

#include <cstddef>
#include <string_view>

// A new host block holding a copy of text; null when text is null or the allocation fails.
char* stdString_Dup(const char* text);

// Formats through the type-checked formatter into at most size - 1 characters and a terminator.
// Returns the length written, or -1 when the text was cut (or nothing could be written: null buffer,
// size 0).
int stdString_FormatArgs(char* buffer, size_t size, const char* format, const tFmtArg* args, size_t count);

template <typename... A> int stdString_Format(char* buffer, size_t size, const char* format, const A&... args)
{
    const tFmtArg packed[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    return stdString_FormatArgs(buffer, size, format, packed, sizeof...(A));
}

// Copies at most size - 1 characters and a terminator. 1 when the whole text fit; 0 when it was cut
// (dest still terminated) or nothing could be written. A null source copies as an empty text.
int stdString_SafeCopy(char* dest, const char* source, size_t size);

// Skips leading delimiters and copies the next token into buffer (cut to size - 1, terminated; buffer
// may be null). Returns the delimiter that ended the token, or null when the token ran to the end.
const char* stdString_NextToken(const char* text, char* buffer, size_t size, const char* delimiters);

// Copies what lies between the first two double quotes (cut to size - 1, terminated). Returns the
// character after the second quote, or null with an empty buffer when there are fewer than two.
const char* stdString_QuotedToken(const char* text, char* buffer, size_t size);

// Convert at most n characters, stopping at the source's terminator; a terminator is written only
// when the source ended before n. Return the number converted.
size_t stdString_CharToWide(char16_t* dest, const char* source, size_t n);
size_t stdString_WideToChar(char* dest, const char16_t* source, size_t n);

// New host blocks with converted, terminated copies; null on a null text or a failed allocation.
char16_t* stdString_NewWide(const char* text);
char* stdString_NewNarrow(const char16_t* text);

// Removes count characters at index (fewer when the text ends first); nothing at or past the end.
void stdString_WideDelete(char16_t* text, size_t index, size_t count);

// Inserts at index into a buffer of capacity characters: the tail moves right as far as it still
// fits, the insert is cut to capacity - index - 1 characters, and the buffer stays terminated. An
// index past the end of the text inserts at the end.
void stdString_WideInsert(char16_t* text, size_t capacity, size_t index, const char16_t* insert);

// A-Z as a-z, every other byte as it is: names and keywords of the data files are compared without
// regard to ASCII case only, whatever the locale.
constexpr char stdString_LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Lowercases A-Z in place; returns text.
char* stdString_ToLower(char* text);
// The two texts are the same but for the ASCII case of their letters (stdString_LowerChar).
bool stdString_SameBlind(std::string_view a, std::string_view b);
// The same over a fixed field of n bytes: each text ends at its first NUL or at the field's end.
bool stdString_SameBlindField(const char* a, const char* b, size_t n);

// 1 when the name opens for reading through the host file slots (it is closed again), else 0.
int stdString_FileExists(const char* name);

// Tries "folder\name" for each folder of a ";"-separated list (leading blanks skipped, each folder
// taken whole, empty ones skipped); the first that opens is copied into result, giving 1.
// 0 when no folder has it, or when the full name does not fit in result (result is then empty).
int stdString_FindFileInPathList(char* result, size_t size, const char* name, const char* folders);

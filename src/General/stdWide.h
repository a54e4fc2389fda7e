#pragma once
// Helpers for the 16-bit texts shown to the player: length, comparison, bounded copies, and the
// conversions to and from UTF-8 used where those texts meet the host (file names, terminals, logs).
// A damaged UTF-8 sequence becomes U+FFFD, one per maximal ill-formed part; a lone surrogate becomes
// U+FFFD on the way out. The bounded forms never split a character and always terminate.

#include <cstddef>
#include <string>
#include <string_view>

constexpr char16_t STDWIDE_REPLACEMENT = u'\xFFFD';

// Characters before the terminator; 0 for null.
size_t stdWide_Len(const char16_t* text);

// By code unit, like strcmp: negative, 0 or positive. A null text sorts before every other text.
int stdWide_Compare(const char16_t* a, const char16_t* b);

// Copies at most size - 1 characters and a terminator. 1 when the whole text fit, 0 when it was cut
// (dest still terminated) or nothing could be written.
int stdWide_SafeCopy(char16_t* dest, const char16_t* source, size_t size);

// Appends to the text already in dest (a buffer of size characters) under the same rules.
int stdWide_SafeCat(char16_t* dest, const char16_t* source, size_t size);

std::u16string stdWide_FromUtf8(std::string_view utf8);
std::string stdWide_ToUtf8(std::u16string_view text);

// Bounded forms over terminated texts: write whole characters only, always terminate; 1 when the
// whole text fit, 0 when it was cut or nothing could be written.
int stdWide_FromUtf8(char16_t* dest, size_t size, const char* utf8);
int stdWide_ToUtf8(char* dest, size_t size, const char16_t* text);

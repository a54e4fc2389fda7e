#pragma once
// Locale-free number and word matching for the world file's text lines. Every number in a world file
// goes through here, so a level reads the same whatever the user's locale says about decimal points.
//
// vornScan_Line matches a line against a scanf-style format:
//   - a blank in the format matches any run of blanks in the text, also none;
//   - %d: optional blanks, an optional sign and decimal digits that fit in 32 signed bits;
//   - %x: optional blanks, an optional "0x" and hexadecimal digits that fit in 32 unsigned bits;
//   - %f: optional blanks and a finite decimal number (optional sign, fraction and exponent) that fits
//     a float; "inf", "nan" and out-of-range values do not match;
//   - %Ns: optional blanks and a word of 1..N non-blank characters (N is required), terminated;
//     a longer word leaves its rest for the next directive, as scanf does;
//   - %n: the characters consumed so far (not counted as a conversion);
//   - %%: a literal percent sign; any other character matches itself.
// The result is the number of conversions stored before the first mismatch, as scanf counts them.

#include <cstdarg>
#include <cstdint>

struct tsVector3;

#define OZ_SCANF(fmt, args) __attribute__((format(scanf, fmt, args)))

int vornScan_Line(const char* text, const char* format, ...) OZ_SCANF(2, 3);
int vornScan_LineV(const char* text, const char* format, va_list args) OZ_SCANF(2, 0);

// Whole-word parsers: 1 when the entire word is one number of the kind (with the rules above), else 0
// and the output untouched.
int vornScan_Int(const char* word, int32_t* out);
int vornScan_Hex(const char* word, uint32_t* out);
int vornScan_Float(const char* word, float* out);
// A number of the world file's parameters that may not be negative: 1 when the word is one, else 0
// and the output untouched.
int vornScan_NonNegative(const char* word, float* out);
// A vector as the world file writes it, "(x/y/z)" and nothing after: 1 when the word is one, else 0
// and the output untouched.
int vornScan_Vector(const char* word, tsVector3* out);

#pragma once
// The line matcher under the render library's text asset readers (.3do, .key): takes the next line
// from the text data-file reader, splits it into tokens and converts them with every check, and
// refuses the file with a message naming it and the line. A reader derives from it and reads its
// format line by line; the first line that does not match ends the load.

#include "tsVector.h"

#include "stdFmt.h"

#include <cstdint>

constexpr int TSTEXTLINE_MAX_TOKENS = 96;

class tsTextLine
{
public:
    // kind names the format in messages ("Model", "Keyframe").
    tsTextLine(const char* path, const char* kind) : path(path), kind(kind) {}

protected:
    const char* path;
    const char* kind;
    char* tokens[TSTEXTLINE_MAX_TOKENS] = {};
    int count = 0;

    // The next significant line, split at blanks and tabs (and commas when asked). 0 at the end.
    int Next(bool commas = false);
    // The next line of the form "n: ...": the number is dropped and the tokens are what follows it.
    int NextIndexed(bool commas = false);
    // Whether the line's first one or two tokens are these keywords.
    bool Keyword(const char* first, const char* second = nullptr) const;
    // A "section: name" line; refuses otherwise.
    int Section();
    // A line "keyword n" (or "first second n") with n from 0 to limit; refuses otherwise.
    int Count(const char* keyword, int32_t limit, int32_t* n);
    int Count2(const char* first, const char* second, int32_t limit, int32_t* n);

    // Token i converted whole; false when it is missing or not such a number.
    bool Int(int i, int32_t* out) const;
    // The decimal number the token starts with, whatever follows it ("0x0014" gives 0).
    bool IntPrefix(int i, int32_t* out) const;
    bool Hex(int i, uint32_t* out) const; // hexadecimal, with or without 0x
    bool Float(int i, float* out) const;
    bool Vector(int i, tsVector3* out) const; // tokens i..i+2
    bool Vector2(int i, tsVector2* out) const;

    // Prints "<kind> '<path>' refused at line N: <why>." through the error printer; returns 0.
    template <typename... A> int Refuse(const char* format, const A&... args) const
    {
        char why[256];
        stdFmt_Format(why, sizeof why, format, args...);
        return RefuseText(why);
    }

private:
    int RefuseText(const char* why) const;
};

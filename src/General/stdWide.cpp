/*
 * Converts between UTF-8 and 16-bit text, and measures, compares and copies the latter within
 * bounds. Each conversion loop decodes one code point, which advances the position, and encodes it
 * again into a small buffer that is then appended. The string forms let their result grow, while
 * the bounded forms check that a whole character fits before storing it. Damaged input becomes
 * STDWIDE_REPLACEMENT and the conversion goes on. No state is shared between calls.
 */
#include "stdWide.h"

#include <cstdint>

namespace
{

// Decodes one code point at text[*pos], advancing past it. Follows the maximal-subpart practice:
// a sequence broken after a valid prefix yields one replacement and resumes at the breaking byte.
char32_t DecodeUtf8(std::string_view text, size_t* pos)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(*pos);
    ++*pos;
    if (lead < 0x80) return lead;

    int needed;
    char32_t cp;
    // The range allowed for the next continuation byte; only the first one after the lead can be
    // narrower. E0 80 fails because 80 is below A0, so the lead gives one replacement and the 80,
    // read next as a lead, gives another.
    uint8_t lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        needed = 1;
        cp = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        needed = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lower = 0xA0; // overlong
        else if (lead == 0xED)
            upper = 0x9F; // surrogates are not characters
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        needed = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lower = 0x90; // overlong
        else if (lead == 0xF4)
            upper = 0x8F; // above U+10FFFF
    }
    else
        return STDWIDE_REPLACEMENT;

    // E2 82 AC builds 2, then 0x82, then 0x20AC. E2 82 41 stops with *pos still on 41, so the
    // caller gets one replacement and then 'A'.
    for (int i = 0; i < needed; ++i)
    {
        if (*pos >= text.size()) return STDWIDE_REPLACEMENT;
        const uint8_t b = byte(*pos);
        if (b < lower || b > upper) return STDWIDE_REPLACEMENT;
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++*pos;
    }
    return cp;
}

// Decodes one character of UTF-16 at text[*pos]; a surrogate without its partner is a replacement.
char32_t DecodeUtf16(std::u16string_view text, size_t* pos)
{
    const char16_t c = text[*pos];
    ++*pos;
    if (c < 0xD800 || c > 0xDFFF) return c;
    // The size test has to come before the read of the partner. D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600; without a partner the following unit stays unread for the next call.
    if (c <= 0xDBFF && *pos < text.size() && text[*pos] >= 0xDC00 && text[*pos] <= 0xDFFF)
    {
        const char16_t low = text[(*pos)++];
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
    }
    return STDWIDE_REPLACEMENT;
}

// Returns the units written; out needs room for two. U+1F600 is 0xF600 after the subtraction,
// which splits into D83D and DE00.
int EncodeUtf16(char32_t cp, char16_t* out)
{
    if (cp < 0x10000)
    {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

// Returns the bytes written; out needs room for four. The value is not range-checked here: the
// decoders above give at most U+10FFFF.
int EncodeUtf8(char32_t cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace

size_t stdWide_Len(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

int stdWide_Compare(const char16_t* a, const char16_t* b)
{
    // Two nulls compare equal; null against an empty text gives -1.
    if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int stdWide_SafeCopy(char16_t* dest, const char16_t* source, size_t size)
{
    if (!dest || size == 0) return 0;
    // Makes the append start at index 0. It also means source must not be dest, which is emptied
    // here before it is read.
    dest[0] = 0;
    return stdWide_SafeCat(dest, source, size);
}

int stdWide_SafeCat(char16_t* dest, const char16_t* source, size_t size)
{
    if (!dest || size == 0) return 0;
    size_t n = 0;
    // The bound ends the search in a buffer that has no terminator; its last character is then
    // replaced by one.
    while (n < size - 1 && dest[n])
        ++n;
    if (!source)
    {
        dest[n] = 0;
        return 1;
    }
    while (n < size - 1 && *source)
        dest[n++] = *source++;
    dest[n] = 0;
    // With size 4, "abcd" leaves "abc" and gives 0, as the 'd' is still unread.
    return *source == 0;
}

std::u16string stdWide_FromUtf8(std::string_view utf8)
{
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    char16_t units[2];
    for (size_t pos = 0; pos < utf8.size();)
        out.append(units, static_cast<size_t>(EncodeUtf16(DecodeUtf8(utf8, &pos), units)));
    return out;
}

std::string stdWide_ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    char bytes[4];
    for (size_t pos = 0; pos < text.size();)
        out.append(bytes, static_cast<size_t>(EncodeUtf8(DecodeUtf16(text, &pos), bytes)));
    return out;
}

int stdWide_FromUtf8(char16_t* dest, size_t size, const char* utf8)
{
    if (!dest || size == 0) return 0;
    const std::string_view text = utf8 ? std::string_view(utf8) : std::string_view();
    size_t used = 0;
    char16_t units[2];
    for (size_t pos = 0; pos < text.size();)
    {
        const size_t n = static_cast<size_t>(EncodeUtf16(DecodeUtf8(text, &pos), units));
        // size is at least 1 here, so size - 1 cannot wrap. With size 2, U+1F600 needs two units
        // where one fits, so dest ends up empty and the result is 0.
        if (used + n > size - 1)
        {
            dest[used] = 0;
            return 0;
        }
        for (size_t i = 0; i < n; ++i)
            dest[used++] = units[i];
    }
    dest[used] = 0;
    return 1;
}

int stdWide_ToUtf8(char* dest, size_t size, const char16_t* text)
{
    if (!dest || size == 0) return 0;
    const std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
    size_t used = 0;
    char bytes[4];
    for (size_t pos = 0; pos < view.size();)
    {
        const size_t n = static_cast<size_t>(EncodeUtf8(DecodeUtf16(view, &pos), bytes));
        // Conversion ends at the first character that does not fit, even if a later, shorter one
        // would.
        if (used + n > size - 1)
        {
            dest[used] = 0;
            return 0;
        }
        for (size_t i = 0; i < n; ++i)
            dest[used++] = bytes[i];
    }
    dest[used] = 0;
    return 1;
}

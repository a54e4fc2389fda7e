/*
 * Reads numbers, words and vectors from text with a small scanf-like matcher. The same number
 * parsers serve two paths: vornScan_LineV calls them at its place in the text and goes on where
 * they stopped, while WholeWord demands that they stop at the terminator. A parser that fails
 * returns null and leaves its output alone.
 */
#include "vornScan.h"

#include "tsVector.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each parser reads a number at p and, on success, returns the character after it.
const char* ParseInt(const char* p, int32_t* out)
{
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return nullptr;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // One past INT32_MAX is let through until the sign is applied, so -2147483648 is read and
        // 2147483648 is refused below. Leaving at once also keeps the 64-bit value from
        // overflowing.
        if (value > int64_t{INT32_MAX} + 1) return nullptr;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return nullptr;
    *out = static_cast<int32_t>(value);
    return p;
}

const char* ParseHex(const char* p, uint32_t* out)
{
    // "0x" counts as a prefix only when a digit follows; otherwise the "0" is the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    if (HexDigit(*p) < 0) return nullptr;
    uint64_t value = 0;
    for (int digit; (digit = HexDigit(*p)) >= 0; ++p)
    {
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) return nullptr;
    }
    *out = static_cast<uint32_t>(value);
    return p;
}

const char* ParseFloat(const char* p, float* out)
{
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // Only plain decimal notation: from_chars alone would also take "inf", "nan" and hexadecimal.
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool any = p > digits;
    if (*p == '.')
    {
        ++p;
        const char* fraction = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        any = any || p > fraction;
    }
    if (!any) return nullptr;
    // The exponent is taken only when a digit follows: "2e" reads 2 and stops at the "e", while
    // "2e+3" reads 2000.
    if (*p == 'e' || *p == 'E')
    {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9')
        {
            while (*e >= '0' && *e <= '9')
                ++e;
            p = e;
        }
    }
    // from_chars accepts a leading minus but not a plus.
    const char* first = *start == '+' ? start + 1 : start;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, p, value, std::chars_format::general);
    if (error != std::errc() || end != p) return nullptr;
    // A double can hold what a float cannot: 1e39 parses but is refused here.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return nullptr;
    *out = static_cast<float>(value);
    return p;
}

// Blanks on either side make it fail, since the parsers skip none: "12 " stops at the blank, not
// at the terminator.
template <typename T> int WholeWord(const char* word, T* out, const char* (*parse)(const char*, T*))
{
    if (!word || !out) return 0;
    T value{};
    const char* end = parse(word, &value);
    if (!end || *end != '\0') return 0;
    *out = value;
    return 1;
}
} // namespace

int vornScan_Line(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int stored = vornScan_LineV(text, format, args);
    va_end(args);
    return stored;
}

// Walks format and text side by side and stops at the first mismatch or failed conversion, keeping
// what was stored so far. Later targets are not written, so callers must preset them or compare
// the result with the count they expect.
int vornScan_LineV(const char* text, const char* format, va_list args)
{
    if (!text || !format) return 0;
    const char* p = text;
    const char* f = format;
    int stored = 0;
    while (*f)
    {
        if (IsBlank(*f))
        {
            f = SkipBlanks(f);
            p = SkipBlanks(p);
            continue;
        }
        if (*f != '%' || f[1] == '%')
        {
            if (*p != *f) break;
            ++p;
            f += *f == '%' ? 2 : 1;
            continue;
        }
        ++f;
        int width = 0;
        while (*f >= '0' && *f <= '9' && width < 100000)
            width = width * 10 + (*f++ - '0');
        const char conversion = *f;
        if (conversion == '\0') break;
        ++f;
        // %n is not counted in the result and is reached only if everything before it matched, so
        // it can prove a complete match.
        if (conversion == 'n')
        {
            *va_arg(args, int*) = static_cast<int>(p - text);
            continue;
        }
        p = SkipBlanks(p);
        const char* end = nullptr;
        switch (conversion)
        {
        case 'd':
            end = ParseInt(p, va_arg(args, int32_t*));
            break;
        case 'x':
            end = ParseHex(p, va_arg(args, uint32_t*));
            break;
        case 'f':
            end = ParseFloat(p, va_arg(args, float*));
            break;
        case 's':
        {
            char* out = va_arg(args, char*);
            // An unbounded word is a programming error, refused rather than allowed to overrun.
            if (width <= 0 || *p == '\0') break;
            int n = 0;
            // Up to width characters plus a terminator are written, so "%31s" needs a 32-byte
            // buffer; the rest of a longer word stays for the next conversion.
            while (n < width && p[n] && !IsBlank(p[n]))
            {
                out[n] = p[n];
                ++n;
            }
            out[n] = '\0';
            end = p + n;
            break;
        }
        default:
            break;
        }
        if (!end) break;
        p = end;
        ++stored;
    }
    return stored;
}

int vornScan_Int(const char* word, int32_t* out)
{
    return WholeWord<int32_t>(word, out, ParseInt);
}

int vornScan_Hex(const char* word, uint32_t* out)
{
    return WholeWord<uint32_t>(word, out, ParseHex);
}

int vornScan_Float(const char* word, float* out)
{
    return WholeWord<float>(word, out, ParseFloat);
}

int vornScan_NonNegative(const char* word, float* out)
{
    float f = 0.0f;
    if (!vornScan_Float(word, &f) || f < 0.0f) return 0;
    *out = f;
    return 1;
}

int vornScan_Vector(const char* word, tsVector3* out)
{
    tsVector3 v{};
    int end = 0;
    // "(1/2/3)" sets end to 7, the terminator. "(1/2/3" also stores three numbers but stops before
    // %n, so end stays 0 and the "(" at word[0] gets it refused.
    if (vornScan_Line(word, "(%f/%f/%f)%n", &v.x, &v.y, &v.z, &end) != 3 || word[end]) return 0;
    *out = v;
    return 1;
}

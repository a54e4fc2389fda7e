#pragma once
// Damaged copies of a good input for the loader sweeps. Every loader of outside input is fed the same
// families of damage: cuts, single-byte overwrites, seeded multi-byte changes, and for text formats
// lines dropped or doubled, numbers swapped for absurd ones and words cut short. Each copy carries a
// name saying what was done to it, and the seed is fixed, so a failing case is the same on every run
// and every machine. A loader must either give something usable or refuse with an error; the sweeps
// check that, and the sanitizers and the allocation counts check that nothing overran or leaked.

#include "stdHostServices.h"
#include "support/countingAllocator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mutation
{
struct Mutant
{
    std::string what; // how the good input was damaged
    std::string bytes;
};

// A generator of our own (xorshift), so the cases do not depend on the standard library's engines.
class Random
{
public:
    explicit Random(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    size_t Below(size_t n) { return n ? Next() % n : 0; }

private:
    uint32_t state;
};

// The values a single byte is overwritten with; a byte also gets its bits flipped.
inline constexpr uint8_t OVERWRITES[] = {0x00, 0xFF, 0x7F, 0x80};

struct BinaryPlan
{
    size_t header = 64;   // every byte before this (header and directory) gets every overwrite
    size_t stride = 61;   // past it, every stride-th byte does
    size_t cutStride = 1; // cut lengths past the header: every cutStride-th (every one inside it)
    int randomCases = 24; // seeded changes of several bytes, runs removed, inserted or copied
    uint32_t seed = 0x5EED;
};

inline std::string Hex(size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do
    {
        text.insert(text.begin(), digits[n % 16]);
        n /= 16;
    } while (n);
    return "0x" + text;
}

// Extra damage at chosen places: offsets of fields worth every overwrite even past the header (the
// directory of an archive, a record's count).
inline void AddOverwrites(std::vector<Mutant>* out, const std::string& good, size_t at)
{
    if (at >= good.size()) return;
    const auto original = static_cast<uint8_t>(good[at]);
    for (uint8_t value : OVERWRITES)
    {
        if (value == original) continue;
        std::string bytes = good;
        bytes[at] = static_cast<char>(value);
        out->push_back({"byte " + Hex(at) + " = " + Hex(value), std::move(bytes)});
    }
    std::string flipped = good;
    flipped[at] = static_cast<char>(~original);
    out->push_back({"byte " + Hex(at) + " flipped", std::move(flipped)});
}

inline std::vector<Mutant> BinaryMutants(const std::string& good, const BinaryPlan& plan)
{
    std::vector<Mutant> out;
    const size_t stride = plan.stride ? plan.stride : 1;
    const size_t cutStride = plan.cutStride ? plan.cutStride : 1;
    for (size_t length = 0; length < good.size(); length += length < plan.header ? 1 : cutStride)
        out.push_back({"cut to " + std::to_string(length) + " bytes", good.substr(0, length)});
    if (!good.empty()) out.push_back({"last byte cut", good.substr(0, good.size() - 1)});

    for (size_t at = 0; at < good.size(); at += at < plan.header ? 1 : stride)
        AddOverwrites(&out, good, at);

    Random random(plan.seed);
    for (int i = 0; i < plan.randomCases && !good.empty(); ++i)
    {
        std::string bytes = good;
        const size_t kind = random.Below(4);
        const size_t at = random.Below(bytes.size());
        std::string what = "random " + std::to_string(i) + ": ";
        if (kind == 0)
        {
            const size_t count = 2 + random.Below(7);
            for (size_t k = 0; k < count; ++k)
                bytes[random.Below(bytes.size())] = static_cast<char>(random.Next() >> 24);
            what += std::to_string(count) + " bytes changed";
        }
        else if (kind == 1)
        {
            const size_t count = 1 + random.Below(16);
            bytes.erase(at, count);
            what += std::to_string(count) + " bytes removed at " + Hex(at);
        }
        else if (kind == 2)
        {
            const size_t count = 1 + random.Below(16);
            std::string run;
            for (size_t k = 0; k < count; ++k)
                run += static_cast<char>(random.Next() >> 24);
            bytes.insert(at, run);
            what += std::to_string(count) + " bytes inserted at " + Hex(at);
        }
        else
        {
            const size_t from = random.Below(bytes.size());
            const size_t count = 4 + random.Below(29);
            bytes.replace(at, count, good.substr(from, count));
            what += "bytes of " + Hex(from) + " copied over " + Hex(at);
        }
        out.push_back({what, std::move(bytes)});
    }
    return out;
}

struct TextPlan
{
    size_t lineStride = 1;   // lines dropped, doubled and cut: every lineStride-th
    size_t numberStride = 1; // numbers replaced: every numberStride-th
    size_t wordStride = 1;   // words cut short: every wordStride-th
    int randomCases = 24;    // seeded changes of characters, long runs and lost ranges
    uint32_t seed = 0x7E47;
};

// What a number in a text file is replaced with: past every integer type, the most negative int and
// just below it, a negative count, not a number, past every float, zero.
inline const char* const NUMBER_REPLACEMENTS[] = {"99999999999", "-2147483648", "-1", "nan", "1e39", "0"};

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

inline std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

inline bool IsWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct Span
{
    size_t at, length;
};

// Numbers that stand alone (not inside a word such as "v1" or "floor.mat"): decimal, signed, with a
// fraction or exponent, or hexadecimal after 0x.
inline std::vector<Span> Numbers(const std::string& text)
{
    std::vector<Span> spans;
    size_t i = 0;
    while (i < text.size())
    {
        const bool afterWord = i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == '.');
        size_t start = i;
        size_t p = i;
        if (!afterWord && (text[p] == '-' || text[p] == '+') && p + 1 < text.size()) ++p;
        if (afterWord ||
            !(IsDigit(text[p]) || (text[p] == '.' && p + 1 < text.size() && IsDigit(text[p + 1]))))
        {
            ++i;
            continue;
        }
        if (text[p] == '0' && p + 1 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X'))
        {
            p += 2;
            while (p < text.size() && (IsDigit(text[p]) || (text[p] >= 'a' && text[p] <= 'f') ||
                                       (text[p] >= 'A' && text[p] <= 'F')))
                ++p;
        }
        else
        {
            while (p < text.size() && (IsDigit(text[p]) || text[p] == '.'))
                ++p;
            if (p < text.size() && (text[p] == 'e' || text[p] == 'E'))
            {
                size_t e = p + 1;
                if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
                if (e < text.size() && IsDigit(text[e]))
                {
                    while (e < text.size() && IsDigit(text[e]))
                        ++e;
                    p = e;
                }
            }
        }
        // A number glued to a following letter is part of a word.
        if (p < text.size() && IsWordChar(text[p]))
        {
            while (i < text.size() && IsWordChar(text[i]))
                ++i;
            continue;
        }
        spans.push_back({start, p - start});
        i = p;
    }
    return spans;
}

// Words: runs of characters that are not blanks or line ends.
inline std::vector<Span> Words(const std::string& text)
{
    std::vector<Span> spans;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size())
    {
        if (blank(text[i]))
        {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !blank(text[i]))
            ++i;
        spans.push_back({start, i - start});
    }
    return spans;
}

inline std::vector<Mutant> TextMutants(const std::string& good, const TextPlan& plan)
{
    std::vector<Mutant> out;
    const std::vector<std::string> lines = Lines(good);
    const size_t lineStride = plan.lineStride ? plan.lineStride : 1;
    for (size_t i = 0; i < lines.size(); i += lineStride)
    {
        const std::string number = std::to_string(i + 1);
        std::vector<std::string> edited = lines;
        edited.erase(edited.begin() + static_cast<ptrdiff_t>(i));
        out.push_back({"line " + number + " dropped", Join(edited)});
        edited = lines;
        edited.insert(edited.begin() + static_cast<ptrdiff_t>(i), lines[i]);
        out.push_back({"line " + number + " doubled", Join(edited)});
        // The file ends inside the line, without its line end.
        std::string cut =
            Join(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(i)));
        cut += lines[i].substr(0, lines[i].size() / 2);
        out.push_back({"text cut in line " + number, cut});
    }

    const std::vector<Span> numbers = Numbers(good);
    const size_t numberStride = plan.numberStride ? plan.numberStride : 1;
    for (size_t n = 0; n < numbers.size(); n += numberStride)
        for (const char* with : NUMBER_REPLACEMENTS)
        {
            const Span& s = numbers[n];
            if (good.compare(s.at, s.length, with) == 0) continue;
            std::string text = good;
            text.replace(s.at, s.length, with);
            out.push_back(
                {"number '" + good.substr(s.at, s.length) + "' at " + std::to_string(s.at) + " = " + with,
                 std::move(text)});
        }

    const std::vector<Span> words = Words(good);
    const size_t wordStride = plan.wordStride ? plan.wordStride : 1;
    for (size_t w = 0; w < words.size(); w += wordStride)
    {
        const Span& s = words[w];
        if (s.length < 2) continue;
        std::string text = good;
        text.erase(s.at + s.length / 2, s.length - s.length / 2);
        out.push_back({"word '" + good.substr(s.at, s.length) + "' at " + std::to_string(s.at) + " cut short",
                       std::move(text)});
    }

    static const char SPECIAL[] = {'\0',
                                   '\t',
                                   ' ',
                                   '#',
                                   ';',
                                   '"',
                                   '\\',
                                   '=',
                                   ',',
                                   ':',
                                   '\r',
                                   '\n',
                                   '{',
                                   '\'',
                                   static_cast<char>(0xFF),
                                   static_cast<char>(0x80)};
    Random random(plan.seed);
    for (int i = 0; i < plan.randomCases && !good.empty(); ++i)
    {
        std::string text = good;
        const size_t kind = random.Below(4);
        const size_t at = random.Below(text.size());
        std::string what = "random " + std::to_string(i) + ": ";
        if (kind == 0)
        {
            const size_t count = 1 + random.Below(6);
            for (size_t k = 0; k < count; ++k)
                text[random.Below(text.size())] = SPECIAL[random.Below(sizeof SPECIAL)];
            what += std::to_string(count) + " characters changed";
        }
        else if (kind == 1)
        {
            const size_t count = 1 + random.Below(64);
            text.erase(at, count);
            what += std::to_string(count) + " characters removed at " + std::to_string(at);
        }
        else if (kind == 2)
        {
            // A line far longer than any buffer a reader keeps.
            const size_t count = 1000 + random.Below(20000);
            text.insert(at, std::string(count, static_cast<char>('a' + random.Below(26))));
            what += std::to_string(count) + " letters inserted at " + std::to_string(at);
        }
        else
        {
            const size_t from = random.Below(text.size());
            const size_t count = 1 + random.Below(80);
            text.insert(at, good.substr(from, count));
            what += "characters of " + std::to_string(from) + " copied to " + std::to_string(at);
        }
        out.push_back({what, std::move(text)});
    }
    return out;
}

using ::CountingAllocator;
} // namespace mutation

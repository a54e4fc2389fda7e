/*
 * Turns lines of a text asset into checked tokens and numbers for the readers that derive from it.
 * Next and NextIndexed pull a line into stdConffile_line and cut it there, so the tokens point
 * into that shared buffer and hold only until the next line is read. Keyword and the converters
 * then look at the tokens by index, and Section, Count and Count2 join reading, matching and
 * refusing in one call.
 */
#include "tsTextLine.h"

#include "stdConffile.h"
#include "stdCore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* SECTION_KEYWORD = "section:";

// Cuts the text in place at blanks and tabs (and commas when asked) into at most
// TSTEXTLINE_MAX_TOKENS tokens; the count.
int Split(char* p, bool commas, char** tokens)
{
    const char* delimiters = commas ? " \t\r\n," : " \t\r\n";
    int count = 0;
    while (count < TSTEXTLINE_MAX_TOKENS)
    {
        // A run of delimiters counts as one separator, so empty fields vanish: with commas on, "a,
        // b,,c" gives a, b and c.
        p += std::strspn(p, delimiters);
        if (!*p) break;
        tokens[count++] = p;
        p += std::strcspn(p, delimiters);
        // Steps over the new terminator only when a delimiter stood there; at the end of the text
        // p stays put and the next pass breaks out.
        if (*p) *p++ = '\0';
    }
    return count;
}
} // namespace

int tsTextLine::Next(bool commas)
{
    // Cleared before the read, so after a failure no converter can reach tokens of the previous
    // line.
    count = 0;
    if (!stdConffile_ReadLine()) return 0;
    count = Split(stdConffile_line, commas, tokens);
    return 1;
}

int tsTextLine::NextIndexed(bool commas)
{
    count = 0;
    if (!stdConffile_ReadLine()) return 0;
    // "n:" may touch what follows it ("0:crate.mat"): the number ends at the first colon.
    char* colon = std::strchr(stdConffile_line, ':');
    if (!colon) return 0;
    *colon = '\0';
    char* end = nullptr;
    char* number = stdConffile_line + std::strspn(stdConffile_line, " \t");
    std::strtol(number, &end, 10);
    // Needs at least one digit, with only blanks up to the colon: "12 :" passes, ":" and "a:" do
    // not. The value itself is dropped unchecked.
    if (end == number || end[std::strspn(end, " \t")] != '\0') return 0;

    // Split what follows the colon as a line of its own.
    const size_t rest = std::strlen(colon + 1);
    // The two ranges overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(stdConffile_line, colon + 1, rest + 1);
    count = Split(stdConffile_line, commas, tokens);
    return 1;
}

bool tsTextLine::Keyword(const char* first, const char* second) const
{
    if (count < 1 || std::strcmp(tokens[0], first) != 0) return false;
    return !second || (count >= 2 && std::strcmp(tokens[1], second) == 0);
}

int tsTextLine::Section()
{
    if (!Next() || count < 1 || std::strncmp(tokens[0], SECTION_KEYWORD, std::strlen(SECTION_KEYWORD)) != 0)
        return Refuse("expected a \"section:\" line");
    return 1;
}

int tsTextLine::Count(const char* keyword, int32_t limit, int32_t* n)
{
    if (!Next() || !Keyword(keyword) || !Int(1, n)) return Refuse("expected \"%s\" and a count", keyword);
    // n is already stored when the range is checked, so after a refusal it may hold the rejected
    // count.
    if (*n < 0 || *n > limit) return Refuse("%s %d is not 0 to %d", keyword, *n, limit);
    return 1;
}

int tsTextLine::Count2(const char* first, const char* second, int32_t limit, int32_t* n)
{
    if (!Next() || !Keyword(first, second) || !Int(2, n))
        return Refuse("expected \"%s %s\" and a count", first, second);
    if (*n < 0 || *n > limit) return Refuse("%s %s %d is not 0 to %d", first, second, *n, limit);
    return 1;
}

bool tsTextLine::Int(int i, int32_t* out) const
{
    if (i < 0 || i >= count) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(tokens[i], &end, 10);
    if (end == tokens[i] || *end || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool tsTextLine::IntPrefix(int i, int32_t* out) const
{
    if (i < 0 || i >= count) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(tokens[i], &end, 10);
    // Unlike Int, leaves the rest of the token unchecked: "12abc" gives 12, while "abc" still
    // fails.
    if (end == tokens[i] || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool tsTextLine::Hex(int i, uint32_t* out) const
{
    // strtoul takes a minus sign and wraps the result into the unsigned range, so signs are turned
    // away first.
    if (i < 0 || i >= count || tokens[i][0] == '-' || tokens[i][0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(tokens[i], &end, 16);
    if (end == tokens[i] || *end || errno == ERANGE || value > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

bool tsTextLine::Float(int i, float* out) const
{
    if (i < 0 || i >= count) return false;
    char* end = nullptr;
    const float value = std::strtof(tokens[i], &end);
    if (end == tokens[i] || *end) return false;
    *out = value;
    return true;
}

bool tsTextLine::Vector(int i, tsVector3* out) const
{
    // Stops at the first bad component, leaving those before it already written.
    return Float(i, &out->x) && Float(i + 1, &out->y) && Float(i + 2, &out->z);
}

bool tsTextLine::Vector2(int i, tsVector2* out) const
{
    return Float(i, &out->x) && Float(i + 1, &out->y);
}

int tsTextLine::RefuseText(const char* why) const
{
    STD_REPORT(printError, "%s '%s' refused at line %d: %s.\n", kind, path, stdConffile_lineNumber, why);
    return 0;
}

/*
 * Walks a printf-style format once, copying ordinary characters to a bounded sink and turning each
 * conversion into a checked spec plus one tagged argument. Integers, floating-point values and
 * pointers go through snprintf with a rebuilt format, while text and characters are written
 * directly, so one template serves both narrow and wide output. The sink counts even what it
 * cannot store, which gives the snprintf-like return value and lets the string versions measure
 * first and fill second. A conversion whose arguments are missing or of the wrong kind is echoed
 * as written and uses up none of them.
 */
#include "stdFmt.h"

#include <climits>
#include <cstdio>

namespace
{

// Collects output into a bounded buffer while counting everything the text would need.
template <typename C> struct tSink
{
    // May be null only when size is 0; Format forces that pairing, so the writes need no null test
    // of their own.
    C* buffer;
    size_t size;
    // Both the next write position and the length of the full text. It keeps growing after the
    // buffer is full and sticks at SIZE_MAX instead of wrapping, since a wrap would make writing
    // start again at the front.
    size_t wanted = 0;

    void Put(C c)
    {
        // The last slot is kept for the terminator. The size > 0 test must come first, because
        // size - 1 would wrap to a huge value for a size of 0.
        if (size > 0 && wanted < size - 1) buffer[wanted] = c;
        if (wanted != SIZE_MAX) ++wanted;
    }

    // Padding may be asked for by the thousand; only what still fits is touched.
    void Repeat(C c, size_t n)
    {
        // With size 8, wanted 5 and n 1000, room is 2: slots 5 and 6 are filled, wanted becomes
        // 1005, and slot 7 is left for the terminator.
        const size_t room = size > 0 && wanted < size - 1 ? size - 1 - wanted : 0;
        for (size_t i = 0; i < n && i < room; ++i)
            buffer[wanted + i] = c;
        wanted = SIZE_MAX - wanted < n ? SIZE_MAX : wanted + n;
    }

    void Terminate()
    {
        // Ends the text where it stopped, or in the last slot if it was cut short. Must run after
        // all output, as Put and Repeat do not terminate.
        if (size > 0) buffer[wanted < size - 1 ? wanted : size - 1] = 0;
    }
};

// One parsed conversion. Width stays between 0 and STDFMT_MAX_FIELD, with 0 meaning none;
// precision needs -1 for none because 0 is a real request: "%.0f" differs from "%f".
struct tSpec
{
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int width = 0;
    int precision = -1; // none
    int textWidth = 0;  // from the length modifier: 0 by conversion letter, 1 narrow ('h'), 2 wide ('l', 'w')
    char conversion = 0;
};

// The argument's integer bits; signed kinds are sign-extended.
uint64_t Bits(const tFmtArg& arg)
{
    // Picks the union member that was set. An int of -1 gives 64 one bits here, so FormatNumber
    // cuts it back to 32 bits before printing, and %x shows ffffffff.
    return arg.kind == eFmtArgKind::Int || arg.kind == eFmtArgKind::Int64 ? static_cast<uint64_t>(arg.i)
                                                                          : arg.u;
}

const void* PointerOf(const tFmtArg& arg)
{
    if (arg.kind == eFmtArgKind::NarrowText) return arg.text;
    if (arg.kind == eFmtArgKind::WideText) return arg.wideText;
    return arg.pointer;
}

bool IsIntegerKind(eFmtArgKind kind)
{
    return kind == eFmtArgKind::Int || kind == eFmtArgKind::Unsigned || kind == eFmtArgKind::Int64 ||
           kind == eFmtArgKind::UInt64 || kind == eFmtArgKind::Char;
}

// A "*" value, clamped the way the parser clamps written numbers.
int StarValue(const tFmtArg& arg)
{
    int64_t value;
    switch (arg.kind)
    {
    case eFmtArgKind::Int:
    case eFmtArgKind::Int64:
        value = arg.i;
        break;
    case eFmtArgKind::Unsigned:
    case eFmtArgKind::UInt64:
        // Clamped while still unsigned: a value of 2^63 or more would turn negative in int64_t and
        // be taken as a left-justified width or as no precision.
        value =
            arg.u > static_cast<uint64_t>(STDFMT_MAX_FIELD) ? STDFMT_MAX_FIELD : static_cast<int64_t>(arg.u);
        break;
    default:
        value = 0;
        break;
    }
    if (value > STDFMT_MAX_FIELD) return STDFMT_MAX_FIELD;
    if (value < -STDFMT_MAX_FIELD) return -STDFMT_MAX_FIELD;
    return static_cast<int>(value);
}

// Letters left out, 'n' among them, make Format echo the conversion, so nothing is ever written
// through an argument.
bool IsConversion(char c)
{
    switch (c)
    {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'p':
    case '%':
        return true;
    default:
        return false;
    }
}

// Expects the folded letter: Format has already turned S and C into s and c plus wideText, and has
// dealt with "%%". For c the text width plays no part, since FormatChar goes by the argument's
// kind.
bool Accepts(char conversion, eFmtArgKind kind, bool wideText)
{
    switch (conversion)
    {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return IsIntegerKind(kind);
    case 'c':
        return IsIntegerKind(kind);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return kind == eFmtArgKind::Double;
    case 's':
        return kind == (wideText ? eFmtArgKind::WideText : eFmtArgKind::NarrowText);
    case 'p':
        return kind == eFmtArgKind::Pointer || kind == eFmtArgKind::NarrowText ||
               kind == eFmtArgKind::WideText;
    default:
        return false;
    }
}

// Builds the C library format for one numeric conversion from parts the parser has already checked.
void BuildCFormat(char* out, const tSpec& spec, const char* length)
{
    char* o = out;
    *o++ = '%';
    if (spec.minus) *o++ = '-';
    if (spec.plus) *o++ = '+';
    if (spec.space) *o++ = ' ';
    if (spec.hash) *o++ = '#';
    if (spec.zero) *o++ = '0';
    if (spec.width > 0) o += std::snprintf(o, 12, "%d", spec.width);
    if (spec.precision >= 0) o += std::snprintf(o, 13, ".%d", spec.precision);
    while (*length)
        *o++ = *length++;
    *o++ = spec.conversion;
    *o = 0;
}

// Room for the longest numeric conversion the clamps allow: DBL_MAX in %f carries 309 integer digits
// before a precision of STDFMT_MAX_FIELD.
constexpr size_t NUMBER_ROOM = 2 * STDFMT_MAX_FIELD + 512;

template <typename C> void PutNarrow(tSink<C>& sink, const char* text, int length)
{
    // snprintf reports an encoding or output error with a negative length; the conversion then
    // prints nothing.
    if (length < 0) return;
    // snprintf returns the length it wanted, not the length it stored, so the loop is held to what
    // the array can contain.
    if (static_cast<size_t>(length) >= NUMBER_ROOM) length = static_cast<int>(NUMBER_ROOM - 1);
    // The step through unsigned char stops a negative char from being sign-extended in a wide
    // sink: byte 0xE9 must become 0x00E9, not 0xFFE9.
    for (int i = 0; i < length; ++i)
        sink.Put(static_cast<C>(static_cast<unsigned char>(text[i])));
}

template <typename C> void FormatNumber(tSink<C>& sink, const tSpec& spec, const tFmtArg& arg)
{
    char cformat[48];
    char text[NUMBER_ROOM];
    int length = 0;
    // The argument's kind, not the format's length modifier, decides between "ll" and plain int.
    // The value handed to snprintf then matches the rebuilt format, which a variadic call cannot
    // check for itself.
    const bool wide64 = arg.kind == eFmtArgKind::Int64 || arg.kind == eFmtArgKind::UInt64;
    switch (spec.conversion)
    {
    case 'd':
    case 'i':
        BuildCFormat(cformat, spec, wide64 ? "ll" : "");
        // An unsigned 32-bit 4294967295 printed with %d takes the second path and comes out as -1.
        if (wide64)
            length = std::snprintf(text, sizeof text, cformat, static_cast<long long>(Bits(arg)));
        else
            length =
                std::snprintf(text, sizeof text, cformat, static_cast<int>(static_cast<uint32_t>(Bits(arg))));
        break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        BuildCFormat(cformat, spec, wide64 ? "ll" : "");
        if (wide64)
            length = std::snprintf(text, sizeof text, cformat, static_cast<unsigned long long>(Bits(arg)));
        else
            length = std::snprintf(text, sizeof text, cformat,
                                   static_cast<unsigned>(static_cast<uint32_t>(Bits(arg))));
        break;
    case 'p':
        BuildCFormat(cformat, spec, "");
        length = std::snprintf(text, sizeof text, cformat, PointerOf(arg));
        break;
    // Accepts lets only f, F, e, E, g and G reach this case, and only with a Double argument, so
    // arg.d is the member that was set.
    default:
        BuildCFormat(cformat, spec, "");
        length = std::snprintf(text, sizeof text, cformat, arg.d);
        break;
    }
    PutNarrow(sink, text, length);
}

template <typename C> void Pad(tSink<C>& sink, int width, size_t used)
{
    // Compared before subtracting, because the difference is unsigned and would wrap when the text
    // is already wider than the field. Padding is always blanks; the '0' flag affects numbers
    // only.
    if (width > 0 && static_cast<size_t>(width) > used)
        sink.Repeat(static_cast<C>(' '), static_cast<size_t>(width) - used);
}

template <typename C> void FormatChar(tSink<C>& sink, const tSpec& spec, const tFmtArg& arg, bool wideOut)
{
    // A character code crosses to narrow output by the usual rule; a plain integer is cut as C cuts it.
    const uint64_t code = Bits(arg);
    C c;
    // In narrow output a character code of 0x20AC becomes '?', whereas the integer 321 keeps its
    // low byte, 65, and prints 'A'.
    if (arg.kind == eFmtArgKind::Char)
        c = static_cast<C>(!wideOut && code > 255 ? '?' : code);
    else
        c = static_cast<C>(wideOut ? static_cast<char16_t>(code) : static_cast<unsigned char>(code));
    if (!spec.minus) Pad(sink, spec.width, 1);
    sink.Put(c);
    if (spec.minus) Pad(sink, spec.width, 1);
}

template <typename T> size_t TextLength(const T* text, size_t limit)
{
    size_t n = 0;
    // The limit is tested before the read, so a limit of 0 touches no memory and an unterminated
    // array is not read past its end.
    while (n < limit && text[n])
        ++n;
    return n;
}

template <typename C> void FormatText(tSink<C>& sink, const tSpec& spec, const tFmtArg& arg)
{
    size_t limit = arg.textLimit;
    // Precision can only lower the argument's own limit: "%.10s" of a 4-unit field still stops
    // after 4.
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < limit)
        limit = static_cast<size_t>(spec.precision);

    if (!PointerOf(arg))
    {
        // As the C library does: "(null)" unless a precision leaves no room for it.
        static const char nullText[] = "(null)";
        // "(null)" is printed whole or not at all, but the width still applies: "%8.3s" of a null
        // text gives eight blanks.
        const size_t length = spec.precision >= 0 && spec.precision < 6 ? 0 : 6;
        if (!spec.minus) Pad(sink, spec.width, length);
        for (size_t i = 0; i < length; ++i)
            sink.Put(static_cast<C>(nullText[i]));
        if (spec.minus) Pad(sink, spec.width, length);
        return;
    }

    size_t length;
    if (arg.kind == eFmtArgKind::NarrowText)
        length = TextLength(arg.text, limit);
    else
        length = TextLength(arg.wideText, limit);
    if (!spec.minus) Pad(sink, spec.width, length);
    for (size_t i = 0; i < length; ++i)
    {
        if (arg.kind == eFmtArgKind::NarrowText)
            sink.Put(static_cast<C>(static_cast<unsigned char>(arg.text[i])));
        else
        {
            const char16_t w = arg.wideText[i];
            sink.Put(static_cast<C>(sizeof(C) == 1 && w > 255 ? u'?' : w));
        }
    }
    if (spec.minus) Pad(sink, spec.width, length);
}

// Leaves p on the first character that is not a digit. With no digits the result is 0, so "%.f"
// means precision 0. For "99999" the value goes 9, 99, 999, then 4097 twice, and 4096 is returned.
template <typename C> int ParseNumber(const C*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + static_cast<int>(*p - '0');
        if (value > STDFMT_MAX_FIELD)
            value = STDFMT_MAX_FIELD + 1; // keeps accumulating without overflow; clamped below
        ++p;
    }
    return value > STDFMT_MAX_FIELD ? STDFMT_MAX_FIELD : value;
}

template <typename C> int Format(C* buffer, size_t size, const C* format, const tFmtArg* args, size_t count)
{
    // A null buffer is given size 0, which turns the whole run into a pure length count.
    tSink<C> sink{buffer, buffer ? size : 0};
    const bool wideOut = sizeof(C) != 1;
    size_t next = 0;
    const C* p = format;

    while (p && *p)
    {
        if (*p != '%')
        {
            sink.Put(*p++);
            continue;
        }
        // Remembers the '%' so that a conversion that cannot be carried out can be echoed exactly
        // as written.
        const C* start = p++;
        tSpec spec;
        // Flags may come in any order and repeat. Leading zeros are taken here, so "%010d" yields
        // the zero flag and a width of 10.
        for (;; ++p)
        {
            if (*p == '-')
                spec.minus = true;
            else if (*p == '+')
                spec.plus = true;
            else if (*p == ' ')
                spec.space = true;
            else if (*p == '#')
                spec.hash = true;
            else if (*p == '0')
                spec.zero = true;
            else
                break;
        }
        bool widthStar = false, precisionStar = false;
        if (*p == '*')
        {
            widthStar = true;
            ++p;
        }
        else
            spec.width = ParseNumber(p);
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                precisionStar = true;
                ++p;
            }
            else
                spec.precision = ParseNumber(p);
        }
        // Modifiers may be stacked, as in "hh" or "ll". Only h, l and w leave a trace, the last
        // one deciding the text width.
        for (bool more = true; more;)
        {
            switch (*p)
            {
            case 'h':
                spec.textWidth = 1;
                ++p;
                break;
            case 'l':
            case 'w':
                spec.textWidth = 2;
                ++p;
                break;
            case 'z':
            case 'j':
            case 't':
            case 'L':
                ++p;
                break;
            default:
                more = false;
                break;
            }
        }

        const C letter = *p;
        // Made unsigned so that bytes above 127 do not appear negative. The range test must
        // precede the narrowing cast, or the wide character 0x0164 would be cut to 0x64 and pass
        // for 'd'.
        const auto code = static_cast<std::make_unsigned_t<C>>(letter);
        if (code == 0 || code > 127 || !IsConversion(static_cast<char>(code)))
        {
            // Unknown, unfinished or "%n": printed as it stands, nothing consumed.
            if (code != 0) ++p;
            for (const C* q = start; q < p; ++q)
                sink.Put(*q);
            continue;
        }
        ++p;
        // Flags, width and precision are dropped here, and no argument is used, not even for a
        // '*'.
        if (letter == '%')
        {
            sink.Put(static_cast<C>('%'));
            continue;
        }

        // Which text width the letter asks for: s/c are the format's own width, S/C the other one.
        char conversion = static_cast<char>(letter);
        bool wideText = wideOut;
        if (conversion == 'S' || conversion == 'C')
        {
            wideText = !wideOut;
            conversion = conversion == 'S' ? 's' : 'c';
        }
        // An explicit modifier overrides the letter: "%lS" in a wide format is wide, although S
        // alone would ask for narrow.
        if (spec.textWidth != 0 && (conversion == 's' || conversion == 'c')) wideText = spec.textWidth == 2;
        spec.conversion = conversion;

        // Arguments are taken through this copy, and next moves only on success. If "%*d" finds 5
        // and then a text, it is echoed and the 5 is still there for a following "%d".
        size_t index = next;
        bool ok = true;
        if (widthStar)
        {
            // Character codes count as integers for conversions but are refused as a width or
            // precision.
            if (index < count && IsIntegerKind(args[index].kind) && args[index].kind != eFmtArgKind::Char)
            {
                const int w = StarValue(args[index++]);
                // A width of -8 becomes left-justified 8. StarValue has already limited the range,
                // so the negation cannot overflow.
                spec.minus = spec.minus || w < 0;
                spec.width = w < 0 ? -w : w;
            }
            else
                ok = false;
        }
        if (ok && precisionStar)
        {
            if (index < count && IsIntegerKind(args[index].kind) && args[index].kind != eFmtArgKind::Char)
            {
                const int v = StarValue(args[index++]);
                spec.precision = v < 0 ? -1 : v;
            }
            else
                ok = false;
        }
        // The count test comes first, so args is not read beyond its end.
        if (ok && (index >= count || !Accepts(conversion, args[index].kind, wideText))) ok = false;
        if (!ok)
        {
            for (const C* q = start; q < p; ++q)
                sink.Put(*q);
            continue;
        }
        const tFmtArg& arg = args[index];
        next = index + 1;

        if (conversion == 's')
            FormatText(sink, spec, arg);
        else if (conversion == 'c')
            FormatChar(sink, spec, arg, wideOut);
        else
            FormatNumber(sink, spec, arg);
    }
    sink.Terminate();
    // The sink counts in size_t, so the result is capped to fit the int return type.
    return sink.wanted > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(sink.wanted);
}

template <typename S, typename C> S FormatToString(const C* format, const tFmtArg* args, size_t count)
{
    // The first pass has room only for a terminator and serves to measure; the second fills a
    // string of exactly that length. The extra unit in the size passed is the string's own
    // terminator position, which may be overwritten with zero.
    C probe[1];
    const int length = Format<C>(probe, 1, format, args, count);
    S text(static_cast<size_t>(length), C(0));
    Format<C>(text.data(), text.size() + 1, format, args, count);
    return text;
}

} // namespace

// A null args is treated as a count of 0: plain text and "%%" still print, and conversions that
// need an argument are echoed.
int stdFmt_FormatArgs(char* buffer, size_t size, const char* format, const tFmtArg* args, size_t count)
{
    return Format<char>(buffer, size, format, args, args ? count : 0);
}

int stdFmt_FormatArgs(char16_t* buffer, size_t size, const char16_t* format, const tFmtArg* args,
                      size_t count)
{
    return Format<char16_t>(buffer, size, format, args, args ? count : 0);
}

std::string stdFmt_StringArgs(const char* format, const tFmtArg* args, size_t count)
{
    return FormatToString<std::string>(format, args, args ? count : 0);
}

std::u16string stdFmt_WideArgs(const char16_t* format, const tFmtArg* args, size_t count)
{
    return FormatToString<std::u16string>(format, args, args ? count : 0);
}

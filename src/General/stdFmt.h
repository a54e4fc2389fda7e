#pragma once
// The type-checked printf-style formatter. Formats may come from data (string tables, script texts,
// translated menus), so the arguments travel as tagged values: the walker knows what each one is and
// prints a conversion that asks for a missing or mismatched argument literally instead of reading
// memory that was never passed. Numbers come out exactly as the C library prints them.
//
// Conversions: d i u x X o c s f F e E g G p and %%, with the flags "-+ #0", a width and a precision
// (either may be "*", taking an int argument; a negative "*" width means left-justified, a negative
// "*" precision means none). Length modifiers h hh l ll z j t L are accepted and ignored for numbers:
// an argument is printed at its own width. In a narrow format %s and %c take narrow text and %S and %C
// wide; in a wide format it is the other way round. "l" before s or c always means wide and "h" always
// narrow. Text crosses between widths by code: a byte is the character of the same value, a wide
// character above 255 becomes '?'. "%n" and unknown conversions are printed as they stand.
//
// Matching rules: integer conversions take any integer or character argument (at its own width and
// signedness rule: %d of an unsigned 32-bit value prints it as a signed 32-bit one, as printf does);
// f F e E g G take only floating-point values; s and S only text; c and C integers or characters;
// p any pointer or text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// A width or precision above this is taken as this, so one conversion can never ask for unbounded work.
constexpr int STDFMT_MAX_FIELD = 4096;

enum class eFmtArgKind : uint8_t
{
    None,
    Int,      // 32-bit signed (and every integer type narrower than int, as C promotes them)
    Unsigned, // 32-bit unsigned
    Int64,
    UInt64,
    Double,
    Char,       // a narrow or wide character code
    NarrowText, // const char*
    WideText,   // const char16_t*
    Pointer,
};

struct tFmtArg
{
    eFmtArgKind kind = eFmtArgKind::None;
    union
    {
        int64_t i;
        uint64_t u;
        double d;
        const char* text;
        const char16_t* wideText;
        const void* pointer;
    };
    // Text is read up to its terminator or this many units, whichever comes first, so a fixed-size
    // field that fills its array is never read past its end.
    size_t textLimit = SIZE_MAX;

    constexpr tFmtArg() : u(0) {}
};

namespace stdFmt_detail
{
template <typename T> inline constexpr bool alwaysFalse = false;

template <typename T> constexpr tFmtArg Integer(T value)
{
    tFmtArg arg;
    if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(int))
    {
        arg.kind = sizeof(T) <= 4 ? eFmtArgKind::Int : eFmtArgKind::Int64;
        arg.i = static_cast<int64_t>(value);
    }
    else
    {
        arg.kind = sizeof(T) <= 4 ? eFmtArgKind::Unsigned : eFmtArgKind::UInt64;
        arg.u = static_cast<uint64_t>(value);
    }
    return arg;
}

inline tFmtArg Narrow(const char* text, size_t limit)
{
    tFmtArg arg;
    arg.kind = eFmtArgKind::NarrowText;
    arg.text = text;
    arg.textLimit = limit;
    return arg;
}

inline tFmtArg Wide(const char16_t* text, size_t limit)
{
    tFmtArg arg;
    arg.kind = eFmtArgKind::WideText;
    arg.wideText = text;
    arg.textLimit = limit;
    return arg;
}
} // namespace stdFmt_detail

// Packs one argument. Unsupported types (wchar_t, char32_t, long double, function pointers, class
// types other than the standard strings) are refused at compile time.
template <typename T> tFmtArg stdFmt_MakeArg(const T& value)
{
    using namespace stdFmt_detail;
    using D = std::remove_cv_t<std::decay_t<T>>;
    if constexpr (std::is_array_v<T>)
    {
        using E = std::remove_cv_t<std::remove_extent_t<T>>;
        if constexpr (std::is_same_v<E, char>)
            return Narrow(value, std::extent_v<T>);
        else if constexpr (std::is_same_v<E, char16_t>)
            return Wide(value, std::extent_v<T>);
        else
            return stdFmt_MakeArg(static_cast<const E*>(value));
    }
    else if constexpr (std::is_same_v<D, char> || std::is_same_v<D, char16_t>)
    {
        tFmtArg arg;
        arg.kind = eFmtArgKind::Char;
        arg.u = std::is_same_v<D, char> ? static_cast<unsigned char>(value) : static_cast<uint64_t>(value);
        return arg;
    }
    else if constexpr (std::is_same_v<D, bool>)
        return Integer(static_cast<int>(value));
    else if constexpr (std::is_same_v<D, wchar_t> || std::is_same_v<D, char32_t> ||
                       std::is_same_v<D, char8_t>)
        static_assert(alwaysFalse<T>, "stdFmt: wide text is char16_t");
    else if constexpr (std::is_integral_v<D>)
        return Integer(value);
    else if constexpr (std::is_enum_v<D>)
        return Integer(static_cast<std::underlying_type_t<D>>(value));
    else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
    {
        tFmtArg arg;
        arg.kind = eFmtArgKind::Double;
        arg.d = static_cast<double>(value);
        return arg;
    }
    else if constexpr (std::is_same_v<D, std::nullptr_t>)
    {
        tFmtArg arg;
        arg.kind = eFmtArgKind::Pointer;
        arg.pointer = nullptr;
        return arg;
    }
    else if constexpr (std::is_pointer_v<D>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<P, char>)
            return Narrow(value, SIZE_MAX);
        else if constexpr (std::is_same_v<P, char16_t>)
            return Wide(value, SIZE_MAX);
        else if constexpr (std::is_same_v<P, wchar_t> || std::is_same_v<P, char32_t> ||
                           std::is_same_v<P, char8_t>)
            static_assert(alwaysFalse<T>, "stdFmt: wide text is char16_t");
        else if constexpr (std::is_function_v<P>)
            static_assert(alwaysFalse<T>, "stdFmt: function pointers cannot be formatted");
        else
        {
            tFmtArg arg;
            arg.kind = eFmtArgKind::Pointer;
            arg.pointer = static_cast<const void*>(value);
            return arg;
        }
    }
    else if constexpr (std::is_same_v<D, std::string>)
        return Narrow(value.c_str(), value.size());
    else if constexpr (std::is_same_v<D, std::string_view>)
        return Narrow(value.data(), value.size());
    else if constexpr (std::is_same_v<D, std::u16string>)
        return Wide(value.c_str(), value.size());
    else if constexpr (std::is_same_v<D, std::u16string_view>)
        return Wide(value.data(), value.size());
    else
        static_assert(alwaysFalse<T>, "stdFmt: unsupported argument type");
}

// The engine over packed arguments. Writes at most size - 1 characters and a terminator (nothing when
// size is 0 or buffer is null) and returns the length the whole text needed, like snprintf; a length
// beyond INT_MAX is given as INT_MAX. A null format counts as an empty one.
int stdFmt_FormatArgs(char* buffer, size_t size, const char* format, const tFmtArg* args, size_t count);
int stdFmt_FormatArgs(char16_t* buffer, size_t size, const char16_t* format, const tFmtArg* args,
                      size_t count);

template <typename... A> int stdFmt_Format(char* buffer, size_t size, const char* format, const A&... args)
{
    const tFmtArg packed[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    return stdFmt_FormatArgs(buffer, size, format, packed, sizeof...(A));
}

template <typename... A>
int stdFmt_Format(char16_t* buffer, size_t size, const char16_t* format, const A&... args)
{
    const tFmtArg packed[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    return stdFmt_FormatArgs(buffer, size, format, packed, sizeof...(A));
}

std::string stdFmt_StringArgs(const char* format, const tFmtArg* args, size_t count);
std::u16string stdFmt_WideArgs(const char16_t* format, const tFmtArg* args, size_t count);

template <typename... A> std::string stdFmt_String(const char* format, const A&... args)
{
    const tFmtArg packed[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    return stdFmt_StringArgs(format, packed, sizeof...(A));
}

template <typename... A> std::u16string stdFmt_Wide(const char16_t* format, const A&... args)
{
    const tFmtArg packed[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    return stdFmt_WideArgs(format, packed, sizeof...(A));
}

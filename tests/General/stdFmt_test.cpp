/*
 * Checks the printf-style formatter by running the same format and arguments through the C
 * library, the narrow engine and the wide engine, and comparing text and length. The two
 * EXPECT_LIKE_C macros wrap the C call in a lambda and hand it to ExpectLikeC, which does the
 * comparing. Where C leaves the result undefined or the formatter has rules of its own, such as
 * missing or mismatched arguments, %n, width taken from the argument's type and clamped fields,
 * the tests spell out the expected text instead.
 */
#include "stdFmt.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace
{

// Going through unsigned char keeps byte 0xE9 as 0x00E9; where char is signed, a direct cast would
// give 0xFFE9.
std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    for (char c : text)
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// The wide engine is given the same texts as wide strings, since its %s takes wide text.
template <typename T> auto WidenArg(const T& value)
{
    // Only the chosen branch is compiled for a given T, which lets the function return a u16string
    // for text and the unchanged type for the rest. String literals arrive as char arrays and take
    // the first branch, since arrays convert to const char*.
    if constexpr (std::is_convertible_v<const T&, const char*>)
        return Widen(static_cast<const char*>(value));
    else
        return value;
}

// Formats through the C library and through both of our engines (narrow and wide), which must agree
// with it character for character and in the length they report.
template <typename CFormat, typename... A>
void ExpectLikeC(const char* format, CFormat cFormat, const A&... args)
{
    char expected[16384];
    const int expectedLength = cFormat(expected, sizeof expected);
    ASSERT_GE(expectedLength, 0);
    // The C functions report the full length even when they cut the text, so this proves that
    // expected is complete and that the length is valid for building strings from it.
    ASSERT_LT(static_cast<size_t>(expectedLength), sizeof expected);

    char narrow[16384];
    EXPECT_EQ(stdFmt_Format(narrow, sizeof narrow, format, args...), expectedLength) << format;
    EXPECT_EQ(std::string(narrow, static_cast<size_t>(expectedLength)),
              std::string(expected, static_cast<size_t>(expectedLength)))
        << format;

    const std::u16string wideFormat = Widen(format);
    // The widened strings are temporaries that live until the end of this statement, long enough
    // for the call to read them.
    const std::u16string wide = stdFmt_Wide(wideFormat.c_str(), WidenArg(args)...);
    EXPECT_EQ(wide, Widen(std::string(expected, static_cast<size_t>(expectedLength)))) << format;
}

// For flag combinations the compiler rightly questions but data may still hold: the C library's
// answer is taken at run time.
int CLibraryFormat(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

// The arguments are expanded twice, once inside the lambda for the C library and once for our
// engines, so they must have no side effects.
#define EXPECT_LIKE_C_UNCHECKED(format, ...)                                                                 \
    ExpectLikeC(                                                                                             \
        format, [&](char* b, size_t n) { return CLibraryFormat(b, n, format, __VA_ARGS__); }, __VA_ARGS__)

// The literal reaches snprintf itself, so the compiler checks every row of the table against its arguments.
#define EXPECT_LIKE_C(format, ...)                                                                           \
    ExpectLikeC(                                                                                             \
        format, [&](char* b, size_t n) { return std::snprintf(b, n, format, __VA_ARGS__); }, __VA_ARGS__)

TEST(stdFmt, IntegersMatchTheCLibrary)
{
    // INT_MIN has no positive counterpart in an int, so code that negates before printing digits
    // would go wrong here.
    EXPECT_LIKE_C("%d|%i|%d|%d", 0, -1, INT_MIN, INT_MAX);
    EXPECT_LIKE_C("[%5d][%-5d][%05d][%+d][% d][%+05d]", 42, 42, -42, 42, 42, -7);
    // Precision is a minimum number of digits: 7 under %.3d is 007, and 0 under %.0d prints no
    // digit at all, leaving only the sign for %+.0d.
    EXPECT_LIKE_C("[%.3d][%.0d][%+.0d][%8.3d][%-8.3d]", 7, 0, 0, -7, 7);
    // A precision or a '-' flag cancels zero padding, so %08.3d pads 007 with spaces.
    EXPECT_LIKE_C_UNCHECKED("[%08.3d][%-05d][%#d][%+u][% x][%+p]", 7, 7, 5, 5u, 5u,
                            static_cast<void*>(nullptr));
    EXPECT_LIKE_C("%u %x %X %o", 4294967295u, 0xdeadbeefu, 0xdeadbeefu, 511u);
    EXPECT_LIKE_C("[%#x][%#X][%#o][%#.0o][%#x][%#10x][%-#10o]", 255u, 255u, 8u, 0u, 0u, 255u, 8u);
    EXPECT_LIKE_C("%lld %llu %llx %lli", static_cast<long long>(INT64_MIN),
                  static_cast<unsigned long long>(UINT64_MAX), 0x123456789abcdefULL, -5LL);
    // These values need more than 32 bits, so the row counts on a 64-bit long and size_t.
    EXPECT_LIKE_C("%zu %ld %lu", static_cast<size_t>(123456789012ULL), -9000000000L, 9000000000UL);
    // C promotes these to int before printf sees them, while the template receives the small types
    // themselves; both must print the same.
    EXPECT_LIKE_C("%d %d %u", static_cast<short>(-3), static_cast<unsigned char>(200),
                  static_cast<unsigned short>(65535));
}

TEST(stdFmt, FloatsMatchTheCLibrary)
{
    EXPECT_LIKE_C("%f %.2f %10.3f|%-10.3f|%+f|% f", 3.14159, 3.14159, -2.5, 2.5, 1.0, 1.0);
    EXPECT_LIKE_C("%e %E %.0e %#.0e %12.4e", 12345.678, 0.000123, 5.5, 5.0, -1e-300);
    EXPECT_LIKE_C("%g %g %G %#g %g %.3g %g", 0.0001, 1e-5, 1e20, 1.0, 100000.0, 3.14159, 1234567.0);
    // Exact halves go to the even digit: 0.5 prints 0, while 1.5 and 2.5 both print 2. Negative
    // zero keeps its sign.
    EXPECT_LIKE_C("%.0f %.0f %.0f %f %f", 0.5, 1.5, 2.5, -0.0, 1e-7);
    EXPECT_LIKE_C("%f %F %e %g %5.1f|%-6f|", INFINITY, -INFINITY, NAN, -NAN, INFINITY, NAN);
    EXPECT_LIKE_C("%f|%.10e|%g", DBL_MAX, DBL_MAX, DBL_MIN);
    // Padding zeros go between sign and digits: -3.5 in a width of 10 is -000003.50.
    EXPECT_LIKE_C("%010.2f %+010.2e", -3.5, 3.5);
    EXPECT_LIKE_C_UNCHECKED("%-010.2f|%0-8g|", 3.5, 0.25);
    // C widens the float to double on the way in, but the template is handed a real float.
    EXPECT_LIKE_C("%f", 1.5f);
}

TEST(stdFmt, StarsCharactersTextAndPointersMatchTheCLibrary)
{
    // A negative '*' width means left-justified in its absolute value, and a negative '*'
    // precision counts as none, so 3.14 prints with six decimals.
    EXPECT_LIKE_C("[%*d][%-*d][%*d][%.*f][%.*f][%*.*f]", 5, 42, 5, 42, -5, 42, 2, 3.14159, -1, 3.14, 8, 1,
                  2.25);
    EXPECT_LIKE_C("[%c][%5c][%-3c]", 'A', 'b', 'c');
    EXPECT_LIKE_C("[%s][%.2s][%10s][%-10s][%.0s]", "hello", "hello", "hi", "hi", "gone");
    EXPECT_LIKE_C_UNCHECKED("[%05c][%05s][%+s][%#c]", 'd', "x", "y", 'z');
    EXPECT_LIKE_C("100%% sure, %s=%d (%5.1f%%)", "ammo", 17, 99.44);
    int local = 0;
    EXPECT_LIKE_C("%p %p %20p|%-20p|", static_cast<void*>(&local), static_cast<void*>(nullptr),
                  static_cast<void*>(&local), static_cast<void*>(&local));
}

// The C library can't act as reference here, since a missing or mismatched argument is undefined
// behaviour in C. The rows show that such a conversion is copied to the output as written and
// leaves its argument for the next one.
TEST(stdFmt, ConversionsWithoutTheirArgumentArePrintedAsTheyStand)
{
    struct Case
    {
        const char* expected;
        std::string actual;
    };
    int target = 1234;
    // In "%*d %d" with the single argument 5, the star could take the 5 but no value would remain,
    // so the first conversion is printed as it stands and the 5 goes to the second.
    const Case cases[] = {
        {"%d", stdFmt_String("%d")},
        {"a=%d b=%s", stdFmt_String("a=%d b=%s", 1.5)},
        {"%d x", stdFmt_String("%d %s", "x")}, // the string is left for the %s
        {"%s 5", stdFmt_String("%s %d", 5)},
        {"%f", stdFmt_String("%f", 5)},   // ints never stand for doubles
        {"%d", stdFmt_String("%d", 5.0)}, // nor doubles for ints
        {"%x", stdFmt_String("%x", 2.0f)},
        {"%c", stdFmt_String("%c", "text")},
        {"%p", stdFmt_String("%p", 5)},
        {"%d", stdFmt_String("%d", static_cast<void*>(nullptr))},
        {"%n7", stdFmt_String("%n%d", 7)}, // %n never writes and takes nothing
        {"%n%d", stdFmt_String("%n%d", &target, 7)},
        {"%5.2n", stdFmt_String("%5.2n", &target)},
        {"%hn|%lln", stdFmt_String("%hn|%lln", &target, &target)},
        {"abc%", stdFmt_String("abc%", 1)}, // a lone trailing '%'
        {"%-0", stdFmt_String("%-0", 1)},
        {"%5.", stdFmt_String("%5.", 1)},
        {"%y %Q", stdFmt_String("%y %Q", 1, 2)},
        {"%*d", stdFmt_String("%*d", "x", 5)}, // a bad '*' keeps the whole conversion
        {"%*d", stdFmt_String("%*d", 5)},      // '*' fine, value missing: nothing consumed
        {"%*d 5", stdFmt_String("%*d %d", 5)},
        {"%.*s", stdFmt_String("%.*s", 2.0, "abc")},
        {"%.*f", stdFmt_String("%.*f", 'x', 1.0)},        // a '*' takes an int, not a character
        {"1 2 3", stdFmt_String("%d %d %d", 1, 2, 3, 4)}, // extra arguments are ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // Every %n row that was given &target has run by now, so an unchanged value shows that none
    // wrote through it.
    EXPECT_EQ(target, 1234);
}

TEST(stdFmt, ArgumentsKeepTheirOwnWidthAndKind)
{
    EXPECT_EQ(stdFmt_String("%d", 'A'), "65");
    EXPECT_EQ(stdFmt_String("%c%c", 72, 'i'), "Hi");
    EXPECT_EQ(stdFmt_String("%d", 0xFFFFFFFFu), "-1"); // as printf reads an unsigned int for %d
    EXPECT_EQ(stdFmt_String("%x", -1), "ffffffff");
    EXPECT_EQ(stdFmt_String("%x", static_cast<int64_t>(-1)), "ffffffffffffffff");
    // C would cut these to 44 and 4464. Here the argument's own type sets the width, as with the
    // two -1 lines above, where an int prints eight digits and an int64_t sixteen.
    EXPECT_EQ(stdFmt_String("%hhd %hd %ld", 300, 70000, 5), "300 70000 5"); // length modifiers are ignored
    EXPECT_EQ(stdFmt_String("%d %d", true, false), "1 0");
    enum eColour
    {
        RED = 3
    };
    EXPECT_EQ(stdFmt_String("%d", RED), "3");
    // The string_view covers only "two" and is followed by more letters, not a terminator, so the
    // formatter must go by its length.
    EXPECT_EQ(
        stdFmt_String("%s|%s|%s", std::string("one"), std::string_view("twofold").substr(0, 3), "three"),
        "one|two|three");
    const char* none = nullptr;
    // A null text prints as (null) only if the precision leaves room for all six characters; with
    // %.3s it prints nothing, not a fragment.
    EXPECT_EQ(stdFmt_String("[%s][%.3s][%8s]", none, none, none), "[(null)][][  (null)]");

    // A text field that fills its array has no terminator: only the array is read.
    const char field[4] = {'a', 'b', 'c', 'd'};
    const char16_t wideField[3] = {u'x', u'y', u'z'};
    EXPECT_EQ(stdFmt_String("%s|%S", field, wideField), "abcd|xyz");
}

TEST(stdFmt, WideAndNarrowTextCrossByCode)
{
    const char16_t smiley[] = {0x263A, u'!', 0};
    // 0x263A has no single-byte form, so narrow output puts '?' in its place.
    EXPECT_EQ(stdFmt_String("%S %ls %C", smiley, smiley, char16_t(0x263A)), "?! ?! ?");
    EXPECT_EQ(stdFmt_String("%s", smiley), "%s"); // narrow %s wants narrow text
    // 300 is 256 + 44, and 44 is the code of the comma.
    EXPECT_EQ(stdFmt_String("%c", 300), ",");     // cut to a byte as C does

    EXPECT_EQ(stdFmt_Wide(u"%s", u"wide"), u"wide");
    EXPECT_EQ(stdFmt_Wide(u"%S|%hs", "narrow", "h"), u"narrow|h");
    EXPECT_EQ(stdFmt_Wide(u"%s", "narrow"), u"%s"); // wide %s wants wide text
    // The literal is split because a hex escape takes every hex digit that follows: joined up, the
    // 'a' would become part of the number.
    EXPECT_EQ(stdFmt_Wide(u"%c%C", char16_t(0x263A), 'a'), std::u16string(u"\x263A"
                                                                          u"a"));
    EXPECT_EQ(stdFmt_Wide(u"%S", "\xE9t\xE9"), u"\x00E9t\x00E9");
    // Width and precision count characters, not bytes: three characters get three spaces to reach
    // six.
    EXPECT_EQ(stdFmt_Wide(u"%-6s|%4.2s|", std::u16string(u"ab\x263A"), u"wxyz"), u"ab\x263A   |  wx|");
    EXPECT_EQ(stdFmt_Wide(u"\x263A %d%%", 5), u"\x263A 5%");
}

TEST(stdFmt, OutputIsBoundedAndTheFullLengthReported)
{
    char buffer[8];
    // The filler makes a missing terminator visible, because the buffer would otherwise happen to
    // end in a zero.
    std::memset(buffer, 'Z', sizeof buffer);
    // The whole text is 12 + 1 + 7 = 20 characters; the buffer keeps seven of them and the
    // terminator.
    EXPECT_EQ(stdFmt_Format(buffer, sizeof buffer, "%s-%d", "twenty chars", 1234567), 20);
    EXPECT_STREQ(buffer, "twenty ");

    // With size 0 nothing is written, so a null buffer can be used to measure the length.
    EXPECT_EQ(stdFmt_Format(static_cast<char*>(nullptr), 0, "%d", 12345), 5);
    char one[1] = {'Z'};
    EXPECT_EQ(stdFmt_Format(one, 1, "abc"), 3);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(stdFmt_Format(buffer, sizeof buffer, static_cast<const char*>(nullptr)), 0);
    EXPECT_STREQ(buffer, "");

    char16_t wide[4];
    // The size counts char16_t units, not bytes: four of them hold three characters and the
    // terminator.
    EXPECT_EQ(stdFmt_Format(wide, 4, u"%s", u"abcdef"), 6);
    EXPECT_EQ(std::u16string(wide), u"abc");
}

// A width above STDFMT_MAX_FIELD is lowered to it, and the reported length follows the lowered
// width.
TEST(stdFmt, HugeFieldsAreClampedWithoutOverrun)
{
    char small[16];
    EXPECT_EQ(stdFmt_Format(small, sizeof small, "%999999999d", 1), STDFMT_MAX_FIELD);
    EXPECT_EQ(std::string(small), std::string(15, ' '));
    // Twenty nines don't fit in 64 bits, so the width must be limited while its digits are being
    // read.
    EXPECT_EQ(stdFmt_Format(small, sizeof small, "%99999999999999999999d", 1), STDFMT_MAX_FIELD);
    // INT_MIN can't be negated as an int, yet it must still act as a left-justified, clamped
    // width; that is why the x comes first.
    EXPECT_EQ(stdFmt_Format(small, sizeof small, "%*s", INT_MIN, "x"), STDFMT_MAX_FIELD);
    EXPECT_EQ(small[0], 'x');

    // The widest numbers the clamps allow still come out whole.
    const std::string big = stdFmt_String("%.99999f", DBL_MAX);
    // Has to hold the 309 whole digits of DBL_MAX, the point and STDFMT_MAX_FIELD decimals, so
    // raising that constant may mean enlarging this array.
    char expected[8192];
    std::snprintf(expected, sizeof expected, "%.*f", STDFMT_MAX_FIELD, DBL_MAX);
    EXPECT_EQ(big, expected);
    EXPECT_EQ(stdFmt_String("%.99999d", 1).size(), static_cast<size_t>(STDFMT_MAX_FIELD));
}

} // namespace

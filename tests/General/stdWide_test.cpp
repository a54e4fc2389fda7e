/*
 * Checks the UTF-16 helpers: length, order, bounded copy and join, and the conversions to and from
 * UTF-8. The conversions come in two forms, one that returns a whole string and one that fills a
 * caller's buffer and returns 1, or 0 when the text was cut. Damaged input does not stop a
 * conversion but turns into U+FFFD. The tests share no state and can run in any order.
 */
#include "stdWide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(stdWide, LengthCompareAndBoundedCopies)
{
    EXPECT_EQ(stdWide_Len(u"abc"), 3u);
    EXPECT_EQ(stdWide_Len(nullptr), 0u);
    EXPECT_EQ(stdWide_Compare(u"abc", u"abc"), 0);
    EXPECT_LT(stdWide_Compare(u"ab", u"abc"), 0);
    EXPECT_GT(stdWide_Compare(u"\x263A", u"z"), 0); // by code unit, no sign trouble
    // Null sorts before the empty text, though both have length 0.
    EXPECT_LT(stdWide_Compare(nullptr, u""), 0);
    EXPECT_EQ(stdWide_Compare(nullptr, nullptr), 0);

    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(stdWide_SafeCopy(buffer, u"abc", 4), 1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(stdWide_SafeCopy(buffer, u"abcdef", 4), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(stdWide_SafeCopy(buffer, u"ab", 0), 0);
    EXPECT_EQ(stdWide_SafeCopy(buffer, nullptr, 4), 1);
    EXPECT_EQ(buffer[0], 0);

    char16_t joined[6] = u"ab";
    EXPECT_EQ(stdWide_SafeCat(joined, u"cd", 6), 1);
    // The size is that of the whole buffer, not of the room left. Five characters fit in 6 units,
    // so after "abcd" only the e is added and 0 reports the cut.
    EXPECT_EQ(stdWide_SafeCat(joined, u"efg", 6), 0);
    EXPECT_EQ(std::u16string(joined), u"abcde");
}

TEST(stdWide, Utf8RoundTripsEveryPlane)
{
    // The pair D83D DE00 stands for the single character U+1F600, which takes four bytes in UTF-8.
    const std::u16string text = u"A\x00E9\x263A\xFFFD"
                                u"\xD83D\xDE00"
                                u"z"; // 1-, 2-, 3- and 4-byte forms
    const std::string utf8 = stdWide_ToUtf8(text);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x98\xBA\xEF\xBF\xBD\xF0\x9F\x98\x80z");
    EXPECT_EQ(stdWide_FromUtf8(utf8), text);
    // The explicit lengths carry the zero in the middle through; a conversion that stopped at a
    // terminator would return only "a".
    EXPECT_EQ(stdWide_FromUtf8(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(stdWide, DamagedUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string input;
        std::u16string expected;
    };
    // A lead byte with a valid start behind it is replaced together with that start, so E2 98
    // gives one U+FFFD. Where the second byte is not allowed after the lead, as in E0 80 or ED A0,
    // each byte is replaced by itself.
    const Case cases[] = {
        {"\x80", u"\xFFFD"}, // lone continuation byte
        {"\xC3", u"\xFFFD"}, // truncated at the end
        {"\xC3z", u"\xFFFD"
                  u"z"},                                   // broken by a plain byte, which survives
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong two-byte form
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},           // overlong three-byte form
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {"\xE2\x98", u"\xFFFD"},                           // one maximal part, one replacement
        {"\xF0\x9F\x98", u"\xFFFD"},
        {"\xFF\xFE", u"\xFFFD\xFFFD"},
    };
    // The inputs are not valid text, so PrintToString is used to make them readable in a failure
    // message.
    for (const Case& c : cases)
        EXPECT_EQ(stdWide_FromUtf8(c.input), c.expected) << testing::PrintToString(c.input);
}

TEST(stdWide, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // D800 is followed by a letter, DC00 has no first half before it, and DBFF stands at the end.
    // DC00 and DBFF are neighbours but in the wrong order, so they make no pair.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0xDBFF, 0};
    // The literal is split because b is a hex digit and would otherwise be read as part of \xBD.
    EXPECT_EQ(stdWide_ToUtf8(lone), "a\xEF\xBF\xBD"
                                    "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(stdWide, BoundedConversionsNeverSplitACharacter)
{
    char narrow[6];
    std::memset(narrow, 'Z', sizeof narrow);
    // 2 + 3 bytes and the terminator fill the 6 bytes exactly.
    EXPECT_EQ(stdWide_ToUtf8(narrow, sizeof narrow, u"ab\x263A"), 1);
    EXPECT_STREQ(narrow, "ab\xE2\x98\xBA");
    EXPECT_EQ(stdWide_ToUtf8(narrow, 5, u"ab\x263A"), 0); // the 3-byte character does not fit whole
    EXPECT_STREQ(narrow, "ab");

    char16_t wide[3];
    // The letter, the two halves and a terminator need 4 units. Half a pair would be damaged text,
    // so both halves are left out.
    EXPECT_EQ(stdWide_FromUtf8(wide, 3, "a\xF0\x9F\x98\x80"), 0); // the surrogate pair does not fit
    EXPECT_EQ(std::u16string(wide), u"a");
    EXPECT_EQ(stdWide_FromUtf8(wide, 3, "\xC3\xA9!"), 1);
    EXPECT_EQ(std::u16string(wide), u"\x00E9!");
    // A null source converts as an empty text and succeeds, while a null destination below is a
    // failure.
    EXPECT_EQ(stdWide_FromUtf8(wide, 3, nullptr), 1);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(stdWide_FromUtf8(static_cast<char16_t*>(nullptr), 3, "a"), 0);
}

} // namespace

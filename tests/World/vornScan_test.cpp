/*
 * Checks a line scanner that works like sscanf and its stricter helpers for single words.
 * vornScan_Line matches a format and returns how many values it stored, while the word functions
 * accept a word only as a whole. Most tests run tables of text with the expected result. The float
 * test also changes the locale of the whole process and puts it back at the end.
 */
#include "vornScan.h"

#include "tsVector.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

TEST(vornScan, IntegersTakeASignAndRefuseWhatDoesNotFit)
{
    // The table includes both ends of the 32-bit range. 2147483648 is one above the maximum and is
    // refused, neither wrapped nor clamped, while "12abc" gives 12 because a line may go on after
    // the number.
    struct Case
    {
        const char* text;
        int stored;
        int32_t value;
    } cases[] = {
        {"42", 1, 42},
        {"  -17", 1, -17},
        {"+5", 1, 5},
        {"2147483647", 1, INT32_MAX},
        {"-2147483648", 1, INT32_MIN},
        {"2147483648", 0, 0},
        {"-", 0, 0},
        {"x1", 0, 0},
        {"12abc", 1, 12},
    };
    for (const Case& c : cases)
    {
        int32_t value = 0;
        EXPECT_EQ(c.stored, vornScan_Line(c.text, "%d", &value)) << c.text;
        if (c.stored)
        {
            EXPECT_EQ(c.value, value) << c.text;
        }
    }
    int32_t v = 0;
    EXPECT_EQ(1, vornScan_Int("-3", &v));
    EXPECT_EQ(-3, v);
    // A word must be a number to its end, so "3:" fails here although the line scanner would take
    // the 3 from it.
    EXPECT_EQ(0, vornScan_Int("3:", &v));
    EXPECT_EQ(0, vornScan_Int("", &v));
    EXPECT_EQ(0, vornScan_Int(nullptr, &v));
    // The refused words left the earlier value in place.
    EXPECT_EQ(-3, v);
}

TEST(vornScan, HexadecimalWithOrWithoutItsPrefix)
{
    uint32_t v = 0;
    EXPECT_EQ(1, vornScan_Hex("0x1f", &v));
    EXPECT_EQ(0x1Fu, v);
    EXPECT_EQ(1, vornScan_Hex("1F", &v));
    EXPECT_EQ(0x1Fu, v);
    EXPECT_EQ(1, vornScan_Hex("0XFFFFFFFF", &v));
    EXPECT_EQ(0xFFFFFFFFu, v);
    // This needs 33 bits and is refused, not cut to its lower 32. A minus sign is refused as well.
    EXPECT_EQ(0, vornScan_Hex("0x100000000", &v));
    EXPECT_EQ(0, vornScan_Hex("0xg", &v));
    EXPECT_EQ(0, vornScan_Hex("-1", &v));
    // "0x" without digits is the number 0 followed by an "x", as scanf reads it.
    EXPECT_EQ(1, vornScan_Line("flags 0x", " flags %x", &v));
    EXPECT_EQ(0u, v);
}

TEST(vornScan, FloatsAreFiniteDecimalsWhateverTheLocale)
{
    // Words such as "nan", "inf" and "0x10" are numbers to strtof but not here. 1e39 is beyond the
    // largest float, and "1,5" has to fail even where the comma is the decimal point.
    struct Case
    {
        const char* word;
        int ok;
        float value;
    } cases[] = {
        {"1.5", 1, 1.5f},    {"-0.25", 1, -0.25f}, {"+2", 1, 2.0f}, {".5", 1, 0.5f}, {"5.", 1, 5.0f},
        {"1e3", 1, 1000.0f}, {"2.5E-1", 1, 0.25f}, {"1,5", 0, 0},   {"nan", 0, 0},   {"inf", 0, 0},
        {"-inf", 0, 0},      {"1e39", 0, 0},       {"0x10", 0, 0},  {".", 0, 0},     {"", 0, 0},
    };
    auto check = [&](const char* locale)
    {
        for (const Case& c : cases)
        {
            // No accepted word has this value, so finding it afterwards shows that a refused word
            // wrote nothing.
            float v = -99.0f;
            EXPECT_EQ(c.ok, vornScan_Float(c.word, &v)) << c.word << " in " << locale;
            EXPECT_FLOAT_EQ(c.ok ? c.value : -99.0f, v) << c.word << " in " << locale;
        }
        float x = 0, y = 0;
        EXPECT_EQ(2, vornScan_Line("3.25 1e", "%f %f", &x, &y)) << locale; // "1e" is 1 with a stray e
        EXPECT_FLOAT_EQ(3.25f, x) << locale;
        EXPECT_FLOAT_EQ(1.0f, y) << locale;
    };
    check("C");
    // Again under a locale whose decimal point is a comma, where one is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string it returned before, so the name is copied
    // before the locale changes.
    const std::string saved = previous ? previous : "C";
    for (const char* comma : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_NUMERIC, comma))
        {
            // One comma locale is enough. Where none is installed, the table has run under "C"
            // only.
            check(comma);
            break;
        }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The parameters' two shapes: a number that may not be negative and a vector "(x/y/z)"; a refused word
// leaves the value as it was.
TEST(vornScan, NonNegativeNumbersAndVectorsAreWholeWords)
{
    // The sign decides, not only the value: "-0.5" is refused, while "0" is still allowed.
    const std::pair<const char*, int> numbers[] = {{"0", 1},  {"2.5", 1}, {"-0.5", 0},
                                                   {"-1", 0}, {"2x", 0},  {"", 0}};
    for (const auto& [word, ok] : numbers)
    {
        float v = 7.0f;
        EXPECT_EQ(ok, vornScan_NonNegative(word, &v)) << word;
        EXPECT_FLOAT_EQ(ok ? std::strtof(word, nullptr) : 7.0f, v) << word;
    }
    // Both parentheses and three parts are required, and each part may take any form of a float.
    // "(1/2/3)x" goes wrong only at its last character, after three good numbers, and must still
    // leave the vector untouched.
    struct Case
    {
        const char* word;
        int ok;
        tsVector3 value;
    } vectors[] = {
        {"(1/-2/0.5)", 1, {1.0f, -2.0f, 0.5f}},
        {"(-0/1e1/.5)", 1, {0.0f, 10.0f, 0.5f}},
        {"(1/2/3)x", 0, {}},
        {"(1/2)", 0, {}},
        {"1/2/3", 0, {}},
        {"(1/2/3", 0, {}},
        {"", 0, {}},
    };
    const tsVector3 before{9.0f, 9.0f, 9.0f};
    for (const Case& c : vectors)
    {
        tsVector3 v = before;
        EXPECT_EQ(c.ok, vornScan_Vector(c.word, &v)) << c.word;
        const tsVector3 want = c.ok ? c.value : before;
        EXPECT_FLOAT_EQ(want.x, v.x) << c.word;
        EXPECT_FLOAT_EQ(want.y, v.y) << c.word;
        EXPECT_FLOAT_EQ(want.z, v.z) << c.word;
    }
}

TEST(vornScan, LinesMatchLikeScanf)
{
    int32_t index = 0;
    float a = 0, b = 0, c = 0;
    // A space in the format matches any run of spaces, or none, and spaces left at the end of the
    // line do no harm.
    EXPECT_EQ(4, vornScan_Line("  12:  1.0 -2 3e1  ", " %d: %f %f %f", &index, &a, &b, &c));
    EXPECT_EQ(12, index);
    EXPECT_FLOAT_EQ(30.0f, c);
    EXPECT_EQ(1, vornScan_Line("12 : 1", " %d: %f", &index, &a)); // the colon must follow at once
    // sscanf would return EOF here, as the text ends before the first number. This scanner returns
    // 0, so callers need only compare counts.
    EXPECT_EQ(0, vornScan_Line("world sectors", " world sectors %d", &index));
    EXPECT_EQ(1, vornScan_Line("world  vertices 3", "world vertices %d", &index));
    EXPECT_EQ(0, vornScan_Line(nullptr, "%d", &index));
    // The doubled percent sign matches a literal one and is not counted as a value.
    EXPECT_EQ(1, vornScan_Line("100%", "%d%%", &index));
    EXPECT_EQ(100, index);
}

TEST(vornScan, WordsAreBoundedByTheirWidthAndNCountsWhatWasRead)
{
    // The width in the format has to be one less than the buffer, so that the terminator fits
    // behind 7 characters.
    char word[8];
    int end = 0;
    // The position stored by %n is not part of the returned count. "section: " has 9 characters
    // and the word 7, so it is 16.
    EXPECT_EQ(1, vornScan_Line("section: sectors more", " section: %7s%n", word, &end));
    EXPECT_STREQ("sectors", word);
    EXPECT_EQ(' ', "section: sectors more"[end]);
    EXPECT_EQ(1, vornScan_Line("section: georesource", " section: %7s%n", word, &end));
    EXPECT_STREQ("georeso", word);
    // The word was cut after 7 characters and the position is 16 again. The character found there,
    // a letter and not a space, tells a cut word from a whole one.
    EXPECT_EQ('u', "section: georesource"[end]);

    char name[32];
    float volume = 0;
    EXPECT_EQ(2, vornScan_Line("sound hum.wav 0.8", "sound %31s %f", name, &volume));
    EXPECT_STREQ("hum.wav", name);
    EXPECT_EQ(0, vornScan_Line("section:", " section: %7s", word));
}

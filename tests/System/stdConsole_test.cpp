/*
 * Drives the text console and checks the result by reading characters and attributes back from its
 * cell grid. The fixture opens the console before each test and closes it afterwards, so the test
 * bodies start with a usable grid. Tests that need a window create it, write or draw through it,
 * compare the grid with expected rows and free the window themselves before the console closes.
 * The remaining tests work on the grid directly, through the shared cursor position, the cursor's
 * show and hide count and the default attribute.
 */
#include "stdConsole.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Takes the row first, while stdConsole_GetCell takes the column first. Attributes are skipped by
// passing nullptr, so only characters are compared.
std::string Row(int y, int from, int count)
{
    std::string text;
    for (int x = from; x < from + count; ++x)
        text += static_cast<char>(stdConsole_GetCell(x, y, nullptr));
    return text;
}

struct ConsoleWindows : ::testing::Test
{
    void SetUp() override { stdConsole_Open("Debug", 0x17, 1); }
    void TearDown() override { stdConsole_Close(); }
};

TEST_F(ConsoleWindows, NewWindowIsCutToTheConsoleAndRefusedWithoutATextArea)
{
    struct Case
    {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight; // wantWidth 0: refused
    };
    // Cutting moves the edge and shrinks the size: left -5 with width 20 becomes left 0 with width
    // 15, and top 20 with height 10 keeps the 5 rows down to row 24. The refusal is judged after
    // the cut: left -9 with width 10 leaves one column, and top 23 leaves two rows, so the frame
    // would leave no room for text.
    const Case cases[] = {
        {-5, 2, 20, 5, 0, 2, 15, 5}, {3, 20, 10, 10, 3, 20, 10, 5}, {75, 0, 10, 4, 75, 0, 5, 4},
        {0, -1, 10, 4, 0, 0, 10, 3}, {0, 0, 2, 10, 0, 0, 0, 0},     {0, 0, 10, 2, 0, 0, 0, 0},
        {-9, 0, 10, 5, 0, 0, 0, 0},  {0, 23, 10, 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        tConsoleWindow* w = stdConsole_NewWindow(c.left, c.top, c.width, c.height, "", 0, 0, 0, 0, 7, 7, 7, 0);
        if (!c.wantWidth)
        {
            EXPECT_EQ(w, nullptr) << c.left << "," << c.top << " " << c.width << "x" << c.height;
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->left, c.wantLeft);
        EXPECT_EQ(w->top, c.wantTop);
        EXPECT_EQ(w->width, c.wantWidth);
        EXPECT_EQ(w->height, c.wantHeight);
        EXPECT_EQ(w->right, c.wantLeft + c.wantWidth - 1);
        EXPECT_EQ(w->bottom, c.wantTop + c.wantHeight - 1);
        // The frame takes one cell on each side, so a 15 by 5 window holds 13 * 3 = 39 characters.
        EXPECT_EQ(w->textSize, (c.wantWidth - 2) * (c.wantHeight - 2));
        stdConsole_FreeWindow(w);
    }
}

TEST_F(ConsoleWindows, FrameCornersFollowTheStylesOfTheirTwoEdgesAndTheTitleSitsInBrackets)
{
    tConsoleWindow* w = stdConsole_NewWindow(10, 5, 12, 4, "ab", STDCONSOLE_STYLE_DOUBLE, STDCONSOLE_STYLE_SINGLE,
                                             STDCONSOLE_STYLE_SINGLE, STDCONSOLE_STYLE_DOUBLE, 0x1F, 0x1E, 0x1C,
                                             STDCONSOLE_ALIGN_CENTRE);
    ASSERT_NE(w, nullptr);
    stdConsole_WindowDraw(w);
    int attribute = 0;
    // The window covers columns 10 to 21 and rows 5 to 8, which gives the four corners read here.
    EXPECT_EQ(stdConsole_GetCell(10, 5, &attribute), 213); // double top, single left
    EXPECT_EQ(attribute, 0x1E);
    EXPECT_EQ(stdConsole_GetCell(21, 5, nullptr), 187); // double top, double right
    EXPECT_EQ(stdConsole_GetCell(10, 8, nullptr), 192); // single bottom, single left
    EXPECT_EQ(stdConsole_GetCell(21, 8, nullptr), 189); // single bottom, double right
    EXPECT_EQ(stdConsole_GetCell(11, 8, nullptr), 196);
    EXPECT_EQ(stdConsole_GetCell(10, 6, nullptr), 179);
    EXPECT_EQ(stdConsole_GetCell(21, 6, nullptr), 186);
    // Centred: left + width / 2 - length / 2 - 1 = 14.
    EXPECT_EQ(stdConsole_GetCell(14, 5, nullptr), 181);
    EXPECT_EQ(Row(5, 15, 2), "ab");
    EXPECT_EQ(stdConsole_GetCell(15, 5, &attribute), 'a');
    EXPECT_EQ(attribute, 0x1C);
    // The closing bracket follows the two title characters: 14 + 1 + 2 = 17.
    EXPECT_EQ(stdConsole_GetCell(17, 5, nullptr), 198);
    EXPECT_TRUE(stdConsole_IsCursorVisible());
    EXPECT_EQ(w->drawn, 1);
    stdConsole_FreeWindow(w);
}

TEST_F(ConsoleWindows, WritingWrapsAtTheTextAreaAndScrollsWhenItIsFull)
{
    tConsoleWindow* w = stdConsole_NewWindow(0, 0, 12, 5, "", 0, 0, 0, 0, 7, 7, 7, 0);
    ASSERT_NE(w, nullptr);
    stdConsole_WindowWrite(w, "0123456789abcdefghijABCDEFGHIJklmnopqrst", 1);
    // Three rows of ten: the fourth row of text scrolled the first away.
    EXPECT_EQ(Row(1, 1, 10), "abcdefghij");
    EXPECT_EQ(Row(2, 1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(Row(3, 1, 10), "klmnopqrst");
    int x = 0, y = 0;
    stdConsole_GetCursorPos(&x, &y);
    // Column 11 is the frame's right edge: after a full row the cursor waits there, and the wrap
    // happens only when more is written.
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 3);
    // A line feed after a full row wraps first, then moves down: a blank row between.
    stdConsole_WindowWrite(w, "\nz", 0);
    EXPECT_EQ(Row(1, 1, 10), "klmnopqrst");
    EXPECT_EQ(Row(2, 1, 10), "          ");
    EXPECT_EQ(Row(3, 1, 10), "z         ");
    stdConsole_FreeWindow(w);
}

TEST_F(ConsoleWindows, CursorHidesCountUpAndExtraShowsAreIgnored)
{
    // The cursor is already visible, so this show must not be saved up. Two hides then need two
    // shows: after the first one the cursor is still hidden.
    stdConsole_ShowCursor(1);
    stdConsole_ShowCursor(0);
    stdConsole_ShowCursor(0);
    stdConsole_ShowCursor(1);
    EXPECT_FALSE(stdConsole_IsCursorVisible());
    stdConsole_ShowCursor(1);
    EXPECT_TRUE(stdConsole_IsCursorVisible());
}

TEST_F(ConsoleWindows, WriteCenteredAndTheDebugTextLandInTheGrid)
{
    stdConsole_WriteCentered(3, "abcd", 0x1F, 0x10);
    // Four characters centred in 80 columns start at 38, so columns 37 and 42 are the blanks
    // around them.
    EXPECT_EQ(Row(3, 37, 6), " abcd ");
    int attribute = 0;
    stdConsole_GetCell(0, 3, &attribute);
    EXPECT_EQ(attribute, 0x10);
    stdConsole_SetCursorPos(0, 0);
    stdConsole_Write("hi\nthere", 7);
    EXPECT_EQ(Row(0, 0, 2), "hi");
    EXPECT_EQ(Row(1, 0, 5), "there");
}
TEST_F(ConsoleWindows, ClearsFillWithSpacesInTheDefaultBackground)
{
    stdConsole_SetDefaultAttribute(0x2A);
    stdConsole_SetCursorPos(5, 2);
    stdConsole_PutChar('Q', 0x1E);
    stdConsole_PutChar('R', 0x1E);
    int attribute = 0;
    EXPECT_EQ(stdConsole_GetCell(5, 2, &attribute), 'Q');
    EXPECT_EQ(attribute, 0x1E);
    EXPECT_EQ(Row(2, 5, 2), "QR");
    int x = 0, y = 0;
    stdConsole_GetCursorPos(&x, &y);
    // Each character moved the cursor one column on, from 5 to 7.
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 2);
    stdConsole_FlushInput(); // nothing typed is kept for the grid: the cells stay
    EXPECT_EQ(Row(2, 5, 2), "QR");

    // Text in the row below shows that clearing row 2 leaves its neighbour alone.
    stdConsole_SetCursorPos(0, 3);
    stdConsole_Write("below", 0x1E);
    stdConsole_ClearLine(2);
    EXPECT_EQ(Row(2, 0, STDCONSOLE_WIDTH), std::string(STDCONSOLE_WIDTH, ' '));
    stdConsole_GetCell(79, 2, &attribute);
    EXPECT_EQ(attribute, 0x20); // the default's background, its foreground dropped
    EXPECT_EQ(Row(3, 0, 5), "below");

    stdConsole_Clear();
    for (int row = 0; row < STDCONSOLE_HEIGHT; ++row)
    {
        EXPECT_EQ(Row(row, 0, STDCONSOLE_WIDTH), std::string(STDCONSOLE_WIDTH, ' ')) << row;
        // Reads one attribute per row, along the diagonal.
        stdConsole_GetCell(row, row, &attribute);
        EXPECT_EQ(attribute, 0x20) << row;
    }
}

TEST_F(ConsoleWindows, ClearingAWindowRowBlanksOnlyThatRowOfItsText)
{
    tConsoleWindow* w = stdConsole_NewWindow(0, 0, 8, 5, "", 0, 0, 0, 0, 7, 7, 7, 0);
    ASSERT_NE(w, nullptr);
    stdConsole_WindowWrite(w, "abc\ndef\nghi", 0);
    // Rows count from 0 inside the frame, so row 1 is "def", on grid row 2.
    stdConsole_WindowClearLine(w, 1);
    stdConsole_WindowClearLine(w, 3); // past the text area: nothing
    stdConsole_WindowClearLine(w, -1);
    // The checks read the grid, so the window is redrawn before them.
    stdConsole_WindowRedraw(w);
    EXPECT_EQ(Row(1, 1, 6), "abc   ");
    EXPECT_EQ(Row(2, 1, 6), "      ");
    EXPECT_EQ(Row(3, 1, 6), "ghi   ");
    stdConsole_FreeWindow(w);
}
} // namespace

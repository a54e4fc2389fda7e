#pragma once
// The text console: the 80 x 25 grid of character cells that the debug printer writes into (with
// "-debug con") and that boxed text windows draw on. The grid is kept here, where tests read it;
// when standard error is a terminal every change is also drawn there (colours and the box pieces,
// which the grid keeps as code-page-437 bytes, shown as their Unicode characters).
//
// An attribute is a 16-bit text attribute: foreground in bits 0-3, background in bits 4-7 (bit 0
// blue, 1 green, 2 red, 3 bright).

#include <cstdint>

constexpr int STDCONSOLE_WIDTH = 80;
constexpr int STDCONSOLE_HEIGHT = 25;
constexpr int STDCONSOLE_TITLE_SIZE = 80;

constexpr int STDCONSOLE_STYLE_SINGLE = 0;
constexpr int STDCONSOLE_STYLE_DOUBLE = 1;
constexpr int STDCONSOLE_ALIGN_CENTRE = 0;
constexpr int STDCONSOLE_ALIGN_LEFT = 1;
constexpr int STDCONSOLE_ALIGN_RIGHT = 2;

struct tConsoleWindow
{
    int32_t drawn;
    int32_t left, top, right, bottom; // the frame's corner cells
    int32_t width, height;            // of the frame, borders included
    char title[STDCONSOLE_TITLE_SIZE];
    uint8_t topStyle, bottomStyle, leftStyle, rightStyle;
    int16_t textAttribute;
    uint8_t borderAttribute;
    uint8_t titleAttribute;
    uint8_t titleAlignment;
    char* text; // (width - 2) x (height - 2) characters
    int32_t textSize;
    int32_t cellCount;
    int32_t column, row; // the text cursor inside the text area
};

// Opens the console: clears the 2,000 cells to spaces in the attribute's background, then sets the
// full attribute. The title is the terminal's when it is one; minimised leaves the terminal's
// contents alone (nothing is drawn there, the grid still takes everything). Returns 1.
int stdConsole_Open(const char* title, int16_t attribute, int minimised);
void stdConsole_Close();
int stdConsole_IsOpen();

void stdConsole_Write(const char* text, int attribute);
void stdConsole_PutChar(char c, int attribute);
void stdConsole_SetCursorPos(int x, int y);
void stdConsole_GetCursorPos(int* x, int* y);
// Hides count up, shows count down to 0 (extra shows are ignored); visible only at 0.
void stdConsole_ShowCursor(int show);
int stdConsole_IsCursorVisible();
void stdConsole_SetDefaultAttribute(int16_t attribute);
void stdConsole_SetAttribute(int16_t attribute);
void stdConsole_FlushInput();
void stdConsole_Clear();
void stdConsole_ClearLine(int row);
void stdConsole_WriteCentered(int row, const char* text, int textAttribute, int fillAttribute);

// A boxed window, cut to the console; null when the width or height (after the cut) is below 3,
// which leaves no text area.
tConsoleWindow* stdConsole_NewWindow(int left, int top, int width, int height, const char* title, int topStyle,
                                     int bottomStyle, int leftStyle, int rightStyle, int16_t textAttribute,
                                     int borderAttribute, int titleAttribute, int titleAlignment);
void stdConsole_FreeWindow(tConsoleWindow* window);
void stdConsole_WindowDraw(tConsoleWindow* window);
void stdConsole_WindowWrite(tConsoleWindow* window, const char* text, int moveCursor);
void stdConsole_WindowRedraw(tConsoleWindow* window);
void stdConsole_WindowClear(tConsoleWindow* window);
void stdConsole_WindowClearLine(tConsoleWindow* window, int row);

// A cell of the grid: its character (a code-page-437 byte) and attribute; 0 outside the grid.
uint8_t stdConsole_GetCell(int x, int y, int* attribute);

/*
 * Keeps a grid of character cells in memory and repeats its changes on the terminal when there is
 * one. Text from stdConsole_Write runs through GridChar into the grid at the shared cursor, while
 * the terminal receives the same text as one stream. Windows, cleared lines and centred text go
 * through PutCell instead, which places cells by position and leaves the shared cursor alone. A
 * window holds its own text buffer and its own text cursor; that text reaches the grid when the
 * window is redrawn. stdConsole_Open chooses whether the terminal is drawn on and must come before
 * the first coloured output.
 */
#include "stdConsole.h"

#include "stdString.h"

#include "platConsole.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct Cell
{
    uint8_t c;
    int16_t attribute;
};

Cell cells[STDCONSOLE_HEIGHT][STDCONSOLE_WIDTH];
bool opened;
bool terminal;      // every change is drawn on the terminal too
bool minimisedOpen; // opened minimised: the terminal's screen is not cleared
// 7 is blue, green and red together in the foreground over a zero background, used until
// stdConsole_Open gives another attribute.
int16_t defaultAttribute = 7;
int16_t currentAttribute = 7;
int cursorX, cursorY;
// Hides not yet matched by a show. Pairs can nest: stdConsole_WindowDraw hides the cursor around
// stdConsole_WindowRedraw, which hides it again, and the terminal is told just once each way.
int hideCount;

// The Unicode characters of the code-page-437 bytes the windows draw with.
const char* BoxPiece(uint8_t c)
{
    switch (c)
    {
    case 179: return "\u2502";
    case 180: return "\u2524";
    case 181: return "\u2561";
    case 183: return "\u2556";
    case 184: return "\u2555";
    case 186: return "\u2551";
    case 187: return "\u2557";
    case 188: return "\u255D";
    case 189: return "\u255C";
    case 190: return "\u255B";
    case 191: return "\u2510";
    case 192: return "\u2514";
    case 195: return "\u251C";
    case 196: return "\u2500";
    case 198: return "\u255E";
    case 200: return "\u255A";
    case 201: return "\u2554";
    case 205: return "\u2550";
    case 211: return "\u2559";
    case 212: return "\u2558";
    case 213: return "\u2552";
    case 214: return "\u2553";
    case 217: return "\u2518";
    case 218: return "\u250C";
    // Null sends TerminalCell to its plain-character path.
    default: return nullptr;
    }
}

// The terminal's colour of the console's three colour bits (blue, green, red -> red, green, blue).
int AnsiColour(int bits)
{
    // Swaps bits 0 and 2 and keeps bit 1: blue 1 becomes 4, red 4 becomes 1, and green with red,
    // 6, becomes 3. The masks drop the bright bit, which TerminalAttribute handles by choosing
    // another base number.
    return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2);
}

// Builds the terminal's colour sequence from the two halves of the attribute. For 0x1F the
// foreground is 15, bright, giving 90 + 7 = 97, and the background is 1, giving 40 + 4 = 44, so
// the result is "\x1b[97;44m".
void TerminalAttribute(int attribute, char* out, size_t size)
{
    const int fg = attribute & 0xF;
    const int bg = (attribute >> 4) & 0xF;
    std::snprintf(out, size, "\x1b[%d;%dm", (fg & 8 ? 90 : 30) + AnsiColour(fg), (bg & 8 ? 100 : 40) + AnsiColour(bg));
}

// Moves the terminal to the cell, sets the colours, writes one character and resets the colours,
// so no attribute leaks into later output. This moves the terminal's own cursor but not cursorX
// and cursorY.
void TerminalCell(int x, int y, uint8_t c, int attribute)
{
    if (!terminal) return;
    char text[64];
    TerminalAttribute(attribute, text, sizeof text);
    char move[24];
    // Terminal positions count from 1 and the grid's from 0.
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", y + 1, x + 1);
    platConsole_Write(move);
    platConsole_Write(text);
    const char* piece = BoxPiece(c);
    // A byte that is neither printable ASCII nor a known box piece is shown as a space. This keeps
    // control bytes in window text or titles from moving the terminal's cursor; the grid still
    // holds the original byte.
    const char plain[2] = {static_cast<char>(c >= 32 && c < 127 ? c : ' '), 0};
    platConsole_Write(piece ? piece : plain);
    platConsole_Write("\x1b[0m");
}

// Clips to the grid first, so callers such as the title drawing may run past an edge without
// writing outside the array.
void PutCell(int x, int y, uint8_t c, int attribute)
{
    if (x < 0 || y < 0 || x >= STDCONSOLE_WIDTH || y >= STDCONSOLE_HEIGHT) return;
    cells[y][x] = {c, static_cast<int16_t>(attribute)};
    TerminalCell(x, y, c, attribute);
}

// Changes the grid alone. The terminal is cleared by one sequence in FillAll and scrolls by itself
// as streamed text reaches its end.
void Fill(int row, int attribute)
{
    for (int x = 0; x < STDCONSOLE_WIDTH; ++x)
        cells[row][x] = {' ', static_cast<int16_t>(attribute)};
}

// Spaces in the background of the default attribute (its foreground bits cleared).
void FillAll()
{
    for (int y = 0; y < STDCONSOLE_HEIGHT; ++y)
        Fill(y, defaultAttribute & 0xF0);
    cursorX = cursorY = 0;
    if (terminal && !minimisedOpen) platConsole_Write("\x1b[2J\x1b[H");
}

// Row 0 is lost, rows 1 to 24 move up by one, and the last row becomes blank. The ranges overlap,
// hence memmove. The caller must put cursorY back on the last row.
void ScrollUp()
{
    std::memmove(&cells[0][0], &cells[1][0], sizeof cells - sizeof cells[0]);
    Fill(STDCONSOLE_HEIGHT - 1, defaultAttribute & 0xF0);
}

// The grid's side of a character written at the cursor (the terminal takes the text as a stream).
void GridChar(char c, int attribute)
{
    if (c == '\n' || c == '\r')
    {
        // A carriage return goes back to column 0 on the same row; a line feed does that and also
        // moves down.
        cursorX = 0;
        if (c == '\n') ++cursorY;
    }
    else
    {
        // Wrapping waits for the next character. After 80 characters cursorX rests at 80, so a
        // line feed that follows moves down one row and leaves no blank row between.
        if (cursorX >= STDCONSOLE_WIDTH)
        {
            cursorX = 0;
            ++cursorY;
        }
        if (cursorY >= STDCONSOLE_HEIGHT)
        {
            ScrollUp();
            cursorY = STDCONSOLE_HEIGHT - 1;
        }
        cells[cursorY][cursorX++] = {static_cast<uint8_t>(c), static_cast<int16_t>(attribute)};
    }
    // A line feed on the last row scrolls at once, so cursorY is again within 0 to 24 when this
    // returns.
    if (cursorY >= STDCONSOLE_HEIGHT)
    {
        ScrollUp();
        cursorY = STDCONSOLE_HEIGHT - 1;
    }
}

uint8_t HorizontalPiece(int style)
{
    return style == STDCONSOLE_STYLE_DOUBLE ? 205 : 196;
}

uint8_t VerticalPiece(int style)
{
    return style == STDCONSOLE_STYLE_DOUBLE ? 186 : 179;
}

// A corner by the style of its horizontal edge and of its vertical side: [horizontal][vertical].
uint8_t Corner(const uint8_t (&pieces)[2][2], int horizontal, int vertical)
{
    // The comparisons become the indexes 0 or 1, so a style value other than double counts as
    // single.
    return pieces[horizontal == STDCONSOLE_STYLE_DOUBLE][vertical == STDCONSOLE_STYLE_DOUBLE];
}
// For example TOP_LEFT[1][0] is 213, the corner with a double top edge and a single left side.
constexpr uint8_t TOP_LEFT[2][2] = {{218, 214}, {213, 201}};
constexpr uint8_t TOP_RIGHT[2][2] = {{191, 183}, {184, 187}};
constexpr uint8_t BOTTOM_LEFT[2][2] = {{192, 211}, {212, 200}};
constexpr uint8_t BOTTOM_RIGHT[2][2] = {{217, 189}, {190, 188}};
} // namespace

// FillAll reads terminal, minimisedOpen and defaultAttribute, so these are set before it runs. The
// cells receive just the background half of the attribute, while currentAttribute takes the whole
// of it.
int stdConsole_Open(const char*, int16_t attribute, int minimised)
{
    opened = true;
    terminal = platConsole_IsTerminal();
    minimisedOpen = minimised != 0;
    defaultAttribute = attribute;
    hideCount = 0;
    FillAll();
    currentAttribute = attribute;
    return 1;
}

// Resets the terminal's colours and moves to a fresh line for whatever prints next. The grid keeps
// its cells, and stdConsole_Write goes on passing text out, now without colour sequences.
void stdConsole_Close()
{
    if (terminal) platConsole_Write("\x1b[0m\n");
    opened = false;
    terminal = false;
}

int stdConsole_IsOpen()
{
    return opened ? 1 : 0;
}

void stdConsole_Write(const char* text, int attribute)
{
    if (!text) return;
    if (attribute != currentAttribute) stdConsole_SetAttribute(static_cast<int16_t>(attribute));
    // The grid follows the text one character at a time, wrapping and scrolling by its own 80 by
    // 25 size. The terminal below takes the text whole and wraps by its own width.
    for (const char* c = text; *c; ++c)
        GridChar(*c, attribute);
    if (terminal)
    {
        char colour[32];
        TerminalAttribute(attribute, colour, sizeof colour);
        platConsole_Write(colour);
        platConsole_Write(text);
        platConsole_Write("\x1b[0m");
    }
    else
        platConsole_Write(text); // a log or a pipe takes the text as it stands
}

// A zero c makes an empty string, so no cell changes.
void stdConsole_PutChar(char c, int attribute)
{
    const char text[2] = {c, 0};
    stdConsole_Write(text, attribute);
}

void stdConsole_SetCursorPos(int x, int y)
{
    // Positions outside the grid are pulled to the nearest edge: (100, -1) becomes (79, 0). The
    // terminal is then sent the clamped position, so both cursors agree.
    cursorX = x < 0 ? 0 : x >= STDCONSOLE_WIDTH ? STDCONSOLE_WIDTH - 1 : x;
    cursorY = y < 0 ? 0 : y >= STDCONSOLE_HEIGHT ? STDCONSOLE_HEIGHT - 1 : y;
    if (terminal)
    {
        char move[24];
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", cursorY + 1, cursorX + 1);
        platConsole_Write(move);
    }
}

void stdConsole_GetCursorPos(int* x, int* y)
{
    if (x) *x = cursorX;
    if (y) *y = cursorY;
}

void stdConsole_ShowCursor(int show)
{
    if (show)
    {
        if (hideCount == 0) return;
        // Just the step from 1 to 0 shows the cursor again. After two hides the first show lowers
        // the count to 1 and sends nothing.
        if (--hideCount == 0 && terminal) platConsole_Write("\x1b[?25h");
    }
    else if (hideCount++ == 0 && terminal)
        platConsole_Write("\x1b[?25l");
}

int stdConsole_IsCursorVisible()
{
    return hideCount == 0 ? 1 : 0;
}

void stdConsole_SetDefaultAttribute(int16_t attribute)
{
    defaultAttribute = attribute;
}

void stdConsole_SetAttribute(int16_t attribute)
{
    currentAttribute = attribute;
}

void stdConsole_FlushInput()
{
    // The typed lines belong to the development console; nothing is queued for the grid.
}

void stdConsole_Clear()
{
    FillAll();
    currentAttribute = defaultAttribute;
}

// Blanks the row through PutCell, so the terminal shows it too, and leaves the cursor where it is.
// The current attribute becomes the background half of the default one.
void stdConsole_ClearLine(int row)
{
    if (row < 0 || row >= STDCONSOLE_HEIGHT) return;
    const int attribute = defaultAttribute & 0xF0;
    for (int x = 0; x < STDCONSOLE_WIDTH; ++x)
        PutCell(x, row, ' ', attribute);
    currentAttribute = static_cast<int16_t>(attribute);
}

void stdConsole_WriteCentered(int row, const char* text, int textAttribute, int fillAttribute)
{
    if (!text || row < 0 || row >= STDCONSOLE_HEIGHT) return;
    const int length = static_cast<int>(std::strlen(text));
    // Ten characters start at 40 - 5 = 35, so columns 0 to 34 and 45 to 79 take the fill
    // attribute. Text of 80 characters or more starts at column 0 and is cut at the right edge.
    const int start = length >= STDCONSOLE_WIDTH ? 0 : STDCONSOLE_WIDTH / 2 - length / 2;
    int x = 0;
    for (; x < start; ++x)
        PutCell(x, row, ' ', fillAttribute);
    for (int i = 0; i < length && x < STDCONSOLE_WIDTH; ++i, ++x)
        PutCell(x, row, static_cast<uint8_t>(text[i]), textAttribute);
    for (; x < STDCONSOLE_WIDTH; ++x)
        PutCell(x, row, ' ', fillAttribute);
}

// The caller owns the window and gives it back through stdConsole_FreeWindow. Nothing appears on
// the grid until stdConsole_WindowDraw.
tConsoleWindow* stdConsole_NewWindow(int left, int top, int width, int height, const char* title, int topStyle,
                                     int bottomStyle, int leftStyle, int rightStyle, int16_t textAttribute,
                                     int borderAttribute, int titleAttribute, int titleAlignment)
{
    // The part left of the grid comes off the width, so the right edge stays in place: left -5
    // with width 20 becomes left 0 with width 15.
    if (left < 0)
    {
        width += left;
        left = 0;
    }
    if (top < 0)
    {
        height += top;
        top = 0;
    }
    // Left 70 with width 20 would end at column 89, so the width becomes 10. A left edge beyond
    // the grid gives a width of zero or less, which the size test below turns into null.
    if (left + width - 1 > STDCONSOLE_WIDTH - 1) width = STDCONSOLE_WIDTH - left;
    if (top + height - 1 > STDCONSOLE_HEIGHT - 1) height = STDCONSOLE_HEIGHT - top;
    // A frame without a cell inside it has no text area: its size would be negative or zero.
    if (width < 3 || height < 3) return nullptr;

    // Zeroed memory starts drawn and the text cursor at 0.
    auto* window = static_cast<tConsoleWindow*>(std::calloc(1, sizeof(tConsoleWindow)));
    if (!window) return nullptr;
    window->textSize = (width - 2) * (height - 2);
    window->text = static_cast<char*>(std::malloc(static_cast<size_t>(window->textSize)));
    if (!window->text)
    {
        std::free(window);
        return nullptr;
    }
    // The buffer is plain rows of characters without a terminating zero; textSize gives its
    // length, so string functions must not be used on it.
    std::memset(window->text, ' ', static_cast<size_t>(window->textSize));
    window->left = left;
    window->top = top;
    window->width = width;
    window->height = height;
    window->right = left + width - 1;
    window->bottom = top + height - 1;
    window->cellCount = width * height;
    stdString_SafeCopy(window->title, title ? title : "", sizeof window->title);
    window->topStyle = static_cast<uint8_t>(topStyle);
    window->bottomStyle = static_cast<uint8_t>(bottomStyle);
    window->leftStyle = static_cast<uint8_t>(leftStyle);
    window->rightStyle = static_cast<uint8_t>(rightStyle);
    window->textAttribute = textAttribute;
    window->borderAttribute = static_cast<uint8_t>(borderAttribute);
    window->titleAttribute = static_cast<uint8_t>(titleAttribute);
    window->titleAlignment = static_cast<uint8_t>(titleAlignment);
    return window;
}

// Frees the memory but leaves the window's picture on the grid.
void stdConsole_FreeWindow(tConsoleWindow* window)
{
    if (!window) return;
    std::free(window->text);
    std::free(window);
}

// Draws the frame and title, then empties the text area. Text written before this call is lost, so
// a window is drawn first and written to afterwards.
void stdConsole_WindowDraw(tConsoleWindow* window)
{
    if (!window) return;
    tConsoleWindow& w = *window;
    const int border = w.borderAttribute;
    stdConsole_ShowCursor(0);
    PutCell(w.left, w.top, Corner(TOP_LEFT, w.topStyle, w.leftStyle), border);
    PutCell(w.left, w.bottom, Corner(BOTTOM_LEFT, w.bottomStyle, w.leftStyle), border);
    for (int x = w.left + 1; x < w.right; ++x)
    {
        PutCell(x, w.top, HorizontalPiece(w.topStyle), border);
        PutCell(x, w.bottom, HorizontalPiece(w.bottomStyle), border);
    }
    PutCell(w.right, w.top, Corner(TOP_RIGHT, w.topStyle, w.rightStyle), border);
    PutCell(w.right, w.bottom, Corner(BOTTOM_RIGHT, w.bottomStyle, w.rightStyle), border);
    for (int y = w.top + 1; y < w.bottom; ++y)
    {
        PutCell(w.left, y, VerticalPiece(w.leftStyle), border);
        PutCell(w.right, y, VerticalPiece(w.rightStyle), border);
    }
    const int length = static_cast<int>(std::strlen(w.title));
    if (length > 0)
    {
        // The title overwrites part of the top edge, so it comes after the frame. Start is the
        // cell of the piece before the title: centred, with left 0, width 40 and 10 characters, it
        // is 20 - 5 - 1 = 14, the title fills 15 to 24 and the closing piece stands at 25.
        const int start = w.titleAlignment == STDCONSOLE_ALIGN_LEFT    ? w.left + 3
                          : w.titleAlignment == STDCONSOLE_ALIGN_RIGHT ? w.right - length - 3
                                                                       : w.left + w.width / 2 - length / 2 - 1;
        const bool doubled = w.topStyle == STDCONSOLE_STYLE_DOUBLE;
        PutCell(start, w.top, doubled ? 181 : 180, border);
        for (int i = 0; i < length; ++i)
            PutCell(start + 1 + i, w.top, static_cast<uint8_t>(w.title[i]), w.titleAttribute);
        PutCell(start + 1 + length, w.top, doubled ? 198 : 195, border);
    }
    stdConsole_WindowClear(window);
    stdConsole_WindowRedraw(window);
    stdConsole_ShowCursor(1);
    w.drawn = 1;
}

// Stores the text in the window's buffer, wrapping and scrolling inside the frame, then redraws
// the whole text area once at the end.
void stdConsole_WindowWrite(tConsoleWindow* window, const char* text, int moveCursor)
{
    if (!window || !text || window->width < 3 || window->height < 3) return;
    tConsoleWindow& w = *window;
    const int columns = w.width - 2;
    const int rows = w.height - 2;
    for (const char* c = text; *c; ++c)
    {
        if (w.column >= columns)
        {
            w.column = 0;
            ++w.row;
        }
        // Scrolling waits until another character arrives, so text ending in a line feed keeps its
        // last line visible at the bottom. With 38 columns and 10 rows, 342 characters move up and
        // the last 38 become spaces.
        if (w.row >= rows)
        {
            std::memmove(w.text, w.text + columns, static_cast<size_t>(columns * (rows - 1)));
            std::memset(w.text + columns * (rows - 1), ' ', static_cast<size_t>(columns));
            w.row = rows - 1;
        }
        if (*c == '\n')
        {
            w.column = 0;
            ++w.row;
        }
        else
            w.text[w.row * columns + w.column++] = *c;
    }
    stdConsole_WindowRedraw(window);
    if (moveCursor) stdConsole_SetCursorPos(w.left + w.column + 1, w.top + w.row + 1);
}

void stdConsole_WindowRedraw(tConsoleWindow* window)
{
    if (!window) return;
    const tConsoleWindow& w = *window;
    const int columns = w.width - 2;
    stdConsole_ShowCursor(0);
    const int savedX = cursorX, savedY = cursorY;
    // Copies the buffer inside the border, one cell in from the frame, which stays untouched.
    for (int row = 0; row < w.height - 2; ++row)
        for (int x = 0; x < columns; ++x)
            PutCell(w.left + 1 + x, w.top + 1 + row, static_cast<uint8_t>(w.text[row * columns + x]), w.textAttribute);
    cursorX = savedX;
    cursorY = savedY;
    stdConsole_ShowCursor(1);
}

// Empties the buffer and returns the text cursor to its start. The grid shows the old text until
// the next redraw.
void stdConsole_WindowClear(tConsoleWindow* window)
{
    if (!window) return;
    std::memset(window->text, ' ', static_cast<size_t>(window->textSize));
    window->column = window->row = 0;
}

// Changes the buffer alone, like stdConsole_WindowClear, but leaves the text cursor in place.
void stdConsole_WindowClearLine(tConsoleWindow* window, int row)
{
    if (!window || row < 0 || row >= window->height - 2) return;
    const int columns = window->width - 2;
    std::memset(window->text + row * columns, ' ', static_cast<size_t>(columns));
}

uint8_t stdConsole_GetCell(int x, int y, int* attribute)
{
    if (x < 0 || y < 0 || x >= STDCONSOLE_WIDTH || y >= STDCONSOLE_HEIGHT)
    {
        if (attribute) *attribute = 0;
        return 0;
    }
    if (attribute) *attribute = cells[y][x].attribute;
    return cells[y][x].c;
}

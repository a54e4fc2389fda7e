/*
 * Drives the menu screens with scripted input and checks their state, their result and the pixels
 * they draw. The Menu fixture builds one screen with an element of each kind under test, in
 * colours that tell fonts, frames and outlines apart. A test queues steps with Steps, and
 * RunScreen runs the menu loop under that script. A step injects input at its end and the
 * following step checks the effect, so the order of the steps matters. The tests after the
 * fixture's own cover the item list, the outline drawing and the sound cache without a screen.
 */
#include "stdMenu.h"

#include "stdSound.h"
#include "stdWide.h"

#include "platAudio.h"

#include "platTest.h"
#include "platWindow.h"

#include "support/menuKit.h"
#include "support/testFolder.h"
#include "support/testHost.h"
#include "support/waveKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace menuKit;

namespace
{
// Colours: the background 5; fonts 0..3 draw 20..23 (normal, hovered, pressed of triple 0, and 23);
// arrows, check box, slider and picture-button frames each a colour of their own.
constexpr int BACKGROUND = 5, NORMAL = 20, HOVERED = 21, PRESSED = 22, OUTLINE = 90, CARET = 91;
// Indices into the fixture's bitmaps, which elements name in their pictures or value fields and
// the screen in checkBitmap.
constexpr int UP_ARROW = 0, DOWN_ARROW = 1, CHECK = 2, TRACK = 3, THUMB = 4, PICTURE = 5;
const int ARROWS[2] = {UP_ARROW, DOWN_ARROW};
const int SLIDER_PICTURES[2] = {TRACK, THUMB};

// Indices into the fixture's elements, in array order. Tab follows this order too, so moving an
// entry can change the focus tests; E_HINT has to stay first, as the idle tests count in
// elements[0].
enum : int
{
    E_HINT,
    E_GO,
    E_DISABLED,
    E_CHECK,
    E_LIST,
    E_NAME,
    E_SLIDER,
    E_SECOND,
    E_CANCEL,
    E_PICTURE,
    E_END
};

// What OwnListActivate was called with, as "a,b,c". It is global because a plain function has to
// reach it, so SetUp empties it.
std::vector<std::string> activations;

// Stands in for a list's own activation. Returning 0 lets the menu loop go on.
int OwnListActivate(tMenuElement*, tMenuScreen*, int a, int b, int c)
{
    activations.push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
    return 0;
}

// Owns everything the screen points to: fonts, bitmaps, background, palette, text buffers and
// elements. Those members have to outlive each run, since the screen holds bare pointers to them.
// SetUp builds them anew for each test and TearDown releases them.
class Menu : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder user;
    tFont* fonts[4]{};
    tBitmap* bitmaps[6]{};
    tVBuffer* background = nullptr;
    uint8_t palette[768]{};
    char16_t name[8]{};
    char16_t second[16]{};
    // Holds the characters that items point to, so these strings must not change while the list is
    // in use.
    std::u16string itemTexts[10];
    tMenuListItem items[11]{};
    tMenuElement elements[E_END + 1]{};
    tMenuScreen screen{};

    void SetUp() override
    {
        // Menu time comes from the virtual clock, so that the double-click test can set the gap
        // between clicks to the millisecond.
        host.table.getTimeMs = platTest_TimeMs;
        platTest_UseVirtualClock(1, 10000);
        platTest_SetHeadless("dummy");
        platWindow_SetInstanceFolder(user.Path().c_str());
        // The script is shared by all tests; steps left by an earlier one would run in this one.
        Script::Reset();
        activations.clear();
        // Font i draws in colour 20 + i, so counting a colour tells which font, and with it which
        // look, was used.
        for (int i = 0; i < 4; ++i)
            fonts[i] = SolidFont(NORMAL + i);
        bitmaps[UP_ARROW] = SolidBitmap(8, 8, {30, 31, 32});
        bitmaps[DOWN_ARROW] = SolidBitmap(8, 8, {33, 34, 35});
        bitmaps[CHECK] = SolidBitmap(10, 10, {40, 41});
        bitmaps[TRACK] = SolidBitmap(100, 10, {50, 51});
        bitmaps[THUMB] = SolidBitmap(10, 10, {52, 53});
        // The last two numbers place the picture at 500, 300, which the layout test expects to
        // find in the button's rectangle.
        bitmaps[PICTURE] = SolidBitmap(20, 20, {60, 61, 62}, 500, 300);
        background = SolidBuffer(640, 480, BACKGROUND);
        // A grey ramp running down from 255 at entry 0 to 0 at entry 255.
        for (int i = 0; i < 256; ++i)
            palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
        for (int i = 0; i < 10; ++i)
        {
            itemTexts[i] = u"item" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            items[i] = {itemTexts[i].c_str(), i};
        }
        // An item with null text ends the list, hence 11 entries for 10 items.
        items[10] = {nullptr, 0};

        auto& e = elements;
        e[E_HINT] = {.kind = STDMENU_TEXT, .font = 0, .value = 3, .rect = {0, 410, 640, 20}, .visible = 1};
        // The hint and the hot key belong to this element alone among the enabled ones, so a hint
        // on show or a result of 7 points to it.
        e[E_GO] = {.kind = STDMENU_TEXTBUTTON, .id = 7, .font = 0, .text = u"Go", .value = 3,
                   .rect = {10, 10, 100, 20}, .visible = 1, .hint = u"go hint", .hotKey = 'N'};
        e[E_DISABLED] = {.kind = STDMENU_TEXTBUTTON, .id = 8, .font = 0, .text = u"Off", .value = 3,
                         .rect = {10, 40, 100, 20}, .visible = 1, .disabled = 1, .hint = u"never"};
        e[E_CHECK] = {.kind = STDMENU_CHECKBOX, .font = 0, .text = u"Check", .rect = {10, 70, 100, 20},
                      .visible = 1};
        e[E_LIST] = {.kind = STDMENU_LISTBOX, .id = 9, .font = 0, .items = items, .rect = {200, 10, 200, 53},
                     .visible = 1, .pictures = ARROWS};
        // For a text box, value is the capacity of the buffer with its ending zero: 8 leaves room
        // for seven characters.
        e[E_NAME] = {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = name, .value = 8, .rect = {200, 100, 100, 20},
                     .visible = 1};
        // For a slider, value is the position and value2 the upper end of its range, here 0 to
        // 100.
        e[E_SLIDER] = {.kind = STDMENU_SLIDER, .font = 0, .value = 0, .value2 = 100, .rect = {200, 150, 200, 20},
                       .visible = 1, .pictures = SLIDER_PICTURES};
        e[E_SECOND] = {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = second, .value = 16,
                       .rect = {200, 200, 100, 20}, .visible = 1};
        // The id -1 is what a screen left with Escape returns, since escapeElement points here.
        e[E_CANCEL] = {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 0, .text = u"Cancel", .value = 3,
                       .rect = {10, 100, 100, 20}, .visible = 1};
        // A rectangle of -1s is filled in by the layout from the bitmap's own position and size.
        e[E_PICTURE] = {.kind = STDMENU_PICBUTTON, .id = 12, .value = PICTURE, .rect = {-1, -1, -1, -1},
                        .visible = 1};
        e[E_END] = {.kind = STDMENU_END};

        // The screen refers to the fixture's members by pointer, so a test can change an element
        // between runs, or during one, without setting the screen up again.
        screen.elements = elements;
        screen.hintElement = E_HINT;
        screen.caretColor = CARET;
        screen.outlineColor = OUTLINE;
        screen.checkBitmap = CHECK;
        screen.background = background;
        screen.palette = palette;
        screen.bitmaps = bitmaps;
        screen.fonts = fonts;
        screen.escapeElement = &elements[E_CANCEL];
    }
    // Undoes the global settings of SetUp as well as freeing memory, because the script, the
    // instance folder and the clock would otherwise carry over into the next test.
    void TearDown() override
    {
        Script::Reset();
        for (tFont* f : fonts)
            stdFont_Free(f);
        for (tBitmap* b : bitmaps)
            stdBitmap_Free(b);
        stdDisplay_VBufferFree(background);
        platWindow_SetInstanceFolder(nullptr);
        platTest_UseVirtualClock(0, 0);
    }

    tMenuElement& El(int i) { return elements[i]; }
    // Adds to the end of the script, so steps that an earlier run left over would come first; a
    // test that can leave some has to clear them itself.
    void Steps(std::initializer_list<std::function<void()>> steps)
    {
        for (const auto& s : steps)
            Script::steps.push_back(s);
    }
    // Runs the screen under the script; returns its result.
    int RunScreen()
    {
        int result = 0;
        // The body holds a reference to the local result, which is fine as long as it runs inside
        // Script::Run below.
        Script::body = [&] { result = stdMenu_RunScreen(&screen); };
        EXPECT_EQ(Script::Run(), 0);
        return result;
    }
    // The rectangle without its one-pixel border: 100 x 20 becomes 98 x 18.
    static tRect Inner(const tRect& r) { return {r.x + 1, r.y + 1, r.width - 2, r.height - 2}; }
};

// Follows the pointer onto the Go button, off it, onto the disabled button and back for a click.
// The font colour in each rectangle shows which look was drawn, and a count of 0 for the other
// colour shows that the old look was wiped.
TEST_F(Menu, HoverDrawsTheHoveredLookShowsTheHintAndLeavingClearsBoth)
{
    Steps({[] { Move(60, 20); },
           [this]
           {
               EXPECT_EQ(screen.hovered, &El(E_GO));
               // The hint line has no text of its own: its text pointer is set to the hint of the
               // hovered element and back to null when there is none.
               EXPECT_EQ(stdWide_Compare(El(E_HINT).text, u"go hint"), 0);
               EXPECT_GT(CountColor(El(E_GO).rect, HOVERED), 0);
               EXPECT_EQ(CountColor(El(E_GO).rect, NORMAL), 0);
               EXPECT_GT(CountColor(El(E_HINT).rect, NORMAL), 0); // the hint line shows text
               Move(600, 300);
           },
           [this]
           {
               EXPECT_EQ(screen.hovered, nullptr);
               EXPECT_EQ(El(E_HINT).text, nullptr);
               EXPECT_EQ(CountColor(El(E_HINT).rect, NORMAL), 0);
               EXPECT_EQ(CountColor(El(E_GO).rect, HOVERED), 0);
               EXPECT_GT(CountColor(El(E_GO).rect, NORMAL), 0);
               // A disabled element looks normal while hovered, shows no hint and cannot be activated.
               Click(60, 50);
           },
           [this]
           {
               EXPECT_EQ(screen.hovered, &El(E_DISABLED));
               EXPECT_EQ(El(E_HINT).text, nullptr);
               EXPECT_EQ(CountColor(El(E_DISABLED).rect, HOVERED), 0);
               EXPECT_GT(CountColor(El(E_DISABLED).rect, NORMAL), 0);
               // The click on the disabled button has set no result, so the loop is still running.
               EXPECT_EQ(screen.result, 0);
               Click(60, 20); // a click on a button ends the loop with its id
           }});
    EXPECT_EQ(RunScreen(), 7);
}

// A screen left while an element was hovered and shown again shows the hint of what is under the
// pointer then: here nothing, the element having gone.
TEST_F(Menu, AScreenShownAgainShowsNoHintOfWhatWasHoveredWhenItWasLeft)
{
    Steps({[] { Move(60, 20); },
           [this]
           {
               EXPECT_EQ(stdWide_Compare(El(E_HINT).text, u"go hint"), 0);
               Key(KEY_ESCAPE);
           },
           [this]
           {
               EXPECT_EQ(screen.hovered, nullptr);
               EXPECT_EQ(El(E_HINT).text, nullptr);
               EXPECT_EQ(CountColor(El(E_HINT).rect, NORMAL), 0);
               Key(KEY_ESCAPE);
           }});
    int first = 0, second = 0;
    Script::body = [&]
    {
        first = stdMenu_RunScreen(&screen);
        // Hidden between the runs, so the second run finds nothing under the unmoved pointer. The
        // hint text left from the first run must not survive that.
        El(E_GO).visible = 0;
        second = stdMenu_RunScreen(&screen);
    };
    EXPECT_EQ(Script::Run(), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
}

// A new start of the menus knows nothing of where the pointer was in the run before.
TEST_F(Menu, ANewStartOfTheMenusForgetsThePointerOfTheRunBefore)
{
    Steps({[] { Move(60, 20); },
           [this]
           {
               EXPECT_EQ(screen.hovered, &El(E_GO));
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
    Steps({[this]
           {
               EXPECT_EQ(screen.hovered, nullptr);
               EXPECT_EQ(El(E_HINT).text, nullptr);
               // Inside the Cancel button, whose id -1 ends the second run.
               Click(60, 110);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// Presses the button over Go and lets it go at 60, 300, where no element lies. Activation needs
// both press and release on the element.
TEST_F(Menu, PressedLookAndReleaseOutsideActivatesNothing)
{
    Steps({[] {
               Move(60, 20);
               // The numbers after the window are the button, 1 for down or 0 for up, and the
               // position.
               platTest_InjectMouseButton(Window(), 1, 1, 60, 20);
           },
           [this]
           {
               EXPECT_EQ(screen.pressed, &El(E_GO));
               EXPECT_GT(CountColor(El(E_GO).rect, PRESSED), 0);
               Move(60, 300);
               platTest_InjectMouseButton(Window(), 1, 0, 60, 300);
           },
           [this]
           {
               EXPECT_EQ(screen.pressed, nullptr);
               EXPECT_EQ(screen.result, 0);
               Key(KEY_ESCAPE); // the Escape element
           }});
    EXPECT_EQ(RunScreen(), -1);
}

TEST_F(Menu, LayoutFillsPictureButtonsAndSizesListsAndTextBoxes)
{
    Steps({[this]
           {
               const tRect picture = El(E_PICTURE).rect;
               EXPECT_EQ(picture.x, 500);
               EXPECT_EQ(picture.y, 300);
               EXPECT_EQ(picture.width, 20);
               EXPECT_EQ(picture.height, 20);
               // 20 x 20 pixels, so the whole button shows colour 60, its frame 0.
               EXPECT_EQ(CountColor(picture, 60), 400);
               // Rows of 10 pixels: (53 - 3) / 10 = 5 rows, 56 high.
               EXPECT_EQ(El(E_LIST).rect.height, 56);
               // The text box keeps the height it was given, whereas the list's 53 became 56.
               EXPECT_EQ(El(E_NAME).rect.height, 20);
               // The first focusable element has the focus: its outline and its rectangle's.
               EXPECT_EQ(screen.focused, &El(E_LIST));
               // The focus outline runs two pixels outside the rectangle: 200 - 2 and 10 - 2.
               EXPECT_EQ(Pixel(198, 8), OUTLINE);
               EXPECT_EQ(Pixel(200, 10), OUTLINE);
               EXPECT_EQ(Pixel(198, 98), BACKGROUND); // the text box is not focused
               // The text box has an outline of its own even without the focus, so the pixel
               // outside at 198, 98 is the one that tells.
               EXPECT_EQ(Pixel(200, 100), OUTLINE);
               Click(505, 305);
           }});
    EXPECT_EQ(RunScreen(), 12);
}

// Typing 'a' first proves that the text box takes characters. 'n' then reaches the Go button as
// its hot key, and the text must stay "a".
TEST_F(Menu, HotKeyWinsOverTheFocusedTextBoxAndItsCharacterIsSwallowed)
{
    Steps({[] { Click(250, 110); },
           [this]
           {
               EXPECT_EQ(screen.focused, &El(E_NAME));
               Type(KEY_A, "a");
           },
           [this]
           {
               EXPECT_EQ(std::u16string(name), u"a");
               Type(KEY_N, "n");
           }});
    EXPECT_EQ(RunScreen(), 7);
    EXPECT_EQ(std::u16string(name), u"a");
}

// Walks the caret through the box. For a text box, state[0] is the caret's position, counted in
// characters from 0 to the length of the text.
TEST_F(Menu, TextBoxTypingEditingAndCapacity)
{
    Steps({[] {
               Click(250, 110);
               Text("abcdefghij"); // capacity 8: seven characters fit
           },
           [this]
           {
               EXPECT_EQ(std::u16string(name), u"abcdefg");
               EXPECT_EQ(El(E_NAME).state[0], 7);
               Key(KEY_DELETE); // at the end: nothing
               Key(KEY_BACKSPACE);
           },
           [this]
           {
               EXPECT_EQ(std::u16string(name), u"abcdef");
               Key(KEY_HOME);
               // Typed at the caret, so after Home the letter goes in front. It fits because
               // Backspace has just freed one of the seven places.
               Text("Z");
           },
           [this]
           {
               EXPECT_EQ(std::u16string(name), u"Zabcdef");
               EXPECT_EQ(El(E_NAME).state[0], 1);
               // The caret stands at 1, after the Z, so Delete removes the 'a' behind it. Right
               // then leads to 2, and the three Lefts to 1, 0 and 0.
               Key(KEY_DELETE);
               Key(KEY_RIGHT);
               Key(KEY_LEFT);
               Key(KEY_LEFT);
               Key(KEY_LEFT); // stays at 0
               Key(KEY_END);
           },
           [this]
           {
               EXPECT_EQ(std::u16string(name), u"Zbcdef");
               EXPECT_EQ(El(E_NAME).state[0], 6);
               // The caret: one pixel wide after the six glyphs, in the caret colour.
               EXPECT_EQ(Pixel(200 + 3 + 6 * GLYPH_WIDTH, 105), CARET);
               // Sent as text, not as keys, so neither character moves the focus or leaves the
               // screen; the Escape key in the next step does that.
               Text("\t\x1b"); // control characters are never typed
           },
           [this]
           {
               EXPECT_EQ(std::u16string(name), u"Zbcdef");
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// The focus goes from the list to the first text box, the second and round again. Buttons, the
// check box and the slider are passed over.
TEST_F(Menu, TabMovesTheFocusForwardAndShiftTabBack)
{
    Steps({[this]
           {
               EXPECT_EQ(screen.focused, &El(E_LIST));
               Key(KEY_TAB);
           },
           [this]
           {
               EXPECT_EQ(screen.focused, &El(E_NAME));
               EXPECT_EQ(Pixel(198, 98), OUTLINE);
               EXPECT_EQ(Pixel(198, 8), BACKGROUND);
               Key(KEY_TAB);
           },
           [this]
           {
               EXPECT_EQ(screen.focused, &El(E_SECOND));
               Key(KEY_TAB); // wraps
           },
           [this]
           {
               EXPECT_EQ(screen.focused, &El(E_LIST));
               // Shift is held by separate key events around the Tab; without the release, later
               // keys would still count as shifted.
               platTest_InjectKey(Window(), KEY_LSHIFT, 1);
               Key(KEY_TAB);
               platTest_InjectKey(Window(), KEY_LSHIFT, 0);
           },
           [this]
           {
               EXPECT_EQ(screen.focused, &El(E_SECOND));
               // Hiding the focused element hands the focus to the next one, wrapping.
               stdMenu_SetElementVisible(&El(E_SECOND), &screen, 0);
               // The focus has moved by the time the call returns, with no further step of the
               // loop.
               EXPECT_EQ(screen.focused, &El(E_LIST));
               // All 1764 pixels inside the border are background again, so the hidden box has
               // been wiped from the screen.
               EXPECT_EQ(CountColor(Inner(El(E_SECOND).rect), BACKGROUND), 98 * 18);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// For a list, value is the selected item, state[2] the number of rows and state[3] the first item
// shown. The rows start at y 13 and are 10 high: the up arrow at 13, items at 23, 33 and 43, the
// down arrow at 53.
TEST_F(Menu, ListScrollsByItsArrowsAndKeys)
{
    // 10 items in 5 rows: an arrow row, 3 item rows, an arrow row.
    Steps({[this]
           {
               EXPECT_EQ(El(E_LIST).state[2], 5);
               EXPECT_EQ(El(E_LIST).value, 0);
               // Row 1 is item 0, selected: drawn in the hovered font.
               EXPECT_GT(CountColor({206, 23, 30, 10}, HOVERED), 0);
               EXPECT_GT(CountColor({206, 33, 30, 10}, NORMAL), 0);
               // Arrow frames: colours 30 and 33 when there is nothing more in that direction, 31
               // and 34 when the list can still scroll.
               EXPECT_GT(CountColor({200, 13, 200, 10}, 30), 0); // up arrow, frame 0: at the top
               EXPECT_GT(CountColor({200, 53, 200, 10}, 34), 0); // down arrow, frame 1: more below
               Click(300, 15);                                    // the up arrow at the top: no move
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).state[3], 0);
               EXPECT_EQ(El(E_LIST).value, 0);
               Click(300, 55); // the down arrow: rows - 3 = 2 steps
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).state[3], 2);
               EXPECT_EQ(El(E_LIST).value, 2);
               EXPECT_GT(CountColor({200, 13, 200, 10}, 31), 0); // the up arrow now shows it can scroll
               // The selection goes from 2 to 5. Three item rows show 2, 3 and 4, so the last
               // press has to scroll by one, to 3.
               Key(KEY_DOWN);
               Key(KEY_DOWN);
               Key(KEY_DOWN);
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).value, 5);
               EXPECT_EQ(El(E_LIST).state[3], 3); // the selection stays among the item rows
               // Each press scrolls by two: the first item goes from 3 to 5 to 7 and stays there,
               // since 7, 8 and 9 fill the three item rows. The selection goes from 5 to 7 to 9.
               Key(KEY_NEXT);
               Key(KEY_NEXT);
               Key(KEY_NEXT);
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).value, 9);
               EXPECT_EQ(El(E_LIST).state[3], 7);
               EXPECT_GT(CountColor({200, 53, 200, 10}, 33), 0); // the last item shown: frame 0
               // Picks a row without scrolling: first item 7, second item row, hence item 8.
               Click(300, 35);                                    // row 2: item first + 1
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).value, 8);
               Key(KEY_HOME); // not a list key
               Key(KEY_PRIOR);
               Key(KEY_PRIOR);
               Key(KEY_PRIOR);
               Key(KEY_PRIOR);
               Key(KEY_UP); // on the first item: the recount keeps row 0
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).value, 0);
               EXPECT_EQ(El(E_LIST).state[3], 0);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// Page Down runs the arrows' scroll: the first row and the selection move together by rows - 3, not
// the selection alone by a page.
TEST_F(Menu, PageKeysScrollAsTheArrowsDo)
{
    Steps({[] { Key(KEY_NEXT); },
           [this]
           {
               // With 5 rows the step is 5 - 3 = 2 for the selection and the first row alike.
               EXPECT_EQ(El(E_LIST).value, 2);
               EXPECT_EQ(El(E_LIST).state[3], 2);
               Key(KEY_PRIOR);
           },
           [this]
           {
               EXPECT_EQ(El(E_LIST).value, 0);
               EXPECT_EQ(El(E_LIST).state[3], 0);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// A list with its own handler reports the selected row instead of using its id. Moving the
// selection calls the handler with 0 as the last value, Enter with 1.
TEST_F(Menu, ListKeysCallTheOwnActivateHandlerWithTheRow)
{
    El(E_LIST).activate = OwnListActivate;
    El(E_LIST).value = 1;
    Steps({[] { Key(KEY_DOWN); },
           [] {
               // Item 2, the third item row under the arrow row: y = 10 + 4 + 10 * (2 - 0) + 10.
               EXPECT_EQ(activations, (std::vector<std::string>{"201,44,0"}));
               Key(KEY_ENTER);
           },
           [this]
           {
               EXPECT_EQ(activations.back(), "201,44,1");
               // The handler returned 0, so Enter has not ended the loop with the list's id 9.
               EXPECT_EQ(screen.result, 0);
               Key(KEY_ESCAPE); // the Escape element: the list's Escape flag is clear
           }});
    EXPECT_EQ(RunScreen(), -1);
    // One call for Down and one for Enter; Escape did not go through the handler.
    EXPECT_EQ(activations.size(), 2u);
}

TEST_F(Menu, DoubleClickNeedsLessThanFourPixelsAndThreeHundredMilliseconds)
{
    struct Case
    {
        int dx, dy;
        uint32_t ms;
        int result;
    };
    // Distance counts in both directions and on each axis alone: 3 passes and 4 fails. The time
    // limit is exclusive, so 299 ms passes and 300 ms fails. All second clicks stay within y 23 to
    // 32, on the same item as the first.
    const Case cases[] = {{3, 3, 299, 9}, {4, 0, 100, 0}, {0, 4, 100, 0}, {-3, -3, 100, 9}, {0, 0, 300, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " after " << c.ms);
        // A double click ends the run before the third step, which would otherwise open the next
        // case.
        Script::steps.clear();
        // No result has this value, so -2 afterwards means that the third step never ran.
        int afterSecond = -2;
        // Row 1 (y 23..32) is item 0.
        Steps({[] { Click(250, 27); },
               [c] {
                   // Moves the clock on before the second click, so the gap between the clicks is
                   // the one of the case.
                   platTest_AdvanceClock(c.ms);
                   Click(250 + c.dx, 27 + c.dy);
               },
               [&] {
                   afterSecond = screen.result;
                   Key(KEY_ESCAPE);
               }});
        const int result = RunScreen();
        // Without a double click the loop goes on until the third step presses Escape, which gives
        // -1.
        EXPECT_EQ(result, c.result ? c.result : -1);
        EXPECT_EQ(afterSecond, c.result ? -2 : 0); // a double click ends the loop before the third step
    }
}

// Two clicks on the same spot with no time set between them would count as a double click on an
// item. On the arrow each of them scrolls by two instead, so the first item shown ends at 4.
TEST_F(Menu, ArrowClicksNeverMakeADoubleClick)
{
    Steps({[] { Click(300, 55); }, [] { Click(300, 55); },
           [this]
           {
               EXPECT_EQ(screen.result, 0);
               EXPECT_EQ(El(E_LIST).state[3], 4);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// For a slider, state[0] tells whether a drag is going on. The drag has to start on the thumb,
// follows the pointer up to 32 pixels outside the element and falls back to the starting value
// beyond that.
TEST_F(Menu, SliderDragsClampsAndSnapsBackFarAway)
{
    // Track 100 wide centred in 200: offset 50; thumb 10 wide: length 90.
    El(E_SLIDER).value = 50;
    Steps({[] {
               Move(300, 160);
               platTest_InjectMouseButton(Window(), 1, 1, 300, 160); // at the thumb (x 295..305)
           },
           [this]
           {
               EXPECT_EQ(El(E_SLIDER).state[0], 1);
               // 50 * 100 / 90 is 55.5, cut to 55. Pressing the thumb at its middle thus already
               // moves the value from 50.
               EXPECT_EQ(El(E_SLIDER).value, 55); // (300 - 200 - 50) * 100 / 90
               Move(420, 160);                    // past the right edge, within 32 pixels
           },
           [this]
           {
               // The pointer at 420 works out as 170 * 100 / 90 = 188, which is held at the upper
               // end, 100.
               EXPECT_EQ(El(E_SLIDER).value, 100);
               // At 100 the thumb starts at 200 + 50 + 90 = 340 and is 10 wide.
               EXPECT_GT(CountColor({340, 150, 10, 20}, 52), 0); // the thumb at the end of the track
               Move(300, 215);                                    // 45 below: too far
           },
           [this]
           {
               // Back to 50, the value from before the drag, not the 55 or 100 reached on the way.
               EXPECT_EQ(El(E_SLIDER).value, 50);
               platTest_InjectMouseButton(Window(), 1, 0, 300, 215);
               Move(380, 160); // no button: no drag
           },
           [this]
           {
               EXPECT_EQ(El(E_SLIDER).value, 50);
               Move(260, 160);
               // At value 50 the thumb starts at x 295, so 260 is on the track to the left of it.
               platTest_InjectMouseButton(Window(), 1, 1, 260, 160); // away from the thumb: no drag
               Move(330, 160);
           },
           [this]
           {
               EXPECT_EQ(El(E_SLIDER).state[0], 0);
               EXPECT_EQ(El(E_SLIDER).value, 50);
               platTest_InjectMouseButton(Window(), 1, 0, 330, 160);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// Clicks the box twice. The value goes to 1 and back to 0, and the frame drawn follows it: colour
// 40 for 0, colour 41 for 1.
TEST_F(Menu, CheckBoxTogglesAndTheLoopGoesOn)
{
    Steps({[this]
           {
               EXPECT_GT(CountColor(El(E_CHECK).rect, 40), 0);
               Click(15, 80);
           },
           [this]
           {
               EXPECT_EQ(El(E_CHECK).value, 1);
               // Unlike a button, a check box takes its click without setting a result.
               EXPECT_EQ(screen.result, 0);
               EXPECT_GT(CountColor(El(E_CHECK).rect, 41), 0);
               EXPECT_EQ(CountColor(El(E_CHECK).rect, 40), 0);
               Click(15, 80);
           },
           [this]
           {
               EXPECT_EQ(El(E_CHECK).value, 0);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunScreen(), -1);
}

// Shows the order in which Enter is offered: first to the screen's enterElement if it is visible,
// then to an element with that hot key, last to the focused element. Each run takes away the
// earlier taker to uncover the next.
TEST_F(Menu, EnterGoesToAVisibleEnterElementElseToHotKeysAndTheFocus)
{
    El(E_LIST).activate = OwnListActivate;
    screen.enterElement = &El(E_GO);
    El(E_GO).visible = 0;
    El(E_PICTURE).hotKey = PLATVK_RETURN;
    Steps({[] { Key(KEY_ENTER); }});
    EXPECT_EQ(RunScreen(), 12); // the hot-key search took it
    // The list has the focus, but the hot key used up the Enter before it got there.
    EXPECT_TRUE(activations.empty());

    El(E_PICTURE).hotKey = 0;
    Steps({[] { Key(KEY_ENTER); },
           [this]
           {
               EXPECT_EQ(activations.size(), 1u); // the focused list saw it
               // Setting the flag directly is enough: the next Enter finds the element visible and
               // ends the loop with its id 7.
               El(E_GO).visible = 1;
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(RunScreen(), 7);
}

TEST_F(Menu, IdleCallbackResultEndsTheLoop)
{
    // A plain function pointer cannot capture anything, so the callback counts its calls in a
    // state slot of the hint element. The third call sets the result, and the loop ends without
    // any input.
    screen.idle = [](tMenuScreen* s)
    {
        if (++s->elements[0].state[8] == 3) s->result = 42;
    };
    EXPECT_EQ(RunScreen(), 42);
}

// A screen opened without a loop: each idle step runs its idle callback until it has a result, which
// closes the screen and is returned once.
TEST_F(Menu, IdleStepsOfAnOpenScreenEndWithItsResult)
{
    EXPECT_EQ(stdMenu_IdleStep(), 0); // no screen open
    screen.idle = [](tMenuScreen* s)
    {
        if (++s->elements[0].state[8] == 2) s->result = 42;
    };
    stdMenu_OpenScreen(&screen);
    EXPECT_EQ(stdMenu_GetCurrentScreen(), &screen);
    EXPECT_EQ(stdMenu_IdleStep(), 0);
    EXPECT_EQ(screen.elements[0].state[8], 1);
    // Still 0, although the result is now set: a step looks for a result before it runs the
    // callback, so the result comes out one step later.
    EXPECT_EQ(stdMenu_IdleStep(), 0); // the callback set the result
    EXPECT_EQ(stdMenu_IdleStep(), 42);
    EXPECT_EQ(stdMenu_GetCurrentScreen(), nullptr);
    EXPECT_EQ(stdMenu_IdleStep(), 0);
    // The step that returned 42 did not run the callback again, and neither did the one after the
    // screen had closed.
    EXPECT_EQ(screen.elements[0].state[8], 2);
}

// Opens a second screen from a button of the first, so that one loop runs inside the other, and
// then sets the abort flag once. Both loops have to return -1.
TEST_F(Menu, AbortEndsEveryNestedLoopWithCancel)
{
    // Static, because the handler below is a plain function pointer and cannot capture locals.
    static tMenuScreen* inner;
    static int innerResult;
    static tMenuElement innerElements[2];
    innerElements[0] = {.kind = STDMENU_TEXTBUTTON, .id = 3, .font = 0, .text = u"In", .rect = {300, 300, 50, 20},
                        .visible = 1};
    innerElements[1] = {.kind = STDMENU_END};
    static tMenuScreen innerScreen;
    // Copies the outer screen, so both share the fixture's fonts, bitmaps, background and palette.
    // With no Escape element, the inner screen has no key to leave by.
    innerScreen = screen;
    innerScreen.elements = innerElements;
    innerScreen.hintElement = -1;
    innerScreen.escapeElement = nullptr;
    inner = &innerScreen;
    innerResult = 0;
    El(E_GO).activate = [](tMenuElement*, tMenuScreen*, int, int, int)
    {
        // Blocks until the inner screen is left, so the outer loop stays inside its click handling
        // all that time.
        innerResult = stdMenu_RunScreen(inner);
        return 0; // the outer loop would go on
    };
    Steps({[] { Click(60, 20); },
           [] {
               EXPECT_EQ(stdMenu_loopDepth, 2);
               EXPECT_EQ(stdMenu_GetCurrentScreen(), inner);
               stdMenu_abortLoops = 1;
           }});
    // The handler returns 0, which alone would keep the outer loop running; -1 shows that the flag
    // ended it as well.
    EXPECT_EQ(RunScreen(), -1);
    EXPECT_EQ(innerResult, -1);
    EXPECT_EQ(stdMenu_loopDepth, 0);
    EXPECT_EQ(stdMenu_GetCurrentScreen(), nullptr);
}

TEST_F(Menu, AnUnchangedPaletteDoesNotClearTheScreen)
{
    // The checks need the draw buffer after the loop has ended but while the script is still
    // running, so they are part of the body instead of following RunScreen.
    Script::body = [&]
    {
        stdMenu_RunScreen(&screen);
        const tRect spot = {320, 240, 1, 1};
        // One pixel in a colour the fixture does not draw with; if it survives, the screen was not
        // cleared.
        stdDisplay_VBufferFill(stdMenu_GetDrawBuffer(), 77, &spot);
        stdMenu_Present(&screen, nullptr);
        stdMenu_PrepareScreen(&screen); // the same palette: nothing is cleared
        EXPECT_EQ(Pixel(320, 240), 77);
        // A difference of one in a single colour component must count as another palette.
        palette[5] ^= 1;
        stdMenu_PrepareScreen(&screen); // another palette: cleared to the clear colour and shown
        EXPECT_EQ(Pixel(320, 240), 0);
    };
    Steps({[] { Key(KEY_ESCAPE); }});
    EXPECT_EQ(Script::Run(), 0);
}

// Follows a list from creation to its release: adding wide and narrow text, reading it back,
// attaching it to an element, clearing and filling it again.
TEST(MenuList, ItemsOwnedCopiesAndTheEndingItem)
{
    TestHost host;
    tMenuList list;
    ASSERT_EQ(stdMenu_ListNew(&list, 2, 1), 1);
    char16_t text[] = u"first";
    EXPECT_EQ(stdMenu_ListAddText(&list, text, 11), 1);
    text[0] = u'F'; // the list keeps its own copy
    EXPECT_EQ(stdMenu_ListAddNarrowText(&list, "second", 22), 1);
    // A null text is accepted by both functions and makes an item without text, such as the one
    // that ends a list.
    EXPECT_EQ(stdMenu_ListAddNarrowText(&list, nullptr, 0), 1);
    EXPECT_EQ(stdMenu_ListAddText(&list, nullptr, 0), 1);
    EXPECT_EQ(std::u16string(stdMenu_ListGetText(&list, 0)), u"first");
    EXPECT_EQ(std::u16string(stdMenu_ListGetText(&list, 1)), u"second");
    EXPECT_EQ(stdMenu_ListGetText(&list, 2), nullptr);
    EXPECT_EQ(stdMenu_ListGetData(&list, 1), 22);
    // An index past the last item gives null instead of an item.
    EXPECT_EQ(stdMenu_ListGetItem(&list, 9), nullptr);
    tMenuElement element{};
    stdMenu_ListAttach(&element, &list);
    // The element gets the address of the list's own first item, not a copy, so the list has to
    // outlive its use by the element.
    EXPECT_EQ(element.items, stdMenu_ListGetItem(&list, 0));
    stdMenu_ListClear(&list);
    EXPECT_EQ(stdMenu_ListCount(&list), 0);
    // A cleared list can be filled again without another stdMenu_ListNew.
    EXPECT_EQ(stdMenu_ListAddText(&list, u"again", 1), 1);
    stdMenu_ListFree(&list); // the sanitizer finds any text left behind
}

// The rectangle covers x -2 to 3 and y 1 to 10 in a buffer of 8 x 6. Its left and bottom sides
// fall outside and must vanish, not move to the buffer's edge, so the top and right sides are all
// that is left.
TEST(MenuOutline, ClipsEachSideToTheBuffer)
{
    TestHost host;
    tVBuffer* buffer = SolidBuffer(8, 6, 0);
    const tRect r = {-2, 1, 6, 10};
    stdMenu_DrawRectOutline(buffer, &r, 7);
    std::string art;
    for (int y = 0; y < 6; ++y, art += '\n')
        for (int x = 0; x < 8; ++x)
            art += buffer->pixels[y * buffer->format.bytesPerRow + x] ? '#' : '.';
    EXPECT_EQ(art, "........\n"
                   "####....\n"
                   "...#....\n"
                   "...#....\n"
                   "...#....\n"
                   "...#....\n");
    stdDisplay_VBufferFree(buffer);
}
} // namespace

namespace
{
// Plays five good sounds, a repeat, a broken file, a missing one and null, then reads the cache.
// Newest comes first, and the fifth sound has pushed out a.wav; the three failures must not push
// out anything.
TEST(MenuSound, TheCacheKeepsTheFourLastLoadedSounds)
{
    TestHost host;
    // The loopback device renders into memory, so the test needs no sound hardware; where the
    // library lacks it, the test is skipped.
    if (!platAudio_StartupLoopback(22050)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
    ASSERT_EQ(1, stdSound_Startup());
    TestFolder folder;
    // Sounds are looked up in "sound/" under the current folder, so the test changes that folder
    // and has to put it back before its temporary one goes away.
    const std::filesystem::path here = std::filesystem::current_path();
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
        folder.Write(std::string("sound/") + name, waveKit::Wave(std::vector<int16_t>(64, 1000)));
    folder.Write("sound/bad.wav", "RIFF....WAVEjunk");
    std::filesystem::current_path(folder.Path());
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
        stdMenu_PlaySound(name);
    stdMenu_PlaySound("C.WAV"); // a hit, without regard to case: played again, the order stays
    stdMenu_PlaySound("bad.wav");
    stdMenu_PlaySound("missing.wav");
    stdMenu_PlaySound(nullptr);
    std::filesystem::current_path(here);
    std::vector<std::string> cached;
    // An empty place gives null, from which no string can be made, so it is shown as "-".
    for (int i = 0; i < STDMENU_SOUND_CACHE; ++i)
        cached.push_back(stdMenu_GetCachedSound(i) ? stdMenu_GetCachedSound(i) : "-");
    EXPECT_EQ(cached, (std::vector<std::string>{"e.wav", "d.wav", "c.wav", "b.wav"}));
    // Has to come before stdSound_Shutdown, while the sound system that holds the buffers is still
    // up.
    stdMenu_Shutdown(); // releases the buffers
    EXPECT_EQ(stdMenu_GetCachedSound(0), nullptr);
    stdSound_Shutdown();
    platAudio_Shutdown();
}
} // namespace

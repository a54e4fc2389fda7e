#include "platEvents.h"

#include "platTest.h"
#include "platWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class Events : public ::testing::Test
{
protected:
    void SetUp() override { platEvents_Clear(); }
    void TearDown() override
    {
        platEvents_Clear();
        platTest_UseVirtualClock(0, 0);
    }

    static std::vector<tPlatMessage> TakeAll()
    {
        std::vector<tPlatMessage> all;
        tPlatMessage m;
        while (platEvents_Peek(&m, PLATEVENTS_REMOVE))
            all.push_back(m);
        return all;
    }
};

TEST_F(Events, KeysCarryVirtualKeyAndScanCodeBits)
{
    platTest_InjectKey(nullptr, 0x1E, 1); // A
    platTest_InjectKey(nullptr, 0x1E, 1); // held: repeats
    platTest_InjectKey(nullptr, 0x1E, 0);
    platTest_InjectKey(nullptr, 0xC8, 1); // Up, an extended key
    platTest_InjectKey(nullptr, 0x54, 1); // no such key: nothing
    const std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].kind, PLATMSG_KEYDOWN);
    EXPECT_EQ(m[0].wParam, uintptr_t('A'));
    EXPECT_EQ(m[0].lParam, 1 | 0x1E << PLATKEY_SCAN_SHIFT);
    EXPECT_EQ(m[1].lParam, 1 | 0x1E << PLATKEY_SCAN_SHIFT | PLATKEY_PREVIOUS);
    EXPECT_EQ(m[2].kind, PLATMSG_KEYUP);
    EXPECT_EQ(m[2].lParam, 1 | 0x1E << PLATKEY_SCAN_SHIFT | PLATKEY_PREVIOUS | PLATKEY_TRANSITION);
    EXPECT_EQ(m[3].wParam, uintptr_t(PLATVK_UP));
    EXPECT_EQ(m[3].lParam, 1 | 0x48 << PLATKEY_SCAN_SHIFT | PLATKEY_EXTENDED);
}

TEST_F(Events, VirtualKeysOfTheKeyboard)
{
    struct Case
    {
        int keyCode, virtualKey;
    };
    const Case cases[] = {{0x01, PLATVK_ESCAPE},
                          {0x1C, PLATVK_RETURN},
                          {0x9C, PLATVK_RETURN},
                          {0x2A, PLATVK_SHIFT},
                          {0x36, PLATVK_SHIFT},
                          {0x1D, PLATVK_CONTROL},
                          {0x9D, PLATVK_CONTROL},
                          {0x38, PLATVK_MENU},
                          {0xDB, PLATVK_LWIN},
                          {0xDC, PLATVK_RWIN},
                          {0x3B, PLATVK_F1},
                          {0x58, PLATVK_F1 + 11},
                          {0x0B, '0'},
                          {0x2C, 'Z'},
                          {0x39, PLATVK_SPACE},
                          {0x54, 0},
                          {0, 0},
                          {-1, 0},
                          {300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(platEvents_VirtualKey(c.keyCode), c.virtualKey) << c.keyCode;
}

TEST_F(Events, TranslationTypesControlCharactersNext)
{
    platTest_InjectKey(nullptr, 0x01, 1); // Escape
    platEvents_Post(nullptr, PLATMSG_USER, 7, 0);
    tPlatMessage key;
    ASSERT_TRUE(platEvents_Peek(&key, PLATEVENTS_REMOVE));
    EXPECT_EQ(platEvents_Translate(&key), 1);
    const std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, PLATMSG_CHAR); // before what was already waiting
    EXPECT_EQ(m[0].wParam, 0x1Bu);
    EXPECT_EQ(m[0].lParam, key.lParam);
    EXPECT_EQ(m[1].kind, PLATMSG_USER);

    platTest_InjectKey(nullptr, 0x1E, 1);
    ASSERT_TRUE(platEvents_Peek(&key, PLATEVENTS_REMOVE));
    EXPECT_EQ(platEvents_Translate(&key), 0); // letters come from text input
}

TEST_F(Events, TextBecomesUtf16Characters)
{
    platTest_InjectKey(nullptr, 0x12, 1);
    tPlatMessage key;
    platEvents_Peek(&key, PLATEVENTS_REMOVE);
    platTest_InjectText(nullptr, "e\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    platTest_InjectText(nullptr, "\x80\xC3"); // a stray continuation and a cut sequence type nothing
    const std::vector<tPlatMessage> m = TakeAll();
    const uintptr_t expected[] = {'e', 0xE9, 0x20AC, 0xD83D, 0xDE00};
    ASSERT_EQ(m.size(), 5u);
    for (size_t i = 0; i < m.size(); ++i)
    {
        EXPECT_EQ(m[i].kind, PLATMSG_CHAR);
        EXPECT_EQ(m[i].wParam, expected[i]);
        EXPECT_EQ(m[i].lParam, key.lParam); // the bits of the key that typed it
    }
}

TEST_F(Events, MouseMessages)
{
    platTest_InjectMouseButton(nullptr, 1, 1, 10, 20);
    platTest_InjectKey(nullptr, 0x2A, 1); // left Shift
    platTest_InjectMouseMove(nullptr, -1, 479);
    platTest_InjectMouseButton(nullptr, 1, 0, 639, 0);
    platTest_InjectMouseButton(nullptr, 2, 1, 0, 0);
    platTest_InjectMouseButton(nullptr, 4, 1, 0, 0); // no such button
    const std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].kind, PLATMSG_LBUTTONDOWN);
    EXPECT_EQ(m[0].wParam, PLATMK_LBUTTON);
    EXPECT_EQ(m[0].lParam, 10 | 20 << 16);
    EXPECT_EQ(m[2].kind, PLATMSG_MOUSEMOVE);
    EXPECT_EQ(m[2].wParam, PLATMK_LBUTTON | PLATMK_SHIFT);
    EXPECT_EQ(m[2].lParam, 0xFFFF | 479 << 16);
    EXPECT_EQ(m[3].kind, PLATMSG_LBUTTONUP);
    EXPECT_EQ(m[3].wParam, PLATMK_SHIFT);
    EXPECT_EQ(m[4].kind, PLATMSG_RBUTTONDOWN);
    EXPECT_EQ(m[4].wParam, PLATMK_RBUTTON | PLATMK_SHIFT);
}

TEST_F(Events, QuitComesLast)
{
    platTest_UseVirtualClock(1, 5000);
    platEvents_PostQuit(3);
    platEvents_Post(nullptr, PLATMSG_USER, 1, 2);
    tPlatMessage m;
    ASSERT_TRUE(platEvents_Peek(&m, PLATEVENTS_REMOVE));
    EXPECT_EQ(m.kind, PLATMSG_USER);
    EXPECT_EQ(m.time, 5000u);
    ASSERT_TRUE(platEvents_Peek(&m, PLATEVENTS_NOREMOVE));
    EXPECT_EQ(m.kind, PLATMSG_QUIT);
    ASSERT_TRUE(platEvents_Peek(&m, PLATEVENTS_REMOVE)); // still there after a peek
    EXPECT_EQ(m.kind, PLATMSG_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(platEvents_Peek(&m, PLATEVENTS_REMOVE));

    platEvents_Post(nullptr, PLATMSG_USER, 0, 0);
    platEvents_PostQuit(0);
    platEvents_Clear();
    EXPECT_FALSE(platEvents_Peek(&m, PLATEVENTS_NOREMOVE));
    EXPECT_EQ(platEvents_Dispatch(&m), 0); // no window: nobody to call
}

// Real events of the system, pushed into SDL's queue under the dummy driver, read by the pump.
struct tSent
{
    tPlatWindow* window;
    uint32_t kind;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<tSent> sent; // what the pump sent to the window procedures

intptr_t Record(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam)
{
    sent.push_back({window, kind, wParam, lParam});
    return platWindow_DefaultProc(window, kind, wParam, lParam);
}

class SystemEvents : public Events
{
protected:
    tPlatWindow* a = nullptr;
    tPlatWindow* b = nullptr;

    void SetUp() override
    {
        Events::SetUp();
        platTest_SetHeadless("dummy");
        ASSERT_EQ(platWindow_Startup(), 1);
        a = platWindow_Create("a", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 64, 48, Record);
        b = platWindow_Create("b", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 64, 48, Record);
        ASSERT_TRUE(a && b);
        TakeAll(); // whatever the system said about the new windows
        sent.clear();
    }
    void TearDown() override
    {
        platWindow_Shutdown();
        Events::TearDown();
    }

    static void Push(int kind, tPlatWindow* window, int code = 0, int down = 0, int x = 0, int y = 0,
                     const char* text = nullptr)
    {
        const tPlatTestEvent e{kind, window, code, down, x, y, text, 0, 0};
        ASSERT_EQ(platTest_PushSystemEvent(&e), 1);
    }
    void Key(int usage, int down) { Push(PLATTEST_EVENT_KEY, a, usage, down); }
};

TEST_F(SystemEvents, KeysBecomeKeyMessagesWithScanCodesAndFlags)
{
    struct Case
    {
        int usage, down;
        uint32_t kind;
        int virtualKey;
        intptr_t bits;
    };
    const intptr_t PREV = PLATKEY_PREVIOUS, UP = PLATKEY_TRANSITION, EXT = PLATKEY_EXTENDED;
    constexpr int S = PLATKEY_SCAN_SHIFT;
    const Case cases[] = {
        {0x04, 1, PLATMSG_KEYDOWN, 'A', 1 | 0x1E << S},                 // A
        {0x04, 1, PLATMSG_KEYDOWN, 'A', 1 | 0x1E << S | PREV},          // held: the system repeats it
        {0x04, 0, PLATMSG_KEYUP, 'A', 1 | 0x1E << S | PREV | UP},       //
        {0xE4, 1, PLATMSG_KEYDOWN, PLATVK_CONTROL, 1 | 0x1D << S | EXT}, // right Ctrl
        {0x58, 1, PLATMSG_KEYDOWN, PLATVK_RETURN, 1 | 0x1C << S | EXT},  // keypad Enter
        {0x28, 1, PLATMSG_KEYDOWN, PLATVK_RETURN, 1 | 0x1C << S},        // Enter
        {0x52, 1, PLATMSG_KEYDOWN, PLATVK_UP, 1 | 0x48 << S | EXT},      // Up
        {0x5F, 1, PLATMSG_KEYDOWN, 0x67, 1 | 0x47 << S},                 // keypad 7
        {0xE5, 0, PLATMSG_KEYUP, PLATVK_SHIFT, 1 | 0x36 << S | UP},      // right Shift, never down
        {0x45, 1, PLATMSG_KEYDOWN, PLATVK_F1 + 11, 1 | 0x58 << S},       // F12
    };
    for (const Case& c : cases)
        Key(c.usage, c.down);
    Key(0x68, 1); // F13: no key of the program's keyboard, no message
    const std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), std::size(cases));
    for (size_t i = 0; i < m.size(); ++i)
    {
        EXPECT_EQ(m[i].window, a) << i;
        EXPECT_EQ(m[i].kind, cases[i].kind) << i;
        EXPECT_EQ(m[i].wParam, uintptr_t(cases[i].virtualKey)) << i;
        EXPECT_EQ(m[i].lParam, cases[i].bits) << std::hex << i;
    }
}

TEST_F(SystemEvents, TextBecomesCharactersCarryingTheKeysBits)
{
    Key(0x14, 1); // Q
    Push(PLATTEST_EVENT_TEXT, b, 0, 0, 0, 0, "q\xE2\x82\xAC\xF0\x9F\x98\x80"); // q, euro sign, U+1F600
    const std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), 5u);
    const uintptr_t units[] = {'q', 0x20AC, 0xD83D, 0xDE00};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m[i + 1].kind, PLATMSG_CHAR);
        EXPECT_EQ(m[i + 1].window, b);
        EXPECT_EQ(m[i + 1].wParam, units[i]) << i;
        EXPECT_EQ(m[i + 1].lParam, 1 | 0x10 << PLATKEY_SCAN_SHIFT) << i;
    }
}

TEST_F(SystemEvents, MouseMessagesWithButtonsAndModifiers)
{
    Push(PLATTEST_EVENT_MOUSE_MOTION, a, 0, 0, 5, 7);
    Key(0xE1, 1); // left Shift
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 1, 1, 8, 9);  // left
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 2, 1, 8, 9);  // middle
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 3, 1, 8, 9);  // right
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 4, 1, 8, 9);  // a side button: no message
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 1, 0, 10, 11);
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 2, 0, 10, 11);
    Push(PLATTEST_EVENT_MOUSE_BUTTON, a, 3, 0, 10, 11);
    std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), 8u);
    m.erase(m.begin() + 1); // the Shift key
    const intptr_t at89 = 8 | 9 << 16, at1011 = 10 | 11 << 16;
    const uintptr_t SH = PLATMK_SHIFT, L = PLATMK_LBUTTON, M = PLATMK_MBUTTON, R = PLATMK_RBUTTON;
    const tSent expected[] = {
        {a, PLATMSG_MOUSEMOVE, 0, 5 | 7 << 16},          {a, PLATMSG_LBUTTONDOWN, SH | L, at89},
        {a, PLATMSG_MBUTTONDOWN, SH | L | M, at89},      {a, PLATMSG_RBUTTONDOWN, SH | L | M | R, at89},
        {a, PLATMSG_LBUTTONUP, SH | M | R, at1011},      {a, PLATMSG_MBUTTONUP, SH | R, at1011},
        {a, PLATMSG_RBUTTONUP, SH, at1011},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(m[i].window, expected[i].window) << i;
        EXPECT_EQ(m[i].kind, expected[i].kind) << i;
        EXPECT_EQ(m[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(m[i].lParam, expected[i].lParam) << i;
    }
    // Every mouse message first asks the window for its cursor, naming itself.
    std::vector<intptr_t> asked;
    for (const tSent& s : sent)
        if (s.kind == PLATMSG_SETCURSOR && s.window == a) asked.push_back(s.lParam);
    const intptr_t C = PLATHT_CLIENT;
    EXPECT_EQ(asked, (std::vector<intptr_t>{C | PLATMSG_MOUSEMOVE << 16, C | PLATMSG_LBUTTONDOWN << 16,
                                            C | PLATMSG_MBUTTONDOWN << 16, C | PLATMSG_RBUTTONDOWN << 16,
                                            C | PLATMSG_LBUTTONUP << 16, C | PLATMSG_MBUTTONUP << 16,
                                            C | PLATMSG_RBUTTONUP << 16}));
}

TEST_F(SystemEvents, FocusMovesActivateOnceTheBatchIsRead)
{
    platWindow_Activate(a);
    sent.clear();
    auto activations = []
    {
        std::string text;
        for (const tSent& s : sent)
        {
            if (s.kind == PLATMSG_ACTIVATEAPP) text += "app" + std::to_string(s.wParam) + " ";
            if (s.kind == PLATMSG_ACTIVATE) text += "act" + std::to_string(s.wParam) + " ";
        }
        sent.clear();
        return text;
    };
    auto who = [this](size_t i) { return sent[i].window == a ? 'a' : sent[i].window == b ? 'b' : '?'; };

    // A move between two windows of the program: the loss and the gain are one move, and the
    // program as a whole keeps the focus.
    Push(PLATTEST_EVENT_FOCUS_LOST, a);
    Push(PLATTEST_EVENT_FOCUS_GAINED, b);
    EXPECT_TRUE(TakeAll().empty());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(who(0), 'a');
    EXPECT_EQ(sent[0].lParam, reinterpret_cast<intptr_t>(b));
    EXPECT_EQ(who(1), 'b');
    EXPECT_EQ(sent[1].lParam, reinterpret_cast<intptr_t>(a));
    EXPECT_EQ(activations(), "act0 act1 ");
    EXPECT_EQ(platWindow_GetActive(), b);

    // Another program takes the focus: the application is told it lost it.
    Push(PLATTEST_EVENT_FOCUS_LOST, b);
    TakeAll();
    EXPECT_EQ(activations(), "app0 app0 act0 ");
    EXPECT_EQ(platWindow_GetActive(), nullptr);

    // A window the program does not have changes nothing; then the focus comes back.
    Push(PLATTEST_EVENT_FOCUS_GAINED, nullptr);
    TakeAll();
    EXPECT_EQ(activations(), "");
    Push(PLATTEST_EVENT_FOCUS_GAINED, a);
    TakeAll();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(who(2), 'a');
    EXPECT_EQ(sent[2].lParam, 0);
    EXPECT_EQ(activations(), "app1 app1 act1 ");
    EXPECT_EQ(platWindow_GetActive(), a);

    // The system may report the gain before the loss: still one move, to the window that gained.
    Push(PLATTEST_EVENT_FOCUS_GAINED, b);
    Push(PLATTEST_EVENT_FOCUS_LOST, a);
    TakeAll();
    EXPECT_EQ(activations(), "act0 act1 ");
    EXPECT_EQ(platWindow_GetActive(), b);
    // A window that gains and loses the focus in one batch has lost it.
    Push(PLATTEST_EVENT_FOCUS_GAINED, a);
    Push(PLATTEST_EVENT_FOCUS_LOST, a);
    Push(PLATTEST_EVENT_FOCUS_LOST, b);
    TakeAll();
    EXPECT_EQ(activations(), "app0 app0 act0 ");
    EXPECT_EQ(platWindow_GetActive(), nullptr);
}

TEST_F(SystemEvents, ExposureClosingAndQuit)
{
    // An exposure and a resize of one window ask for one paint.
    Push(PLATTEST_EVENT_EXPOSED, a);
    Push(PLATTEST_EVENT_RESIZED, a, 0, 0, 80, 60);
    Push(PLATTEST_EVENT_CLOSE, b);
    Push(PLATTEST_EVENT_CLOSE, nullptr); // someone else's window
    Push(PLATTEST_EVENT_KEY, nullptr, 0x04, 1);
    std::vector<tPlatMessage> m = TakeAll();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, PLATMSG_PAINT);
    EXPECT_EQ(m[0].window, a);
    EXPECT_EQ(m[1].kind, PLATMSG_CLOSE);
    EXPECT_EQ(m[1].window, b);
    EXPECT_EQ(m[2].kind, PLATMSG_KEYDOWN); // keys go to no window when no window of ours has them
    EXPECT_EQ(m[2].window, nullptr);
    // Taking the paint validated the window: the next exposure asks again.
    Push(PLATTEST_EVENT_EXPOSED, a);
    m = TakeAll();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, PLATMSG_PAINT);

    // The system's request to end closes the program's main window, marked as a close that no screen
    // may refuse.
    Push(PLATTEST_EVENT_QUIT, nullptr);
    m = TakeAll();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, PLATMSG_CLOSE);
    EXPECT_EQ(m[0].window, a);
    EXPECT_EQ(m[0].wParam, PLATCLOSE_END);
    EXPECT_EQ(m[0].lParam, 0);
    EXPECT_TRUE(sent.empty()); // nothing of this was sent straight to a procedure
}

TEST(platTest, VirtualClock)
{
    platTest_UseVirtualClock(1, 0xFFFFFFF0u);
    platTest_AdvanceClock(0x20);
    EXPECT_EQ(platTest_TimeMs(), 0x10u); // wraps like the system's millisecond clock
    platTest_UseVirtualClock(0, 0);
    const uint32_t a = platTest_TimeMs();
    EXPECT_LE(platTest_TimeMs() - a, 1000u);
}
} // namespace

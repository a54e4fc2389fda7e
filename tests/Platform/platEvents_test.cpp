#include "platEvents.h"

#include "platTest.h"

#include <gtest/gtest.h>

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

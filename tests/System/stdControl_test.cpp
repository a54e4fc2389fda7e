// The input module driven by recorded input: key and mouse events injected at virtual times between
// frame reads, and a virtual game controller for the joystick.

#include "stdControl.h"

#include "platEvents.h"
#include "platInput.h"
#include "platTest.h"
#include "platWindow.h"

#include "support/testHost.h"

#include <gtest/gtest.h>

namespace
{
constexpr int KEY_A = STDKEY_A;

class stdControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platTest_UseVirtualClock(1, 10000);
        host.table.getTimeMs = platTest_TimeMs;
        ASSERT_EQ(1, stdControl_Startup());
        ASSERT_EQ(1, stdControl_Open());
        stdControl_ReadAll(); // the first frame starts here
    }
    void TearDown() override
    {
        stdControl_Shutdown();
        platEvents_Clear();
        platTest_UseVirtualClock(0, 0);
    }

    // Advances the clock to the end of a frame of the given length and reads it.
    static void Frame(uint32_t ms)
    {
        platTest_AdvanceClock(ms);
        stdControl_ReadAll();
    }

    static void Key(int code, int down) { platTest_InjectKey(nullptr, code, down); }

    TestHost host;
};

TEST_F(stdControlTest, TheDownFractionIsThePartOfTheFrameTheKeyWasHeld)
{
    struct Case
    {
        const char* what;
        uint32_t pressAt, releaseAt; // ms into a 40 ms frame; 0 release = still held
        float fraction;
        int presses;
    };
    const Case cases[] = {
        {"pressed and released within the frame", 10, 25, 15.0f / 40.0f, 1},
        {"pressed at a quarter, still held", 10, 0, 30.0f / 40.0f, 1},
        {"pressed at the start, released at the end", 0, 40, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        platTest_AdvanceClock(c.pressAt);
        Key(KEY_A, 1);
        if (c.releaseAt)
        {
            platTest_AdvanceClock(c.releaseAt - c.pressAt);
            Key(KEY_A, 0);
            platTest_AdvanceClock(40 - c.releaseAt);
        }
        else
            platTest_AdvanceClock(40 - c.pressAt);
        stdControl_ReadAll();
        EXPECT_FLOAT_EQ(c.fraction, stdControl_GetKeyDownFraction(KEY_A)) << c.what;
        int presses = 0;
        stdControl_GetKey(KEY_A, &presses);
        EXPECT_EQ(c.presses, presses) << c.what;
        Key(KEY_A, 0);
        Frame(40);
        Frame(40);
    }

    // Held through a whole frame without events: all of it, no new press.
    Key(KEY_A, 1);
    Frame(30);
    Frame(50);
    EXPECT_FLOAT_EQ(1.0f, stdControl_GetKeyDownFraction(KEY_A));
    int presses = 0;
    EXPECT_EQ(1, stdControl_GetKey(KEY_A, &presses));
    EXPECT_EQ(0, presses);
    // Released 20 ms into a 50 ms frame after being held from before it.
    platTest_AdvanceClock(20);
    Key(KEY_A, 0);
    Frame(30);
    EXPECT_FLOAT_EQ(20.0f / 50.0f, stdControl_GetKeyDownFraction(KEY_A));
    EXPECT_EQ(0, stdControl_GetKey(KEY_A, nullptr));
}

TEST_F(stdControlTest, PressesAddUpIntoTheCallersCountAndAFrameOfNoLengthDoesNotDivideByZero)
{
    for (int i = 0; i < 3; ++i)
    {
        Key(STDKEY_SPACE, 1);
        platTest_AdvanceClock(2);
        Key(STDKEY_SPACE, 0);
    }
    Frame(10);
    int presses = 5;
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_SPACE, &presses));
    EXPECT_EQ(8, presses);

    // Two reads at the same moment: the second frame has no length.
    Key(STDKEY_SPACE, 1);
    Frame(10);
    stdControl_ReadAll();
    EXPECT_EQ(1.0f, stdControl_GetKeyDownFraction(STDKEY_SPACE));
    EXPECT_EQ(0.0f, stdControl_GetKeyDownFraction(KEY_A));
}

TEST_F(stdControlTest, ASuspendedKeyboardOrAnUnacquiredModuleReadsNothing)
{
    Key(KEY_A, 1);
    Frame(20);
    stdControl_SuspendKeyboard(1);
    int presses = 0;
    EXPECT_EQ(0, stdControl_GetKey(KEY_A, &presses));
    EXPECT_EQ(0, presses);
    EXPECT_EQ(0.0f, stdControl_GetKeyDownFraction(KEY_A));
    stdControl_SuspendKeyboard(0);
    EXPECT_EQ(1, stdControl_GetKey(KEY_A, nullptr));

    stdControl_SetActive(0);
    EXPECT_EQ(0, stdControl_IsAcquired());
    EXPECT_EQ(0, stdControl_GetKey(KEY_A, nullptr));
    stdControl_SetActive(1);
    EXPECT_EQ(1, stdControl_GetKey(KEY_A, nullptr));
    EXPECT_EQ(1, stdControl_Close());
    EXPECT_EQ(0, stdControl_Close());
    stdControl_SetActive(1); // only while open
    EXPECT_EQ(0, stdControl_IsAcquired());
}

// What is typed into the chat line while it holds the keyboard never reaches the controls, however much
// it is, and the first key pressed after the line closes counts even when it is let go before the next
// read; a key held from before the line opened is still held after it.
TEST_F(stdControlTest, KeysTypedWhileTheKeyboardIsSuspendedAreDroppedAndTheNextPressCounts)
{
    Key(STDKEY_W, 1);
    Frame(20);
    stdControl_SuspendKeyboard(1);
    for (int i = 0; i < 20; ++i) // 40 events typed: more than the buffer keeps
    {
        Key(STDKEY_Q, 1);
        Key(STDKEY_Q, 0);
    }
    Key(STDKEY_RETURN, 1); // the Enter that closes the line, still held when it closes
    Frame(20);
    stdControl_SuspendKeyboard(0);
    Key(STDKEY_RETURN, 0);
    Key(STDKEY_SPACE, 1);
    Key(STDKEY_SPACE, 0);
    Frame(20);
    int space = 0, q = 0, enter = 0;
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_SPACE, &space));
    EXPECT_EQ(1, space);
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_Q, &q));
    EXPECT_EQ(0, q);
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_RETURN, &enter));
    EXPECT_EQ(0, enter);
    EXPECT_EQ(1, stdControl_GetKey(STDKEY_W, nullptr));
}

TEST_F(stdControlTest, TheIdleFlagIsClearedOnlyByAQueryThatFindsInput)
{
    Frame(20);
    EXPECT_EQ(1, stdControl_IsIdle());
    EXPECT_EQ(0.0f, stdControl_GetKeyDownFraction(KEY_A));
    EXPECT_EQ(1, stdControl_IsIdle());
    Key(KEY_A, 1);
    Frame(20);
    EXPECT_EQ(1, stdControl_IsIdle());
    stdControl_GetKey(KEY_A, nullptr);
    EXPECT_EQ(0, stdControl_IsIdle());
}

TEST_F(stdControlTest, MouseMotionCountsAndShortFramesSpreadItOverTwo)
{
    ASSERT_EQ(1, stdControl_EnableAxis(STDCONTROL_AXIS_MOUSE_X));
    ASSERT_EQ(1, stdControl_EnableAxis(STDCONTROL_AXIS_MOUSE_Y));
    Frame(30);
    platTest_InjectMouseMotion(40, -10);
    Frame(30);
    EXPECT_EQ(40, stdControl_GetAxisRaw(STDCONTROL_AXIS_MOUSE_X));
    EXPECT_FLOAT_EQ(40.0f / 250.0f, stdControl_GetAxis(STDCONTROL_AXIS_MOUSE_X));
    EXPECT_FLOAT_EQ(-10.0f / 200.0f, stdControl_GetAxis(STDCONTROL_AXIS_MOUSE_Y));
    Frame(30);
    EXPECT_EQ(0, stdControl_GetAxisRaw(STDCONTROL_AXIS_MOUSE_X));

    platTest_InjectMouseMotion(20, 0);
    Frame(10);
    EXPECT_EQ(10, stdControl_GetAxisRaw(STDCONTROL_AXIS_MOUSE_X));
    Frame(10);
    EXPECT_EQ(10, stdControl_GetAxisRaw(STDCONTROL_AXIS_MOUSE_X));
    Frame(10);
    EXPECT_EQ(0, stdControl_GetAxisRaw(STDCONTROL_AXIS_MOUSE_X));
    // The wheel is not an enabled axis here: nothing.
    platTest_InjectMouseWheel(3);
    Frame(30);
    EXPECT_EQ(0, stdControl_GetAxisRaw(STDCONTROL_AXIS_MOUSE_WHEEL));
}

TEST_F(stdControlTest, MouseButtonsAreKeys280To283)
{
    ASSERT_EQ(1, stdControl_EnableAxis(STDCONTROL_AXIS_MOUSE_X));
    Frame(20);
    platTest_AdvanceClock(5);
    platTest_InjectMouseButton(nullptr, 2, 1, 0, 0); // right: the second button
    Frame(15);
    int presses = 0;
    EXPECT_EQ(1, stdControl_GetKey(STDCONTROL_MOUSE_BUTTONS + 1, &presses));
    EXPECT_EQ(1, presses);
    EXPECT_FLOAT_EQ(15.0f / 20.0f, stdControl_GetKeyDownFraction(STDCONTROL_MOUSE_BUTTONS + 1));
    EXPECT_EQ(0, stdControl_GetKey(STDCONTROL_MOUSE_BUTTONS, nullptr));
}

TEST_F(stdControlTest, AFullKeyboardBufferIsCorrectedFromTheKeyboardState)
{
    Key(STDKEY_W, 1);
    Frame(20);
    for (int i = 0; i < 20; ++i) // 40 events: the buffer keeps 32
    {
        Key(STDKEY_Q, 1);
        Key(STDKEY_Q, 0);
    }
    Key(STDKEY_W, 0);
    Key(STDKEY_D, 1);
    Frame(20);
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_W, nullptr));
    EXPECT_EQ(1, stdControl_GetKey(STDKEY_D, nullptr));
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_Q, nullptr));
}

TEST_F(stdControlTest, LosingTheWindowsFocusLetsHeldKeysGo)
{
    platTest_SetHeadless("dummy");
    ASSERT_EQ(1, platWindow_Startup());
    tPlatWindow* w = platWindow_Create("controls", PLATWINDOW_POPUP | PLATWINDOW_VISIBLE, 64, 48,
                                       platWindow_DefaultProc);
    ASSERT_NE(nullptr, w);
    platTest_InjectFocus(w);
    Key(KEY_A, 1);
    Frame(20);
    EXPECT_EQ(1, stdControl_GetKey(KEY_A, nullptr));
    platTest_InjectFocus(nullptr);
    Key(STDKEY_D, 1);
    Frame(20);
    EXPECT_EQ(0, stdControl_GetKey(KEY_A, nullptr));
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_D, nullptr));
    platWindow_Destroy(w);
    platWindow_Shutdown();
}

TEST_F(stdControlTest, AxesOutsideTheTableOrAbsentCannotBeEnabled)
{
    EXPECT_EQ(0, stdControl_EnableAxis(15));
    EXPECT_EQ(0, stdControl_EnableAxis(-1));
    if (!(stdControl_GetAxisRecord(0)->flags & STDCONTROL_AXIS_PRESENT))
    {
        EXPECT_EQ(0, stdControl_EnableAxis(0));
    }
    const tControlAxis* wheel = stdControl_GetAxisRecord(STDCONTROL_AXIS_MOUSE_WHEEL);
    EXPECT_EQ(-20, wheel->min);
    EXPECT_EQ(0, wheel->centre);
    EXPECT_EQ(0, wheel->deadZone);
    EXPECT_EQ(0.0f, stdControl_GetAxis(STDCONTROL_AXIS_MOUSE_X)); // present but not enabled
}

TEST_F(stdControlTest, AGamepadPluggedInIsAJoystickWithADeadZoneEightButtonsAndAHat)
{
    const int pad = platTest_AttachGamepad();
    if (pad < 0) GTEST_SKIP() << "no virtual joysticks";
    Frame(20); // the read finds the new controller
    const tControlAxis* x = stdControl_GetAxisRecord(0);
    ASSERT_TRUE(x->flags & STDCONTROL_AXIS_PRESENT);
    EXPECT_EQ(32768, x->centre);
    EXPECT_EQ(3276, x->deadZone);
    ASSERT_EQ(1, stdControl_EnableAxis(0));

    struct Case
    {
        int value;
        float expected;
    };
    // Within a tenth of the way from the centre the stick reads 0.
    const Case cases[] = {{3000, 0.0f}, {-3275, 0.0f}, {3276, 3276.0f / 32767.0f}, {32767, 1.0f}, {-32768, -32768.0f / 32767.0f}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(1, platTest_SetGamepadAxis(pad, PLATTEST_PAD_AXIS_LEFTX, c.value));
        Frame(20);
        EXPECT_FLOAT_EQ(c.expected, stdControl_GetAxis(0)) << c.value;
    }
    stdControl_SetAxisNoDeadZone(0, 1);
    ASSERT_EQ(1, platTest_SetGamepadAxis(pad, PLATTEST_PAD_AXIS_LEFTX, 3000));
    Frame(20);
    EXPECT_FLOAT_EQ(3000.0f / 32767.0f, stdControl_GetAxis(0));

    // The ninth button (the left stick pressed) has no key code: code 264 stays the hat's left.
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, 7 /* left stick */, 1));
    Frame(20);
    for (int code = STDCONTROL_JOY_BUTTONS; code < STDCONTROL_JOY_BUTTONS + STDCONTROL_JOY_KEYS_EACH; ++code)
        EXPECT_EQ(0, stdControl_GetKey(code, nullptr)) << code;

    // Button 2 and the pad pushed forward-left (31500: left and forward at once).
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_B, 1));
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_DPAD_UP, 1));
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_DPAD_LEFT, 1));
    Frame(20);
    int presses = 0;
    EXPECT_EQ(1, stdControl_GetKey(STDCONTROL_JOY_BUTTONS + 1, &presses));
    EXPECT_EQ(1, presses);
    EXPECT_EQ(1.0f, stdControl_GetKeyDownFraction(STDCONTROL_JOY_BUTTONS + 1));
    EXPECT_EQ(1, stdControl_GetKey(STDCONTROL_JOY_BUTTONS + STDCONTROL_JOY_HAT_LEFT, nullptr));
    EXPECT_EQ(1, stdControl_GetKey(STDCONTROL_JOY_BUTTONS + STDCONTROL_JOY_HAT_LEFT + 1, nullptr));
    EXPECT_EQ(0, stdControl_GetKey(STDCONTROL_JOY_BUTTONS + STDCONTROL_JOY_HAT_LEFT + 2, nullptr));
    EXPECT_EQ(0, stdControl_GetKey(STDCONTROL_JOY_BUTTONS + STDCONTROL_JOY_HAT_LEFT + 3, nullptr));

    // Unplugged during play: dropped, its axes disabled.
    platTest_DetachGamepad(pad);
    Frame(20);
    EXPECT_EQ(0.0f, stdControl_GetAxis(0));
    EXPECT_FALSE(stdControl_GetAxisRecord(0)->flags & STDCONTROL_AXIS_ENABLED);
}

TEST_F(stdControlTest, AFlushLetsHeldKeysGoAndTakesTheMouseButtonsAsTheyAre)
{
    ASSERT_EQ(1, stdControl_EnableAxis(STDCONTROL_AXIS_MOUSE_X));
    Key(KEY_A, 1);
    platTest_InjectMouseButton(nullptr, 1, 1, 0, 0);
    Frame(20);
    EXPECT_EQ(1, stdControl_GetKey(KEY_A, nullptr));
    EXPECT_EQ(1, stdControl_GetKey(STDCONTROL_MOUSE_BUTTONS, nullptr));
    Key(STDKEY_D, 1); // buffered, then discarded by the flush
    platTest_InjectMouseButton(nullptr, 1, 0, 0, 0);
    platTest_InjectMouseButton(nullptr, 3, 1, 0, 0);
    stdControl_Flush();
    EXPECT_EQ(0, stdControl_GetKey(KEY_A, nullptr));
    EXPECT_EQ(1.0f, stdControl_GetKeyDownFraction(KEY_A)) << "let go: held for the whole last frame";
    EXPECT_EQ(0, stdControl_GetKey(STDCONTROL_MOUSE_BUTTONS, nullptr));
    int presses = 0;
    EXPECT_EQ(1, stdControl_GetKey(STDCONTROL_MOUSE_BUTTONS + 2, &presses));
    EXPECT_EQ(1, presses);
    Frame(20);
    EXPECT_EQ(0, stdControl_GetKey(STDKEY_D, nullptr));
}

TEST_F(stdControlTest, TheSystemMenuKeyAndTheScreenSaverAreSwallowed)
{
    intptr_t result = -1;
    EXPECT_EQ(1, stdControl_FilterSysCommand(nullptr, PLATMSG_SYSCOMMAND, PLATSC_KEYMENU, 0, &result));
    EXPECT_EQ(0, result);
    EXPECT_EQ(1, stdControl_FilterSysCommand(nullptr, PLATMSG_SYSCOMMAND, PLATSC_SCREENSAVE, 0, &result));
    EXPECT_EQ(0, stdControl_FilterSysCommand(nullptr, PLATMSG_SYSCOMMAND, 0xF020, 0, &result));
    EXPECT_EQ(0, stdControl_FilterSysCommand(nullptr, PLATMSG_KEYDOWN, PLATSC_KEYMENU, 0, &result));
}
} // namespace

/*
 * Feeds made-up key, mouse, focus and gamepad input into the input layer and checks what its
 * readers return. Keys and buttons are seen in two ways: as a buffered list of timed changes,
 * which a read empties, and as a current state, which a read leaves alone. Acquiring a device
 * decides whether its changes are buffered, while the focus decides whether input counts at all.
 * The fixture runs on a virtual clock, so the times in events are exact.
 */
#include "platInput.h"

#include "platEvents.h"
#include "platTest.h"
#include "platWindow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
class Input : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock starts at 5000 ms before anything is injected, so event times can be compared
        // exactly.
        platTest_UseVirtualClock(1, 5000);
        platInput_Startup();
        platInput_AcquireKeyboard(1);
        platInput_AcquireMouse(1);
    }
    void TearDown() override
    {
        platInput_Shutdown();
        // Injected events still queued would otherwise reach the next test.
        platEvents_Clear();
        platTest_UseVirtualClock(0, 0);
    }
};

TEST_F(Input, KeysArriveAsTimedChangesWithoutTheSystemsRepeats)
{
    // Key 0x1E goes down at 5000, its repeat at 5007 is dropped, and at 5012 0xC8 goes down and
    // 0x1E comes up: three changes from four injections.
    platTest_InjectKey(nullptr, 0x1E, 1);
    platTest_AdvanceClock(7);
    platTest_InjectKey(nullptr, 0x1E, 1); // the system's repeat
    platTest_AdvanceClock(5);
    platTest_InjectKey(nullptr, 0xC8, 1);
    platTest_InjectKey(nullptr, 0x1E, 0);
    tPlatInputEvent e[PLATINPUT_BUFFER_SIZE];
    // Starting from -1 shows that the read itself writes the 0.
    int overflow = -1;
    ASSERT_EQ(3, platInput_ReadKeyboard(e, PLATINPUT_BUFFER_SIZE, &overflow));
    EXPECT_EQ(0, overflow);
    EXPECT_EQ(0x1E, e[0].code);
    EXPECT_EQ(1, e[0].down);
    EXPECT_EQ(5000u, e[0].timeMs);
    EXPECT_EQ(0xC8, e[1].code);
    EXPECT_EQ(5012u, e[1].timeMs);
    EXPECT_EQ(0x1E, e[2].code);
    EXPECT_EQ(0, e[2].down);
    uint8_t state[256];
    platInput_GetKeyboardState(state);
    EXPECT_NE(0, state[0xC8]);
    EXPECT_EQ(0, state[0x1E]);
    EXPECT_EQ(0, platInput_ReadKeyboard(e, PLATINPUT_BUFFER_SIZE, &overflow));
}

TEST_F(Input, AFullBufferReportsTheLossOnceAndKeepsTheFirstEvents)
{
    // 20 presses and releases make 40 changes, more than the buffer is expected to hold.
    for (int i = 0; i < 20; ++i)
    {
        platTest_InjectKey(nullptr, 0x10 + i % 10, 1);
        platTest_InjectKey(nullptr, 0x10 + i % 10, 0);
    }
    tPlatInputEvent e[PLATINPUT_BUFFER_SIZE];
    int overflow = 0;
    EXPECT_EQ(PLATINPUT_BUFFER_SIZE, platInput_ReadKeyboard(e, PLATINPUT_BUFFER_SIZE, &overflow));
    EXPECT_EQ(1, overflow);
    EXPECT_EQ(0x10, e[0].code);
    // The first read took the events and cleared the overflow mark, so the loss is not reported
    // again.
    EXPECT_EQ(0, platInput_ReadKeyboard(e, PLATINPUT_BUFFER_SIZE, &overflow));
    EXPECT_EQ(0, overflow);
}

TEST_F(Input, AnUnacquiredDeviceKeepsNoEventsButKnowsItsState)
{
    platInput_AcquireKeyboard(0);
    platInput_AcquireMouse(0);
    platTest_InjectKey(nullptr, 0x39, 1);
    platTest_InjectMouseButton(nullptr, 1, 1, 0, 0);
    platTest_InjectMouseMotion(5, 5);
    tPlatInputEvent e[4];
    int overflow;
    EXPECT_EQ(0, platInput_ReadKeyboard(e, 4, &overflow));
    EXPECT_EQ(0, platInput_ReadMouseButtons(e, 4, &overflow));
    int32_t dx, dy, wheel;
    platInput_ReadMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(0, dx);
    uint8_t state[256];
    platInput_GetKeyboardState(state);
    EXPECT_NE(0, state[0x39]);
    uint8_t buttons[PLATINPUT_MOUSE_BUTTONS];
    platInput_GetMouseButtons(buttons);
    // Injected button 1 appears at index 0: the system counts buttons from 1, this layer from 0.
    EXPECT_NE(0, buttons[0]);
}

TEST_F(Input, MouseMotionAddsUpUntilReadAndButtonsAreNumberedLeftRightMiddle)
{
    platTest_InjectMouseMotion(3, -4);
    platTest_InjectMouseMotion(10, 1);
    platTest_InjectMouseWheel(-2);
    platTest_InjectMouseButton(nullptr, 2, 1, 0, 0); // right
    platTest_InjectMouseButton(nullptr, 3, 1, 0, 0); // middle
    int32_t dx, dy, wheel;
    platInput_ReadMouseMotion(&dx, &dy, &wheel);
    // 3 + 10 gives 13 and -4 + 1 gives -3; the read then starts the sums again from zero.
    EXPECT_EQ(13, dx);
    EXPECT_EQ(-3, dy);
    EXPECT_EQ(-2, wheel);
    platInput_ReadMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(0, dx);
    tPlatInputEvent e[4];
    int overflow;
    ASSERT_EQ(2, platInput_ReadMouseButtons(e, 4, &overflow));
    EXPECT_EQ(1, e[0].code);
    EXPECT_EQ(2, e[1].code);
}

TEST_F(Input, LosingTheFocusLetsEverythingGoAndDropsInputUntilItComesBack)
{
    // The headless choice has to come before the window system starts.
    platTest_SetHeadless("dummy");
    ASSERT_EQ(1, platWindow_Startup());
    tPlatWindow* w = platWindow_Create("input", PLATWINDOW_POPUP | PLATWINDOW_VISIBLE, 64, 48,
                                       platWindow_DefaultProc);
    ASSERT_NE(nullptr, w);
    platTest_InjectFocus(w);
    // Emptying the buffer here means that the overflow checked below comes from losing the focus.
    platInput_FlushKeyboard();
    platTest_InjectKey(w, 0x11, 1);
    platTest_InjectFocus(nullptr);
    EXPECT_EQ(0, platInput_IsForeground());
    platTest_InjectKey(w, 0x1F, 1);
    platTest_InjectMouseMotion(4, 4);
    tPlatInputEvent e[4];
    int overflow = 0;
    // The press of 0x11 was buffered while the window had the focus, yet it is gone: losing the
    // focus discards unread changes and marks the buffer as overflowed.
    EXPECT_EQ(0, platInput_ReadKeyboard(e, 4, &overflow));
    EXPECT_EQ(1, overflow); // the reader corrects its state from the keyboard state: all up
    uint8_t state[256];
    platInput_GetKeyboardState(state);
    // No release of 0x11 was ever injected; the loss of focus alone lets it up, so a key cannot
    // stay stuck down.
    EXPECT_EQ(0, state[0x11]);
    EXPECT_EQ(0, state[0x1F]);
    int32_t dx, dy, wheel;
    platInput_ReadMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(0, dx);

    // The devices stay acquired through the loss, so input flows again without another acquire
    // call.
    platTest_InjectFocus(w);
    platTest_InjectKey(w, 0x1F, 1);
    EXPECT_EQ(1, platInput_ReadKeyboard(e, 4, &overflow));
    platWindow_Destroy(w);
    platWindow_Shutdown();
    platEvents_Clear();
}

TEST_F(Input, AGamepadPluggedInDuringPlayIsReadAsAJoystickAndDroppedWhenUnplugged)
{
    const int pad = platTest_AttachGamepad();
    if (pad < 0) GTEST_SKIP() << "no virtual joysticks in this build of the system's library";
    EXPECT_EQ(1u, platInput_PollJoysticks());
    tPlatJoyCaps caps{};
    ASSERT_EQ(1, platInput_GetJoystickCaps(0, &caps));
    // 0x3F has six bits set, one for each axis present.
    EXPECT_EQ(0x3Fu, caps.axes);
    EXPECT_EQ(1, caps.hasHat);
    EXPECT_EQ(0, platInput_GetJoystickCaps(1, &caps));

    ASSERT_EQ(1, platTest_SetGamepadAxis(pad, PLATTEST_PAD_AXIS_LEFTX, 32767));
    ASSERT_EQ(1, platTest_SetGamepadAxis(pad, PLATTEST_PAD_AXIS_LEFTY, -32768));
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_B, 1));
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_DPAD_UP, 1));
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_DPAD_LEFT, 1));
    tPlatJoyState s{};
    ASSERT_EQ(1, platInput_ReadJoystick(0, &s));
    // Axis values are shifted from -32768..32767 to 0..65535 by adding 32768: 32767 becomes 65535,
    // -32768 becomes 0, and the untouched axis 2 rests at 32768.
    EXPECT_EQ(65535, s.axes[0]);
    EXPECT_EQ(0, s.axes[1]);
    EXPECT_EQ(32768, s.axes[2]);
    // Only bit 1, for B, is set: the held pad directions show up in the hat and not among the
    // buttons.
    EXPECT_EQ(0x2u, s.buttons);
    // The hat is an angle in hundredths of a degree, clockwise from up; up and left together are
    // 315 degrees, so 31500.
    EXPECT_EQ(31500u, s.hat);
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_DPAD_UP, 0));
    ASSERT_EQ(1, platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_DPAD_LEFT, 0));
    ASSERT_EQ(1, platInput_ReadJoystick(0, &s));
    EXPECT_EQ(PLATINPUT_HAT_CENTRED, s.hat);

    platTest_DetachGamepad(pad);
    // The poll still answers 1 after the unplugging, as it did before; the failed read is what
    // tells a caller that the pad is gone.
    EXPECT_EQ(1u, platInput_PollJoysticks());
    EXPECT_EQ(0, platInput_ReadJoystick(0, &s));
}
} // namespace

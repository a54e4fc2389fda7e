// Control functions and their bindings: the default set, binding rules, reading functions from recorded
// input (keys at virtual times, mouse counts, a virtual game controller), and the bindings text.

#include "vornControl.h"

#include "vornTime.h"

#include "vornMode.h"

#include "stdConffile.h"
#include "stdControl.h"

#include "platEvents.h"
#include "platTest.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The fixture runs the real control code on injected input and virtual time. A test injects
// events, then calls Frame to have them read; what the read functions return afterwards belongs to
// that frame.
class vornControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The virtual clock and the host's time source are tied together before anything starts,
        // so that key times and frame times lie on one scale. Held times then come out exact.
        platTest_UseVirtualClock(1, 50000);
        host.table.getTimeMs = platTest_TimeMs;
        // Cleared before the open, because vornControl_Open is where the developer flag decides
        // whether DEBUG can be bound.
        vornMode_Clear();
        ASSERT_EQ(1, vornControl_Startup());
        EXPECT_EQ(0, vornControl_Startup()) << "started once";
        ASSERT_EQ(1, vornControl_Open());
        stdControl_ReadAll();
        // 25 frames per second fits the 40 ms frames most tests use (1000 / 40).
        vornTime_framesPerSecond = 25.0f;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. Clearing the event queue keeps a key or mouse
        // event that a test left unread from reaching the next one.
        vornControl_Close();
        vornControl_Shutdown();
        platEvents_Clear();
        platTest_UseVirtualClock(0, 0);
        vornMode_Clear();
    }

    // Time moves on before the read, so a key injected just before this call counts as held for
    // the whole of ms.
    static void Frame(uint32_t ms)
    {
        platTest_AdvanceClock(ms);
        vornControl_ReadInput(); // the read alone, as while the control step does not run
    }
    static void Key(int code, int down) { platTest_InjectKey(nullptr, code, down); }

    // The function's bindings as "code:flags[:sensitivity]" words.
    static std::string Bindings(int function)
    {
        // Words come in slot order, so the tests also see where a binding was put. Flags are
        // printed in decimal: 1 is an axis, 2 a key, 4 inverted and 8 relative, so 13 is a
        // relative inverted axis.
        std::string out;
        for (int i = 0; i < vornControl_GetBindingCount(function); ++i)
        {
            const vornControlBinding* b = vornControl_GetBinding(function, i);
            if (!out.empty()) out += ' ';
            out += std::to_string(b->code) + ":" + std::to_string(b->flags);
            // A sensitivity of zero is left out. Otherwise the text is cut after three characters,
            // not rounded: 0.4 prints as 0.400000 and becomes 0.4.
            if (b->sensitivity != 0.0f) out += ":" + std::to_string(b->sensitivity).substr(0, 3);
        }
        return out;
    }

    std::string WriteText()
    {
        const std::string path = folder.Path("bindings.ctl");
        EXPECT_EQ(1, stdConffile_OpenWrite(path.c_str()));
        EXPECT_EQ(1, vornControl_WriteBindings());
        // The file has to be closed before it is read back, or text still in a buffer would be
        // missing.
        stdConffile_CloseWrite();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Returns the result of vornControl_ReadBindings alone; the file itself must open even when
    // the text is empty.
    int ReadText(const std::string& text)
    {
        const std::string path = folder.Path("read.ctl");
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before stdConffile opens it.
        std::ofstream(path) << text;
        EXPECT_EQ(1, stdConffile_Open(path.c_str()));
        const int result = vornControl_ReadBindings();
        stdConffile_Close();
        return result;
    }

    TestHost host;
    TestFolder folder;
};

TEST_F(vornControlTest, TheFunctionFlagsFollowTheKindOfEachFunction)
{
    // Zero means that a function cannot be bound at present. Otherwise the value tells the kind:
    // 0x3 for movement axes, 0xB for TURN and PITCH, which the mouse also drives by relative
    // counts, and 0x5 for functions worked by keys.
    EXPECT_EQ(0x3u, vornControl_GetFunctionFlags(VORNCONTROL_FORWARD));
    EXPECT_EQ(0x3u, vornControl_GetFunctionFlags(VORNCONTROL_SLIDE));
    EXPECT_EQ(0xBu, vornControl_GetFunctionFlags(VORNCONTROL_TURN));
    EXPECT_EQ(0xBu, vornControl_GetFunctionFlags(VORNCONTROL_PITCH));
    EXPECT_EQ(0x5u, vornControl_GetFunctionFlags(VORNCONTROL_JUMP));
    EXPECT_EQ(0x5u, vornControl_GetFunctionFlags(VORNCONTROL_TALLY));
    EXPECT_EQ(0x0u, vornControl_GetFunctionFlags(VORNCONTROL_DEBUG)) << "only in developer mode";
    EXPECT_EQ(0x0u, vornControl_GetFunctionFlags(VORNCONTROL_ACTIVATE0 + 5));
    // Binding is refused with null while the flags are zero; enabling the function gives it the
    // 0x5 of the other key functions.
    EXPECT_EQ(nullptr, vornControl_BindKey(VORNCONTROL_ACTIVATE0 + 5, STDKEY_F, 0));
    vornControl_EnableFunction(VORNCONTROL_ACTIVATE0 + 5);
    EXPECT_EQ(0x5u, vornControl_GetFunctionFlags(VORNCONTROL_ACTIVATE0 + 5));
    // ACTIVATE31 at 73 puts ACTIVATE0 at 42, right after TALLY at 41, and leaves 74 as the first
    // number that is no function.
    EXPECT_STREQ("ACTIVATE31", vornControl_functionNames[73]);
    EXPECT_STREQ("MAXFUNCTIONS", vornControl_functionNames[74]);

    vornControl_Close();
    // The flag is changed while the input is closed, since only the following open turns it into
    // flags for DEBUG.
    vornMode_block.debugFlags = VORNCONTROL_DEBUG_DEVELOPER;
    vornControl_Open();
    EXPECT_EQ(0x5u, vornControl_GetFunctionFlags(VORNCONTROL_DEBUG));
    // The game closes and opens the control input around menus and between levels: the hot keys the
    // inventory enabled stay enabled (their keys, F5 for the medkit, go on working in the next level).
    EXPECT_EQ(0x5u, vornControl_GetFunctionFlags(VORNCONTROL_ACTIVATE0 + 5));
    // The neighbour that was not enabled stays off, so the reopening keeps single functions and
    // not the whole ACTIVATE range.
    EXPECT_EQ(0x0u, vornControl_GetFunctionFlags(VORNCONTROL_ACTIVATE0 + 6));
    EXPECT_EQ(0x5u, vornControl_GetFunctionFlags(VORNCONTROL_JUMP));
}

TEST_F(vornControlTest, TheDefaultSetBindsKeysMouseAndButtons)
{
    vornControl_SetDefaultBindings();
    EXPECT_EQ(0x24u, vornControl_flags);
    // Three pairs of keys, each a forward key with flags 2 and a backward key with flags 6, that
    // is key 2 plus inverted 4. Only this beginning is compared; bindings that follow it do not
    // matter here.
    const std::string forward = "200:2 208:6 17:2 31:6 72:2 80:6";
    EXPECT_EQ(forward, Bindings(VORNCONTROL_FORWARD).substr(0, forward.size()));
    // Mouse X turns (relative, inverted, 0.4); without a joystick its axes were refused.
    EXPECT_NE(std::string::npos, Bindings(VORNCONTROL_TURN).find("12:13:0.4"));
    // Mouse Y is relative but not inverted (1 + 8 = 9), while the wheel, code 14, is a plain axis
    // with the much higher sensitivity 4.
    EXPECT_NE(std::string::npos, Bindings(VORNCONTROL_PITCH).find("13:9:0.3"));
    EXPECT_NE(std::string::npos, Bindings(VORNCONTROL_PITCH).find("14:1:4.0"));
    EXPECT_NE(std::string::npos, Bindings(VORNCONTROL_PITCH).find("265:6")); // hat forward, inverted
    // Joystick buttons start at 256 and mouse buttons at 280. They are bound as keys with flag 2,
    // and unlike joystick axes they are accepted with no joystick attached.
    EXPECT_EQ("157:2 29:2 256:2 280:2", Bindings(VORNCONTROL_FIRE1));
    EXPECT_EQ("57:2 258:2", Bindings(VORNCONTROL_ACTIVATE));
    EXPECT_EQ("11:2", Bindings(VORNCONTROL_SELECT0));
    EXPECT_EQ("2:2", Bindings(VORNCONTROL_SELECT1));
    EXPECT_EQ("", Bindings(VORNCONTROL_DEBUG)) << "Backspace needs developer mode";
    EXPECT_EQ("", Bindings(VORNCONTROL_CAMERAMODE));

    // A reset takes the device's bindings away and binds its defaults again.
    vornControl_BindKey(VORNCONTROL_TALK, STDKEY_SPACE, 0);
    // TALK now holds its default key 20, the space bar taken from ACTIVATE, and a mouse button.
    // The two resets below must each undo only the part of their own device.
    vornControl_BindKey(VORNCONTROL_TALK, STDCONTROL_MOUSE_BUTTONS + 3, 0);
    // The mouse button 283 survives the keyboard reset and moves to the front, because the default
    // key 20 is removed and then added again at the end. For the same reason 57 now follows 258 on
    // ACTIVATE.
    vornControl_ResetKeyboardBindings();
    EXPECT_EQ("283:2 20:2", Bindings(VORNCONTROL_TALK));
    EXPECT_EQ("258:2 57:2", Bindings(VORNCONTROL_ACTIVATE));
    // The mouse has no default on TALK, so its button goes and nothing replaces it.
    vornControl_ResetMouseBindings();
    EXPECT_EQ("20:2", Bindings(VORNCONTROL_TALK));
}

TEST_F(vornControlTest, BindingRules)
{
    // A key used by another function moves.
    ASSERT_NE(nullptr, vornControl_BindKey(VORNCONTROL_JUMP, STDKEY_SPACE, 0));
    ASSERT_NE(nullptr, vornControl_BindKey(VORNCONTROL_ACTIVATE, STDKEY_SPACE, VORNCONTROL_BIND_INVERTED | 0x9));
    EXPECT_EQ("", Bindings(VORNCONTROL_JUMP));
    EXPECT_EQ("57:6", Bindings(VORNCONTROL_ACTIVATE)) << "axis and relative bits dropped, key bit set";

    // Eight bindings fill a function.
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(nullptr, vornControl_BindKey(VORNCONTROL_FIRE2, STDKEY_1 + i, 0));
    // A ninth binding is refused with null; it does not push out an older one.
    EXPECT_EQ(nullptr, vornControl_BindKey(VORNCONTROL_FIRE2, STDKEY_Q, 0));
    vornControl_RemoveBinding(VORNCONTROL_FIRE2, 0);
    EXPECT_EQ(7, vornControl_GetBindingCount(VORNCONTROL_FIRE2));
    // Removing slot 0 moves the later bindings down by one, so an index or binding pointer kept
    // from before then refers to another binding.
    EXPECT_EQ(STDKEY_1 + 1, vornControl_GetBinding(VORNCONTROL_FIRE2, 0)->code);
    // Unbinding by code needs no function number: the key is found on FIRE2 and removed there.
    vornControl_UnbindCode(VORNCONTROL_BIND_KEY, STDKEY_1 + 3);
    EXPECT_EQ(6, vornControl_GetBindingCount(VORNCONTROL_FIRE2));

    // Axes: absent ones and codes outside the table refuse; an enabled axis moves as a key does.
    EXPECT_EQ(nullptr, vornControl_BindAxis(VORNCONTROL_FORWARD, 15, 0));
    // The machine running the test may have a real joystick, so the refusal of axis 0 is checked
    // only when that axis is absent.
    if (!(stdControl_GetAxisRecord(0)->flags & STDCONTROL_AXIS_PRESENT))
    {
        EXPECT_EQ(nullptr, vornControl_BindAxis(VORNCONTROL_FORWARD, 0, 0));
    }
    ASSERT_NE(nullptr, vornControl_BindAxis(VORNCONTROL_TURN, STDCONTROL_AXIS_MOUSE_X, VORNCONTROL_BIND_KEY | 0x8));
    // The move takes no flags along: PITCH is bound with 0 and gets just the axis bit, 12:1,
    // whatever TURN had asked for.
    ASSERT_NE(nullptr, vornControl_BindAxis(VORNCONTROL_PITCH, STDCONTROL_AXIS_MOUSE_X, 0));
    EXPECT_EQ("", Bindings(VORNCONTROL_TURN));
    EXPECT_EQ("12:1", Bindings(VORNCONTROL_PITCH));
    EXPECT_EQ(nullptr, vornControl_BindKey(VORNCONTROL_FIRE2, STDCONTROL_NUM_KEYS, 0));

    vornControl_ClearBindings();
    EXPECT_EQ(0, vornControl_GetBindingCount(VORNCONTROL_PITCH));
    // Clearing the table also switches the axis off in stdControl, where the binding had enabled
    // it.
    EXPECT_FALSE(stdControl_GetAxisRecord(STDCONTROL_AXIS_MOUSE_X)->flags & STDCONTROL_AXIS_ENABLED);
}

TEST_F(vornControlTest, SeveralKeysOnOneFunctionAddUpAndAreClamped)
{
    vornControl_SetDefaultBindings();
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        uint32_t heldFrom; // ms into a 40 ms frame
        float forward;
    };
    // A key adds the part of the frame it was held: W pressed 30 ms into a 40 ms frame gives 10 /
    // 40 = 0.25. Two keys held for half the frame give 0.5 + 0.5 = 1, and two held throughout add
    // up to 2, which is clamped to 1.
    const Case cases[] = {
        {"up arrow", {STDKEY_UP}, 0, 1.0f},
        {"up and W", {STDKEY_UP, STDKEY_W}, 0, 1.0f},
        {"up and down cancel", {STDKEY_UP, STDKEY_DOWN}, 0, 0.0f},
        {"S backwards", {STDKEY_S}, 0, -1.0f},
        {"W for the last quarter", {STDKEY_W}, 30, 0.25f},
        {"W and the numpad, each half", {STDKEY_W, STDKEY_NUMPAD8}, 20, 1.0f},
        {"nothing", {}, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The keys go down only after this part of the frame has passed; Frame then advances the
        // rest, so that each case lasts 40 ms.
        platTest_AdvanceClock(c.heldFrom);
        for (int k : c.keys)
            Key(k, 1);
        Frame(40 - c.heldFrom);
        EXPECT_FLOAT_EQ(c.forward, vornControl_ReadAxis(VORNCONTROL_FORWARD)) << c.what;
        for (int k : c.keys)
            Key(k, 0);
        // One frame takes in the releases and a second one passes with nothing held, so no held
        // time leaks into the next case.
        Frame(40);
        Frame(40);
    }
    // Presses of every key binding add up; an axis binding takes no part.
    Key(STDKEY_X, 1);
    // X goes down and up at the same virtual time. It was held for 0 ms but still counts as a
    // press; the other key stays down.
    Key(STDKEY_X, 0);
    Key(STDKEY_ADD, 1);
    Frame(40);
    int presses = 0;
    EXPECT_EQ(1, vornControl_ReadKeys(VORNCONTROL_JUMP, &presses));
    EXPECT_EQ(2, presses);
    Frame(40);
    // The second key is still held, so the function reads as active, but a press is counted only
    // in the frame where it happened. The count is overwritten with 0, not added to the 2 from
    // before.
    EXPECT_EQ(1, vornControl_ReadKeys(VORNCONTROL_JUMP, &presses));
    EXPECT_EQ(0, presses);
}

TEST_F(vornControlTest, MouseMotionTurnsByItsCountsTimesTheSensitivity)
{
    vornControl_SetDefaultBindings();
    // An empty frame first, so that the motion below has a frame of its own.
    Frame(40);
    platTest_InjectMouseMotion(25, 0);
    Frame(40);
    // The default TURN binding of mouse X is inverted: moving right turns right.
    EXPECT_FLOAT_EQ(-25.0f * 0.4f, vornControl_ReadRelativeAxis(VORNCONTROL_TURN));
    // A relative binding is left out of the absolute read, so a caller that uses both reads does
    // not count the mouse twice.
    EXPECT_FLOAT_EQ(0.0f, vornControl_ReadAbsoluteAxis(VORNCONTROL_TURN));
    // As a plain axis the counts are scaled to the axis range and the frame rate, then clamped.
    EXPECT_FLOAT_EQ(-1.0f, vornControl_ReadAxis(VORNCONTROL_TURN));
    platTest_InjectMouseWheel(2);
    Frame(40);
    // The wheel binding is not relative, so the absolute read reports it: 2 counts / 20 = 0.1,
    // times the sensitivity 4 gives 0.4.
    EXPECT_FLOAT_EQ(2.0f / 20.0f * 4.0f, vornControl_ReadAbsoluteAxis(VORNCONTROL_PITCH));
}

TEST_F(vornControlTest, AJoystickAxisHasASensitivityAndADeadZoneAndTheJoystickCanBeSwitchedOff)
{
    const int pad = platTest_AttachGamepad();
    if (pad < 0) GTEST_SKIP() << "no virtual joysticks";
    // The attached pad has to be noticed by a read before the binding, since an absent axis is
    // refused.
    Frame(20);
    vornControl_SetDefaultBindings();
    vornControl_flags &= ~VORNCONTROL_JOYSTICK_OFF;
    // An axis serves one function at a time, so this also takes axis 0 away from any function the
    // defaults gave it to.
    vornControlBinding* b = vornControl_BindAxis(VORNCONTROL_SLIDE, 0, 0);
    ASSERT_NE(nullptr, b);
    // The pointer leads to the stored binding, so writing through it changes later reads.
    b->sensitivity = 0.5f;
    struct Case
    {
        int value;
        float slide;
    };
    // 2000 falls in the dead zone and reads as 0. Outside it the value is measured from the
    // centre, not from the edge of the zone: -16384 gives about -0.5, halved by the sensitivity to
    // -0.25.
    const Case cases[] = {{2000, 0.0f}, {32767, 0.5f}, {-16384, -0.5f * 16384.0f / 32767.0f}};
    for (const Case& c : cases)
    {
        platTest_SetGamepadAxis(pad, PLATTEST_PAD_AXIS_LEFTX, c.value);
        Frame(20);
        EXPECT_FLOAT_EQ(c.slide, vornControl_ReadAxis(VORNCONTROL_SLIDE)) << c.value;
    }
    // Bound without a dead zone, the small push counts.
    vornControl_RemoveBinding(VORNCONTROL_SLIDE, vornControl_GetBindingCount(VORNCONTROL_SLIDE) - 1);
    // The new binding does not inherit the 0.5 of the removed one: 2000 / 32767 comes through in
    // full, about 0.061.
    ASSERT_NE(nullptr, vornControl_BindAxis(VORNCONTROL_SLIDE, 0, VORNCONTROL_BIND_NO_DEAD_ZONE));
    platTest_SetGamepadAxis(pad, PLATTEST_PAD_AXIS_LEFTX, 2000);
    Frame(20);
    EXPECT_FLOAT_EQ(2000.0f / 32767.0f, vornControl_ReadAxis(VORNCONTROL_SLIDE));

    platTest_SetGamepadButton(pad, PLATTEST_PAD_BUTTON_A, 1); // button 1: FIRE1
    Frame(20);
    EXPECT_EQ(1, vornControl_ReadKeys(VORNCONTROL_FIRE1, nullptr));
    // No frame runs after the flag is set. The reads themselves check it, for buttons and axes
    // alike, so it works at once on input already recorded.
    vornControl_flags |= VORNCONTROL_JOYSTICK_OFF;
    EXPECT_EQ(0, vornControl_ReadKeys(VORNCONTROL_FIRE1, nullptr)) << "a held joystick button does not fire";
    EXPECT_FLOAT_EQ(0.0f, vornControl_ReadAxis(VORNCONTROL_SLIDE));
    platTest_DetachGamepad(pad);
    Frame(20);
}

TEST_F(vornControlTest, TheBindingsTextRoundTrips)
{
    vornControl_flags = 0x16;
    vornControl_BindKey(VORNCONTROL_FORWARD, STDKEY_W, 0);
    vornControl_BindKey(VORNCONTROL_FORWARD, STDKEY_S, VORNCONTROL_BIND_INVERTED);
    vornControlBinding* turn = vornControl_BindAxis(VORNCONTROL_TURN, STDCONTROL_AXIS_MOUSE_X,
                                                    VORNCONTROL_BIND_RELATIVE | VORNCONTROL_BIND_INVERTED);
    turn->sensitivity = 0.4f;
    vornControl_BindKey(VORNCONTROL_TALLY, STDCONTROL_MOUSE_BUTTONS + 2, 0);
    const std::string text = WriteText();
    // The flags line is hexadecimal without a prefix, while the flags of a binding carry 0x. Only
    // the axis line ends with a sensitivity; 0xd is axis 1, inverted 4 and relative 8.
    EXPECT_EQ("flags=16\n"
              "bind 0 17 0x2\n"
              "bind 0 31 0x6\n"
              "bind 1 12 0xd 0.400000\n"
              "bind 41 282 0x2\n"
              "end.\n",
              text);

    // The table is filled with other bindings first, to show that a read replaces the table and
    // does not add to it: JUMP must come out empty.
    vornControl_SetDefaultBindings();
    ASSERT_EQ(1, ReadText(text));
    EXPECT_EQ(0x16u, vornControl_flags);
    EXPECT_EQ("17:2 31:6", Bindings(VORNCONTROL_FORWARD));
    EXPECT_EQ("12:13:0.4", Bindings(VORNCONTROL_TURN));
    EXPECT_EQ("282:2", Bindings(VORNCONTROL_TALLY));
    EXPECT_EQ("", Bindings(VORNCONTROL_JUMP));
    EXPECT_EQ(text, WriteText());

    // The whole default set survives the trip too.
    vornControl_SetDefaultBindings();
    const std::string defaults = WriteText();
    vornControl_ClearBindings();
    ASSERT_EQ(1, ReadText(defaults));
    EXPECT_EQ(defaults, WriteText());
}

TEST_F(vornControlTest, ReadingSkipsBadLinesAndFailsWithoutTheFlagsLine)
{
    // A damaged line costs only itself and the read still succeeds. The flags choose the table a
    // code is checked against: 15 is past the end of the axes, 284 past the end of the keys.
    ASSERT_EQ(1, ReadText("flags=4\n"
                          "bind 74 17 0x2\n"      // no such function
                          "bind 0 15 0x1\n"       // no such axis
                          "bind 0 284 0x2\n"      // no such key
                          "bind 24 14 0x2\n"      // DEBUG: not bindable here
                          "bind 0 17\n"           // too short
                          "bind 0 18 0xzz\n"      // flags that do not parse
                          "axis 0 12 0x1\n"       // axis lines are skipped
                          "whatever 2 30 0x6 5.0\n" // the first word is not compared; a key's sensitivity is ignored
                          "bind 0 -1 0x2\n"
                          "end.\n"
                          "bind 3 20 0x2\n"));
    EXPECT_EQ(0x4u, vornControl_flags);
    EXPECT_EQ("", Bindings(VORNCONTROL_FORWARD));
    EXPECT_EQ("30:6", Bindings(VORNCONTROL_SLIDE));
    EXPECT_EQ("", Bindings(VORNCONTROL_SLIDETOGGLE)) << "after the end";

    // Without "end." the file's end ends the block.
    ASSERT_EQ(1, ReadText("flags=0\nbind 4 57 0x2\n"));
    EXPECT_EQ("57:2", Bindings(VORNCONTROL_JUMP));

    vornControl_SetDefaultBindings();
    // The flags line is required: without it, or with a value that does not parse, the whole read
    // fails, and the table has already been emptied by then.
    EXPECT_EQ(0, ReadText("bind 4 57 0x2\nend.\n"));
    EXPECT_EQ(0, vornControl_GetBindingCount(VORNCONTROL_FORWARD)) << "a failed read leaves an empty table";
    EXPECT_EQ(0, ReadText("flags=xyz\n"));
    EXPECT_EQ(0, ReadText(""));
}

// A sensitivity that is not a finite float would make every later orientation NaN: its line is
// dropped like any other damaged one, and the good lines around it still bind.
TEST_F(vornControlTest, ASensitivityThatIsNotAFiniteNumberDropsItsLine)
{
    // 1e39 is a well-formed number but exceeds the largest float, about 3.4e38, and so is refused
    // like an infinity. 0.4x begins with a good number and fails on the rest.
    for (const char* number : {"nan", "inf", "-inf", "1e39", "0.4x"})
    {
        ASSERT_EQ(1,
                  ReadText(std::string("flags=0\nbind 1 12 0xd ") + number + "\nbind 1 13 0xd 0.5\nend.\n"))
            << number;
        // The whole line has to go. Had axis 12 been bound with some other sensitivity, it would
        // stand in front of 13 here.
        EXPECT_EQ("13:13:0.5", Bindings(VORNCONTROL_TURN)) << number;
    }
}

TEST_F(vornControlTest, EnumerationReportsBindingsByDeviceAndTheEmptySlots)
{
    vornControl_BindKey(VORNCONTROL_FORWARD, STDKEY_W, 0);
    vornControl_BindAxis(VORNCONTROL_TURN, STDCONTROL_AXIS_MOUSE_X, VORNCONTROL_BIND_RELATIVE);
    vornControl_BindKey(VORNCONTROL_TURN, STDKEY_LEFT, VORNCONTROL_BIND_INVERTED);
    vornControl_BindKey(VORNCONTROL_JUMP, STDCONTROL_MOUSE_BUTTONS + 1, 0);
    std::vector<std::string> seen;
    // The index is the slot within the function, or -1 with code 0 for an empty slot on offer.
    // Returning 0 ends the walk, here at the first function after JUMP.
    auto record = [](int fn, const char* name, uint32_t, int index, int code, uint32_t flags, vornControlBinding*,
                     void* user) -> int
    {
        auto* out = static_cast<std::vector<std::string>*>(user);
        if (fn > VORNCONTROL_JUMP) return 0; // stops the walk
        out->push_back(std::string(name) + " " + std::to_string(index) + " " + std::to_string(code) + " " +
                       std::to_string(flags));
        return 1;
    };
    vornControl_EnumBindings(record, 1, 1, 0, &seen);
    // This pass leaves out the mouse. TURN's key has index 1 because the unseen mouse axis holds
    // slot 0, and JUMP looks empty despite its mouse button. An axis function is offered an axis,
    // a key and an inverted key, less the kinds it already has; a key function is offered a key
    // only.
    const std::vector<std::string> expected = {
        "FORWARD 0 17 2", "FORWARD -1 0 1", "FORWARD -1 0 6",
        "TURN 1 203 6",   "TURN -1 0 1",    "TURN -1 0 2",
        "SLIDE -1 0 1",   "SLIDE -1 0 2",   "SLIDE -1 0 6",
        "SLIDETOGGLE -1 0 2",
        "JUMP -1 0 2",
    };
    EXPECT_EQ(expected, seen);
    seen.clear();
    vornControl_EnumBindings(record, 0, 0, 1, &seen);
    ASSERT_GE(seen.size(), 4u);
    // With the mouse alone, FORWARD yields its three empty slots as entries 0 to 2, so TURN's axis
    // is entry 3. JUMP's button fills its only slot, which makes it the last entry.
    EXPECT_EQ("TURN 0 12 9", seen[3]);
    EXPECT_EQ("JUMP 0 281 2", seen[seen.size() - 1]);
}
} // namespace

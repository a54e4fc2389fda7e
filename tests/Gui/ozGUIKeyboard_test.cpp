/*
 * Tests the keyboard setup page: how it lists bindings, captures a key for a function, asks before
 * taking a key from another one, and undoes changes on Cancel. A step selects a function's row and
 * clicks Add, the next posts the key, and a later one checks the list, so the steps depend on
 * their order. A captured key goes into the live bindings at once. OK then writes them to the
 * profile, while Cancel reads the profile back over them. The key name test works without the
 * page.
 */
#include "setupKit.h"

using namespace setupKit;

namespace
{
// Indexes into the page's element array. The key codes below are keyboard scan codes, the same
// numbers that the bindings hold.
constexpr int PROMPT = 11, ADD = 13, REMOVE = 14, OK = 15, CANCEL = 16;
constexpr int KEY_K = 0x25, KEY_C = 0x2E, KEY_J = 0x24, KEY_SPACE = 0x39;

class KeyboardPage : public SetupTest
{
protected:
    static tMenuScreen* Screen() { return ozGUIKeyboard_GetScreen(); }
    static tMenuElement* At(int i) { return &Screen()->elements[i]; }
    // Finds a row by its whole text, function name, tab and key name, or gives -1. The tests use
    // it both to select a function and to check that a binding is shown.
    static int RowOf(const std::u16string& text)
    {
        const std::vector<std::u16string> rows = Rows(ozGUIKeyboard_GetList());
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == text) return static_cast<int>(i);
        return -1;
    }
    static void Select(const std::u16string& text)
    {
        const int row = RowOf(text);
        // A failed assert returns from Select alone, so the calling step still goes on, with the
        // old row selected.
        ASSERT_GE(row, 0) << stdWide_ToUtf8(text.c_str());
        ozGUIKeyboard_GetList()->value = row;
    }
};

TEST(KeyNames, CodesAndAxesHaveTheirStringKeys)
{
    struct Case
    {
        int code;
        const char* name;
    };
    // Keyboard codes lie below 256, with gaps such as 0 and 0x54 that have no name. Each joystick
    // then takes 12 codes, 256 to 267 and 268 to 279, and the mouse buttons take 280 to 283. The
    // codes just outside, -1 and 284, must give the unknown name.
    const Case keys[] = {{1, "DIK_ESCAPE"},       {0x39, "DIK_SPACE"},      {0x58, "DIK_F12"},
                         {0xDD, "DIK_APPS"},      {0x54, "KEY_UNKNOWN"},    {0, "KEY_UNKNOWN"},
                         {256, "KEY_JOY1_B1"},    {267, "KEY_JOY1_HDOWN"},  {268, "KEY_JOY2_B1"},
                         {279, "KEY_JOY2_HDOWN"}, {280, "KEY_MOUSE_B1"},    {283, "KEY_MOUSE_B4"},
                         {284, "KEY_UNKNOWN"},    {-1, "KEY_UNKNOWN"}};
    for (const Case& c : keys)
        EXPECT_STREQ(ozGUIKeyboard_KeyName(c.code), c.name) << c.code;
    // Axes have a numbering of their own from 0 to 14, so 0 is a joystick axis here but no key
    // above.
    const Case axes[] = {{0, "AXIS_JOY1_X"}, {11, "AXIS_JOY2_V"}, {14, "AXIS_MOUSE_Z"}, {15, "AXIS_UNKNOWN"}};
    for (const Case& c : axes)
        EXPECT_STREQ(ozGUIKeyboard_AxisName(c.code), c.name) << c.code;
}

TEST_F(KeyboardPage, ListsKeysWithRepeatedKeysUnderTheFirst)
{
    Steps({[&]
           {
               const std::vector<std::u16string> rows = Rows(ozGUIKeyboard_GetList());
               const std::vector<std::u16string> start(rows.begin(), rows.begin() + 2);
               // The forward function: a key, then the inverted key under a name of its own.
               EXPECT_EQ(start, (std::vector<std::u16string>{u"Forward on\tUp", u"Forward back\tDown"}));
               const int jump = RowOf(u"Jump\tSpace");
               // Has to stop the step here: a row of -1 plus one would wrap to 0, and the next
               // line would look at the first row instead.
               ASSERT_GE(jump, 0);
               // K was bound last, after the forward keys, yet it stands right below Space: rows
               // are grouped by function, not by the order of binding. The empty name marks it as
               // a further key of the row above.
               EXPECT_EQ(rows[static_cast<size_t>(jump) + 1], u"\tK");
               EXPECT_GE(RowOf(u"Duck\t--"), 0);
               // A row without a key has nothing to remove.
               Select(u"Duck\t--");
               Key(KEY_DOWN);
               Key(KEY_UP);
           },
           [&]
           {
               EXPECT_EQ(At(REMOVE)->visible, 0);
               Key(KEY_ESCAPE);
           }});
    RunInMenu(
        []
        {
            vornControl_ClearBindings();
            vornControl_BindKey(VORNCONTROL_JUMP, KEY_SPACE, 0);
            vornControl_BindKey(VORNCONTROL_FORWARD, STDKEY_UP, 0);
            // The same function with the inverted flag, which is what gives the page its separate
            // row for moving back.
            vornControl_BindKey(VORNCONTROL_FORWARD, STDKEY_DOWN, VORNCONTROL_BIND_INVERTED);
            vornControl_BindKey(VORNCONTROL_JUMP, KEY_K, 0);
            ozGUIKeyboard_Show();
        });
}

TEST_F(KeyboardPage, ACapturedKeyIsBoundAndEscapeBindsNothing)
{
    int result = 0;
    Steps({[&]
           {
               // The row has to be selected before Add is clicked, because the capture is for the
               // selected function; the prompt then names it.
               Select(u"Duck\t--");
               Centre(At(ADD));
           },
           [&]
           {
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 1);
               EXPECT_EQ(At(PROMPT)->visible, 1);
               EXPECT_EQ(Shown(At(PROMPT)), u"Press a key for Duck");
               Key(KEY_ESCAPE); // Escape cannot be bound: it ends the capture
           },
           [&]
           {
               // Escape was used up by the capture. The page itself stays open, so Add can be
               // clicked again.
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 0);
               EXPECT_TRUE(Bindings(VORNCONTROL_DUCK).empty());
               Centre(At(ADD));
           },
           [&] { Key(KEY_C); },
           [&]
           {
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 0);
               EXPECT_EQ(At(PROMPT)->visible, 0);
               EXPECT_GE(RowOf(u"Duck\tC"), 0); // the key's name in the row
               Centre(At(OK));
           }});
    RunInMenu(
        [&]
        {
            vornControl_ClearBindings();
            vornControl_BindKey(VORNCONTROL_JUMP, KEY_SPACE, 0);
            result = ozGUIKeyboard_Show();
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Bindings(VORNCONTROL_DUCK), (std::vector<std::pair<int, uint32_t>>{{KEY_C, VORNCONTROL_BIND_KEY}}));
    // 46 is KEY_C, 0x2E, written in decimal. Finding the line shows that OK saved the binding as
    // well as setting it.
    EXPECT_NE(KylesProfile().find("bind 5 46 0x2\n"), std::string::npos);
}

// Opened from the escape menu in play the controls are already open: the page keeps the keyboard
// between its turns while it waits for the key, so a key pressed then is caught and bound.
TEST_F(KeyboardPage, AKeyIsCapturedWhenThePageOpensInPlay)
{
    Steps({[&]
           {
               Select(u"Duck\t--");
               Centre(At(ADD));
           },
           [&]
           {
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 1);
               Key(KEY_C);
           },
           [&] {},
           [&]
           {
               // The empty step before this one gives the page one more turn before the result is
               // checked.
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 0);
               EXPECT_GE(RowOf(u"Duck\tC"), 0);
               Centre(At(OK));
           }});
    RunInMenu(
        [&]
        {
            vornControl_ClearBindings();
            stdControl_Open(); // as in play
            ozGUIKeyboard_Show();
            EXPECT_EQ(stdControl_IsOpen(), 1); // the page leaves them open, as it found them
            // The test opened the controls, so it closes them again once the page has returned.
            stdControl_Close();
        });
    EXPECT_EQ(Bindings(VORNCONTROL_DUCK), (std::vector<std::pair<int, uint32_t>>{{KEY_C, VORNCONTROL_BIND_KEY}}));
}

TEST_F(KeyboardPage, AKeyBoundElsewhereAsksBeforeMoving)
{
    Steps({[&]
           {
               Select(u"Duck\t--");
               Centre(At(ADD));
           },
           [&] { Key(KEY_SPACE); },
           [&]
           {
               // Space already belongs to Jump, so a question comes up as the current screen
               // instead of Space being bound.
               EXPECT_NE(stdMenu_GetCurrentScreen(), Screen()); // the question
               Key(KEY_ESCAPE);                                 // No: keep waiting
           },
           [&]
           {
               // Escape answered the question and did not reach the capture, so the page still
               // waits for a key. J is free and is bound without a question.
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 1);
               Key(KEY_J);
           },
           [&]
           {
               EXPECT_EQ(ozGUIKeyboard_IsCapturing(), 0);
               Centre(At(ADD));
           },
           [&] { Key(KEY_SPACE); },
           [&] { Key(KEY_ENTER); }, // Yes: moved
           [&] { Centre(At(OK)); }});
    RunInMenu(
        []
        {
            vornControl_ClearBindings();
            vornControl_BindKey(VORNCONTROL_JUMP, KEY_SPACE, 0);
            ozGUIKeyboard_Show();
        });
    // Space follows J because it was bound in the second round. The move also took it from Jump,
    // which is left with no key.
    EXPECT_EQ(Bindings(VORNCONTROL_DUCK), (std::vector<std::pair<int, uint32_t>>{{KEY_J, VORNCONTROL_BIND_KEY},
                                                                                {KEY_SPACE, VORNCONTROL_BIND_KEY}}));
    EXPECT_TRUE(Bindings(VORNCONTROL_JUMP).empty());
}

TEST_F(KeyboardPage, CancelReadsTheProfileBack)
{
    // Filled just before the page opens, to be compared with what Cancel restores.
    std::vector<std::pair<int, uint32_t>> saved;
    Steps({[&]
           {
               const std::vector<std::u16string> rows = Rows(ozGUIKeyboard_GetList());
               // This test keeps the bindings it finds, so Jump's key is not known and the row is
               // matched by its start. Further Jump keys have rows that begin with the tab, so
               // they do not match.
               for (size_t i = 0; i < rows.size(); ++i)
                   if (rows[i].rfind(u"Jump\t", 0) == 0) ozGUIKeyboard_GetList()->value = static_cast<int>(i);
               Centre(At(ADD));
           },
           [&] { Key(KEY_K); },
           [&]
           {
               // K is already in the live bindings before OK or Cancel, as the last one of Jump.
               // Closing the page is therefore not enough to undo it.
               EXPECT_EQ(Bindings(VORNCONTROL_JUMP).back().first, KEY_K);
               EXPECT_GE(RowOf(u"\tK"), 0);
               Centre(At(CANCEL));
           }});
    int result = 0;
    RunInMenu(
        [&]
        {
            saved = Bindings(VORNCONTROL_DUCK);
            result = ozGUIKeyboard_Show();
        });
    EXPECT_EQ(result, -1);
    for (const auto& [code, flags] : Bindings(VORNCONTROL_JUMP))
        EXPECT_NE(code, KEY_K);
    // Reading the profile back replaces the other functions' bindings too, so one that was not
    // edited must come out unchanged.
    EXPECT_EQ(Bindings(VORNCONTROL_DUCK), saved);
}
} // namespace

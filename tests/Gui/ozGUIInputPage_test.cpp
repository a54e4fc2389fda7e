/*
 * Tests the mouse and joystick setup pages by driving them as a player would, and checks what they
 * leave in the control bindings. Each page test first queues its steps, then opens the page inside
 * RunInMenu, which returns once the page has closed. A step posts a key or a click, and the step
 * after it checks the effect, so the order of the steps matters. The checks after the run read the
 * bindings, or the value the page returned: 1 for OK, -1 for Escape. The slider test needs no page
 * and calls the two conversion functions directly.
 */
#include "setupKit.h"

#include "ozGUIInputPage.h"

using namespace setupKit;

namespace
{
// Mouse page elements.
constexpr int M_INPUTS = 11, M_AXIS_FUNCTIONS = 12, M_ADD = 14, M_EDIT = 15, M_REVERSE = 17, M_SENSITIVITY = 20,
              M_CANCEL = 22;
// Joystick page elements.
constexpr int J_INPUTS = 11, J_CAPTURE = 17, J_CALIBRATE = 18, J_OK = 23, J_DISABLE = 26, J_MESSAGE = 28;

// The scale is two straight lines that meet at 50. Below it a slider step is worth 0.015, so 20
// gives 0.25 + 20 * 0.015 = 0.55; above it a step is worth 0.06, so 51 gives 1.06 and 100 gives 1
// + 50 * 0.06 = 4.
TEST(SensitivitySlider, MapsZeroFiftyAndHundredToAQuarterOneAndFour)
{
    struct Case
    {
        int slider;
        float sensitivity;
    };
    const Case cases[] = {{0, 0.25f}, {20, 0.55f}, {50, 1.0f}, {51, 1.06f}, {100, 4.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(ozGUIInputPage_SliderToSensitivity(c.slider), c.sensitivity) << c.slider;
        // Back again: the joystick page rounds, the mouse page cuts.
        EXPECT_EQ(ozGUIInputPage_SensitivityToSlider(c.sensitivity, 1), c.slider) << c.slider;
    }
    // 0.5 lies between two positions: (0.5 - 0.25) / 0.015 = 16.67. With 0 as the second argument
    // the fraction is cut to 16, with 1 it is rounded to 17.
    EXPECT_EQ(ozGUIInputPage_SensitivityToSlider(0.5f, 0), 16);
    EXPECT_EQ(ozGUIInputPage_SensitivityToSlider(0.5f, 1), 17);
    // An engine sensitivity of 0 means 1 on both pages.
    EXPECT_EQ(ozGUIInputPage_SensitivityToSlider(0.0f, 0), 50);
    EXPECT_EQ(ozGUIInputPage_SensitivityToSlider(0.0f, 1), 50);
}

// Gives the tests pointers to the pages' own elements, so a step can read what is shown and also
// set a list row or a slider without a mouse.
class InputPages : public SetupTest
{
protected:
    static tMenuElement* Mouse(int i) { return &ozGUIMouse_GetScreen()->elements[i]; }
    static tMenuElement* Joystick(int i) { return &ozGUIJoystick_GetScreen()->elements[i]; }
    // Searches the turn function's bindings for the mouse X axis and gives nullptr if there is
    // none, so callers assert on the result before reading it.
    static vornControlBinding* MouseX()
    {
        for (int i = 0; i < vornControl_GetBindingCount(VORNCONTROL_TURN); ++i)
        {
            vornControlBinding* b = vornControl_GetBinding(VORNCONTROL_TURN, i);
            // The flag has to be tested along with the code: axes are numbered from 0 and keys
            // from 1, so the same number can stand for either.
            if ((b->flags & VORNCONTROL_BIND_AXIS) && b->code == STDCONTROL_AXIS_MOUSE_X) return b;
        }
        return nullptr;
    }
};

TEST_F(InputPages, MouseRowsNameTheirFunctionsAndTheSliderSetsTheSensitivity)
{
    Steps({[&]
           {
               const std::vector<std::u16string> rows = Rows(Mouse(M_INPUTS));
               ASSERT_EQ(rows.size(), 7u);
               EXPECT_EQ(rows[0], u"Mouse X\tTurn axis");
               EXPECT_EQ(rows[1], u"Mouse Y\t--");
               EXPECT_EQ(rows[3], u"Mouse 1\tFire");
               // The bound axis shows its controls; reverse is checked while the binding is not inverted.
               EXPECT_EQ(Mouse(M_SENSITIVITY)->visible, 1);
               EXPECT_EQ(Mouse(M_SENSITIVITY)->value, 50);
               // The box shows the opposite of the inverted flag. The click below takes it from 1
               // to 0, which OK stores as an inverted binding.
               EXPECT_EQ(Mouse(M_REVERSE)->value, 1);
               EXPECT_EQ(Mouse(M_EDIT)->visible, 1);
               Mouse(M_SENSITIVITY)->value = 100;
               Centre(Mouse(M_REVERSE));
           },
           [&] { Key(KEY_ENTER); }});
    int result = 0;
    RunInMenu(
        [&]
        {
            // Starts from no bindings, so that the rows and the final check depend just on the two
            // made here.
            vornControl_ClearBindings();
            vornControl_BindAxis(VORNCONTROL_TURN, STDCONTROL_AXIS_MOUSE_X, 0);
            vornControl_BindKey(VORNCONTROL_FIRE1, STDCONTROL_MOUSE_BUTTONS, 0);
            result = ozGUIMouse_Show();
        });
    EXPECT_EQ(result, 1);
    ASSERT_NE(MouseX(), nullptr);
    // The slider was left at 100, the top of its scale, which is 1 + 50 * 0.06 = 4.
    EXPECT_FLOAT_EQ(MouseX()->sensitivity, 4.0f);
    EXPECT_TRUE(MouseX()->flags & VORNCONTROL_BIND_INVERTED);
}

TEST_F(InputPages, LookingAtTheMousePageChangesNoSensitivity)
{
    // Bindings made without a sensitivity (0, which the engine takes as 1) stay at 1 after OK.
    Steps({[] { Key(KEY_ENTER); }});
    RunInMenu(
        []
        {
            vornControl_ClearBindings();
            vornControl_BindAxis(VORNCONTROL_TURN, STDCONTROL_AXIS_MOUSE_X, 0);
            ozGUIMouse_Show();
        });
    ASSERT_NE(MouseX(), nullptr);
    // Both values are accepted because they mean the same to the engine: 0 shows as slider
    // position 50, and position 50 written back is 1.0.
    EXPECT_TRUE(MouseX()->sensitivity == 0.0f || MouseX()->sensitivity == 1.0f) << MouseX()->sensitivity;
}

TEST_F(InputPages, AnAxisFunctionIsPickedFromItsListAndMovingAwayBindsNothing)
{
    Steps({[&]
           {
               // Writing the value posts no input, so Down and Up follow it: the selection goes to
               // row 2 and back to row 1 through the page's own key handling.
               Mouse(M_INPUTS)->value = 1; // mouse Y, unbound
               Key(KEY_DOWN);
               Key(KEY_UP);
           },
           [&]
           {
               EXPECT_EQ(Mouse(M_ADD)->visible, 1);
               Centre(Mouse(M_ADD));
           },
           [&]
           {
               EXPECT_EQ(ozGUIInputPage_EditMode(), 1);
               EXPECT_EQ(Mouse(M_AXIS_FUNCTIONS)->visible, 1);
               // Cancel leaves the edit without binding.
               Centre(Mouse(M_CANCEL));
           },
           [&]
           {
               EXPECT_EQ(ozGUIInputPage_EditMode(), 0);
               // Opening the function list and leaving it by Cancel must not bind the row that
               // happened to be marked in it.
               EXPECT_TRUE(Bindings(VORNCONTROL_TURN).empty());
               Centre(Mouse(M_ADD));
           },
           [&]
           {
               // The second function of the list is bound by OK.
               const std::vector<std::u16string> rows = Rows(Mouse(M_AXIS_FUNCTIONS));
               // The row is looked up by its text, so the test does not depend on where the list
               // puts the function.
               for (size_t i = 0; i < rows.size(); ++i)
                   if (rows[i] == u"Turn axis") Mouse(M_AXIS_FUNCTIONS)->value = static_cast<int>(i);
               // While a function is being picked, Enter ends the edit and keeps the page open. It
               // takes the second Enter, in the next step, to close the page.
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(ozGUIInputPage_EditMode(), 0);
               Key(KEY_ENTER);
           }});
    RunInMenu(
        []
        {
            vornControl_ClearBindings();
            ozGUIMouse_Show();
        });
    // Exactly one binding is expected, with no inverted flag, which also shows that the cancelled
    // first edit left nothing behind.
    EXPECT_EQ(Bindings(VORNCONTROL_TURN),
              (std::vector<std::pair<int, uint32_t>>{{STDCONTROL_AXIS_MOUSE_Y, VORNCONTROL_BIND_AXIS}}));
}

TEST_F(InputPages, WithoutAJoystickThePageSaysSoAndOnlyCancelStays)
{
    Steps({[&]
           {
               if (ozGUIInputPage_ListedInputs() != 0) GTEST_SKIP() << "a joystick is attached";
               EXPECT_EQ(Joystick(J_MESSAGE)->visible, 1);
               EXPECT_EQ(Shown(Joystick(J_MESSAGE)), u"No joystick");
               EXPECT_EQ(Joystick(J_INPUTS)->visible, 0);
               EXPECT_EQ(Joystick(J_OK)->visible, 0);
               EXPECT_EQ(Joystick(J_DISABLE)->visible, 0);
               Key(KEY_ESCAPE);
           }});
    int result = 0;
    RunInMenu([&] { result = ozGUIJoystick_Show(); });
    // With OK hidden the page is left by Escape, which returns -1 as a cancel.
    EXPECT_EQ(result, -1);
}

// The first step finds out whether the virtual gamepad was listed and keeps the answer in
// attached. If it was not, Escape closes the page, later steps return at once, and the test is
// skipped at the end.
TEST_F(InputPages, AGamepadIsListedDisablingItSetsTheFlagAndThePanelButtonExplains)
{
    texts["GUI_JOYSTICK_DISABLED"] = u"Switched off";
    // The hook is set before RunInMenu is called, so that the gamepad can be there by the time the
    // page lists its inputs.
    before = [] { platTest_AttachGamepad(); };
    bool attached = false;
    Steps({[&]
           {
               attached = ozGUIInputPage_ListedInputs() > 0;
               if (!attached)
               {
                   Key(KEY_ESCAPE);
                   return;
               }
               // The default control flags switch joysticks off: the page says so first.
               EXPECT_EQ(Shown(Joystick(J_MESSAGE)), u"Switched off");
               EXPECT_EQ(Joystick(J_INPUTS)->visible, 0);
               Centre(Joystick(J_DISABLE));
           },
           [&]
           {
               if (!attached) return;
               EXPECT_EQ(Joystick(J_INPUTS)->visible, 1);
               // AXIS_JOY1_X is 11 characters long. Comparing just those leaves out the tab and
               // the function after it, which depend on the bindings.
               EXPECT_EQ(Rows(Joystick(J_INPUTS)).front().substr(0, 11), u"AXIS_JOY1_X");
               EXPECT_EQ(Joystick(J_CAPTURE)->visible, 1);
               Centre(Joystick(J_CALIBRATE));
           },
           [&]
           {
               if (!attached) return;
               // A box has taken the page's place as the current screen; Enter closes it, so that
               // the next step works on the page again.
               EXPECT_NE(stdMenu_GetCurrentScreen(), ozGUIJoystick_GetScreen()); // the box
               Key(KEY_ENTER);
           },
           [&]
           {
               if (!attached) return;
               vornControl_flags = 0;
               Key(KEY_ENTER);
           }});
    RunInMenu([] { ozGUIJoystick_Show(); });
    // Detached before the skip below, which leaves the test at once; otherwise the gamepad would
    // still be attached for the tests that follow.
    platTest_DetachGamepad(0);
    if (!attached) GTEST_SKIP() << "no virtual joysticks";
    // OK takes the switch from the box: on.
    EXPECT_FALSE(vornControl_flags & VORNCONTROL_JOYSTICK_OFF);
}
} // namespace

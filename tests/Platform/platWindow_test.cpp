/*
 * Runs the window layer without a display and checks which messages its windows hear, in what
 * order, and what the default answers are. The fixture starts the layer afresh for each of its
 * tests. Windows are mostly created with a recording procedure that appends to one shared list, so
 * a test clears the list, performs one step and reads the list from index 0. The last two tests
 * stand outside the fixture: one tries startup with different video drivers, the other claims the
 * single-instance lock with different user folders.
 */
#include "platWindow.h"

#include "platEvents.h"
#include "platSystem.h"
#include "platTest.h"

#include "support/scopedEnv.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One delivered message. The window pointer is kept for comparison only, because the window may be
// destroyed by the time a test reads the entry.
struct tSeen
{
    tPlatWindow* window;
    uint32_t kind;
    uintptr_t wParam;
    intptr_t lParam;
};
// Filled by Record during calls into the window layer. Its indexes mean something only relative to
// the last clear, so clear it directly before the step under test.
std::vector<tSeen> seen;

// Notes the message before passing it on. The default procedure can cause further messages, and a
// close is thus listed ahead of the destroy it leads to. Without the call to the default procedure
// a close would not destroy the window.
intptr_t Record(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam)
{
    seen.push_back({window, kind, wParam, lParam});
    return platWindow_DefaultProc(window, kind, wParam, lParam);
}

// Keeps the order of arrival within the kind. It serves where several windows hear the same
// message and their order among each other is not part of the check.
std::vector<tSeen> Of(uint32_t kind)
{
    std::vector<tSeen> out;
    for (const tSeen& s : seen)
        if (s.kind == kind) out.push_back(s);
    return out;
}

intptr_t W(const tPlatWindow* w)
{
    return reinterpret_cast<intptr_t>(w);
}

class Windows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver has to be named before startup, which is where it is chosen.
        platTest_SetHeadless("dummy");
        ASSERT_EQ(platWindow_Startup(), 1);
        platEvents_Clear();
        seen.clear();
    }
    void TearDown() override
    {
        // Shut down first and clear second, so that whatever the shutdown leaves in the queue is
        // dropped too.
        platWindow_Shutdown();
        platEvents_Clear();
    }
};

TEST_F(Windows, CreationActivatesAVisibleWindow)
{
    EXPECT_EQ(platWindow_IsHeadless(), 1);
    tPlatWindow* main = platWindow_Create("main", PLATWINDOW_POPUP | PLATWINDOW_VISIBLE, 0, 0, Record);
    ASSERT_NE(main, nullptr);
    // The three messages arrive during the create call itself; no event was peeked or dispatched
    // yet.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, PLATMSG_CREATE);
    EXPECT_EQ(seen[1].kind, PLATMSG_ACTIVATEAPP);
    EXPECT_EQ(seen[1].wParam, 1u);
    EXPECT_EQ(seen[2].kind, PLATMSG_ACTIVATE);
    EXPECT_EQ(seen[2].wParam, PLATWA_ACTIVE);
    // No window of the program was active before, so there is none to name.
    EXPECT_EQ(seen[2].lParam, 0);
    EXPECT_EQ(platWindow_GetActive(), main);
    EXPECT_EQ(platWindow_First(), main);

    // A hidden window is created without taking the focus.
    seen.clear();
    tPlatWindow* hidden = platWindow_Create("hidden", PLATWINDOW_FRAMED, 200, 100, Record);
    ASSERT_NE(hidden, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(platWindow_GetActive(), main);
    // A framed window needs a real size: width 0 gives null, while the popup above was accepted
    // with 0 by 0.
    EXPECT_EQ(platWindow_Create("bad", PLATWINDOW_FRAMED, 0, 100, Record), nullptr);
}

TEST_F(Windows, FocusMovesNameTheOtherWindow)
{
    tPlatWindow* main = platWindow_Create("main", PLATWINDOW_POPUP | PLATWINDOW_VISIBLE, 0, 0, Record);
    // Created hidden, so main is still the active window when the focus is injected below.
    tPlatWindow* dialog = platWindow_Create("dialog", PLATWINDOW_FRAMED, 100, 100, Record);
    seen.clear();

    platTest_InjectFocus(dialog); // within the program: no application message
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(Of(PLATMSG_ACTIVATEAPP).empty());
    // The window losing the focus hears of it first, then the one gaining it, and each gets the
    // other in lParam.
    EXPECT_EQ(seen[0].window, main);
    EXPECT_EQ(seen[0].wParam, PLATWA_INACTIVE);
    EXPECT_EQ(seen[0].lParam, W(dialog));
    EXPECT_EQ(seen[1].window, dialog);
    EXPECT_EQ(seen[1].wParam, PLATWA_ACTIVE);
    EXPECT_EQ(seen[1].lParam, W(main));

    seen.clear();
    platTest_InjectFocus(nullptr); // to another program: every window hears it, the active one is left
    // Two windows exist, so the application message comes twice, with wParam 0. Only dialog was
    // active, so it alone is deactivated, and its lParam is 0 because the window gaining the focus
    // is not one of ours.
    ASSERT_EQ(Of(PLATMSG_ACTIVATEAPP).size(), 2u);
    EXPECT_EQ(Of(PLATMSG_ACTIVATEAPP)[0].wParam, 0u);
    ASSERT_EQ(Of(PLATMSG_ACTIVATE).size(), 1u);
    EXPECT_EQ(Of(PLATMSG_ACTIVATE)[0].window, dialog);
    EXPECT_EQ(Of(PLATMSG_ACTIVATE)[0].lParam, 0);
    EXPECT_EQ(platWindow_GetActive(), nullptr);

    seen.clear();
    platTest_InjectFocus(main);
    // Coming back takes two application messages, one for each window, and then the activation of
    // main.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, PLATMSG_ACTIVATEAPP);
    EXPECT_EQ(seen[2].window, main);
    EXPECT_EQ(seen[2].wParam, PLATWA_ACTIVE);
    seen.clear();
    platTest_InjectFocus(main); // no move, no message
    EXPECT_TRUE(seen.empty());
}

TEST_F(Windows, DestroyedWindowsHearNothingMore)
{
    tPlatWindow* w = platWindow_Create("w", PLATWINDOW_FRAMED, 100, 100, Record);
    // Posted before the close, so it still reaches the window: the list below reads user message,
    // close, destroy.
    platEvents_Post(w, PLATMSG_USER, 0, 0);
    platTest_InjectClose(w);
    tPlatMessage m;
    seen.clear();
    while (platEvents_Peek(&m, PLATEVENTS_REMOVE))
        platEvents_Dispatch(&m); // the close destroys it through the default procedure
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].kind, PLATMSG_CLOSE);
    EXPECT_EQ(seen[2].kind, PLATMSG_DESTROY);
    EXPECT_EQ(platWindow_IsWindow(w), 0);

    seen.clear();
    // Posting to a destroyed window still queues a message that can be peeked. It is the dispatch
    // that drops it, answering 0 without calling the old procedure.
    platEvents_Post(w, PLATMSG_USER, 0, 0);
    ASSERT_TRUE(platEvents_Peek(&m, PLATEVENTS_REMOVE));
    EXPECT_EQ(platEvents_Dispatch(&m), 0);
    EXPECT_EQ(platWindow_Send(w, PLATMSG_USER, 0, 0), 0);
    platWindow_Destroy(w);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(platWindow_IsWindow(nullptr), 0);
}

TEST_F(Windows, DefaultAnswers)
{
    tPlatWindow* w = platWindow_Create("w", PLATWINDOW_FRAMED, 100, 100, nullptr);
    platWindow_SetCursor(PLATCURSOR_NONE);
    // The low 16 bits of lParam carry the hit-test code and the bits above them the mouse message.
    // The shift binds tighter than the bitwise or, so no parentheses are needed.
    EXPECT_EQ(platWindow_Send(w, PLATMSG_SETCURSOR, 0, 2 | PLATMSG_MOUSEMOVE << 16),
              0); // not the client area
    EXPECT_EQ(platWindow_GetCursor(), PLATCURSOR_NONE);
    EXPECT_EQ(platWindow_Send(w, PLATMSG_SETCURSOR, 0, PLATHT_CLIENT | PLATMSG_MOUSEMOVE << 16), 1);
    EXPECT_EQ(platWindow_GetCursor(), PLATCURSOR_ARROW);
    EXPECT_EQ(platWindow_Send(w, PLATMSG_ERASEBKGND, 0, 0), 1);

    // The counted cursor.
    EXPECT_EQ(platWindow_ShowCursor(0), -1);
    // The count starts at 0, goes down with each hide and up with each show. Two of each bring it
    // back to 0.
    EXPECT_EQ(platWindow_ShowCursor(0), -2);
    EXPECT_EQ(platWindow_ShowCursor(1), -1);
    EXPECT_EQ(platWindow_ShowCursor(1), 0);

    // One paint however often the window is invalidated, until the paint is taken.
    platWindow_Invalidate(w);
    platWindow_Invalidate(w);
    tPlatMessage m;
    int paints = 0;
    while (platEvents_Peek(&m, PLATEVENTS_REMOVE))
        paints += m.kind == PLATMSG_PAINT;
    EXPECT_EQ(paints, 1);
    // Taking the paint out of the queue must end the pending state, or this invalidation would be
    // swallowed like the second one above.
    platWindow_Invalidate(w);
    EXPECT_TRUE(platEvents_Peek(&m, PLATEVENTS_REMOVE));
    EXPECT_EQ(m.kind, PLATMSG_PAINT);
}

TEST_F(Windows, HeadlessMessageBoxesTakeTheDefault)
{
    // Visible and therefore active: a box that really opened would take the focus and leave
    // messages in the list.
    tPlatWindow* w = platWindow_Create("w", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 100, 100, Record);
    seen.clear();
    EXPECT_EQ(platWindow_MessageBox(w, "Title", "Text", PLATMB_STYLE_OK), PLATMB_OK);
    EXPECT_EQ(platWindow_MessageBox(w, "Title", "Text", PLATMB_STYLE_YESNO | PLATMB_ICON_ERROR), PLATMB_YES);
    EXPECT_EQ(platSystem_MessageBox("Title", "Text", PLATMB_STYLE_OKCANCEL), PLATMB_OK);
    EXPECT_TRUE(seen.empty()); // nothing was shown, so nothing lost the focus
}

// No window system reachable: the environment of a machine without a display.
struct NoDisplay
{
    ScopedEnv x11{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv driver{"SDL_VIDEODRIVER", nullptr};
    // A destructor's body runs before the members are destroyed, so the driver is reset first and
    // the saved environment is put back last.
    ~NoDisplay() { platTest_SetVideoDriver(nullptr); }
};

TEST(platWindow, WithoutADisplayStartupFailsUnlessAHeadlessDriverWasAskedFor)
{
    // Must be a named variable. A temporary would restore the environment at the end of this
    // statement.
    NoDisplay none;
    {
        // A window system named but not there.
        platTest_SetVideoDriver("x11");
        testing::internal::CaptureStderr();
        EXPECT_EQ(platWindow_Startup(), 0);
        // A reverse search from position 0 can match only at the start, so 0 means that the output
        // begins with this text.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("No display: ", 0), 0u);
        EXPECT_EQ(platWindow_IsStarted(), 0);
    }
    {
        // Nothing named: SDL's own choice must not be a driver that shows nothing.
        platTest_SetVideoDriver(nullptr);
        testing::internal::CaptureStderr();
        const int started = platWindow_Startup();
        const std::string printed = testing::internal::GetCapturedStderr();
        // Either outcome is accepted, since it depends on the machine, but each has its own
        // condition: a started layer must not be headless, and a failed one must say why.
        if (started)
        {
            EXPECT_EQ(platWindow_IsHeadless(), 0) << "a driver that shows nothing was taken unasked";
            platWindow_Shutdown();
        }
        else
            EXPECT_NE(printed.find("No display: "), std::string::npos);
        EXPECT_EQ(platWindow_IsStarted(), 0);
    }
    // Asked for by name, in any case and in a list of choices, a headless driver is a display.
    for (const char* asked : {"offscreen", "dummy", "x11,offscreen"})
    {
        platTest_SetVideoDriver(asked);
        EXPECT_EQ(platWindow_Startup(), 1) << asked;
        EXPECT_EQ(platWindow_IsHeadless(), 1) << asked;
        platWindow_Shutdown();
    }
}

TEST(platWindow, OneInstanceAtATime)
{
    TestFolder user;
    platWindow_SetInstanceFolder(user.Path().c_str());
    EXPECT_EQ(platWindow_ClaimInstance("wKernel-Oriel Zenith"), 1);
    // The space in the name becomes an underscore in the file name, while the hyphen and the
    // capitals stay.
    EXPECT_TRUE(user.Exists("wKernel-Oriel_Zenith.lock"));
    EXPECT_EQ(platWindow_ClaimInstance("wKernel-Oriel Zenith"), 0); // a second holder is refused
    platWindow_ReleaseInstance();
    EXPECT_EQ(platWindow_ClaimInstance("wKernel-Oriel Zenith"), 1);
    platWindow_ReleaseInstance();

    // The user folder by default: $XDG_DATA_HOME/orielzenith.
    platWindow_SetInstanceFolder(nullptr);
    {
        ScopedEnv data("XDG_DATA_HOME", user.Path("data").c_str());
        EXPECT_EQ(platWindow_ClaimInstance("x"), 1);
        EXPECT_TRUE(user.Exists("data/orielzenith/x.lock"));
        platWindow_ReleaseInstance();
    }

    // A lock that cannot be made does not keep the program from starting; the message names the
    // file that was tried.
    platWindow_SetInstanceFolder("/proc/no/such/folder");
    testing::internal::CaptureStderr();
    // The answer is 1 although no lock is held, so no release follows.
    EXPECT_EQ(platWindow_ClaimInstance("x"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot create the instance lock /proc/no/such/folder/x.lock\n");
    platWindow_SetInstanceFolder(nullptr);

    // Without a user folder no file is tried, and the message names none.
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(platWindow_ClaimInstance("x"), 1);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.find(".lock"), std::string::npos) << printed;
        EXPECT_NE(printed.find("No user folder"), std::string::npos) << printed;
        EXPECT_NE(printed.find("neither XDG_DATA_HOME nor HOME"), std::string::npos) << printed;
    }
    // A user folder that is a file: the message names it, and does not blame HOME.
    {
        // A plain file now stands where the folder would be created, so the variable is usable and
        // only the folder fails.
        user.Write("other/orielzenith", "a file");
        ScopedEnv data("XDG_DATA_HOME", user.Path("other").c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(platWindow_ClaimInstance("x"), 1);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(user.Path("other/orielzenith") + " cannot be made a folder"),
                  std::string::npos)
            << printed;
        // This search would match inside XDG_DATA_HOME as well, so neither variable may be
        // mentioned.
        EXPECT_EQ(printed.find("HOME"), std::string::npos) << printed;
    }
}
} // namespace

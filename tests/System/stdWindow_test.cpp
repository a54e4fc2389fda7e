#include "stdWindow.h"

#include "stdWin95.h"

#include "platEvents.h"
#include "platTest.h"
#include "platWindow.h"

#include "support/scopedEnv.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A small game of the test's own: it logs what the window module calls, and its tick runs the
// step the test scripted for that tick.
std::string logged;
int ticks, shutdowns;
bool startupResult;
std::function<void(int)> onTick;
std::function<void()> onStartup;

int GameStartup(int argc, char** argv)
{
    logged += "S(";
    for (int i = 0; i < argc; ++i)
        logged += std::string(i ? "|" : "") + argv[i];
    logged += ")";
    if (onStartup) onStartup();
    return startupResult;
}

void GameShutdown()
{
    ++shutdowns;
    logged += "D";
}

void GameTick()
{
    ++ticks;
    logged += "T";
    if (onTick) onTick(ticks);
}

const tWindowGame GAME = {GameStartup, GameShutdown, GameTick};

tPlatWindow* Main()
{
    return stdWin95_GetWindow();
}

void CloseMain()
{
    platTest_InjectClose(Main());
}

int LogUser(tPlatWindow*, uint32_t message, uintptr_t wParam, intptr_t, intptr_t*)
{
    if (message == PLATMSG_USER) logged += "M" + std::to_string(wParam);
    if (message == PLATMSG_CHAR) logged += "C";
    return 0;
}

std::string dialogLog;
intptr_t DialogProc(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam)
{
    if (kind == PLATMSG_USER) dialogLog += "U";
    if (kind == PLATMSG_KEYDOWN) dialogLog += "K";
    if (kind == PLATMSG_CHAR) dialogLog += "C";
    return platWindow_DefaultProc(window, kind, wParam, lParam);
}

class Window : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder user; // tests run side by side: each has its own lock folder
    // As the system passes them: a word with a blank inside stays one word.
    char arguments[3][16] = {"orielzenith", "-frames", "3 4"};
    char* argv[4] = {arguments[0], arguments[1], arguments[2], nullptr};

    void SetUp() override
    {
        platTest_SetHeadless("dummy");
        platWindow_SetInstanceFolder(user.Path().c_str());
        logged.clear();
        dialogLog.clear();
        ticks = shutdowns = 0;
        startupResult = true;
        onTick = nullptr;
        onStartup = nullptr;
        stdWindow_SetGame(&GAME);
    }
    void TearDown() override
    {
        stdWindow_SetGame(nullptr);
        stdWindow_RemoveMessageHandler(LogUser);
        stdWindow_SetSuspendResume(nullptr, nullptr);
        platWindow_SetInstanceFolder(nullptr);
    }
    int Run() { return stdWindow_Run(3, argv, "Window test"); }
};

TEST_F(Window, IdleTurnsTickOnceAndDestroyEndsTheLoop)
{
    onStartup = [] { stdWindow_AddMessageHandler(LogUser); };
    onTick = [](int n)
    {
        if (n <= 3) platEvents_Post(Main(), PLATMSG_USER, n, 0); // a message every tick: ticks alternate
        if (n == 4) platEvents_Post(Main(), PLATMSG_USER, 8, 0), platEvents_Post(Main(), PLATMSG_USER, 9, 0);
        if (n == 7) CloseMain(); // idle in between: the tick runs turn after turn
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(logged, "S(orielzenith|-frames|3 4)TM1TM2TM3TM8M9TTTD");
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(Main(), nullptr);
    EXPECT_EQ(stdWindow_active, 0);
}

TEST_F(Window, HideAndShowTheMainWindow)
{
    static int shownBefore, hidden, shownAgain;
    shownBefore = hidden = shownAgain = -1;
    onTick = [](int n)
    {
        if (n != 1) return;
        shownBefore = platWindow_IsShown(Main());
        stdWindow_Hide();
        hidden = platWindow_IsShown(Main());
        stdWindow_Show();
        shownAgain = platWindow_IsShown(Main());
        CloseMain();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shownBefore, 1);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(shownAgain, 1);
}

TEST_F(Window, QuitCodeIsTheResult)
{
    onTick = [](int) { platEvents_PostQuit(7); };
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(shutdowns, 0); // only the window's destruction shuts the game down
    // The quit ended that run alone: a menu loop run later in the process (another run of the game)
    // does not see it and end the process.
    EXPECT_EQ(stdWindow_QuitTaken(), 0);
}

TEST_F(Window, FailedStartupEndsAtOnceWithAFailure)
{
    startupResult = false;
    EXPECT_EQ(Run(), STDWINDOW_EXIT_FAILURE);
    EXPECT_EQ(logged, "S(orielzenith|-frames|3 4)");
}

TEST_F(Window, WithoutADisplayTheGameNeverStarts)
{
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    platTest_SetVideoDriver("x11");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), STDWINDOW_EXIT_FAILURE);
    const std::string printed = testing::internal::GetCapturedStderr();
    platTest_SetHeadless("dummy");
    EXPECT_EQ(logged, "");
    EXPECT_NE(printed.find("No display: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("without a window"), std::string::npos) << printed;
    // The lock is given back: the next run starts.
    startupResult = false;
    EXPECT_EQ(Run(), STDWINDOW_EXIT_FAILURE);
    EXPECT_EQ(logged, "S(orielzenith|-frames|3 4)");
}

TEST_F(Window, DialogsTakeTheirMessages)
{
    static tPlatWindow* dialog;
    onStartup = []
    {
        stdWindow_AddMessageHandler(LogUser);
        dialog = platWindow_Create("dialog", PLATWINDOW_FRAMED, 100, 50, DialogProc);
        EXPECT_EQ(stdWindow_AddDialog(dialog), 1);
    };
    onTick = [](int n)
    {
        if (n == 1)
        {
            platEvents_Post(dialog, PLATMSG_USER, 0, 0);
            platEvents_Post(Main(), PLATMSG_USER, 1, 0);
            platTest_InjectKey(dialog, 0x01, 1); // Escape: the dialog reads the key itself
        }
        if (n == 2)
        {
            EXPECT_EQ(stdWindow_RemoveDialog(dialog), 1);
            EXPECT_EQ(stdWindow_RemoveDialog(dialog), 0);
            platTest_InjectKey(dialog, 0x01, 0);
            platTest_InjectKey(dialog, 0x01, 1); // no longer a listed dialog: translated by the loop
        }
        if (n == 3) CloseMain();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(dialogLog, "UKKC");
    EXPECT_EQ(logged, "S(orielzenith|-frames|3 4)TM1TTD"); // the main window saw only its own message
}

TEST_F(Window, DialogListHoldsSixteen)
{
    std::vector<tPlatWindow*> fake;
    for (int i = 0; i < STDWINDOW_MAX_DIALOGS; ++i)
    {
        fake.push_back(reinterpret_cast<tPlatWindow*>(static_cast<intptr_t>(0x1000 + i * 16)));
        EXPECT_EQ(stdWindow_AddDialog(fake.back()), 1);
    }
    EXPECT_EQ(stdWindow_AddDialog(fake[0]), 0);
    EXPECT_EQ(stdWindow_RemoveDialog(fake[3]), 1);
    EXPECT_EQ(stdWindow_AddDialog(fake[3]), 1);
    for (tPlatWindow* f : fake)
        EXPECT_EQ(stdWindow_RemoveDialog(f), 1);
}

// Seventeen distinct handlers that log their letter; the one named in `taker` takes the message.
std::string chain;
int taker = -1;
template <int N> int Handler(tPlatWindow*, uint32_t message, uintptr_t, intptr_t, intptr_t* result)
{
    if (message != PLATMSG_USER) return 0;
    chain += static_cast<char>('a' + N);
    if (N != taker) return 0;
    *result = 40 + N;
    return 1;
}

template <int... N> std::vector<tWindowMessageHandler> Handlers(std::integer_sequence<int, N...>)
{
    return {Handler<N>...};
}

TEST_F(Window, HandlerChainRunsInSlotOrder)
{
    const std::vector<tWindowMessageHandler> h = Handlers(std::make_integer_sequence<int, 17>());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stdWindow_AddMessageHandler(h[i]), 1);
    EXPECT_EQ(stdWindow_AddMessageHandler(h[16]), 0); // the 17th is refused
    auto offer = []
    {
        chain.clear();
        return stdWindow_WndProc(nullptr, PLATMSG_USER, 0, 0);
    };
    EXPECT_EQ(offer(), 0);
    EXPECT_EQ(chain, "abcdefghijklmnop");

    // Removing slot 0 leaves a hole; the others keep answering, and the next addition fills the hole.
    stdWindow_RemoveMessageHandler(h[0]);
    stdWindow_RemoveMessageHandler(h[0]);  // not in the chain any more: nothing changes
    stdWindow_RemoveMessageHandler(h[16]); // never added: nothing changes
    offer();
    EXPECT_EQ(chain, "bcdefghijklmnop");
    EXPECT_EQ(stdWindow_AddMessageHandler(h[16]), 1);
    EXPECT_EQ(stdWindow_AddMessageHandler(h[0]), 0); // full again
    offer();
    EXPECT_EQ(chain, "qbcdefghijklmnop");

    // The first taker ends the search and its result is the answer.
    taker = 3;
    EXPECT_EQ(offer(), 43);
    EXPECT_EQ(chain, "qbcd");
    taker = -1;

    // The destruction is never offered to the chain; it shuts the game down and posts the quit.
    chain.clear();
    stdWindow_WndProc(nullptr, PLATMSG_DESTROY, 0, 0);
    EXPECT_EQ(chain, "");
    EXPECT_EQ(shutdowns, 1);
    tPlatMessage m;
    ASSERT_TRUE(platEvents_Peek(&m, PLATEVENTS_REMOVE));
    EXPECT_EQ(m.kind, PLATMSG_QUIT);
    EXPECT_EQ(m.wParam, 0u);

    for (tWindowMessageHandler handler : h)
        stdWindow_RemoveMessageHandler(handler);
    offer();
    EXPECT_EQ(chain, "");
}

int suspends, resumes;
int Suspend()
{
    ++suspends;
    return 1;
}
int Resume()
{
    ++resumes;
    return 1;
}

TEST_F(Window, SuspendAndResumeOncePerTransition)
{
    static tPlatWindow* dialog;
    static std::vector<int> active;
    active.clear();
    suspends = resumes = 0;
    onStartup = []
    {
        dialog = platWindow_Create("dialog", PLATWINDOW_FRAMED, 100, 50, DialogProc);
        stdWindow_SetSuspendResume(Suspend, Resume);
    };
    onTick = [](int n)
    {
        switch (n)
        {
        case 1:
            active.push_back(stdWindow_active);
            platTest_InjectFocus(dialog); // the program's own dialog: suspend
            active.push_back(stdWindow_active);
            platTest_InjectFocus(dialog);
            EXPECT_EQ(suspends, 1);
            platTest_InjectFocus(Main()); // back: resume
            platTest_InjectFocus(Main());
            EXPECT_EQ(resumes, 1);
            active.push_back(stdWindow_active);
            break;
        case 2:
            platTest_InjectFocus(nullptr); // another program: no suspend, and nothing to resume after
            active.push_back(stdWindow_active);
            platTest_InjectFocus(Main());
            EXPECT_EQ(suspends, 1);
            EXPECT_EQ(resumes, 1);
            break;
        case 3:
            stdWindow_SetWindowed(0, 320, 200); // a framed window never suspends
            EXPECT_EQ(stdWindow_fullScreen, 0);
            platTest_InjectFocus(dialog);
            platTest_InjectFocus(Main());
            EXPECT_EQ(suspends, 1);
            stdWindow_SetWindowed(1, 0, 0);
            platTest_InjectFocus(dialog);
            EXPECT_EQ(suspends, 2);
            CloseMain();
            break;
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(active, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(resumes, 1);
    tWindowCallback s = nullptr, r = nullptr;
    stdWindow_GetSuspendResume(&s, &r);
    EXPECT_EQ(s, Suspend);
    EXPECT_EQ(r, Resume);
}

TEST_F(Window, RepeatedActivationMessagesSuspendAndResumeOnce)
{
    // The system may tell the window the same activation state twice in a row (a box opened over a
    // dialog, a click on an already active window): only a change of state is a transition.
    static tPlatWindow* dialog;
    suspends = resumes = 0;
    onStartup = []
    {
        dialog = platWindow_Create("dialog", PLATWINDOW_FRAMED, 100, 50, DialogProc);
        stdWindow_SetSuspendResume(Suspend, Resume);
    };
    onTick = [](int)
    {
        const intptr_t other = reinterpret_cast<intptr_t>(dialog);
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_INACTIVE, other);
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_INACTIVE, other);
        EXPECT_EQ(suspends, 1);
        EXPECT_EQ(stdWindow_active, 0);
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_ACTIVE, other);
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_ACTIVE, other);
        EXPECT_EQ(resumes, 1);
        EXPECT_EQ(stdWindow_active, 1);
        // A click that activates resumes as well, once.
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_INACTIVE, other);
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_CLICKACTIVE, 0);
        platWindow_Send(Main(), PLATMSG_ACTIVATE, PLATWA_CLICKACTIVE, 0);
        EXPECT_EQ(suspends, 2);
        EXPECT_EQ(resumes, 2);
        CloseMain();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(suspends, 2);
    EXPECT_EQ(resumes, 2);
}

TEST_F(Window, NestedLoopsPumpAndSeeTheQuit)
{
    static int inner;
    inner = 0;
    onTick = [](int n)
    {
        if (n != 1)
        {
            if (n == 4) CloseMain();
            return;
        }
        // A modal loop inside the tick, as a menu runs: it pumps until the quit is taken.
        int result = 0;
        while (!stdWindow_QuitTaken())
        {
            result = stdWindow_PumpMessages();
            ++inner;
        }
        EXPECT_EQ(result, 0);
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(inner, 4); // three idle turns that ticked, and the turn that took close and quit
}

TEST_F(Window, SecondCopyEndsWithMinusOne)
{
    platWindow_SetInstanceFolder(user.Path().c_str());
    ASSERT_EQ(platWindow_ClaimInstance("wKernel-Window test"), 1);
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "Another copy");
    EXPECT_EQ(ticks, 0);
    platWindow_ReleaseInstance();
}
} // namespace

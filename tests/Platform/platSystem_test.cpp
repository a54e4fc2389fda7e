// The process's end: a test's exit hook decides the code a program that quits ends it with.

#include "platSystem.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The code a child process ends with after platSystem_Exit(code), the hook set or not.
int ChildExitCode(int code, int (*hook)(int))
{
    const pid_t child = fork();
    if (child == 0)
    {
        platTest_SetExitHook(hook);
        platSystem_Exit(code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(PlatSystemExit, TheHookGivesTheCodeTheProcessEndsWith)
{
    struct Case
    {
        int code;
        int (*hook)(int);
        int expected;
    };
    const Case cases[] = {
        {0, nullptr, 0},
        {3, nullptr, 3},
        {0, [](int) { return 1; }, 1},                // a failed test's process never ends with 0
        {3, [](int code) { return code; }, 3},        // a hook that keeps the program's own code
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChildExitCode(c.code, c.hook), c.expected) << c.code;
    EXPECT_EQ(platTest_ExitCode(5), 5) << "no hook in this process";
}
} // namespace

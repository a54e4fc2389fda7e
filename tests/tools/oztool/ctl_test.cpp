// oztool ctl: a control set of the default bindings or of a bindings text, shown back binding by binding;
// a set cut short or of another version is refused with a message.

#include "runTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using CtlToolTest = ToolTest;

TEST_F(CtlToolTest, ASetOfItsOwnBindingsShowsThemBack)
{
    const std::string bindings = Put("bindings.txt", "flags=12\n"
                                                     "bind 4 57 0x2\n"
                                                     "bind 4 45 0x6\n"
                                                     "bind 23 67 0x2 3.000000\n"
                                                     "bind 90 1 0x2\n"
                                                     "end.\n");
    const std::string set = (scratch / "set0000.ctl").string();
    const ToolRun make = RunTool(scratch, {"ctl", "make", set, "--name", "Jumpy", "--bindings", bindings});
    ASSERT_EQ(0, make.exitCode) << make.err;
    const ToolRun info = RunTool(scratch, {"ctl", "info", set});
    ASSERT_EQ(0, info.exitCode) << info.err;
    // A key's sensitivity is not kept, and a line of no function is left out.
    EXPECT_EQ(info.out, "version 1\nname Jumpy\nflags 0x12\n"
                        "bind JUMP key 57 flags 0x2 sensitivity 0\n"
                        "bind JUMP key 45 flags 0x6 sensitivity 0\n"
                        "bind GAMESAVE key 67 flags 0x2 sensitivity 0\n");

    std::ifstream in(set, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string version2 = bytes;
    version2[0] = 2;
    for (const std::string& damaged : {bytes.substr(0, 100), version2, bytes.substr(0, 132) + "no flags\n"})
    {
        const ToolRun run = RunTool(scratch, {"ctl", "info", Put("damaged.ctl", damaged)});
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.err.find("is no control set of version 1")) << run.err;
    }
    // The defaults make a set too; a name of 64 characters does not fit.
    EXPECT_EQ(0, RunTool(scratch, {"ctl", "make", (scratch / "d.ctl").string()}).exitCode);
    EXPECT_EQ(1, RunTool(scratch, {"ctl", "make", (scratch / "e.ctl").string(), "--name", std::string(64, 'x')}).exitCode);
}

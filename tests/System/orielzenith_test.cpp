// The program itself, run as a user runs it: its exit code and what it prints, with or without a
// display. The program is the build's own, beside the test programs.

#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct ProgramRun
{
    int exitCode = -1;
    std::string err;
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

fs::path ProgramPath()
{
    // build/<flavour>/tests/test_System -> build/<flavour>/src/orielzenith
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "orielzenith";
}

class Program : public ::testing::Test
{
protected:
    TestFolder folder;

    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath() << " is not built";
    }

    // Runs the program with the environment settings given (NAME=value, or -u NAME) and the
    // arguments, each passed as one word. A program that does not end within ten seconds is
    // stopped and reported with exit code 124.
    ProgramRun Run(const std::vector<std::string>& environment, const std::vector<std::string>& args) const
    {
        const fs::path err = fs::path(folder.Path()) / "program.err", code = fs::path(folder.Path()) / "program.code";
        // Its own user folder: the instance lock of one test never meets another's.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              Quote("XDG_DATA_HOME=" + folder.Path("data"));
        for (const std::string& setting : environment)
            command += " " + (setting.rfind("-u ", 0) == 0 ? "-u " + Quote(setting.substr(3)) : Quote(setting));
        command += " timeout -s KILL 10 " + Quote(ProgramPath().string());
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " >/dev/null 2>" + Quote(err.string()) + "; echo $? >" + Quote(code.string());
        ProgramRun run;
        if (std::system(command.c_str()) != 0) return run;
        run.exitCode = std::atoi(Read(code).c_str());
        run.err = Read(err);
        return run;
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(Program, WithoutADisplayItStopsAtOnceWithAFailure)
{
    // A window system named but unreachable, and none named at all (SDL would fall back on a driver
    // that shows nothing): either way the program says so and fails, whatever -frames asks.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"SDL_VIDEODRIVER=x11"}, std::vector<std::string>{}})
    {
        const ProgramRun run = Run(environment, {"-frames", "1000000"});
        const std::string name = environment.empty() ? "no driver" : environment[0];
        EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
        EXPECT_NE(run.err.find("No display: "), std::string::npos) << name << "\n" << run.err;
    }
}

TEST_F(Program, AHeadlessDriverAskedForRunsTheFramesAndEnds)
{
    const ProgramRun run = Run({"SDL_VIDEODRIVER=dummy"}, {"-frames", "3"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}
} // namespace

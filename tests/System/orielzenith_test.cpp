// The program itself, run as a user runs it: its exit code and what it prints, with or without a
// display. The program is the build's own, beside the test programs.

#include "support/sampleGame.h"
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
        ASSERT_FALSE(sampleGame::Path().empty()) << "the sample game folder could not be built";
    }

    // Runs the program with the environment settings given (NAME=value, or -u NAME) and the
    // arguments, each passed as one word. A program that does not end within a minute is
    // stopped and reported with exit code 137.
    ProgramRun Run(const std::vector<std::string>& environment, const std::vector<std::string>& args) const
    {
        const fs::path err = fs::path(folder.Path()) / "program.err", code = fs::path(folder.Path()) / "program.code";
        // Its own user folder: the instance lock of one test never meets another's. It runs in the
        // sample episode's game folder: the game starts its menus, which need their fonts and pictures.
        std::string command = "cd " + Quote(sampleGame::Path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                              Quote("XDG_DATA_HOME=" + folder.Path("data"));
        for (const std::string& setting : environment)
            command += " " + (setting.rfind("-u ", 0) == 0 ? "-u " + Quote(setting.substr(3)) : Quote(setting));
        command += " timeout -s KILL 60 " + Quote(ProgramPath().string());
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
    // Options are words without regard to case.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-frames", "3"},
                                                 std::vector<std::string>{"-FRAMES", "0"},
                                                 std::vector<std::string>{"-Frames", "9", "-frames", "2"}})
    {
        const ProgramRun run = Run({"SDL_VIDEODRIVER=dummy"}, args);
        EXPECT_EQ(run.exitCode, 0) << args[0] << " " << args[1] << "\n" << run.err;
    }
}

const std::string BANNER_START = "\nCobalt Tides II: Oriel Zenith v1.00 \n";

TEST_F(Program, AWordItDoesNotKnowEndsWithTheBannerAndCodeThree)
{
    // "-frames 3" given as one word (quoted in the shell) is one word, not an option and its value.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-frames", "3", "extra"},
          std::vector<std::string>{"-frames 3"}, std::vector<std::string>{"/frames", "3"}})
    {
        const ProgramRun run = Run({"SDL_VIDEODRIVER=dummy"}, args);
        EXPECT_EQ(run.exitCode, 3) << args[0] << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("Error in arguments.\n" + BANNER_START, 0), 0u) << args[0] << "\n" << run.err;
    }
}

TEST_F(Program, ABadFrameCountIsABadCommandLine)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-frames"}, std::vector<std::string>{"-frames", "many"},
          std::vector<std::string>{"-frames", "-1"}, std::vector<std::string>{"-frames", "1000001"},
          std::vector<std::string>{"-frames", "3x"}, std::vector<std::string>{"-frames", ""},
          std::vector<std::string>{"-frames", " 3"}})
    {
        const ProgramRun run = Run({"SDL_VIDEODRIVER=dummy"}, args);
        const std::string name = args.size() > 1 ? args[1] : "(nothing)";
        EXPECT_EQ(run.exitCode, 3) << name << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("-frames needs a number of pictures from 0 to 1000000.\n" + BANNER_START, 0), 0u)
            << name << "\n" << run.err;
    }
    // The whole banner: a version line, the maker's line, the build line and two empty lines.
    const ProgramRun run = Run({"SDL_VIDEODRIVER=dummy"}, {"-frames", "x"});
    const size_t start = run.err.find(BANNER_START);
    ASSERT_NE(start, std::string::npos);
    const std::string rest = run.err.substr(start + BANNER_START.size());
    EXPECT_EQ(rest.rfind("Copyright (c) Fenwarde Entertainment Company. All rights reserved.\nBuild ", 0), 0u) << rest;
    EXPECT_EQ(rest.size() - rest.find("\n\n\n"), 3u) << rest;
}
} // namespace

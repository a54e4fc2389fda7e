// oztool save: a saved game written at the end of a played run of the sample level, shown with its
// header and one line per record; a file cut short or of another version is refused with a message.

#include "runTool.h"

#include "support/sampleGame.h"
#include "support/saveDamage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class SaveToolTest : public ToolTest
{
protected:
    void SetUp() override { ASSERT_FALSE(sampleGame::Path().empty()) << "the sample game folder could not be built"; }
};

TEST_F(SaveToolTest, APlayedLevelsSaveShowsItsHeaderAndRecords)
{
    const std::string save = (scratch / "run.ozs").string();
    const ToolRun play = RunTool(scratch, {"play", sampleGame::Path(), "sample.ozl", "--seconds", "2", "--save", save});
    ASSERT_EQ(0, play.exitCode) << play.err;
    const ToolRun info = RunTool(scratch, {"save", "info", save});
    ASSERT_EQ(0, info.exitCode) << info.err;
    EXPECT_EQ(0u, info.out.find("version 6\nepisode sample\nlevel sample.ozl\nhealth 100 of 100\ndescription sample.ozl~oztool play\n"
                                "game episode sample entry 0\nworld sample.ozl at "))
        << info.out;
    // The player's whole record comes first; the world ends with the global state, and the game's
    // records follow it: the local player's blade and character, its first-person model, the waggle,
    // the armed actors' blades and the target marker last.
    EXPECT_NE(std::string::npos, info.out.find("record 0: id 12 length ")) << info.out;
    const size_t global = info.out.find(": id 31 length ");
    ASSERT_NE(std::string::npos, global) << info.out;
    EXPECT_NE(std::string::npos, info.out.find(": id 49 length 114\n", global)) << info.out;
    EXPECT_NE(std::string::npos, info.out.find(": id 58 length 132\n", global)) << info.out;
    EXPECT_NE(std::string::npos, info.out.find(": id 54 length 16\n", global)) << info.out;
    const size_t last = info.out.rfind("record ");
    ASSERT_NE(std::string::npos, last);
    EXPECT_NE(std::string::npos, info.out.find(": id 53 length 10\n", last)) << info.out;
    EXPECT_NE(std::string::npos, info.out.find(" records\n", last)) << info.out;

    // Damaged copies.
    std::ifstream in(save, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const struct
    {
        const char* what;
        std::string bytes;
        const char* message;
    } damaged[] = {
        {"cut in the header", bytes.substr(0, 100), "is no saved game of version 6"},
        {"cut before the records", bytes.substr(0, 1600), "cut short before its records"},
        {"cut before the end record", bytes.substr(0, bytes.size() - 8), "ends without its end record"},
        {"cut inside a record", bytes.substr(0, bytes.size() - 20), "is damaged"},
        {"data after the end", bytes + "x", "data after its end record"},
        {"version 5", std::string("\x05", 1) + bytes.substr(1), "is no saved game of version 6"},
    };
    for (const auto& c : damaged)
    {
        const std::string path = Put("damaged.ozs", c.bytes);
        const ToolRun run = RunTool(scratch, {"save", "info", path});
        EXPECT_EQ(1, run.exitCode) << c.what;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << c.what << ": " << run.err;
    }
    EXPECT_NE(0, RunTool(scratch, {"save", "dump", save}).exitCode);
}

// The engine reader's rules, applied by the tool to a save of the sample level damaged in twenty ways
// (cut at every 1/64, flipped bytes, huge and negative lengths, another version, another level or
// episode, an end record with a length, a folder, a pipe, a file larger than a save): each is refused
// with a message and an exit code of 1, never a crash or a wait; the good save still reads after them.
TEST_F(SaveToolTest, EveryDamagedSaveIsRefusedWithAMessage)
{
    const std::string save = (scratch / "run.ozs").string();
    const ToolRun play = RunTool(scratch, {"play", sampleGame::Path(), "sample.ozl", "--seconds", "1", "--save", save});
    ASSERT_EQ(0, play.exitCode) << play.err;
    std::ifstream in(save, std::ios::binary);
    const std::vector<uint8_t> good{std::istreambuf_iterator<char>(in), {}};
    const std::string damaged = (scratch / "damaged.ozs").string();
    for (const saveDamage::Damage& d : saveDamage::Make(good))
    {
        ASSERT_TRUE(saveDamage::Put(d, damaged)) << d.what;
        // A tool that opened the pipe to read would wait there for a writer: this one comes and gives
        // it the good save, so such a tool ends, and reports it as a good save instead of refusing it.
        std::atomic<bool> done{false};
        std::thread writer(
            [&]
            {
                while (d.kind == saveDamage::PIPE && !done)
                {
                    const int fd = open(damaged.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd < 0)
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        continue;
                    }
                    fcntl(fd, F_SETFL, 0);
                    for (size_t at = 0; at < good.size();)
                    {
                        const ssize_t n = write(fd, good.data() + at, good.size() - at);
                        if (n <= 0) break;
                        at += static_cast<size_t>(n);
                    }
                    close(fd);
                    break;
                }
            });
        const ToolRun run = RunTool(scratch, {"save", "info", damaged});
        done = true;
        writer.join();
        EXPECT_EQ(1, run.exitCode) << d.what << ": " << run.err;
        EXPECT_EQ(0u, run.err.find("oztool: '" + damaged + "'")) << d.what << ": " << run.err;
    }
    std::filesystem::remove_all(damaged);
    EXPECT_EQ(0, RunTool(scratch, {"save", "info", save}).exitCode);
}

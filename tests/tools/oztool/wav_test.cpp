// oztool wav and snd: the sample episode's sounds build and read back through the engine's WAVE
// reader, a description error names its line, and a class file is shown as the engine reads it.

#include "runTool.h"

#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

// Runs the built oztool on files in a scratch folder and judges it by exit code, printed text and
// the files it writes. The wav test turns each description in the sample's sound folder into a
// .wav and has the tool read it back, then checks one bad description and one file of exact size.
// The snd test dumps a small class file with one bad line among good ones, then requires that the
// sample's own class files dump without a skipped line.
TEST(ozToolWav, TheSampleSoundsBuildAndReadBack)
{
    TestFolder folder;
    const fs::path scratch = folder.Path();
    const fs::path sample = OZ_SAMPLE_DIR;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(sample / "sound"))
    {
        const std::string out = (scratch / (entry.path().stem().string() + ".wav")).string();
        const ToolRun make = RunTool(scratch, {"wav", "make", entry.path().string(), out});
        ASSERT_EQ(0, make.exitCode) << entry.path() << make.err;
        const ToolRun info = RunTool(scratch, {"wav", "info", out});
        ASSERT_EQ(0, info.exitCode) << info.err;
        EXPECT_NE(std::string::npos, info.out.find("data ")) << info.out;
        ++count;
    }
    // Without a minimum count, an empty sound folder would let the loop above pass without testing
    // a file.
    EXPECT_GE(count, 5);
    folder.Write("bad.txt", "rate 22050\ntone 0.5\n");
    const ToolRun bad = RunTool(scratch, {"wav", "make", folder.Path("bad.txt"), folder.Path("bad.wav")});
    EXPECT_EQ(1, bad.exitCode);
    EXPECT_NE(std::string::npos, bad.err.find("bad.txt(2)")) << bad.err;
    folder.Write("short.txt", "tone 0.1 441 0.5\n");
    ASSERT_EQ(0, RunTool(scratch, {"wav", "make", folder.Path("short.txt"), folder.Path("short.wav")}).exitCode);
    // A 44-byte header, then 0.1 s at 22050 samples a second, which is 2205 samples of two bytes:
    // 4454 bytes in all. The description has no rate line, so this also pins the default rate.
    EXPECT_EQ(44u + 2205u * 2u, folder.Read("short.wav").size());
    EXPECT_NE(0, RunTool(scratch, {"wav", "--bogus"}).exitCode);
}

TEST(ozToolSnd, ADumpShowsModesAndSkippedLines)
{
    TestFolder folder;
    folder.Write("x.snd", "create a.wav\nnotamode b.wav\nmoving c.wav 400 1 5 0.5\n");
    const ToolRun dump = RunTool(folder.Path(), {"snd", "dump", folder.Path("x.snd")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_NE(std::string::npos, dump.out.find(" 1 create         a.wav                flags 0x40 min 0.5 max 2.5 volume 1"))
        << dump.out;
    EXPECT_NE(std::string::npos, dump.out.find("skipped: 'notamode' is no mode")) << dump.out;
    // The leading 5 is not the line number, as this is the third line of the file. The 400 from
    // the file comes back as 0x400, so flags are read as hexadecimal.
    EXPECT_NE(std::string::npos, dump.out.find(" 5 moving         c.wav                flags 0x400 min 1 max 5 volume 0.5"))
        << dump.out;
    const fs::path sample = OZ_SAMPLE_DIR;
    for (const auto& entry : fs::directory_iterator(sample / "snd"))
    {
        const ToolRun run = RunTool(folder.Path(), {"snd", "dump", entry.path().string()});
        EXPECT_EQ(0, run.exitCode) << entry.path();
        EXPECT_EQ(std::string::npos, run.out.find("skipped")) << entry.path() << run.out;
    }
}
} // namespace

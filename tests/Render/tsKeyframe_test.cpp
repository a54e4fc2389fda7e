// Keyframes read from text written here by hand, and the writer checked by reading its output back.

#include "tsKeyframe.h"

#include "support/countingAllocator.h"
#include "support/testFolder.h"
#include "support/testHost.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Node blocks stand in the order 2, 0 and slot 1 has none, though JOINTS is 3. Each entry takes
// two lines: number, frame, hexadecimal flags, position and rotation, then the rates of both. The
// tests edit this text by exact fragments, so a changed line or space here must be changed in
// their fragments too.
constexpr const char* WAVE = R"(# a hand-written keyframe
SECTION: HEADER
FLAGS 20
TYPE 0x1F
FRAMES 10
FPS 15.0
JOINTS 3

SECTION: MARKERS
MARKERS 2
2.5 1
9 4

SECTION: KEYFRAME NODES
NODES 2

NODE 2
MESH NAME Arm
ENTRIES 2
 0: 0 0x3 1 2 3 10 20 30
    0.5 0 0 1 0 0
 1: 5 0x0 4 5 6 -180 0 0
    0 0 0 0 0 0

NODE 0
MESH NAME body
ENTRIES 1
 0: 0 0x0 0 0 0 0 0 0
    0 0 0 0 0 0
)";

// Changes only the first match, so "ENTRIES 2" edits the block of node 2. A fragment that is not
// found fails the test but returns the text unchanged, and the test runs on.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class KeyframeTest : public ::testing::Test
{
protected:
    TestHost host;
    // Must follow host, whose table it is given. Both are built before the constructor body hands
    // that table to tsRender_Startup.
    CountingAllocator counting{&host.table};
    TestFolder folder;

    KeyframeTest() { tsRender_Startup(&host.table); }
    ~KeyframeTest() override { tsRender_Shutdown(); }

    // Returns the path by value; a caller's c_str() on it lasts until the end of the full
    // expression, long enough for the load call.
    std::string Save(const std::string& name, const std::string& text)
    {
        folder.Write(name, text);
        return folder.Path(name);
    }
};

TEST_F(KeyframeTest, ReadsHeaderMarkersAndNodeBlocksInAnyOrder)
{
    tsKeyframe kf;
    // kf.name keeps the file name alone, without the folder that Save puts before it.
    ASSERT_EQ(1, tsKeyframe_LoadEntry(Save("Wave.key", WAVE).c_str(), &kf)) << TestHost::errors;
    EXPECT_STREQ("Wave.key", kf.name);
    EXPECT_EQ(20u, kf.flags);
    EXPECT_EQ(0x1Fu, kf.type);
    EXPECT_EQ(10, kf.frames);
    EXPECT_EQ(15.0f, kf.fps);
    EXPECT_EQ(3, kf.joints);
    // The node array is sized by JOINTS (3), not by the 2 blocks, and is indexed by slot: the
    // first block in the text lands in nodes[2].
    ASSERT_EQ(3, kf.nodeCount);
    ASSERT_EQ(2, kf.markerCount);
    EXPECT_EQ(2.5f, kf.markerTimes[0]);
    EXPECT_EQ(1, kf.markerTypes[0]);
    EXPECT_EQ(9.0f, kf.markerTimes[1]);
    EXPECT_EQ(4, kf.markerTypes[1]);

    const tsKeyframeNode& arm = kf.nodes[2];
    // The text says "Arm"; mesh names are lower-cased on reading.
    EXPECT_STREQ("arm", arm.meshName);
    EXPECT_EQ(2, arm.nodeIndex);
    ASSERT_EQ(2, arm.entryCount);
    const tsKeyframeEntry& e = arm.entries[0];
    EXPECT_EQ(0.0f, e.frame);
    EXPECT_EQ(TSKEYFRAME_ENTRY_MOVES | TSKEYFRAME_ENTRY_TURNS, e.flags);
    EXPECT_EQ(3.0f, e.pos.z);
    EXPECT_EQ(30.0f, e.rot.z);
    EXPECT_EQ(0.5f, e.dpos.x);
    EXPECT_EQ(1.0f, e.drot.x);
    EXPECT_EQ(5.0f, arm.entries[1].frame);
    EXPECT_EQ(-180.0f, arm.entries[1].rot.x);
    EXPECT_EQ(1, kf.nodes[0].entryCount);
    // A slot no block names stays empty.
    EXPECT_EQ(0, kf.nodes[1].entryCount);
    EXPECT_EQ(nullptr, kf.nodes[1].entries);
    tsKeyframe_FreeEntry(&kf);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(KeyframeTest, FlagsAreDecimalAndMarkersOptional)
{
    struct Case
    {
        std::string flags;
        uint32_t expected;
    };
    // Decimal reading stops at the first character that is no digit: "0x0014" gives 0 because it
    // ends at the x, and "7abc" gives 7.
    const Case cases[] = {{"FLAGS 0x0014", 0}, {"FLAGS 20", 20}, {"FLAGS 7abc", 7}};
    for (const Case& c : cases)
    {
        tsKeyframe kf;
        ASSERT_EQ(1, tsKeyframe_LoadEntry(Save("f.key", Replace(WAVE, "FLAGS 20", c.flags)).c_str(), &kf));
        EXPECT_EQ(c.expected, kf.flags) << c.flags;
        tsKeyframe_FreeEntry(&kf);
    }
    const std::string noMarkers = Replace(WAVE, "SECTION: MARKERS\nMARKERS 2\n2.5 1\n9 4\n\n", "");
    tsKeyframe kf;
    ASSERT_EQ(1, tsKeyframe_LoadEntry(Save("m.key", noMarkers).c_str(), &kf));
    EXPECT_EQ(0, kf.markerCount);
    EXPECT_EQ(2, kf.nodes[2].entryCount);
    tsKeyframe_FreeEntry(&kf);
}

TEST_F(KeyframeTest, DamagedFilesAreRefusedWithTheirNameAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        std::string from, to;
    };
    // Each case makes one edit to a text that otherwise loads, so a refusal can be put down to
    // that edit. With 3 joints the slots are 0 to 2, which makes NODE 3 the first one out of
    // range. Turning "NODE 0" into "NODE 2" makes both blocks claim one slot, and "ENTRIES 1"
    // becoming 2 runs the last block into the end of the file.
    const Case cases[] = {
        {"nine markers", "MARKERS 2\n2.5 1\n9 4\n",
         "MARKERS 9\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n7 1\n8 1\n9 1\n"},
        {"markers out of time order", "MARKERS 2\n2.5 1\n9 4\n", "MARKERS 2\n9 1\n2.5 4\n"},
        {"no frames", "FRAMES 10", "FRAMES 0"},
        {"negative frames", "FRAMES 10", "FRAMES -4"},
        {"no frame rate", "FPS 15.0", "FPS 0"},
        {"negative frame rate", "FPS 15.0", "FPS -1"},
        {"too many joints", "JOINTS 3", "JOINTS 257"},
        {"negative joints", "JOINTS 3", "JOINTS -1"},
        {"more blocks than joints", "NODES 2", "NODES 4"},
        {"slot past the joints", "NODE 2", "NODE 3"},
        {"negative slot", "NODE 2", "NODE -1"},
        {"slot twice", "NODE 0", "NODE 2"},
        {"too many entries", "ENTRIES 2", "ENTRIES 4097"},
        {"entry count past the lines", "ENTRIES 1", "ENTRIES 2"},
        {"malformed entry", " 1: 5 0x0 4 5 6", " 1: 5 0x0 4 5 x"},
        {"entry flags not hexadecimal", "0x3 1 2 3", "0xg 1 2 3"},
        {"short rate line", "    0.5 0 0 1 0 0", "    0.5 0 0 1 0"},
        {"type not hexadecimal", "TYPE 0x1F", "TYPE zz"},
        {"no header section", "SECTION: HEADER\n", ""},
    };
    const int before = CountingAllocator::Live();
    for (const Case& c : cases)
    {
        // All cases share the name bad.key, so an error left from the case before would satisfy
        // the search below.
        TestHost::Clear();
        tsKeyframe kf;
        EXPECT_EQ(0, tsKeyframe_LoadEntry(Save("bad.key", Replace(WAVE, c.from, c.to)).c_str(), &kf)) << c.name;
        EXPECT_NE(std::string::npos, TestHost::errors.find("bad.key")) << c.name << ": " << TestHost::errors;
        // A refused load must leave the record in a state that can be freed, with the live count
        // back at its starting value.
        tsKeyframe_FreeEntry(&kf);
        EXPECT_EQ(before, CountingAllocator::Live()) << c.name;
    }

    std::vector<std::string> lines;
    std::istringstream in(WAVE);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string prefix;
    // Tries every prefix from the first line alone up to the one ending in "ENTRIES 1". The bound
    // of i + 2 leaves out the final entry's two lines, so even the longest prefix promises an
    // entry it does not hold.
    for (size_t i = 0; i + 2 < lines.size(); ++i)
    {
        prefix += lines[i] + "\n";
        tsKeyframe kf;
        EXPECT_EQ(0, tsKeyframe_LoadEntry(Save("cut.key", prefix).c_str(), &kf)) << i;
        tsKeyframe_FreeEntry(&kf);
        EXPECT_EQ(before, CountingAllocator::Live()) << i;
    }

    // The caller gets no pointer to free here, so tsKeyframe_Load itself has to release whatever
    // it allocated before failing.
    EXPECT_EQ(nullptr, tsKeyframe_Load(Save("bad.key", Replace(WAVE, "FPS 15.0", "FPS 0")).c_str()));
    EXPECT_EQ(nullptr, tsKeyframe_Load(folder.Path("missing.key").c_str()));
    EXPECT_EQ(before, CountingAllocator::Live());
}

TEST_F(KeyframeTest, WriteThenReadKeepsFlagsFramesAndWideNumbers)
{
    // A fractional frame shows that the writer does not round frame numbers to whole ones.
    std::string text = Replace(WAVE, " 1: 5 0x0", " 1: 5.25 0x0");
    tsKeyframe kf;
    ASSERT_EQ(1, tsKeyframe_LoadEntry(Save("in.key", text).c_str(), &kf));
    ASSERT_EQ(1, tsKeyframe_Write(folder.Path("one.key").c_str(), &kf, "in.key"));
    tsKeyframe back;
    ASSERT_EQ(1, tsKeyframe_LoadEntry(folder.Path("one.key").c_str(), &back)) << TestHost::errors;
    EXPECT_EQ(20u, back.flags);
    EXPECT_EQ(0x1Fu, back.type);
    EXPECT_EQ(10, back.frames);
    EXPECT_EQ(15.0f, back.fps);
    EXPECT_EQ(3, back.joints);
    ASSERT_EQ(2, back.markerCount);
    EXPECT_EQ(2.5f, back.markerTimes[0]);
    EXPECT_EQ(4, back.markerTypes[1]);
    ASSERT_EQ(2, back.nodes[2].entryCount);
    EXPECT_EQ(5.25f, back.nodes[2].entries[1].frame);
    // With eight decimals -180 takes 13 characters, the full column spacing of the written
    // numbers, so this shows that it does not run into the 6 before it.
    EXPECT_EQ(-180.0f, back.nodes[2].entries[1].rot.x);
    EXPECT_EQ(3u, back.nodes[2].entries[0].flags);
    EXPECT_EQ(1.0f, back.nodes[2].entries[0].drot.x);
    EXPECT_STREQ("arm", back.nodes[2].meshName);
    EXPECT_EQ(0, back.nodes[1].entryCount);

    // The file's first line quotes the keyframe's name, and back was read from one.key. Without
    // this copy the two files would differ there even with equal data.
    std::strcpy(back.name, kf.name);
    ASSERT_EQ(1, tsKeyframe_Write(folder.Path("two.key").c_str(), &back, "in.key"));
    // Equal bytes after a second round show that reading and writing again loses nothing the
    // writer puts out.
    EXPECT_EQ(folder.Read("one.key"), folder.Read("two.key"));
    const std::string written = folder.Read("one.key");
    EXPECT_EQ(0u, written.find("# KEYFRAME 'in.key' created from 'in.key'\n"));
    EXPECT_NE(std::string::npos, written.find("\nTYPE   0x1F\nFRAMES 10\nFPS    15.000\nJOINTS 3\n"));
    // The empty slot 1 is not written: two blocks are counted while JOINTS stays 3.
    EXPECT_NE(std::string::npos, written.find("\nNODES 2\n"));
    EXPECT_NE(std::string::npos, written.find("\n   0:        0   0x0003   1.00000000   2.00000000"));
    tsKeyframe_FreeEntry(&kf);
    tsKeyframe_FreeEntry(&back);
    EXPECT_EQ(0, CountingAllocator::Live());
}

// At namespace scope because the hooks are plain function pointers: their lambdas cannot capture
// locals.
tsKeyframe hooked;
tsKeyframe* hookFreed;

TEST_F(KeyframeTest, LoadAndFreeGoThroughTheHooksWhenSet)
{
    // Registering returns the hook set before, which is kept so that it can be put back.
    const tsKeyframeLoadHook oldLoad = tsKeyframe_RegisterLoader([](const char*) -> tsKeyframe* { return &hooked; });
    const tsKeyframeFreeHook oldFree = tsKeyframe_RegisterUnloader([](tsKeyframe* k) { hookFreed = k; });
    EXPECT_EQ(&hooked, tsKeyframe_Load("x.key"));
    // hooked was never allocated. The free hook replaces the normal release and just records the
    // pointer.
    tsKeyframe_Free(&hooked);
    EXPECT_EQ(&hooked, hookFreed);
    // Restored before the real load below, which would otherwise return hooked again, as would
    // loads in later tests.
    tsKeyframe_RegisterLoader(oldLoad);
    tsKeyframe_RegisterUnloader(oldFree);

    tsKeyframe* kf = tsKeyframe_Load(Save("w.key", WAVE).c_str());
    ASSERT_NE(nullptr, kf);
    tsKeyframe_Free(kf);
    tsKeyframe_Free(nullptr);
    EXPECT_EQ(0, CountingAllocator::Live());
    tsKeyframe init;
    tsKeyframe_Init(&init);
    EXPECT_STREQ("UNKNOWN", init.name);
}
} // namespace

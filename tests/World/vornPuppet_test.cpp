/*
 * Checks how puppet files become anim classes and how the keyframes they name are cached in
 * worlds. The first group of tests calls the loaders directly: Loading prepares a world with
 * arrays of a chosen size, and Read then writes a puppet file and loads it into that world, so
 * Loading has to come first. The second group loads whole world files and looks at the sections,
 * the progress reports and the memory counts that result. Many expectations rest on array sizes
 * chosen so that a slot is just free or just missing.
 */
#include "vornPuppet.h"

#include "worldTest.h"

#include "vornResource.h"

#include "tsKeyframe.h"

#include <vector>

using worldTest::Notice;

namespace
{
// Percentages in the order the loader reports them. The vector outlives a single test, so a test
// that compares it clears it before loading.
std::vector<float> progressSeen;
void RecordProgress(float percent)
{
    progressSeen.push_back(percent);
}
} // namespace

class vornPuppetTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // The frame counts differ, so a test can tell from the count alone which file a keyframe
        // came from.
        WriteKeyframe("3do/key/stand.key", 10);
        WriteKeyframe("3do/key/walk.key", 20);
        WriteKeyframe("3do/key/fire.key", 5);
        WriteKeyframe("3do/key/swim.key", 30);
    }

    // A world being loaded with room for `keyframes` keyframes and `classes` anim classes.
    vornWorld* Loading(uint32_t keyframes, uint32_t classes, bool isStatic = false)
    {
        vornWorld* world = BeginLoading(0, isStatic);
        // The arrays are made by hand because no section is read here. Each capacity has to match
        // its array, since the loaders take it as the limit: a further keyframe or class is
        // refused once it is reached.
        world->keyframes = static_cast<tsKeyframe*>(vornWorld_AllocArray(keyframes, sizeof(tsKeyframe)));
        world->keyframeCapacity = keyframes;
        world->animClasses = static_cast<vornAnimClass*>(vornWorld_AllocArray(classes, sizeof(vornAnimClass)));
        world->animClassCapacity = classes;
        return world;
    }

    // Classes are shared by file name, so a second call in the same world would return the class
    // already there and not one for the new text.
    vornAnimClass* Read(const std::string& text)
    {
        folder.Write("misc/pup/test.pup", text);
        return vornPuppet_LoadAnimClass("test.pup");
    }
};

TEST_F(vornPuppetTest, SubmodeNamesHaveTheirFixedIds)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"stand", 1},     {"walk", 2},     {"death", 7},     {"fire2", 18},  {"land", 20},
        {"activate", 23}, {"reserved", 28}, {"turnright", 32}, {"fidget", 33}, {"drawsaber", 42}};
    for (const auto& [name, id] : cases)
    {
        // Both directions are checked for a pair, so a name entered under a neighbour's id fails
        // whichever way it is looked up.
        EXPECT_EQ(id, vornPuppet_FindSubmode(name)) << name;
        EXPECT_STREQ(name, vornPuppet_SubmodeName(id)) << id;
    }
    // 0 is the answer for an unknown or null name and is itself no submode. The names end at 42,
    // so 43 is the first id past them.
    EXPECT_EQ(0, vornPuppet_FindSubmode("dance"));
    EXPECT_EQ(0, vornPuppet_FindSubmode(nullptr));
    EXPECT_EQ(nullptr, vornPuppet_SubmodeName(0));
    EXPECT_EQ(nullptr, vornPuppet_SubmodeName(43));
}

TEST_F(vornPuppetTest, SubmodeLinesTakeTheirKeyframeFlagsAndPriorities)
{
    // Four slots are one more than the three files used below, so no entry stays empty for want of
    // room.
    vornWorld* world = Loading(4, 2);
    vornAnimClass* c = Read("# a test class\n"
                            "mode=0\n"
                            "stand stand.key\n"
                            "walk walk.key 1 2\n"
                            "fire fire.key 14 3 5\n"
                            "death none 2 4\n"
                            "dance walk.key 1 1 1\n" // no such submode: skipped
                            "hit\n");                // too short: skipped
    ASSERT_NE(nullptr, c) << TestHost::errors;
    EXPECT_STREQ("test.pup", c->name);
    const vornAnimSubmode* mode = c->modes[0];
    // Slots are filled in the order in which files are first named, so stand.key gets the first
    // one.
    EXPECT_EQ(&world->keyframes[0], mode[1].keyframe);
    EXPECT_EQ(0u, mode[1].flags);
    EXPECT_EQ(0, mode[1].lowPriority);
    EXPECT_EQ(0, mode[1].highPriority);
    EXPECT_STREQ("walk.key", mode[2].keyframe->name);
    EXPECT_EQ(0x1u, mode[2].flags);
    EXPECT_EQ(2, mode[2].lowPriority);
    EXPECT_EQ(2, mode[2].highPriority); // the high priority defaults to the low one
    // Flags are hexadecimal: "14" starts at once and holds its last frame.
    EXPECT_EQ(VORNPUPPET_PLAY_NO_FADE_IN | VORNPUPPET_PLAY_END_HOLD, mode[8].flags);
    EXPECT_EQ(3, mode[8].lowPriority);
    EXPECT_EQ(5, mode[8].highPriority);
    // The word "none" gives an entry without a keyframe, but its flags are still taken.
    EXPECT_EQ(nullptr, mode[7].keyframe);
    EXPECT_EQ(VORNPUPPET_PLAY_END_STOP, mode[7].flags);
    EXPECT_EQ(nullptr, mode[12].keyframe);
    // An unknown name such as "dance" looks up as 0, so entry 0 would be filled if such a line
    // were not skipped.
    EXPECT_EQ(nullptr, mode[0].keyframe);
    // Stand, walk and fire take one slot each. Neither "none" nor the skipped lines add a
    // keyframe.
    EXPECT_EQ(3u, world->keyframeCount);
    // Without a joints block a joint has no node, which is stored as -1.
    for (int32_t joint : c->joints)
        EXPECT_EQ(-1, joint);
}

TEST_F(vornPuppetTest, ModesBasedOnAnotherCopyItThenReplaceSingleEntries)
{
    // The text starts without a mode line, so its first entries go to mode 0. It names four
    // different keyframe files, which just fill the four slots.
    Loading(4, 1);
    vornAnimClass* c = Read("stand stand.key 0 1\n"
                            "walk walk.key 0 1\n"
                            "mode=1 basedon=0\n"
                            "walk fire.key 0 2\n"
                            "mode=3\n"
                            "stand swim.key\n"
                            "mode=7\n"          // no such mode: skipped, mode 3 stays current
                            "walk swim.key\n"
                            "mode=2 basedon=9\n" // a base out of range copies nothing
                            "fire fire.key\n");
    ASSERT_NE(nullptr, c);
    // Mode 1 has no stand line of its own, so both the keyframe and the priority 1 come from the
    // copy of mode 0.
    EXPECT_STREQ("stand.key", c->modes[1][1].keyframe->name);
    EXPECT_EQ(1, c->modes[1][1].lowPriority);
    // The walk line after the copy replaces the whole entry, priority included: fire.key with 2 in
    // place of walk.key with 1.
    EXPECT_STREQ("fire.key", c->modes[1][2].keyframe->name);
    EXPECT_EQ(2, c->modes[1][2].lowPriority);
    EXPECT_STREQ("walk.key", c->modes[0][2].keyframe->name); // the base is untouched
    EXPECT_STREQ("swim.key", c->modes[3][1].keyframe->name);
    // The walk line after the rejected "mode=7" lands here, in mode 3, because a bad mode number
    // does not change the current mode.
    EXPECT_STREQ("swim.key", c->modes[3][2].keyframe->name);
    // Mode 2 would have stand.key here if the base 9 had fallen back to mode 0. Its own fire line
    // is still read.
    EXPECT_EQ(nullptr, c->modes[2][1].keyframe);
    EXPECT_STREQ("fire.key", c->modes[2][8].keyframe->name);
}

TEST_F(vornPuppetTest, JointBlocksSetNodesForIndicesZeroToNine)
{
    Loading(1, 1);
    // 10=5 would be one joint past the ten a class has: ignored like 12=3.
    vornAnimClass* c = Read("joints\n0=4\n3=12\n12=3\n10=5\n9=-2\nseven\nx=1\nend\nstand stand.key\n");
    ASSERT_NE(nullptr, c);
    // Only 0=4, 3=12 and 9=-2 get through. The lines without a number on both sides of "=" are
    // skipped and do not end the block, and -2 is stored as written, not turned into -1.
    const int32_t expected[VORNPUPPET_JOINTS] = {4, -1, -1, 12, -1, -1, -1, -1, -1, -2};
    for (int i = 0; i < VORNPUPPET_JOINTS; ++i)
        EXPECT_EQ(expected[i], c->joints[i]) << i;
    EXPECT_NE(nullptr, c->modes[0][1].keyframe); // the block ended at "end"
}

TEST_F(vornPuppetTest, KeyframesThatCannotBeHadLeaveTheirEntriesEmpty)
{
    // A negative frame count makes the file unusable though it can be opened.
    folder.Write("3do/key/broken.key", "section: header\nframes -3\n");
    // There is room for a single keyframe, and stand.key takes it because its line comes first.
    vornWorld* world = Loading(1, 1);
    vornAnimClass* c = Read("stand stand.key\nwalk walk.key\nfire broken.key\nhit absent.key\nrun ..\\..\\x.key\n");
    // A keyframe that cannot be had costs only its own entry. The class itself still loads.
    ASSERT_NE(nullptr, c);
    EXPECT_NE(nullptr, c->modes[0][1].keyframe);
    EXPECT_EQ(nullptr, c->modes[0][2].keyframe); // the array is full
    EXPECT_EQ(nullptr, c->modes[0][8].keyframe);
    EXPECT_EQ(nullptr, c->modes[0][12].keyframe);
    EXPECT_EQ(nullptr, c->modes[0][3].keyframe);
    // Failed loads do not use up a slot.
    EXPECT_EQ(1u, world->keyframeCount);

    // Without a keyframe array only keyframes already cached are found.
    vornWorld* bare = vornWorld_New();
    // This world gets a class array but no keyframe array, so a keyframe can only come from
    // another world.
    bare->animClasses = static_cast<vornAnimClass*>(vornWorld_AllocArray(1, sizeof(vornAnimClass)));
    bare->animClassCapacity = 1;
    // The loaders put new classes into the world this points to, so it has to be switched before
    // the next load.
    vornWorld_loading = bare;
    folder.Write("misc/pup/other.pup", "stand stand.key\nwalk walk.key\n");
    vornAnimClass* other = vornPuppet_LoadAnimClass("other.pup");
    ASSERT_NE(nullptr, other);
    // The lookup reaches beyond the world being loaded: the class belongs to one world and its
    // keyframe to the other. walk.key was never cached, so its entry stays empty.
    EXPECT_EQ(&world->keyframes[0], other->modes[0][1].keyframe);
    EXPECT_EQ(nullptr, other->modes[0][2].keyframe);
    vornWorld_Delete(bare);
}

TEST_F(vornPuppetTest, ClassesAreSharedByNameAndAMissingFileReusesItsSlot)
{
    vornWorld* world = Loading(2, 2);
    // Neither the missing file nor the name that climbs out of its folder is counted, so the next
    // class still gets slot 0.
    EXPECT_EQ(nullptr, vornPuppet_LoadAnimClass("absent.pup"));
    EXPECT_EQ(nullptr, vornPuppet_LoadAnimClass("../misc/pup/test.pup"));
    EXPECT_EQ(0u, world->animClassCount);
    vornAnimClass* a = Read("stand stand.key\n");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(&world->animClasses[0], a);
    EXPECT_EQ(a, vornPuppet_LoadAnimClass("test.pup"));
    // The full path with backslashes finds the same class as the bare file name.
    EXPECT_EQ(a, vornPuppet_LoadAnimClass("misc\\pup\\test.pup"));
    EXPECT_EQ(1u, world->animClassCount);
    EXPECT_EQ(0, vornPuppet_GetAnimClassIndex(a));
    EXPECT_EQ(a, vornPuppet_GetAnimClassByIndex(0));
    EXPECT_EQ(nullptr, vornPuppet_GetAnimClassByIndex(1));
    // An empty puppet file is still a valid class. Together with test.pup it fills both slots, so
    // c.pup is refused although its file exists.
    folder.Write("misc/pup/b.pup", "");
    folder.Write("misc/pup/c.pup", "");
    EXPECT_NE(nullptr, vornPuppet_LoadAnimClass("b.pup"));
    EXPECT_EQ(nullptr, vornPuppet_LoadAnimClass("c.pup")); // full
}

TEST_F(vornPuppetTest, KeyframesLoadOnceWithTheStaticBitAndThroughTheRenderLibrary)
{
    // The static world has one slot, which stand.key fills. The last expectation of the test
    // depends on that.
    vornWorld* shared = Loading(1, 0, true);
    tsKeyframe* stand = vornPuppet_LoadKeyframe("stand.key");
    ASSERT_NE(nullptr, stand);
    // The slot is 0, so the index consists of the static bit alone.
    EXPECT_EQ(VORNRESOURCE_STATIC_INDEX, vornPuppet_GetKeyframeIndex(stand));
    EXPECT_EQ(10, stand->frames);

    vornWorld* level = Loading(2, 0);
    // The keyframe is found in the static world and not loaded again, which leaves slot 0 of the
    // level free for walk.key.
    EXPECT_EQ(stand, vornPuppet_LoadKeyframe("stand.key"));
    tsKeyframe* walk = tsKeyframe_Load("walk.key"); // the render library asks the cache
    ASSERT_EQ(&level->keyframes[0], walk);
    EXPECT_EQ(stand, vornPuppet_GetKeyframeByIndex(VORNRESOURCE_STATIC_INDEX));
    EXPECT_EQ(walk, vornPuppet_GetKeyframeByIndex(0));
    EXPECT_EQ(nullptr, vornPuppet_GetKeyframeByIndex(1));
    EXPECT_EQ(0, vornPuppet_GetKeyframeIndex(walk));
    // The call must leave a cached keyframe alone. Reading its frame count afterwards shows that
    // it is still there.
    tsKeyframe_Free(walk); // owned by the cache
    EXPECT_EQ(20, walk->frames);
    // The size covers the data hanging from the keyframe as well as the structure itself.
    EXPECT_GT(vornPuppet_KeyframeMemSize(walk), sizeof(tsKeyframe));

    const int before = CountingAllocator::Live();
    // The pointer, the count and the capacity are all cleared, so deleting the world afterwards
    // finds no keyframes left to free.
    vornPuppet_FreeKeyframes(level);
    EXPECT_EQ(nullptr, level->keyframes);
    EXPECT_EQ(0u, level->keyframeCount);
    EXPECT_EQ(0u, level->keyframeCapacity);
    vornWorld_Delete(level);
    EXPECT_LT(CountingAllocator::Live(), before);
    EXPECT_EQ(10, shared->keyframes[0].frames);
    // The static world becomes the one being loaded, so a keyframe that is not cached would need a
    // slot there.
    vornWorld_loading = shared;
    EXPECT_EQ(stand, vornPuppet_LoadKeyframe("stand.key"));
    EXPECT_EQ(nullptr, vornPuppet_LoadKeyframe("walk.key")); // forgotten with its level; static is full
}

// Shares the keyframe files and helpers of its base and only gives the tests that load whole world
// files a suite of their own.
class vornPuppetSections : public vornPuppetTest
{
};

TEST_F(vornPuppetSections, KeyframesAndClassesLoadFromTheWorldFileAndFreeWithIt)
{
    folder.Write("misc/pup/one.pup", "stand stand.key\nwalk walk.key\n");
    folder.Write("misc/pup/two.pup", "mode=1 basedon=0\nstand stand.key\nfire fire.key\n");
    // The keyframe list repeats one file, and the class list has a missing file and a repeat.
    // Neither fails the load, and the four class lines fit the three slots because only two of
    // them make a class.
    WriteWorld("p.ozl", Notice() +
                            "section: keyframes\nworld keyframes 4\n0: stand.key\n1: stand.key\nend\n"
                            "section: animclass\nworld puppets 3\n0: one.pup\n1: absent.pup\n2: two.pup\n"
                            "3: one.pup\nend\n");
    const int before = CountingAllocator::Live();
    progressSeen.clear();
    // The step is 15 divided by the 4 keyframes announced, not by the 2 lines present: 3.75 each,
    // so 80 goes to 83.75 and 87.5.
    vornWorld_SetProgressCallback(RecordProgress);
    int ok = 0;
    vornWorld* world = LoadCurrent("p.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    // 80 before the first keyframe and 15 / count after each (never beyond 95), then the loader's 100.
    EXPECT_EQ((std::vector<float>{80.0f, 83.75f, 87.5f, 100.0f}), progressSeen);
    EXPECT_EQ(4u, world->keyframeCapacity);
    EXPECT_EQ(3u, world->keyframeCount); // stand once, then walk and fire through the classes
    EXPECT_EQ(3u, world->animClassCapacity);
    ASSERT_EQ(2u, world->animClassCount);
    EXPECT_STREQ("one.pup", world->animClasses[0].name);
    EXPECT_STREQ("two.pup", world->animClasses[1].name);
    // stand.key is shared between the classes although one uses it in mode 0 and the other in mode
    // 1.
    EXPECT_EQ(world->animClasses[0].modes[0][1].keyframe, world->animClasses[1].modes[1][1].keyframe);
    vornWorldMemStats bytes, counts;
    vornWorld_GetMemStats(world, &bytes, &counts);
    EXPECT_EQ(3u, counts.values[VORNWORLD_MEM_KEYFRAMES]);
    // That is 232 bytes for each keyframe and 696 for the three.
    EXPECT_EQ(3u * (132 + 44 + 56), bytes.values[VORNWORLD_MEM_KEYFRAMES]); // one node of one entry each
    EXPECT_EQ(2u * 4200, bytes.values[VORNWORLD_MEM_ANIMCLASSES]);
    vornWorld_Delete(world);
    // The deleted world was the current one, so the pointer is cleared to keep later code from
    // following it into freed memory.
    vornWorld_current = nullptr;
    // Equal counts mean that everything the load allocated was freed with the world.
    EXPECT_EQ(before, CountingAllocator::Live());
}

TEST_F(vornPuppetSections, KeyframeProgressStopsAtNinetyFive)
{
    // With one keyframe announced the step is the full 15, so a single line goes from 80 straight
    // to 95.
    WriteWorld("k.ozl", Notice() + "section: keyframes\nworld keyframes 1\n0: stand.key\nend\n");
    progressSeen.clear();
    vornWorld_SetProgressCallback(RecordProgress);
    int ok = 0;
    LoadCurrent("k.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ((std::vector<float>{80.0f, 95.0f, 100.0f}), progressSeen);
}

TEST_F(vornPuppetSections, AKeyframeLineThatFailsOrOverflowsEndsTheLoad)
{
    // The three texts are a line more than announced, a file that does not exist and a section
    // that stops without "end".
    for (const char* lines : {"world keyframes 1\n0: stand.key\n1: walk.key\nend\n",
                              "world keyframes 2\n0: absent.key\nend\n", "world keyframes 2\n0: stand.key\n"})
    {
        WriteWorld("k.ozl", Notice() + "section: keyframes\n" + lines);
        TestHost::errors.clear();
        // Starting at 1 shows that the loader itself reports the failure by writing 0.
        int ok = 1;
        vornWorld* world = LoadCurrent("k.ozl", &ok);
        EXPECT_EQ(0, ok) << lines;
        // A failed load still returns the world, but the keyframes read up to then are gone from
        // it.
        EXPECT_EQ(nullptr, world->keyframes) << lines;
    }
    // Each pass clears the messages, so this looks only at those of the last text, the one without
    // "end".
    EXPECT_NE(std::string::npos, TestHost::errors.find("Parse problem"));
    WriteWorld("k.ozl", Notice() + "section: keyframes\nworld keyframes 1\n0: stand.key\n1: walk.key\nend\n");
    TestHost::errors.clear();
    int ok = 1;
    LoadCurrent("k.ozl", &ok);
    // The line number counts from the top of the file, so a change in the length of the notice
    // before the section changes it.
    EXPECT_NE(std::string::npos, TestHost::errors.find("Parse error while reading keyframes, line 39"))
        << TestHost::errors;
}

TEST_F(vornPuppetSections, ThingsNamingOnePuppetFileShareOneClass)
{
    WriteAssets();
    folder.Write("misc/pup/one.pup", "stand stand.key\n");
    std::string world = worldTest::Fixture("ozl/tworooms.ozl");
    // The keyframe and class sections only make room. The files are loaded later, when the puppet
    // parameter of a template names them.
    world += "section: keyframes\nworld keyframes 2\nend\n"
             "section: animclass\nworld puppets 2\nend\n"
             "section: templates\nworld templates 2\n"
             "walker none type=ghost puppet=one.pup\nlost none type=ghost puppet=absent.pup\nend\n"
             "section: things\nworld things 8\n"
             "0: walker a 1 1 1 0 0 0 0\n1: walker b 1 1 1 0 0 0 0\n2: lost c 1 1 1 0 0 0 0\nend\n";
    WriteWorld("w.ozl", world);
    int ok = 0;
    vornWorld* loaded = LoadCurrent("w.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    // Two templates name a puppet and three things use them, but only one.pup exists, so one class
    // is counted.
    ASSERT_EQ(1u, loaded->animClassCount);
    vornThing* a = vornThing_GetByIndex(0);
    vornThing* b = vornThing_GetByIndex(1);
    vornThing* c = vornThing_GetByIndex(2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(&loaded->animClasses[0], a->animClass);
    EXPECT_EQ(a->animClass, b->animClass);
    EXPECT_EQ(nullptr, c->animClass); // a missing file: the thing is not animated by submodes
    EXPECT_EQ(&loaded->keyframes[0], a->animClass->modes[0][1].keyframe);
}

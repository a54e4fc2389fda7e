/*
 * Sends doors along their lists of frames and checks where they stand, which path flags remain and
 * which messages scripts hear. A test makes a door with its frames already in place, gives an
 * order directly or through the script bridge, advances time with Run and then reads door->path,
 * the orientation and the message log. Run takes milliseconds per frame and a number of frames, so
 * Run(20, 25) is half a second, and many runs last slightly longer than the move so that rounding
 * cannot leave it unfinished. The module's hooks and the current world are shared state: the
 * fixture starts the module before building the world and shuts it down before deleting it, so a
 * test that shuts the module down must start it again.
 */
#include "vornPathMove.h"

#include "physicsTest.h"

#include "vornCogBridge.h"
#include "vornLink.h"

#include "vornSound.h"
#include "vornSoundClass.h"

#include "stdConffile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The turn is read back from the orientation matrix, so whole circles are lost: a thing that has
// turned 405 degrees reads as 45.
float Yaw(const vornThing* thing)
{
    tsVector3 angles;
    tsMatrix_ExtractAngles34(&thing->orientation, &angles);
    return angles.y;
}

// Counts exact matches over the whole log. The tests here do not clear it, so the numbers add up:
// a door's second arrival in one test is expected as 2, not 1.
int Count(const std::string& what)
{
    return static_cast<int>(std::count(physicsTest::heard.begin(), physicsTest::heard.end(), what));
}
} // namespace

class vornPathMoveTest : public PhysicsTest
{
protected:
    vornPathMoveTest()
    {
        vornPathMove_Startup();
        Build(levelKit::Row(1));
    }

    ~vornPathMoveTest() override
    {
        vornPathMove_Shutdown();
        vornWorld_Delete(vornWorld_current);
    }

    // A door: a script-driven path thing, a sphere of 0.3, with its frames.
    vornThing* Door(const std::vector<vornPathFrame>& frames)
    {
        vornThing templ = levelKit::Template(VORNTHING_COG, 0.3f);
        templ.moveType = VORNTHING_MOVE_PATH;
        templ.flags |= VORNTHING_HAS_COG;
        // The door starts on its first frame, which lets a test order it to frame 0 and expect an
        // immediate arrival. Without frames it gets a fixed place in the room instead.
        vornThing* door = Make(templ, frames.empty() ? tsVector3{1, 2, 1} : frames[0].position, 0);
        EXPECT_NE(nullptr, door);
        // The extra byte keeps the request above zero when there are no frames, as for the empty
        // door in the copy test.
        door->path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(frames.size() * sizeof(vornPathFrame) + 1));
        std::copy(frames.begin(), frames.end(), door->path.frames);
        door->path.frameCapacity = static_cast<uint32_t>(frames.size());
        door->path.frameCount = static_cast<uint32_t>(frames.size());
        return door;
    }

    // A message is logged as its number and the index of the thing it concerns, so the count for
    // one door leaves out messages about other things.
    std::string Arrived(const vornThing* t) const { return "thing11:" + std::to_string(t->index); }
    std::string Blocked(const vornThing* t) const { return "thing5:" + std::to_string(t->index); }
};

TEST_F(vornPathMoveTest, SteppingVisitsEveryFrameTurningTowardEachAndArrivesOnce)
{
    // The first leg both moves and turns; the later frames share its 90 degrees, so those legs
    // only move. One unit at speed 2 takes 0.5 s, but the turn takes 1 s, and the leg is finished
    // only when both are.
    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}, {{2, 2, 1}, {0, 90, 0}}, {{3, 2, 1}, {0, 90, 0}}, {{3, 3, 1}, {0, 90, 0}}});
    vornPathMove_SkipToFrame(door, 3, 2.0f);
    EXPECT_EQ(VORNPATH_STEPPING | VORNPATH_MOVING | VORNPATH_ROTATING, door->path.flags);
    EXPECT_EQ(1, door->path.nextFrame);
    EXPECT_FLOAT_EQ(0.5f, door->path.remainingTime);
    EXPECT_FLOAT_EQ(1.0f, door->path.rotationRate); // the turn takes at least a second
    Run(20, 25); // 0.5 s: at frame 1, half turned; the leg lasts as long as its turn
    EXPECT_NEAR(2.0f, door->position.x, 1e-3f);
    EXPECT_NEAR(45.0f, Yaw(door), 0.5f);
    EXPECT_EQ(0, door->path.currentFrame);
    EXPECT_EQ(1, door->path.nextFrame);
    Run(20, 26); // the turn ends on the frame's angles exactly; the next leg starts
    EXPECT_EQ(VORNPATH_STEPPING | VORNPATH_MOVING, door->path.flags);
    EXPECT_NEAR(90.0f, Yaw(door), 1e-3f);
    EXPECT_EQ(1, door->path.currentFrame);
    EXPECT_EQ(2, door->path.nextFrame);
    EXPECT_EQ(0, Count(Arrived(door)));
    // Two legs of 0.5 s remain, and 52 frames give 1.04 s.
    Run(20, 52);
    EXPECT_NEAR(3.0f, door->position.x, 1e-3f);
    EXPECT_NEAR(3.0f, door->position.y, 1e-3f);
    EXPECT_EQ(3, door->path.currentFrame);
    EXPECT_EQ(0u, door->path.flags);
    EXPECT_EQ(1, Count(Arrived(door)));
    // Extra frames after the arrival show that the message is not sent again while the door rests.
    Run(20, 10);
    EXPECT_EQ(1, Count(Arrived(door)));

    // Back to the start: the legs run the other way.
    vornPathMove_SkipToFrame(door, 0, 2.0f);
    EXPECT_EQ(2, door->path.nextFrame);
    // Two legs of 0.5 s without a turn, then the last one, which takes 1 s because it turns from
    // 90 back to 0: 2 s in all, within the 2.2 s run.
    Run(20, 110);
    EXPECT_EQ(0, door->path.currentFrame);
    EXPECT_NEAR(0.0f, Yaw(door), 1e-3f);
    EXPECT_EQ(2, Count(Arrived(door)));
}

TEST_F(vornPathMoveTest, AStraightMoveGoesDirectlyAndKeepsItsOrientation)
{
    // Frame 1 lies off the straight line from frame 0 to frame 2, and frame 2 has other angles. A
    // move that stepped through the list would show in y, and one that turned would show in the
    // yaw.
    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}, {{2, 3, 1}, {0, 90, 0}}, {{3, 2, 1}, {0, 45, 0}}});
    vornPathMove_MoveToFrame(door, 2, 1.0f);
    EXPECT_EQ(VORNPATH_MOVING, door->path.flags);
    EXPECT_EQ(2, door->path.goalFrame);
    Run(20, 50);
    EXPECT_NEAR(2.0f, door->position.x, 1e-3f);
    EXPECT_NEAR(2.0f, door->position.y, 1e-3f); // never by frame 1
    Run(20, 55);
    EXPECT_NEAR(3.0f, door->position.x, 1e-3f);
    EXPECT_EQ(2, door->path.currentFrame);
    EXPECT_EQ(0.0f, Yaw(door));
    EXPECT_EQ(1, Count(Arrived(door)));

    // Frames outside the list and non-positive speeds are ignored.
    vornPathMove_MoveToFrame(door, 3, 1.0f);
    vornPathMove_SkipToFrame(door, -1, 1.0f);
    vornPathMove_MoveToFrame(door, 0, 0.0f);
    EXPECT_EQ(0u, door->path.flags);
}

TEST_F(vornPathMoveTest, AMoveToTheFrameItStandsOnArrivesAtOnce)
{
    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}, {{2, 2, 1}, {0, 0, 0}}});
    // No Run follows: the arrival must be reported within the call itself, since there is no leg
    // whose end could report it later.
    vornPathMove_SkipToFrame(door, 0, 1.0f);
    EXPECT_EQ(0u, door->path.flags);
    EXPECT_EQ(1, Count(Arrived(door)));
    // A remote copy is driven by its own machine's scripts: never told.
    door->flags |= VORNTHING_REMOTE;
    vornPathMove_SkipToFrame(door, 0, 1.0f);
    EXPECT_EQ(1, Count(Arrived(door)));
}

TEST_F(vornPathMoveTest, FrameAnglesCloserThanTwoAndAHalfDegreesAreNotTurnedTo)
{
    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}});
    struct Case
    {
        tsVector3 angles;
        bool turns;
        tsVector3 amount;
    };
    // The threshold holds for each axis by itself: -2.4 and 2.4 together are about 3.4 degrees
    // long, yet cause no turn. Amounts take the shorter way round, so 350 becomes -10 and -181
    // becomes 179.
    const std::vector<Case> cases = {
        {{0, 2, 0}, false, {}},       {{0, 3, 0}, true, {0, 3, 0}},         {{-2.4f, 2.4f, 0}, false, {}},
        {{0, 350, 0}, true, {0, -10, 0}}, {{0, -181, 0}, true, {0, 179, 0}}, {{4, 0, -3}, true, {4, 0, -3}},
    };
    for (const Case& c : cases)
    {
        // Flags left from an earlier pivot or spin are planted here. A frame turn has to clear
        // them, or the door would go on under the rules of the old rotation.
        door->path.flags = VORNPATH_PIVOT | VORNPATH_SPINNING;
        vornPathMove_SetupFrameRotation(door, &c.angles, 2.0f);
        EXPECT_EQ(c.turns, (door->path.flags & VORNPATH_ROTATING) != 0) << c.angles.y;
        if (!c.turns) continue;
        EXPECT_EQ(VORNPATH_ROTATING, door->path.flags);
        EXPECT_NEAR(c.amount.x, door->path.rotationAmount.x, 1e-3f);
        EXPECT_NEAR(c.amount.y, door->path.rotationAmount.y, 1e-3f);
        EXPECT_NEAR(c.amount.z, door->path.rotationAmount.z, 1e-3f);
        // The rate is the share of the turn made per second, so a turn of 2 s gives 0.5.
        EXPECT_FLOAT_EQ(0.5f, door->path.rotationRate);
        door->path.flags = 0;
    }
}

TEST_F(vornPathMoveTest, ADoorBlockedByAPlayerWaitsSaysSoFromTheThirdPassAndArrivesWhenFreed)
{
    // The way is 1 unit at speed 1, so an unhindered door would arrive after 50 frames. The 60
    // frames below are enough to tell a blocked door from a slow one.
    vornThing* door = Door({{{2.5f, 2, 0.4f}, {0, 0, 0}}, {{3.5f, 2, 0.4f}, {0, 0, 0}}});
    door->flags |= VORNTHING_NO_CRUSH;
    vornThing* player = Make(Body(), {3.78f, 2, 0.25f}, 0); // against the wall at x = 4
    ASSERT_NE(nullptr, player);
    Run(20, 5);
    vornPathMove_MoveToFrame(door, 1, 1.0f);
    const float start = door->position.x;
    std::vector<int> blockedFrames;
    uint32_t cutPassesAtFirst = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        const int before = Count(Blocked(door));
        Run(20, 1);
        if (Count(Blocked(door)) > before)
        {
            // The count is read right after the frame that brought the first message, before later
            // passes can raise it.
            if (blockedFrames.empty()) cutPassesAtFirst = door->path.blockedCount;
            blockedFrames.push_back(frame);
        }
    }
    EXPECT_EQ(3u, cutPassesAtFirst) << "the first word comes with the third cut-short pass";
    // The door stops at the player, well short of its frame; its clock runs only for the way it made.
    EXPECT_LT(door->position.x, 3.4f);
    EXPECT_GT(door->position.x, start + 0.5f);
    EXPECT_GT(player->position.x, 3.7f);
    EXPECT_GT(door->path.remainingTime, 0.05f);
    EXPECT_EQ(VORNPATH_MOVING, door->path.flags);
    ASSERT_FALSE(blockedFrames.empty());
    EXPECT_GE(door->path.blockedCount, 3u);
    // From the third cut-short pass on, every frame.
    const int first = blockedFrames.front();
    // Frames first to 59 must each have brought a message. If the first came in frame 45, that
    // makes 15.
    EXPECT_EQ(static_cast<size_t>(60 - first), blockedFrames.size());
    EXPECT_EQ(0, Count(Arrived(door)));

    vornThing_FreeNow(player);
    // These 0.4 s suffice only because the door kept the progress it made before it was stopped;
    // starting over would take a full second.
    Run(20, 20);
    EXPECT_NEAR(3.5f, door->position.x, 1e-3f);
    EXPECT_EQ(1, Count(Arrived(door)));
}

TEST_F(vornPathMoveTest, APivotRotationSwingsAboutItsPivotAndABlockedOneAdvancesByItsShare)
{
    // The door sits 0.5 from the pivot along x, so the quarter turn carries it to 0.5 from the
    // pivot along y. Its own yaw turns by the same angle as its arm.
    vornThing* door = Door({{{2, 2, 1}, {0, 0, 0}}});
    const tsVector3 pivot{1.5f, 2, 1};
    const tsVector3 quarter{0, 90, 0};
    vornPathMove_RotatePivot(door, &pivot, &quarter, 1.0f);
    EXPECT_EQ(VORNPATH_ROTATING | VORNPATH_PIVOT, door->path.flags);
    // A pivot rotation takes the door off its frames, so there is no current frame any more.
    EXPECT_EQ(-1, door->path.currentFrame);
    Run(20, 25);
    tsVector3 arm{0.5f, 0, 0}, expected;
    const tsVector3 half{0, 45, 0};
    tsVector_Rotate3(&expected, &arm, &half);
    EXPECT_NEAR(pivot.x + expected.x, door->position.x, 1e-3f);
    EXPECT_NEAR(pivot.y + expected.y, door->position.y, 1e-3f);
    EXPECT_NEAR(45.0f, Yaw(door), 0.1f);
    Run(20, 26);
    tsVector_Rotate3(&expected, &arm, &quarter);
    EXPECT_NEAR(pivot.x + expected.x, door->position.x, 1e-3f);
    EXPECT_NEAR(pivot.y + expected.y, door->position.y, 1e-3f);
    EXPECT_EQ(0u, door->path.flags);
    EXPECT_EQ(1, Count(Arrived(door)));

    // Back the other way, half a turn, past a post that stands on the arc: the swing waits at it, its
    // progress only the share it made.
    vornThing post = levelKit::Template(VORNTHING_ACTOR, 0.2f);
    post.moveType = VORNTHING_MOVE_NONE;
    // 0.35355 is 0.5 times the cosine of 45 degrees, which puts the post on the door's arc at yaw
    // -45. The radii 0.3 and 0.2 touch at a distance of 0.5, which on an arc of radius 0.5 is 60
    // degrees before the post, at yaw 15. Coming from yaw 90 the door has then made 75 of 180
    // degrees, a progress of about 0.42, hence the bounds below.
    vornThing* blocker = Make(post, {1.5f + 0.35355f, 2 - 0.35355f, 1}, 0);
    ASSERT_NE(nullptr, blocker);
    const tsVector3 back{0, -180, 0};
    vornPathMove_RotatePivot(door, &pivot, &back, 2.0f);
    // This is the full 2 s of the swing, so a clock that ignored the post would already have
    // finished it.
    Run(20, 100);
    const float progress = door->path.rotationProgress;
    EXPECT_GT(progress, 0.05f);
    EXPECT_LT(progress, 0.5f);
    Run(20, 50);
    // Exact equality: a door that waits must not creep forward by rounding.
    EXPECT_EQ(progress, door->path.rotationProgress);
    EXPECT_NEAR(0.5f, tsVector_Length(tsVector_Sub(door->position, pivot)), 1e-3f); // still on its arc
    EXPECT_NEAR(90.0f - 180.0f * progress, Yaw(door), 0.5f); // turned as far as it went
    EXPECT_GT(tsVector_Length(tsVector_Sub(door->position, blocker->position)), 0.5f);
    EXPECT_EQ(VORNPATH_ROTATING | VORNPATH_PIVOT, door->path.flags);
    vornThing_FreeNow(blocker);
    // The run covers the whole swing, though only the rest of it is left. It ends at 90 - 180 =
    // -90 degrees.
    Run(20, 101);
    EXPECT_NEAR(1.5f, door->position.x, 1e-3f);
    EXPECT_NEAR(1.5f, door->position.y, 1e-3f);
    EXPECT_NEAR(-90.0f, Yaw(door), 0.1f);
    EXPECT_EQ(0u, door->path.flags);
    EXPECT_EQ(2, Count(Arrived(door)));
}

TEST_F(vornPathMoveTest, ASpinTurnsOnUntilStoppedAndStaysWhereItWas)
{
    vornThing* door = Door({{{2, 2, 1}, {0, 0, 0}}});
    const tsVector3 backwards{0, -90, 0};
    vornPathMove_Rotate(door, &backwards);
    EXPECT_EQ(0u, door->path.flags); // a negative rate gives no period

    // A frame turn before leaves target angles behind, which a spin never sets.
    door->path.targetAngles = {0, 30, 0};
    const tsVector3 rates{0, 90, 0};
    vornPathMove_Rotate(door, &rates);
    EXPECT_EQ(VORNPATH_ROTATING | VORNPATH_SPINNING, door->path.flags);
    EXPECT_FLOAT_EQ(0.25f, door->path.rotationRate); // a period of 4 s
    EXPECT_FLOAT_EQ(360.0f, door->path.rotationAmount.y);
    EXPECT_EQ(-1, door->path.currentFrame);
    // 90 degrees a second for 4.5 s make 405 degrees, one full circle and 45 more.
    Run(20, 225); // 4.5 s: past one period
    // Mended: the end of a period does not snap the spin to the stale target angles.
    EXPECT_NEAR(45.0f, Yaw(door), 0.5f);
    EXPECT_NE(0u, door->path.flags & VORNPATH_ROTATING);
    EXPECT_EQ(0, Count(Arrived(door)));
    vornPathMove_Stop(door);
    // A spin has no end of its own, so it is the stop that counts as its arrival and releases a
    // waiting script.
    EXPECT_EQ(1, Count(Arrived(door)));
    Run(20, 50);
    EXPECT_NEAR(45.0f, Yaw(door), 0.5f);
    EXPECT_EQ(0u, door->path.flags);
}

TEST_F(vornPathMoveTest, APausedMoveKeepsItsStateAndResumesWhereItStopped)
{
    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}, {{3, 2, 1}, {0, 0, 0}}});
    EXPECT_EQ(0, vornPathMove_Pause(door)); // nothing to pause
    EXPECT_EQ(0, vornPathMove_Resume(door));
    vornPathMove_MoveToFrame(door, 1, 1.0f);
    Run(20, 50);
    EXPECT_EQ(1, vornPathMove_Pause(door));
    Run(20, 100);
    EXPECT_NEAR(2.0f, door->position.x, 1e-3f);
    // Half of the 2 s move is still to come: the 100 paused frames took nothing off its clock.
    EXPECT_NEAR(1.0f, door->path.remainingTime, 1e-3f);
    EXPECT_EQ(1, vornPathMove_Resume(door));
    // The move is already running again, so a second resume finds nothing to do and says so with
    // 0.
    EXPECT_EQ(0, vornPathMove_Resume(door));
    Run(20, 52);
    EXPECT_NEAR(3.0f, door->position.x, 1e-3f);
    EXPECT_EQ(1, Count(Arrived(door)));
}

TEST_F(vornPathMoveTest, NumFramesIsTakenOnceAndFramesBeyondItAreIgnored)
{
    // The thing is made without the door helper, because that would install a frame list and
    // numframes could no longer be the first to set one.
    vornThing templ = levelKit::Template(VORNTHING_COG, 0.3f);
    templ.moveType = VORNTHING_MOVE_PATH;
    vornThing* thing = Make(templ, {1, 1, 1}, 0);
    auto param = [&](const char* key, const char* value)
    {
        // The argument holds pointers to writable characters, so key and value are copied into
        // strings that live until the parser returns.
        std::string k = key, v = value;
        tConffileArg arg{k.data(), v.data()};
        return vornThing_ParseParam(&arg, thing);
    };
    // A result of 1 means only that the keyword was accepted, not that a frame was stored, so the
    // count has to be checked separately.
    EXPECT_EQ(1, param("frame", "(1/2/3:0/0/0)")); // no list yet: ignored
    EXPECT_EQ(0u, thing->path.frameCount);
    EXPECT_EQ(0, param("numframes", "0"));
    EXPECT_EQ(0, param("numframes", "x"));
    EXPECT_EQ(1, param("numframes", "2"));
    EXPECT_EQ(0, param("numframes", "3")); // the second is refused
    EXPECT_EQ(2u, thing->path.frameCapacity);
    // The refused frame uses up no place in the list: both frames that follow still fit into the
    // two reserved.
    EXPECT_EQ(0, param("frame", "(1/2/3:0/90)")); // all six numbers or nothing
    EXPECT_EQ(1, param("frame", "(1/2/3:0/90/0)"));
    EXPECT_EQ(1, param("frame", "(4/5/6:10/20/30)"));
    EXPECT_EQ(1, param("frame", "(7/8/9:0/0/0)")); // beyond the list: ignored
    EXPECT_EQ(2u, thing->path.frameCount);
    EXPECT_EQ(5.0f, thing->path.frames[1].position.y);
    EXPECT_EQ(30.0f, thing->path.frames[1].angles.z);
    EXPECT_EQ(0, param("numframes", "2000000")); // more than any world holds
    vornPathMove_Shutdown();
    EXPECT_EQ(0, param("frame", "(1/2/3:0/0/0)")); // no path reader without the module
    // The fixture's destructor shuts the module down once more, so it is started again here.
    vornPathMove_Startup();
}

TEST_F(vornPathMoveTest, CopiedFramesAreMovedByTheOffsetTurnedByEachFramesAngles)
{
    // The offset (1, 0, 0) stays along x for frame 0, giving x = 2, but for frame 1 the 90 degrees
    // turn it onto the y axis, so that copy shifts in y and keeps x = 3.
    vornThing* source = Door({{{1, 2, 1}, {0, 0, 0}}, {{3, 2, 1}, {0, 90, 0}}});
    vornThing* copy = Door({});
    const tsVector3 offset{1, 0, 0};
    vornPathMove_CopyFrames(copy, source, &offset);
    ASSERT_EQ(2u, copy->path.frameCount);
    // The copy must own a separate list; with a shared one, moving its frames would move those of
    // the source as well.
    EXPECT_NE(source->path.frames, copy->path.frames);
    EXPECT_NEAR(2.0f, copy->path.frames[0].position.x, 1e-4f);
    tsVector3 turned;
    tsVector_Rotate3(&turned, &offset, &source->path.frames[1].angles);
    EXPECT_NEAR(3.0f + turned.x, copy->path.frames[1].position.x, 1e-4f);
    EXPECT_NEAR(2.0f + turned.y, copy->path.frames[1].position.y, 1e-4f);
    EXPECT_NEAR(1.0f, std::fabs(turned.y), 1e-4f);
    EXPECT_EQ(1.0f, source->path.frames[0].position.x);
}

namespace
{
// These stand at file scope because the player takes plain function pointers, which cannot capture
// a test's locals. A sound's offset in the array is its mode, and that number is what the log
// shows.
vornSound pathSounds[VORNSOUNDCLASS_MODES];
std::vector<std::string> soundsHeard;
vornSoundChannel* PlayPathSound(vornSound* sound, vornThing*, float, float, float, uint32_t)
{
    soundsHeard.push_back("play" + std::to_string(sound - pathSounds));
    return nullptr;
}
void StopPathSound(vornThing*, vornSound* sound)
{
    soundsHeard.push_back("stop" + std::to_string(sound - pathSounds));
}
} // namespace

TEST_F(vornPathMoveTest, ALegSoundsItsStartItsMovingAndItsStop)
{
    vornSoundVariant variants[VORNSOUNDCLASS_MODES]{};
    vornSoundClass sounds{};
    // Each mode gets a sound of its own, so the log tells exactly which one was asked for.
    for (int m = 1; m < VORNSOUNDCLASS_MODES; ++m)
    {
        variants[m].sound = &pathSounds[m];
        variants[m].variantCount = 1;
        sounds.modes[m] = &variants[m];
    }
    vornSoundClassPlayer player{};
    player.playOnThing = PlayPathSound;
    player.stopThingSounds = StopPathSound;
    vornSoundClass_SetPlayer(&player);
    soundsHeard.clear();

    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}, {{2, 2, 1}, {0, 0, 0}}});
    door->soundClass = &sounds;
    vornPathMove_MoveToFrame(door, 1, 1.0f);
    Run(20, 20);
    vornPathMove_Pause(door);
    vornPathMove_Resume(door);
    Run(20, 40);
    // The player is taken out again so that later tests do not call into these recording
    // functions.
    vornSoundClass_SetPlayer(nullptr);
    // The start sounds once, then the moving sound runs. Pausing stops the moving sound and
    // resuming plays it again without a new start sound; the arrival stops it and plays the stop
    // sound.
    EXPECT_EQ((std::vector<std::string>{"play3", "play5", "stop5", "play5", "stop5", "play4"}), soundsHeard);
}

TEST_F(vornPathMoveTest, TheScriptBridgeDrivesTheMovesAndReadsTheFrames)
{
    const vornCogBridgeHooks* bridge = vornLink_GetBridge();
    vornThing* door = Door({{{1, 2, 1}, {0, 0, 0}}, {{2, 2, 1}, {0, 0, 0}}, {{3, 2, 1}, {0, 0, 0}}});
    // Each leg is 1 unit at speed 2, 0.5 s. After 30 frames, 0.6 s, the door is on its second leg
    // with frame 1 behind it; the pause and resume between the runs cost no time.
    bridge->pathMoveSteps(door, 2, 2.0f);
    EXPECT_EQ(2, bridge->pathGoalFrame(door));
    Run(20, 30);
    EXPECT_EQ(1, bridge->pathCurrentFrame(door));
    EXPECT_EQ(1, bridge->pathPause(door));
    EXPECT_EQ(1, bridge->pathResume(door));
    Run(20, 30);
    EXPECT_EQ(2, bridge->pathCurrentFrame(door));
    bridge->pathMoveStraight(door, 0, 2.0f);
    bridge->pathStop(door);
    EXPECT_EQ(0u, door->path.flags);
    vornPathMove_Shutdown();
    // Shutting down has to take the tick out of the world's hooks, or the world would go on
    // calling a module that is no longer running.
    EXPECT_EQ(nullptr, vornWorld_GetHooks()->things.pathTick);
    vornPathMove_Startup();
}

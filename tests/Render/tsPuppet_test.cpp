// Render things and the track mixer: track life cycle, marker callbacks, the priority blend and the
// joint matrices of small hand-built models, checked against values worked out by hand.

#include "tsPuppet.h"

#include "support/countingAllocator.h"
#include "support/testHost.h"
#include "tsKeyframe.h"
#include "tsModel3.h"
#include "tsRender.h"
#include "tsThing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
struct Call
{
    int track, value;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
void* lastOwner;

void Record(void* owner, int track, int value)
{
    lastOwner = owner;
    calls.push_back({track, value});
}

// A keyframe of one entry list for slot `slot`, built in place.
struct TestKeyframe
{
    tsKeyframe kf;
    std::vector<tsKeyframeNode> nodes;
    std::vector<std::vector<tsKeyframeEntry>> entries;

    TestKeyframe(int joints, int frames, uint32_t type = 0)
    {
        tsKeyframe_Init(&kf);
        kf.joints = kf.nodeCount = joints;
        kf.frames = frames;
        kf.fps = 10.0f;
        kf.type = type;
        nodes.resize(static_cast<size_t>(joints));
        entries.resize(static_cast<size_t>(joints));
        kf.nodes = nodes.data();
    }
    void Add(int slot, tsKeyframeEntry e)
    {
        entries[slot].push_back(e);
        nodes[slot].entries = entries[slot].data();
        nodes[slot].entryCount = static_cast<int32_t>(entries[slot].size());
        nodes[slot].nodeIndex = slot;
    }
    void Marker(float time, int type)
    {
        kf.markerTimes[kf.markerCount] = time;
        kf.markerTypes[kf.markerCount++] = type;
    }
};

tsKeyframeEntry At(float frame, tsVector3 pos, tsVector3 rot = {})
{
    tsKeyframeEntry e{};
    e.frame = frame;
    e.pos = pos;
    e.rot = rot;
    return e;
}

// Node 0 at (1, 0, 0) with pivot (0, 0, 1); node 1, its child, at (0, 2, 0) turned by yaw 90 with
// pivot (0, 1, 0).
struct TwoNodeModel
{
    tsModel3 model;
    tsHierarchyNode nodes[2] = {};

    TwoNodeModel()
    {
        tsModel3_Init(&model);
        model.nodeCount = 2;
        model.nodes = nodes;
        nodes[0].index = 0;
        nodes[0].mesh = -1;
        nodes[0].type = 0x1;
        nodes[0].pos = {1, 0, 0};
        nodes[0].pivot = {0, 0, 1};
        nodes[0].child = &nodes[1];
        nodes[0].childCount = 1;
        nodes[1].index = 1;
        nodes[1].mesh = -1;
        nodes[1].type = 0x2;
        nodes[1].parent = &nodes[0];
        nodes[1].pos = {0, 2, 0};
        nodes[1].rot = {0, 90, 0};
        nodes[1].pivot = {0, 1, 0};
    }
};

// One node at the origin, type 0x1.
struct OneNodeModel
{
    tsModel3 model;
    tsHierarchyNode node = {};

    OneNodeModel()
    {
        tsModel3_Init(&model);
        model.nodeCount = 1;
        model.nodes = &node;
        node.mesh = -1;
        node.type = 0x1;
    }
};

void ExpectVector(const tsVector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(x, v.x, tolerance);
    EXPECT_NEAR(y, v.y, tolerance);
    EXPECT_NEAR(z, v.z, tolerance);
}

class PuppetTest : public ::testing::Test
{
protected:
    TestHost host;
    CountingAllocator counting{&host.table};
    int owner = 0;
    tsThing thing{};
    tsMatrix34 identity{};

    PuppetTest()
    {
        tsRender_Startup(&host.table);
        tsThing_Init(&thing, &owner);
        tsMatrix_Identity34(&identity);
        calls.clear();
        lastOwner = nullptr;
    }
    ~PuppetTest() override
    {
        tsThing_FreeEntry(&thing);
        tsRender_Shutdown();
    }

    tsPuppet* Mixer(tsModel3* model)
    {
        EXPECT_EQ(1, tsThing_SetModel(&thing, model));
        return tsPuppet_New(&thing);
    }
};

TEST_F(PuppetTest, ThingsStartEmptyAndTakeTheirModelsNodes)
{
    EXPECT_EQ(TS_THING_NONE, thing.kind);
    EXPECT_EQ(nullptr, thing.object);
    EXPECT_EQ(-1, thing.celOverride);
    EXPECT_EQ(-1, thing.geosetOverride);
    EXPECT_EQ(4, thing.baseGeometryMode);
    EXPECT_EQ(3, thing.lightingMode);
    EXPECT_EQ(2, thing.textureMode);
    EXPECT_EQ(&owner, thing.owner);

    TwoNodeModel two;
    ASSERT_EQ(1, tsThing_SetModel(&thing, &two.model));
    EXPECT_EQ(TS_THING_MODEL, thing.kind);
    EXPECT_EQ(&two.model, thing.model);
    ASSERT_NE(nullptr, thing.joints);
    ExpectVector(two.nodes[1].baseMatrix.pos, 0, 2, 0);
    ExpectVector(two.nodes[1].baseMatrix.forward, -1, 0, 0);
    ExpectVector(thing.extraAngles[1], 0, 0, 0);
    EXPECT_EQ(0, thing.hidden[1]);

    // A camera thing is never drawn, whatever the geometry mode allows.
    int dummy = 0;
    EXPECT_EQ(1, tsThing_SetCamera(&thing, reinterpret_cast<tsCamera*>(&dummy)));
    EXPECT_EQ(TS_THING_CAMERA, thing.kind);
    EXPECT_EQ(reinterpret_cast<tsCamera*>(&dummy), thing.camera);
    const int32_t maxMode = tsRender_GetMaxGeometryMode();
    tsRender_SetMaxGeometryMode(4);
    EXPECT_EQ(0, tsThing_Draw(&thing, &identity));
    tsRender_SetMaxGeometryMode(maxMode);

    tsThing_SetSprite(&thing, reinterpret_cast<tsSprite*>(&dummy));
    EXPECT_EQ(TS_THING_SPRITE, thing.kind);
    // Without a maximum geometry mode nothing is drawn whatever the kind.
    tsRender_SetMaxGeometryMode(0);
    EXPECT_EQ(0, tsThing_Draw(&thing, &identity));

    tsThing* made = tsThing_New(&owner);
    ASSERT_NE(nullptr, made);
    ASSERT_EQ(1, tsThing_SetModel(made, &two.model));
    ASSERT_NE(nullptr, tsPuppet_New(made));
    EXPECT_EQ(1, tsThing_Free(made));
    EXPECT_EQ(0, tsThing_Free(nullptr));
    tsThing_FreeEntry(&thing);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(PuppetTest, JointMatricesOfATwoNodeModelMatchHandComputedOnes)
{
    TwoNodeModel two;
    ASSERT_EQ(1, tsThing_SetModel(&thing, &two.model));
    tsMatrix34 placement;
    const tsVector3 where{10, 0, 0};
    tsMatrix_BuildTranslate34(&placement, &where);

    // At rest: joint 0 = placement x (position + pivot); joint 1 = joint 0 x (its position, its
    // turned pivot, less the parent's pivot).
    tsPuppet_BuildJoints(&thing, &placement);
    ExpectVector(thing.joints[0].pos, 11, 0, 1);
    ExpectVector(thing.joints[0].right, 1, 0, 0);
    ExpectVector(thing.joints[1].pos, 10, 2, 0);
    ExpectVector(thing.joints[1].right, 0, 1, 0);
    ExpectVector(thing.joints[1].forward, -1, 0, 0);
    ExpectVector(thing.joints[1].up, 0, 0, 1);

    // A full-weight track moving node 1 to (0, 3, 0) unturned.
    TestKeyframe kf(2, 10);
    kf.Add(1, At(0, {0, 3, 0}));
    tsPuppet* mixer = tsPuppet_New(&thing);
    ASSERT_NE(nullptr, mixer);
    const int track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    ASSERT_EQ(0, track);
    tsPuppet_ResumeTrack(mixer, track);
    tsPuppet_BuildJoints(&thing, &placement);
    ExpectVector(thing.joints[0].pos, 11, 0, 1);
    ExpectVector(thing.joints[1].pos, 11, 4, 0);
    ExpectVector(thing.joints[1].right, 1, 0, 0);

    // Extra angles turn the node in its own frame after animation, pivot included: the pivot
    // (0, 1, 0) turned by yaw 90 is (-1, 0, 0).
    thing.extraAngles[1] = {0, 90, 0};
    tsPuppet_BuildJoints(&thing, &placement);
    ExpectVector(thing.joints[1].forward, -1, 0, 0);
    ExpectVector(thing.joints[1].pos, 10, 3, 0);

    // A hidden node's subtree is not placed: its joint keeps the local matrix.
    thing.extraAngles[1] = {};
    thing.hidden[1] = 1;
    tsPuppet_BuildJoints(&thing, &placement);
    ExpectVector(thing.joints[1].pos, 0, 3, 0);

    // A disabled mixer leaves the nodes at their base matrices; frozen joints are left alone.
    thing.hidden[1] = 0;
    mixer->disabled = 1;
    tsPuppet_BuildJoints(&thing, &placement);
    ExpectVector(thing.joints[1].pos, 10, 2, 0);
    thing.jointsFrozen = 1;
    mixer->disabled = 0;
    tsPuppet_BuildJoints(&thing, &placement);
    ExpectVector(thing.joints[1].pos, 10, 2, 0);
}

TEST_F(PuppetTest, GetJointMatrixRebuildsOncePerFrameAndChecksTheNode)
{
    TwoNodeModel two;
    ASSERT_EQ(1, tsThing_SetModel(&thing, &two.model));
    ASSERT_EQ(1, tsRender_Open(0));
    tsRender_BeginFrame();
    tsMatrix34 out;
    EXPECT_EQ(0, tsModel3_GetJointMatrix(&thing, &identity, 2, &out));
    EXPECT_EQ(0, tsModel3_GetJointMatrix(&thing, &identity, -1, &out));
    ASSERT_EQ(1, tsModel3_GetJointMatrix(&thing, &identity, 1, &out));
    ExpectVector(out.pos, 0, 2, 0);
    EXPECT_EQ(tsRender_GetFrameStamp(), thing.jointStamp);
    // Within the frame the joints stay as built, even for another placement.
    tsMatrix34 moved = identity;
    moved.pos = {5, 5, 5};
    ASSERT_EQ(1, tsModel3_GetJointMatrix(&thing, &moved, 1, &out));
    ExpectVector(out.pos, 0, 2, 0);
    tsRender_BeginFrame();
    ASSERT_EQ(1, tsModel3_GetJointMatrix(&thing, &moved, 1, &out));
    ExpectVector(out.pos, 5, 7, 5);
    tsRender_Close();
}

TEST_F(PuppetTest, EntriesInterpolateByTheirRatesAndStepAsTimePasses)
{
    OneNodeModel one;
    tsPuppet* mixer = Mixer(&one.model);
    TestKeyframe kf(1, 10);
    tsKeyframeEntry first = At(0, {0, 0, 0}, {0, 10, 0});
    first.flags = TSKEYFRAME_ENTRY_MOVES | TSKEYFRAME_ENTRY_TURNS;
    first.dpos = {1, 0, 0};
    first.drot = {0, 2, 0};
    kf.Add(0, first);
    kf.Add(0, At(5, {10, 0, 0}));
    const int track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_ResumeTrack(mixer, track);
    EXPECT_EQ(10.0f, mixer->tracks[track].speed); // the keyframe's rate

    tsPuppet_Update(mixer, 0.3f); // 3 frames
    tsPuppet_BuildJoints(&thing, &identity);
    EXPECT_EQ(0, mixer->tracks[track].entryIndex[0]);
    ExpectVector(thing.joints[0].pos, 3, 0, 0);
    tsVector3 angles;
    tsMatrix_ExtractAngles34(&thing.joints[0], &angles);
    EXPECT_NEAR(16.0f, angles.y, 0.01f);

    tsPuppet_Update(mixer, 0.3f); // frame 6: the second entry, which has no rates
    tsPuppet_BuildJoints(&thing, &identity);
    EXPECT_EQ(1, mixer->tracks[track].entryIndex[0]);
    ExpectVector(thing.joints[0].pos, 10, 0, 0);

    tsPuppet_Update(mixer, 0.5f); // frame 11 loops to 1 and starts over from the first entry
    EXPECT_NEAR(1.0f, mixer->tracks[track].time, 1e-5f);
    tsPuppet_BuildJoints(&thing, &identity);
    EXPECT_EQ(0, mixer->tracks[track].entryIndex[0]);
    ExpectVector(thing.joints[0].pos, 1, 0, 0);
}

TEST_F(PuppetTest, TracksBlendByPriorityAndWeight)
{
    OneNodeModel one;
    one.node.pos = {0, 0, 1};
    one.node.rot = {0, 0, 0};
    tsPuppet* mixer = Mixer(&one.model);
    TestKeyframe a(1, 10), b(1, 10), walk(1, 10), high(1, 10, 0x1);
    a.Add(0, At(0, {2, 0, 1}, {0, 20, 0}));
    b.Add(0, At(0, {0, 4, 1}));
    walk.Add(0, At(0, {0, 8, 1}));
    high.Add(0, At(0, {4, 0, 1}));

    // Nothing playing: exactly the rest placement.
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 0, 0, 1, 0.0f);
    ExpectVector(thing.joints[0].right, 1, 0, 0, 0.0f);

    // Equal priorities at half weight each: half of each one's offsets, summed (no division).
    const int ta = tsPuppet_AddTrack(mixer, &a.kf, 1, 1);
    const int tb = tsPuppet_AddTrack(mixer, &b.kf, 1, 1);
    tsPuppet_SetTrackWeight(mixer, ta, 0.5f);
    tsPuppet_SetTrackWeight(mixer, tb, 0.5f);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 1, 2, 1);
    tsVector3 angles;
    tsMatrix_ExtractAngles34(&thing.joints[0], &angles);
    EXPECT_NEAR(10.0f, angles.y, 0.01f);

    // Full weights at one priority are averaged.
    tsPuppet_SetTrackWeight(mixer, ta, 1.0f);
    tsPuppet_SetTrackWeight(mixer, tb, 1.0f);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 1, 2, 1);
    tsPuppet_RemoveTrack(mixer, ta);
    tsPuppet_RemoveTrack(mixer, tb);

    // A quarter-weight track of high priority (the node's type matches its keyframe) over a
    // full-weight walk of low priority: a quarter of its offsets and three quarters of the walk's.
    const int tw = tsPuppet_AddTrack(mixer, &walk.kf, 1, 1);
    tsPuppet_ResumeTrack(mixer, tw);
    const int th = tsPuppet_AddTrack(mixer, &high.kf, 0, 5);
    tsPuppet_SetTrackWeight(mixer, th, 0.25f);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 1, 6, 1);

    // At full weight the high track hides the walk; a track that is not playing counts for nothing.
    tsPuppet_SetTrackWeight(mixer, th, 1.0f);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 4, 0, 1);
    mixer->tracks[th].flags &= ~TS_TRACK_PLAYING;
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 0, 8, 1);
    tsPuppet_RemoveTrack(mixer, tw);
    tsPuppet_RemoveTrack(mixer, th);

    // A half-weight top track over a second level of two full-weight tracks: that level is averaged
    // first, then fills the other half.
    const int top = tsPuppet_AddTrack(mixer, &high.kf, 0, 5);
    const int l1 = tsPuppet_AddTrack(mixer, &walk.kf, 1, 1);
    const int l2 = tsPuppet_AddTrack(mixer, &a.kf, 1, 1);
    tsPuppet_SetTrackWeight(mixer, top, 0.5f);
    tsPuppet_ResumeTrack(mixer, l1);
    tsPuppet_ResumeTrack(mixer, l2);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 2.5f, 2, 1);

    // A track between the two levels replaces the second one; one below both counts for nothing.
    tsPuppet_SetTrackPriorities(mixer, l2, 3, 3);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 3, 0, 1);
    tsPuppet_SetTrackPriorities(mixer, l1, -1, -1);
    tsPuppet_SetTrackPriorities(mixer, l2, -1, -1);
    tsPuppet_BuildJoints(&thing, &identity);
    ExpectVector(thing.joints[0].pos, 2, 0, 1);
}

TEST_F(PuppetTest, MarkersFireAsTimePassesThemIncludingAcrossTheLoop)
{
    OneNodeModel one;
    tsPuppet* mixer = Mixer(&one.model);
    TestKeyframe kf(1, 10);
    kf.Marker(0, 10);
    kf.Marker(1, 11);
    kf.Marker(2, 13);
    kf.Marker(9.5f, 12);
    const int track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_SetTrackCallback(mixer, track, Record);

    // From time 0 every marker up to the new time fires, the one at 0 included.
    tsPuppet_AdvanceTrack(mixer, track, 1.5f);
    EXPECT_EQ((std::vector<Call>{{track, 10}, {track, 11}}), calls);
    EXPECT_EQ(&owner, lastOwner);
    calls.clear();
    tsPuppet_AdvanceTrack(mixer, track, 7.5f); // to 9
    EXPECT_EQ((std::vector<Call>{{track, 13}}), calls);
    calls.clear();

    // From 9 by 3 frames: one wrap to time 2, markers after 9 and at or before 2, in marker order.
    tsPuppet_AdvanceTrack(mixer, track, 3.0f);
    EXPECT_NEAR(2.0f, mixer->tracks[track].time, 1e-6f);
    EXPECT_EQ(2.0f, mixer->tracks[track].prevTime);
    EXPECT_EQ((std::vector<Call>{{track, 10}, {track, 11}, {track, 13}, {track, 12}}), calls);
    calls.clear();

    // Two wraps and more: every marker.
    tsPuppet_AdvanceTrack(mixer, track, 25.0f);
    EXPECT_EQ(4u, calls.size());
    calls.clear();
    tsPuppet_AdvanceTrack(mixer, track, 0.0f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PuppetTest, EndBehaviourStopsHoldsOrFades)
{
    OneNodeModel one;
    tsPuppet* mixer = Mixer(&one.model);
    TestKeyframe kf(1, 10);
    kf.Marker(5, 21);
    kf.Marker(10, 22);

    int track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_SetTrackCallback(mixer, track, Record);
    tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_END_STOP);
    tsPuppet_AdvanceTrack(mixer, track, 8.0f);
    calls.clear();
    tsPuppet_AdvanceTrack(mixer, track, 4.0f);
    // The markers up to the end, then the end itself; the track is free again.
    EXPECT_EQ((std::vector<Call>{{track, 22}, {track, 0}}), calls);
    EXPECT_EQ(0u, mixer->tracks[track].flags);
    EXPECT_EQ(nullptr, mixer->tracks[track].keyframe);
    EXPECT_EQ(10.0f, mixer->tracks[track].time);

    track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_END_HOLD);
    tsPuppet_AdvanceTrack(mixer, track, 12.0f);
    EXPECT_EQ(10.0f, mixer->tracks[track].time);
    EXPECT_TRUE(mixer->tracks[track].flags & TS_TRACK_HELD);
    tsPuppet_Update(mixer, 1.0f); // held: no longer advances
    EXPECT_EQ(10.0f, mixer->tracks[track].time);
    tsPuppet_RemoveTrack(mixer, track);

    track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_END_FADE);
    tsPuppet_FadeInTrack(mixer, track, 1.0f);
    tsPuppet_AdvanceTrack(mixer, track, 10.0f);
    EXPECT_EQ(TS_TRACK_FADE_OUT | TS_TRACK_HELD,
              mixer->tracks[track].flags & (TS_TRACK_FADE_IN | TS_TRACK_FADE_OUT | TS_TRACK_HELD));
    EXPECT_EQ(4.0f, mixer->tracks[track].fadeSpeed);
}

TEST_F(PuppetTest, FadesMoveTheWeightAndFinishedFadeOutsFreeOrHold)
{
    OneNodeModel one;
    tsPuppet* mixer = Mixer(&one.model);
    TestKeyframe kf(1, 10);
    const int track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_SetTrackCallback(mixer, track, Record);
    EXPECT_EQ(0.0f, mixer->tracks[track].weight);
    tsPuppet_FadeInTrack(mixer, track, 0.5f);
    EXPECT_EQ(1, tsPuppet_Update(mixer, 0.25f));
    EXPECT_FLOAT_EQ(0.5f, mixer->tracks[track].weight);
    tsPuppet_Update(mixer, 0.5f);
    EXPECT_EQ(1.0f, mixer->tracks[track].weight);
    EXPECT_FALSE(mixer->tracks[track].flags & TS_TRACK_FADE_IN);

    // With the hold flag a finished fade-out holds the track silent.
    tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_FADE_HOLD);
    tsPuppet_FadeOutTrack(mixer, track, 0.0f); // at once: speed 1 per second
    tsPuppet_Update(mixer, 1.5f);
    EXPECT_EQ(0.0f, mixer->tracks[track].weight);
    EXPECT_TRUE(mixer->tracks[track].flags & TS_TRACK_HELD);
    EXPECT_FALSE(mixer->tracks[track].flags & TS_TRACK_FADE_OUT);
    EXPECT_TRUE(calls.empty());

    // Without it the track is freed and told so.
    mixer->tracks[track].flags &= ~TS_TRACK_FADE_HOLD;
    tsPuppet_ResumeTrack(mixer, track);
    tsPuppet_FadeOutTrack(mixer, track, 2.0f);
    tsPuppet_Update(mixer, 1.0f);
    EXPECT_FLOAT_EQ(0.5f, mixer->tracks[track].weight);
    EXPECT_TRUE(calls.empty());
    tsPuppet_Update(mixer, 1.0f);
    EXPECT_EQ((std::vector<Call>{{track, 0}}), calls);
    EXPECT_EQ(0u, mixer->tracks[track].flags);

    // A disabled mixer does nothing.
    mixer->disabled = 1;
    tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    EXPECT_EQ(0, tsPuppet_Update(mixer, 1.0f));
}

TEST_F(PuppetTest, AFullMixerEvictsOnlyATrackFadingOutWithoutHold)
{
    OneNodeModel one;
    tsPuppet* mixer = Mixer(&one.model);
    TestKeyframe kf(1, 10), late(1, 20);
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
    {
        EXPECT_EQ(i, tsPuppet_AddTrack(mixer, &kf.kf, 0, 0));
        tsPuppet_SetTrackCallback(mixer, i, Record);
    }
    EXPECT_EQ(-1, tsPuppet_AddTrack(mixer, &late.kf, 0, 0));
    tsPuppet_FadeOutTrack(mixer, 1, 1.0f);
    tsPuppet_SetTrackFlags(mixer, 1, TS_TRACK_FADE_HOLD);
    EXPECT_EQ(-1, tsPuppet_AddTrack(mixer, &late.kf, 0, 0));
    tsPuppet_FadeOutTrack(mixer, 2, 1.0f);
    EXPECT_EQ(2, tsPuppet_AddTrack(mixer, &late.kf, 3, 4));
    EXPECT_EQ((std::vector<Call>{{2, 0}}), calls);
    const tsPuppetTrack& t = mixer->tracks[2];
    EXPECT_EQ(&late.kf, t.keyframe);
    EXPECT_EQ(TS_TRACK_ACTIVE | TS_TRACK_PLAYING, t.flags);
    EXPECT_EQ(nullptr, t.callback);
    EXPECT_EQ(3, t.lowPriority);
    EXPECT_EQ(4, t.highPriority);

    // Init tells every track with a callback, then clears them all.
    calls.clear();
    tsPuppet_Init(mixer, &thing);
    EXPECT_EQ((std::vector<Call>{{0, 0}, {1, 0}, {3, 0}}), calls);
    for (const tsPuppetTrack& track : mixer->tracks)
        EXPECT_EQ(0u, track.flags);
    EXPECT_EQ(-1, tsPuppet_AddTrack(mixer, nullptr, 0, 0));
    EXPECT_EQ(0, tsPuppet_RemoveTrack(mixer, 4));
}

TEST_F(PuppetTest, TheMixerDrivesAtMostSixtyFourNodes)
{
    std::vector<tsHierarchyNode> nodes(65);
    tsModel3 model;
    tsModel3_Init(&model);
    model.nodes = nodes.data();
    for (int i = 0; i < 65; ++i)
    {
        nodes[i].index = i;
        nodes[i].mesh = -1;
    }
    model.nodeCount = 65;
    ASSERT_EQ(1, tsThing_SetModel(&thing, &model));
    EXPECT_EQ(nullptr, tsPuppet_New(&thing));
    EXPECT_EQ(nullptr, thing.puppet);

    // Sixty-four nodes animate, with a keyframe that has more joint slots than the model has nodes.
    model.nodeCount = 64;
    for (int i = 0; i < 63; ++i)
    {
        nodes[i].child = &nodes[i + 1];
        nodes[i].childCount = 1;
        nodes[i + 1].parent = &nodes[i];
    }
    ASSERT_EQ(1, tsThing_SetModel(&thing, &model));
    tsPuppet* mixer = tsPuppet_New(&thing);
    ASSERT_NE(nullptr, mixer);
    TestKeyframe kf(100, 10);
    for (int slot = 0; slot < 100; ++slot)
    {
        kf.Add(slot, At(0, {0, 0, 1}));
        kf.Add(slot, At(1, {0, 0, 2}));
    }
    const int track = tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_ResumeTrack(mixer, track);
    tsPuppet_Update(mixer, 0.15f);
    tsPuppet_BuildJoints(&thing, &identity);
    EXPECT_EQ(1, mixer->tracks[track].entryIndex[63]);
    ExpectVector(thing.joints[63].pos, 0, 0, 128);
}
} // namespace

// The two-level blend by the weights of each level: the best level is divided by its weight only above
// 1; a best level short of 1 is filled up by the second level, itself divided by its weight only above 1.
TEST_F(PuppetTest, TheTwoLevelBlendDividesEachLevelOnlyAboveFullWeight)
{
    OneNodeModel one;
    one.node.pos = {0, 0, 0};
    TestKeyframe top(1, 10), under(1, 10);
    top.Add(0, At(0, {4, 0, 0}));
    under.Add(0, At(0, {0, 8, 0}));
    struct Case
    {
        std::vector<float> best, second;
        float x, y;
    };
    const Case cases[] = {
        {{0.5f}, {0.5f}, 2, 2},        // the second level's part is its own weight's, not scaled up
        {{0.5f}, {0.25f, 0.25f}, 2, 2}, // a second level below full weight is summed, not averaged
        {{0.5f}, {1, 1}, 2, 4},        // above full weight it is averaged first
        {{0.25f}, {1}, 1, 6},
        {{0.5f}, {}, 2, 0},
        {{0.5f, 0.5f}, {1}, 4, 0},     // a best level at exactly full weight hides the second
        {{0.5f, 0.75f}, {1}, 4, 0},    // above full weight it is averaged
        {{1, 1}, {1}, 4, 0},
    };
    tsPuppet* mixer = Mixer(&one.model);
    for (const Case& c : cases)
    {
        tsPuppet_Init(mixer, &thing);
        for (float w : c.best)
            tsPuppet_SetTrackWeight(mixer, tsPuppet_AddTrack(mixer, &top.kf, 5, 5), w);
        for (float w : c.second)
            tsPuppet_SetTrackWeight(mixer, tsPuppet_AddTrack(mixer, &under.kf, 1, 1), w);
        tsPuppet_BuildJoints(&thing, &identity);
        ExpectVector(thing.joints[0].pos, c.x, c.y, 0);
    }
}

// A new track takes the lowest free slot; only when none is free does it evict, and only a track that
// fades out to be freed: one that holds at its end or at the end of its fade stays.
TEST_F(PuppetTest, NewTracksTakeTheFirstFreeSlotAndEvictOnlyFadesThatFree)
{
    OneNodeModel one;
    TestKeyframe kf(1, 10);
    tsPuppet* mixer = Mixer(&one.model);
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
        tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
    tsPuppet_RemoveTrack(mixer, 3);
    tsPuppet_RemoveTrack(mixer, 1);
    EXPECT_EQ(1, tsPuppet_AddTrack(mixer, &kf.kf, 0, 0));
    EXPECT_EQ(3, tsPuppet_AddTrack(mixer, &kf.kf, 0, 0));

    struct Case
    {
        uint32_t hold;
        int taken;
    };
    const Case cases[] = {{0, 2}, {TS_TRACK_END_HOLD, -1}, {TS_TRACK_FADE_HOLD, -1},
                          {TS_TRACK_END_HOLD | TS_TRACK_FADE_HOLD, -1}};
    for (const Case& c : cases)
    {
        tsPuppet_Init(mixer, &thing);
        for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
            tsPuppet_AddTrack(mixer, &kf.kf, 0, 0);
        tsPuppet_FadeOutTrack(mixer, 2, 1.0f);
        tsPuppet_SetTrackFlags(mixer, 2, c.hold);
        EXPECT_EQ(c.taken, tsPuppet_AddTrack(mixer, &kf.kf, 0, 0)) << "hold flags " << c.hold;
    }
}

/*
 * Plays keyframes on the tracks of a thing and blends them into its joint matrices.
 * tsPuppet_Update moves each running track on in time through tsPuppet_AdvanceTrack, which fires
 * marker callbacks and applies the end behaviour, and then steps the fade weight.
 * tsPuppet_BuildJoints runs on its own call: it finds the keyframe entry in effect per node, mixes
 * the offsets from the rest pose by priority and weight, and places the result. Both halves share
 * the track records, where a flag word of 0 marks a free track.
 */
#include "tsPuppet.h"

#include "tsKeyframe.h"
#include "tsModel3.h"
#include "tsRender.h"
#include "tsThing.h"

#include "stdMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float TRACK_END_FADE_SPEED = 4.0f; // a quarter of a second

tsPuppetTrack* Track(tsPuppet* puppet, int track)
{
    if (!puppet || track < 0 || track >= TSPUPPET_MAX_TRACKS) return nullptr;
    return &puppet->tracks[track];
}

void* Owner(const tsPuppet* puppet)
{
    return puppet->thing ? puppet->thing->owner : nullptr;
}

void Notify(tsPuppet* puppet, int track, int value)
{
    tsPuppetTrack& t = puppet->tracks[track];
    if (t.callback) t.callback(Owner(puppet), track, value);
}

// Every path to a free track tells its callback first.
void EndTrack(tsPuppet* puppet, int track)
{
    // The callback runs while the flags are still set, so a keyframe started from inside it cannot
    // be given this slot as a free one. The callback pointer is dropped afterwards, so the next
    // user of the track has to set its own.
    Notify(puppet, track, 0);
    tsPuppetTrack& t = puppet->tracks[track];
    t.flags = 0;
    t.keyframe = nullptr;
    t.callback = nullptr;
}

float FadeSpeed(float seconds)
{
    // Half a second gives 2 weight units per second. Zero or less would divide by zero or turn the
    // fade round, so it falls back to a one-second fade.
    return seconds > 0.0f ? 1.0f / seconds : 1.0f;
}

// The model a mixer drives, when its thing carries one with joints.
const tsModel3* DrivenModel(const tsThing* thing)
{
    if (!thing || thing->kind != TS_THING_MODEL || !thing->model || !thing->joints) return nullptr;
    return thing->model;
}

// One level of the blend: a priority, the weight gathered at it and the weighted offsets.
struct tBlend
{
    int32_t priority = 0;
    float weight = 0.0f;
    tsVector3 pos{};
    tsVector3 rot{};

    void Add(const tBlend& other)
    {
        weight += other.weight;
        tsVector_Add3Acc(&pos, &other.pos);
        tsVector_Add3Acc(&rot, &other.rot);
    }
};

// The offsets of the entry in effect from the node's rest placement, weighted by the track.
tBlend TrackOffsets(const tsPuppetTrack& t, const tsKeyframeEntry& e, const tsHierarchyNode& node, int32_t priority)
{
    // The entry's deltas are per frame: with an entry at frame 10, a time of 12.5 and a dpos.x of
    // 0.2, the position has moved 0.5 beyond e.pos.x.
    const float dt = t.time - e.frame;
    tBlend b;
    b.priority = priority;
    b.weight = t.weight;
    b.pos = e.pos;
    b.rot = e.rot;
    if (e.flags & TSKEYFRAME_ENTRY_MOVES)
    {
        tsVector3 moved;
        tsVector_Add3Acc(&b.pos, tsVector_Scale3(&moved, &e.dpos, dt));
    }
    if (e.flags & TSKEYFRAME_ENTRY_TURNS)
    {
        tsVector3 turned;
        tsVector_Add3Acc(&b.rot, tsVector_Scale3(&turned, &e.drot, dt));
    }
    tsVector_Sub3Acc(&b.pos, &node.pos);
    tsVector_Sub3Acc(&b.rot, &node.rot);
    // Differences a full turn apart mean the same turn, but no longer do once scaled by a half, so
    // the angles are normalised before the weight is applied.
    b.rot = {stdMath_NormalizeAngle(b.rot.x), stdMath_NormalizeAngle(b.rot.y), stdMath_NormalizeAngle(b.rot.z)};
    if (t.weight < 1.0f)
    {
        tsVector_Scale3InPlace(&b.pos, t.weight);
        tsVector_Scale3InPlace(&b.rot, t.weight);
    }
    return b;
}

// Finds, per node, the last entry whose frame is not after the track's time; entries at 0, 10 and
// 20 with a time of 12 give index 1. The search starts at the stored index and only walks forward,
// so whatever moves a track back in time must zero its indices, as the loop wrap and
// tsPuppet_ResetTrack do. Entries must be in ascending frame order.
void UpdateEntryIndices(tsPuppet* puppet, int32_t nodeCount)
{
    for (tsPuppetTrack& t : puppet->tracks)
    {
        const tsKeyframe* kf = t.keyframe;
        if (!t.flags || !kf || !kf->nodes) continue;
        const int32_t slots = std::min({kf->nodeCount, nodeCount, TSPUPPET_MAX_NODES});
        for (int32_t s = 0; s < slots; ++s)
        {
            const tsKeyframeNode& kn = kf->nodes[s];
            if (kn.entryCount <= 0 || !kn.entries) continue;
            int32_t i = std::clamp(t.entryIndex[s], 0, kn.entryCount - 1);
            while (i + 1 < kn.entryCount && kn.entries[i + 1].frame <= t.time)
                ++i;
            t.entryIndex[s] = i;
        }
    }
}

// Keeps just the two highest priority levels seen for the node. Tracks of equal priority add up
// within a level, the top level takes its share first, the second fills what is left, and the rest
// pose takes the remainder because all values are offsets from it.
void BlendNode(tsThing* thing, const tsPuppet* puppet, int32_t n)
{
    const tsHierarchyNode& node = thing->model->nodes[n];
    tBlend best, second;
    for (const tsPuppetTrack& t : puppet->tracks)
    {
        const tsKeyframe* kf = t.keyframe;
        if (!kf) continue;
        // A keyframe that shares a type bit with the node counts with its high priority there and
        // with its low one elsewhere, so one track can rule some nodes and yield on others.
        const int32_t priority = (node.type & kf->type) ? t.highPriority : t.lowPriority;
        if (!(t.flags & TS_TRACK_PLAYING) || n >= kf->nodeCount || n >= TSPUPPET_MAX_NODES || !kf->nodes) continue;
        const tsKeyframeNode& kn = kf->nodes[n];
        if (kn.entryCount <= 0 || !kn.entries) continue;
        // A track below both kept levels cannot show, nor can one below a top level that already
        // has full weight. Both levels start at priority 0, so a negative priority is always
        // skipped.
        if (second.priority > priority || (best.priority > priority && best.weight >= 1.0f)) continue;

        const int32_t e = std::clamp(t.entryIndex[n], 0, kn.entryCount - 1);
        const tBlend b = TrackOffsets(t, kn.entries[e], node, priority);
        if (priority == best.priority)
            best.Add(b);
        else if (priority > best.priority)
        {
            // The old top level moves down whole, with the weight gathered so far, and the
            // previous second level is dropped.
            second = best;
            best = b;
        }
        else if (priority > second.priority)
            second = b;
        else
            second.Add(b);
    }

    tBlend sum = best;
    if (best.weight >= 1.0f || second.weight <= 0.0f)
    {
        // Weights of 0.75 and 0.75 sum to 1.5, and dividing by that turns the sum into an average.
        // Below 1 nothing is divided, which leaves the node part of the way to its rest pose.
        if (best.weight > 1.0f)
        {
            tsVector_Divide3InPlace(&sum.pos, best.weight);
            tsVector_Divide3InPlace(&sum.rot, best.weight);
        }
    }
    else
    {
        if (second.weight > 1.0f)
        {
            tsVector_Divide3InPlace(&second.pos, second.weight);
            tsVector_Divide3InPlace(&second.rot, second.weight);
        }
        // With a top weight of 0.25 and a second weight of 0.5, the second level's already
        // weighted offsets are scaled by 0.75, giving it 0.375 and leaving 0.375 to the rest pose.
        const float rest = 1.0f - best.weight;
        tsVector3 part;
        tsVector_Add3Acc(&sum.pos, tsVector_Scale3(&part, &second.pos, rest));
        tsVector_Add3Acc(&sum.rot, tsVector_Scale3(&part, &second.rot, rest));
    }

    tsVector3 rot = {stdMath_NormalizeAngle(sum.rot.x), stdMath_NormalizeAngle(sum.rot.y),
                     stdMath_NormalizeAngle(sum.rot.z)};
    // The rest placement that TrackOffsets subtracted is added back here, so a node that no track
    // moves ends up exactly at rest.
    tsVector_Add3Acc(&rot, &node.rot);
    tsVector3 pos = sum.pos;
    tsVector_Add3Acc(&pos, &node.pos);
    tsMatrix_BuildFromAnglesAndPos34(&thing->joints[n], &rot, &pos);
}
} // namespace

tsPuppet* tsPuppet_New(tsThing* thing)
{
    if (!thing) return nullptr;
    // A track keeps the entry in effect for 64 nodes; a bigger model cannot be driven.
    if (thing->kind == TS_THING_MODEL && thing->model && thing->model->nodeCount > TSPUPPET_MAX_NODES) return nullptr;
    auto* puppet = static_cast<tsPuppet*>(tsRender_Alloc(sizeof(tsPuppet)));
    if (!puppet) return nullptr;
    *puppet = tsPuppet{};
    puppet->thing = thing;
    // The old mixer goes only after the new one has been allocated, so a failed allocation leaves
    // the thing as it was. Freeing it clears the thing's pointer, hence the assignment comes
    // after.
    if (thing->puppet) tsPuppet_Free(thing->puppet);
    thing->puppet = puppet;
    return puppet;
}

int tsPuppet_Init(tsPuppet* puppet, tsThing* thing)
{
    if (!puppet) return 0;
    // All callbacks run before any track is cleared and before the thing is replaced, so they
    // still receive the owner of the old thing.
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
        Notify(puppet, i, 0);
    for (tsPuppetTrack& t : puppet->tracks)
        t = tsPuppetTrack{};
    puppet->thing = thing;
    return 1;
}

void tsPuppet_Free(tsPuppet* puppet)
{
    if (!puppet) return;
    // Detaches only when the thing still points at this mixer, so freeing one that has been
    // replaced leaves its successor attached.
    if (puppet->thing && puppet->thing->puppet == puppet) puppet->thing->puppet = nullptr;
    tsRender_Free(puppet);
}

int tsPuppet_AddTrack(tsPuppet* puppet, tsKeyframe* keyframe, int32_t lowPriority, int32_t highPriority)
{
    if (!puppet || !keyframe) return -1;
    int track = -1;
    for (int i = 0; i < TSPUPPET_MAX_TRACKS && track < 0; ++i)
        if (puppet->tracks[i].flags == 0) track = i;
    for (int i = 0; i < TSPUPPET_MAX_TRACKS && track < 0; ++i)
    {
        const uint32_t flags = puppet->tracks[i].flags;
        // Only a track on its way out may be evicted, and not one whose hold bits ask for it to
        // stay. Its callback hears the 0 before the slot is reused.
        if ((flags & TS_TRACK_FADE_OUT) && !(flags & (TS_TRACK_END_HOLD | TS_TRACK_FADE_HOLD)))
        {
            EndTrack(puppet, i);
            track = i;
        }
    }
    if (track < 0) return -1;

    tsPuppetTrack& t = puppet->tracks[track];
    // Starting at the keyframe's own rate makes one second of mixer time cover fps frames.
    t.speed = keyframe->fps;
    t.keyframe = keyframe;
    t.lowPriority = lowPriority;
    t.highPriority = highPriority;
    t.weight = 0.0f;
    std::fill(std::begin(t.entryIndex), std::end(t.entryIndex), 0);
    t.time = 0.0f;
    t.prevTime = 0.0f;
    t.flags = TS_TRACK_ACTIVE | TS_TRACK_PLAYING;
    return track;
}

int tsPuppet_RemoveTrack(tsPuppet* puppet, int track)
{
    if (!Track(puppet, track)) return 0;
    EndTrack(puppet, track);
    return 1;
}

// Bits are added, never cleared. This is how a caller picks the end behaviour that
// tsPuppet_AdvanceTrack reads; with no end bit set the keyframe loops.
int tsPuppet_SetTrackFlags(tsPuppet* puppet, int track, uint32_t bits)
{
    tsPuppetTrack* t = Track(puppet, track);
    if (!t) return 0;
    t->flags |= bits;
    return 1;
}

void tsPuppet_SetTrackCallback(tsPuppet* puppet, int track, tsPuppetCallback callback)
{
    if (tsPuppetTrack* t = Track(puppet, track)) t->callback = callback;
}

void tsPuppet_SetTrackSpeed(tsPuppet* puppet, int track, float speed)
{
    if (tsPuppetTrack* t = Track(puppet, track)) t->speed = speed;
}

void tsPuppet_SetTrackWeight(tsPuppet* puppet, int track, float weight)
{
    if (tsPuppetTrack* t = Track(puppet, track)) t->weight = weight;
}

// A priority below 0 keeps the track out of the blend, although its time and markers go on.
void tsPuppet_SetTrackPriorities(tsPuppet* puppet, int track, int32_t lowPriority, int32_t highPriority)
{
    if (tsPuppetTrack* t = Track(puppet, track))
    {
        t->lowPriority = lowPriority;
        t->highPriority = highPriority;
    }
}

int tsPuppet_ResumeTrack(tsPuppet* puppet, int track)
{
    tsPuppetTrack* t = Track(puppet, track);
    if (!t) return 0;
    t->flags = (t->flags | TS_TRACK_PLAYING) & ~TS_TRACK_HELD;
    t->weight = 1.0f;
    return 1;
}

int tsPuppet_FadeInTrack(tsPuppet* puppet, int track, float seconds)
{
    tsPuppetTrack* t = Track(puppet, track);
    if (!t) return 0;
    // The weight is left where it is, so a fade turned round half way does not jump: from 0.4 at
    // speed 2 it reaches full weight in 0.3 seconds.
    t->flags = (t->flags | TS_TRACK_PLAYING | TS_TRACK_FADE_IN) & ~TS_TRACK_FADE_OUT;
    t->fadeSpeed = FadeSpeed(seconds);
    return 1;
}

int tsPuppet_FadeOutTrack(tsPuppet* puppet, int track, float seconds)
{
    tsPuppetTrack* t = Track(puppet, track);
    if (!t) return 0;
    t->flags = (t->flags | TS_TRACK_FADE_OUT) & ~TS_TRACK_FADE_IN;
    t->fadeSpeed = FadeSpeed(seconds);
    return 1;
}

void tsPuppet_ResetTrack(tsPuppet* puppet, int track)
{
    tsPuppetTrack* t = Track(puppet, track);
    if (!t) return;
    std::fill(std::begin(t->entryIndex), std::end(t->entryIndex), 0);
    t->time = 0.0f;
    t->prevTime = 0.0f;
    // The whole flag word is replaced, so end behaviour, fades and holds are lost and must be set
    // again. Weight, speed, priorities and callback stay.
    t->flags = TS_TRACK_ACTIVE | TS_TRACK_PLAYING;
}

int tsPuppet_Update(tsPuppet* puppet, float seconds)
{
    if (!puppet || puppet->disabled) return 0;
    int used = 0;
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
    {
        tsPuppetTrack& t = puppet->tracks[i];
        if (t.flags == 0) continue;
        // A held track stands still in time but its fade below goes on. Advancing first lets a
        // track that reaches its end with TS_TRACK_END_FADE start fading in this same update. A
        // track freed in here is still counted, and its zero flags skip both fades.
        if (!(t.flags & TS_TRACK_HELD)) tsPuppet_AdvanceTrack(puppet, i, t.speed * seconds);
        ++used;
        if (t.flags & TS_TRACK_FADE_IN)
        {
            t.weight += seconds * t.fadeSpeed;
            if (t.weight >= 1.0f)
            {
                t.weight = 1.0f;
                t.flags &= ~TS_TRACK_FADE_IN;
            }
        }
        else if (t.flags & TS_TRACK_FADE_OUT)
        {
            t.weight -= seconds * t.fadeSpeed;
            if (t.weight <= 0.0f)
            {
                // A held track stays silent rather than playing its offsets backwards.
                t.weight = 0.0f;
                if (t.flags & TS_TRACK_FADE_HOLD)
                    t.flags = (t.flags & ~TS_TRACK_FADE_OUT) | TS_TRACK_HELD;
                else
                    EndTrack(puppet, i);
            }
        }
    }
    return used;
}

void tsPuppet_AdvanceTrack(tsPuppet* puppet, int track, float frames)
{
    tsPuppetTrack* t = Track(puppet, track);
    if (!t || !t->keyframe || frames == 0.0f) return;
    tsKeyframe* const kf = t->keyframe;
    // The loader refuses a keyframe without frames; one built by hand does not loop by dividing by 0.
    if (kf->frames <= 0) return;
    const float n = static_cast<float>(kf->frames);

    // Time is measured from prevTime, which each advance sets to the time it reached, so the
    // markers below are tested against exactly the span just covered.
    const float target = t->prevTime + frames;
    t->time = target;
    bool ended = false;
    float wraps = 0.0f;
    if (target >= n)
    {
        // When several end bits are set, stop wins over hold and hold over fade.
        if (t->flags & TS_TRACK_END_STOP)
        {
            t->time = n;
            ended = true;
        }
        else if (t->flags & TS_TRACK_END_HOLD)
        {
            t->time = n;
            t->flags |= TS_TRACK_HELD;
        }
        else if (t->flags & TS_TRACK_END_FADE)
        {
            t->time = n;
            t->fadeSpeed = TRACK_END_FADE_SPEED;
            // The fade-in bit has to go, because tsPuppet_Update tests it first and would never
            // get to the fade-out.
            t->flags = (t->flags & ~TS_TRACK_FADE_IN) | TS_TRACK_FADE_OUT | TS_TRACK_HELD;
        }
        else
        {
            // One step may pass the end more than once. With 30 frames and prevTime 28, a step of
            // 5 gives target 33, one wrap and time 3; a step of 37 gives target 65, two wraps and
            // time 5.
            wraps = std::floor(target / n);
            t->time = target - wraps * n;
            std::fill(std::begin(t->entryIndex), std::end(t->entryIndex), 0);
        }
    }

    const int markers = std::clamp(kf->markerCount, 0, TSKEYFRAME_MAX_MARKERS);
    const float previous = t->prevTime;
    // A callback may remove the track or start another keyframe on it, so both pointers are
    // checked again before each marker.
    for (int i = 0; i < markers && t->callback && t->keyframe == kf; ++i)
    {
        const float when = kf->markerTimes[i];
        bool fire;
        if (wraps == 0.0f)
        {
            // Stopping at the first marker still ahead relies on marker times in ascending order.
            // The test for a previous time of 0 lets a marker at frame 0 fire on the first step.
            if (when > t->time) break;
            fire = when > previous || previous == 0.0f;
        }
        else if (wraps == 1.0f)
            fire = when > previous || when <= t->time;
        else
            fire = true;
        if (fire) t->callback(Owner(puppet), track, kf->markerTypes[i]);
    }

    if (ended)
        EndTrack(puppet, track);
    else
        t->prevTime = t->time;
}

void tsPuppet_BuildJoints(tsThing* thing, const tsMatrix34* placement)
{
    const tsModel3* model = DrivenModel(thing);
    if (!model || !placement || thing->jointsFrozen) return;
    const int32_t nodeCount = model->nodes ? model->nodeCount : 0;
    if (nodeCount <= 0) return;

    tsPuppet* puppet = thing->puppet;
    if (!puppet || puppet->disabled)
    {
        for (int32_t n = 0; n < nodeCount; ++n)
            thing->joints[n] = model->nodes[n].baseMatrix;
    }
    else
    {
        // BlendNode only reads the stored indices, so they must be brought up to the current time
        // before the first node is blended.
        UpdateEntryIndices(puppet, nodeCount);
        for (int32_t n = 0; n < nodeCount; ++n)
        {
            BlendNode(thing, puppet, n);
            const tsVector3& extra = thing->extraAngles[n];
            if (extra.x != 0.0f || extra.y != 0.0f || extra.z != 0.0f)
                tsMatrix_PreRotate34(&thing->joints[n], &extra);
        }
    }
    // Up to here each joint is relative to its own node; this call takes the root node and the
    // placement to combine them.
    tsThing_BuildNodeMatrices(thing, &model->nodes[0], placement);
    thing->jointStamp = tsRender_GetFrameStamp();
}

/*
 * Moves things along their list of frames, turns them, and reads and copies those lists. Starting
 * a move or turn only fills in the thing's path: flags, direction, remaining time, start
 * orientation and share of the turn done. Tick then spends each time step on it, first the turn,
 * then the move, and when neither flag is left it sets up the next leg or stops and reports the
 * arrival. A blocked move or pivot turn uses up only the share it managed. Startup hooks Tick and
 * the frame parser into the world's thing hooks.
 */
#include "vornPathMove.h"

#include "vornCollide.h"
#include "vornIntersect.h"

#include "vornCogBridge.h"

#include "vornScan.h"
#include "vornSoundClass.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMatrix.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdMath.h"

#include <cstring>

namespace
{
// The move of a path thing meets things only, and leaves what it carries to the carrying.
constexpr int PATH_MOVE_FLAGS = VORNCOLLIDE_SECTORS_ONLY | VORNCOLLIDE_CARRIED;
constexpr uint32_t LEG_FLAGS = VORNPATH_MOVING | VORNPATH_ROTATING | VORNPATH_STEPPING | VORNPATH_PIVOT | VORNPATH_SPINNING;
// A count from a world file above this is damage.
constexpr int32_t MAX_FRAMES = VORNWORLD_MAX_COUNT;

bool started = false;

const vornThingHooks& ThingHooks()
{
    return vornWorld_GetHooks()->things;
}

// Only a thing with a cog gets the message, and not one flagged as remote on this machine.
void Tell(vornThing* thing, int message)
{
    const auto send = ThingHooks().thingMessage;
    if (send && (thing->flags & VORNTHING_HAS_COG) && !(thing->flags & VORNTHING_REMOTE))
        send(message, thing, nullptr, 0.0f, 0.0f);
}

void Sound(vornThing* thing, int mode)
{
    if (thing->soundClass) vornSoundClass_PlayModeFirst(thing, mode);
}

void StartSounds(vornThing* thing)
{
    Sound(thing, VORNPATH_SND_START);
    Sound(thing, VORNPATH_SND_MOVING);
}

bool FrameOk(const vornThing* thing, int32_t frame)
{
    return thing->path.frames && frame >= 0 && static_cast<uint32_t>(frame) < thing->path.frameCount;
}

// Sets the direction toward a frame's position and, when it is not there yet, the time the leg takes.
void HeadFor(vornThing* thing, int32_t frame)
{
    vornThingPath& path = thing->path;
    tsVector3 way = tsVector_Sub(path.frames[frame].position, thing->position);
    const float distance = tsVector_Normalize3(&way);
    path.direction = way;
    if (distance != 0.0f)
    {
        path.blockedCount = 0;
        path.flags |= VORNPATH_MOVING;
        // The speed must be above zero here, which MoveToFrame and SkipToFrame check before they
        // store it. 6 units at speed 2 give a leg of 3 seconds.
        path.remainingTime = distance / path.speed;
    }
    else
        path.remainingTime = 0.0f;
}

// The start orientation turned in world axes by the share p of the whole rotation.
tsMatrix34 Turned(const vornThingPath& path, float p)
{
    // Each step turns the saved start afresh instead of adding to the last result, so rounding
    // errors do not pile up over a long turn.
    tsMatrix34 m = path.startOrientation;
    const tsVector3 angles = tsVector_Scale(path.rotationAmount, p);
    tsMatrix_PostRotate34(&m, &angles);
    return m;
}

// Advances rotationProgress, the share of the turn done, where 1 is the whole of rotationAmount.
// With a pivot the thing is first carried along the arc, and how far it got decides how far it
// turns.
void StepRotation(vornThing* thing, float seconds)
{
    vornThingPath& path = thing->path;
    const bool spin = path.flags & VORNPATH_SPINNING;
    float step = path.rotationRate * seconds;
    float p = path.rotationProgress + step;
    // A spin runs on from period to period; anything else ends on its last share.
    if (p > 1.0f && !spin)
    {
        step = 1.0f - path.rotationProgress;
        p = 1.0f;
    }
    tsMatrix34 m = Turned(path, p);
    if (path.flags & VORNPATH_PIVOT)
    {
        // For a pivot turn the matrix position is the arm from the pivot to the thing, turned
        // along with the axes; pivot plus arm is where the thing belongs at share p.
        const tsVector3 wanted = tsVector_Add(path.pivot, m.pos);
        tsVector3 way = tsVector_Sub(wanted, thing->position);
        way = {vornIntersect_Tiny(way.x), vornIntersect_Tiny(way.y), vornIntersect_Tiny(way.z)};
        const float length = tsVector_Length(way);
        if (length != 0.0f)
        {
            const tsVector3 dir = tsVector_Scale(way, 1.0f / length);
            const float moved = vornCollide_MoveThing(thing, &dir, length, PATH_MOVE_FLAGS);
            if (moved < length)
            {
                // The turn falls back to match the distance covered: from progress 0.5 with a step
                // of 0.1, a move that gets half way ends at 0.55. Without this the thing would
                // face further round the arc than it stands.
                p = (moved / length) * step + path.rotationProgress;
                m = Turned(path, p);
            }
        }
    }
    path.rotationProgress = p;
    // The position was dealt with by the move above, so only the orientation may be left in the
    // matrix.
    m.pos = tsVector3{};
    vornCollide_TransformAttachedThings(thing, &m);
    if (path.rotationProgress < 1.0f) return;
    if (spin)
    {
        // The next period starts where this one ended.
        path.startOrientation = thing->orientation;
        path.startOrientation.pos = tsVector3{};
        // A last step that reached 1.05 is already part of the orientation just saved, so counting
        // again from 0 loses nothing.
        path.rotationProgress = 0.0f;
        return;
    }
    // A frame turn ends on the frame's own angles, free of rounding. A pivot turn is left out
    // because RotatePivot sets no targetAngles; they would be those of some earlier turn.
    if (!(path.flags & VORNPATH_PIVOT))
    {
        tsMatrix34 exact;
        tsMatrix_BuildRotate34(&exact, &path.targetAngles);
        vornCollide_TransformAttachedThings(thing, &exact);
    }
    path.flags &= ~(VORNPATH_ROTATING | VORNPATH_PIVOT);
}

// Moves along the leg's direction for at most the time left, so a long time step cannot overshoot
// the frame.
void StepMove(vornThing* thing, float seconds)
{
    vornThingPath& path = thing->path;
    float t = seconds < path.remainingTime ? seconds : path.remainingTime;
    const float d = vornIntersect_Tiny(path.speed * t);
    if (d != 0.0f)
    {
        const float moved = vornCollide_MoveThing(thing, &path.direction, d, PATH_MOVE_FLAGS);
        if (moved < d)
        {
            // Counts the blocked passes of the whole leg: a free pass in between does not reset
            // it. Once over the limit, the blocked message goes out on each further pass until the
            // leg ends.
            ++path.blockedCount;
            // Only the time that led to movement is charged. At speed 2 a step of 0.1 s wants 0.2
            // units; if 0.05 were covered, 0.025 s is taken off and the rest of the leg stays to
            // be done.
            t = vornIntersect_Tiny(moved) == 0.0f ? 0.0f : (moved / d) * t;
        }
    }
    path.remainingTime = vornIntersect_Tiny(path.remainingTime - t);
    if (path.remainingTime == 0.0f)
        path.flags &= ~VORNPATH_MOVING;
    else if (path.blockedCount > VORNPATH_BLOCKED_PASSES)
        Tell(thing, VORNPATH_MSG_BLOCKED);
}

// Turns the keyword number back into its name, because ParseParam goes by the name. Any other
// keyword gives 0.
int HookParam(vornThing* thing, int keyword, const char* value)
{
    static char key[16];
    tConffileArg arg{};
    if (keyword == vornThing_FindKeyword("frame"))
        std::strcpy(key, "frame");
    else if (keyword == vornThing_FindKeyword("numframes"))
        std::strcpy(key, "numframes");
    else
        return 0;
    arg.key = key;
    arg.value = const_cast<char*>(value);
    return vornPathMove_ParseParam(&arg, thing, keyword);
}

void InstallThingHooks(bool on)
{
    // Works on a copy of the whole hook table and sets it back, so the hooks of other modules stay
    // as they are.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.pathTick, vornPathMove_Tick, on);
    stdHooks_Swap(hooks.things.readParam[VORNTHING_READ_PATH], HookParam, on);
    vornWorld_SetHooks(&hooks);
}

} // namespace

int vornPathMove_Startup()
{
    if (started) return 0;
    InstallThingHooks(true);
    started = true;
    return 1;
}

void vornPathMove_Shutdown()
{
    if (started) InstallThingHooks(false);
    started = false;
}

// Goes straight to the frame's position, whatever frames lie between, and leaves the orientation
// alone: the frame's angles are not used. A bad frame or a speed that is not above zero changes
// nothing.
void vornPathMove_MoveToFrame(vornThing* thing, int32_t frame, float speed)
{
    if (!thing || !FrameOk(thing, frame) || !(speed > 0.0f)) return;
    vornThingPath& path = thing->path;
    path.goalFrame = frame;
    path.nextFrame = frame;
    // With this flag gone, Tick stops at the end of the move instead of asking for another leg.
    path.flags &= ~VORNPATH_STEPPING;
    path.speed = speed;
    StartSounds(thing);
    tsVector3 way = tsVector_Sub(path.frames[frame].position, thing->position);
    const float distance = tsVector_Normalize3(&way);
    path.direction = way;
    if (distance != 0.0f)
    {
        path.blockedCount = 0;
        path.flags |= VORNPATH_MOVING;
        path.remainingTime = distance / speed;
    }
}

// Travels frame by frame to the goal, taking on each frame's angles on the way. STEPPING has to be
// set before the first leg, as it is what makes Tick go on to the next one.
void vornPathMove_SkipToFrame(vornThing* thing, int32_t frame, float speed)
{
    if (!thing || !FrameOk(thing, frame) || !(speed > 0.0f)) return;
    vornThingPath& path = thing->path;
    path.flags |= VORNPATH_STEPPING;
    path.speed = speed;
    path.goalFrame = frame;
    StartSounds(thing);
    vornPathMove_NextLeg(thing);
}

// Picks the neighbouring frame in the direction of the goal: from frame 1 to goal 4 the legs lead
// to 2, 3 and 4, and from 4 back to 1 they lead to 3, 2 and 1. From no frame (-1) it heads for the
// goal directly.
void vornPathMove_NextLeg(vornThing* thing)
{
    if (!thing) return;
    vornThingPath& path = thing->path;
    if (!FrameOk(thing, path.goalFrame)) return;
    if (path.currentFrame == path.goalFrame)
    {
        path.nextFrame = path.goalFrame;
        // The goal is reached by number, but the thing may stand elsewhere, so it is sent back to
        // the frame's position if need be.
        HeadFor(thing, path.goalFrame);
        if (path.remainingTime == 0.0f)
        {
            vornPathMove_Stop(thing);
            // Stop has reset nextFrame to 0; going on would start a turn toward the angles of
            // frame 0.
            return;
        }
    }
    else
    {
        if (path.currentFrame < 0)
            path.nextFrame = path.goalFrame;
        else if (path.goalFrame > path.currentFrame)
            path.nextFrame = path.currentFrame + 1;
        else
            path.nextFrame = path.currentFrame - 1;
        if (!FrameOk(thing, path.nextFrame)) path.nextFrame = path.goalFrame;
        HeadFor(thing, path.nextFrame);
    }
    // A turn gets at least one second, so a short leg of 0.4 s does not snap round. The leg then
    // lasts until the turn is done too, since Tick waits for both.
    const float seconds = path.remainingTime > 1.0f ? path.remainingTime : 1.0f;
    vornPathMove_SetupFrameRotation(thing, &path.frames[path.nextFrame].angles, seconds);
}

// Starts a turn from the present orientation to the given angles. Differences below
// VORNPATH_MIN_TURN are dropped axis by axis, and if none is left no turn is started. The rate is
// a share per second: 4 seconds give 0.25.
void vornPathMove_SetupFrameRotation(vornThing* thing, const tsVector3* angles, float seconds)
{
    if (!thing || !angles || !(seconds > 0.0f)) return;
    tsVector3 current;
    tsMatrix_ExtractAngles34(&thing->orientation, &current);
    auto delta = [](float to, float from)
    {
        const float d = stdMath_NormalizeAngle(to - from);
        return (d < 0.0f ? -d : d) < VORNPATH_MIN_TURN ? 0.0f : d;
    };
    const tsVector3 turn{delta(angles->x, current.x), delta(angles->y, current.y), delta(angles->z, current.z)};
    if (turn.x == 0.0f && turn.y == 0.0f && turn.z == 0.0f) return;
    vornThingPath& path = thing->path;
    path.startOrientation = thing->orientation;
    path.startOrientation.pos = tsVector3{};
    path.rotationRate = 1.0f / seconds;
    path.rotationAmount = turn;
    path.rotationProgress = 0.0f;
    path.targetAngles = *angles;
    // A frame turn replaces a pivot turn or a spin, as they all share the same start, amount and
    // progress.
    path.flags = (path.flags & ~(VORNPATH_PIVOT | VORNPATH_SPINNING)) | VORNPATH_ROTATING;
}

// Swings the thing around a point in the world by the given angles. Unlike in a frame turn, these
// are the amount to turn, not the orientation to end in.
void vornPathMove_RotatePivot(vornThing* thing, const tsVector3* pivot, const tsVector3* angles, float seconds)
{
    if (!thing || !pivot || !angles || !(seconds > 0.0f)) return;
    vornThingPath& path = thing->path;
    path.flags = (path.flags & ~VORNPATH_SPINNING) | VORNPATH_ROTATING | VORNPATH_PIVOT;
    StartSounds(thing);
    path.pivot = *pivot;
    // The thing leaves its frame, so a SkipToFrame during the turn heads straight for its goal
    // instead of a neighbouring frame.
    path.currentFrame = -1;
    path.startOrientation = thing->orientation;
    // Keeps the arm for StepRotation: a thing at (13, 0, 0) with its pivot at (10, 0, 0) stores
    // (3, 0, 0).
    path.startOrientation.pos = tsVector_Sub(thing->position, *pivot);
    path.rotationAmount = *angles;
    path.rotationProgress = 0.0f;
    path.blockedCount = 0;
    path.rotationRate = 1.0f / seconds;
}

// Spins the thing at the given degrees per second until something else ends it. The longest full
// turn sets the period: rates of 90 and 45 take 4 and 8 seconds, so the period is 8, the amounts
// are 720 and 360, and the progress grows by 1/8 each second.
void vornPathMove_Rotate(vornThing* thing, const tsVector3* rates)
{
    if (!thing || !rates) return;
    float period = 0.0f;
    for (float rate : {rates->x, rates->y, rates->z})
    {
        if (rate == 0.0f) continue;
        const float p = 360.0f / rate;
        if (p > 0.0f && p > period) period = p;
    }
    if (period == 0.0f) return;
    vornThingPath& path = thing->path;
    path.flags = (path.flags & ~VORNPATH_PIVOT) | VORNPATH_ROTATING | VORNPATH_SPINNING;
    path.startOrientation = thing->orientation;
    path.startOrientation.pos = tsVector3{};
    path.rotationAmount = tsVector_Scale(*rates, period);
    path.rotationRate = 1.0f / period;
    path.rotationProgress = 0.0f;
    path.blockedCount = 0;
    path.currentFrame = -1;
}

void vornPathMove_Tick(vornThing* thing, float seconds)
{
    if (!thing || seconds == 0.0f) return;
    vornThingPath& path = thing->path;
    if (path.flags == 0 || (path.flags & VORNPATH_PAUSED)) return;
    if (path.flags & VORNPATH_ROTATING) StepRotation(thing, seconds);
    if (path.flags & VORNPATH_MOVING) StepMove(thing, seconds);
    if (path.flags & (VORNPATH_MOVING | VORNPATH_ROTATING)) return;
    // Reached when both the move and the turn are done; a spin keeps ROTATING set and so does not
    // get here. The frame must be noted first, because NextLeg counts on from it and Stop clears
    // nextFrame.
    path.currentFrame = path.nextFrame;
    if ((path.flags & VORNPATH_STEPPING) && path.nextFrame != path.goalFrame)
        vornPathMove_NextLeg(thing);
    else
        vornPathMove_Stop(thing);
}

// Ends the movement but keeps currentFrame, from which a later SkipToFrame counts.
void vornPathMove_Stop(vornThing* thing)
{
    if (!thing) return;
    vornThingPath& path = thing->path;
    path.flags &= ~LEG_FLAGS;
    path.speed = 0.0f;
    path.goalFrame = 0;
    path.nextFrame = 0;
    path.blockedCount = 0;
    if (thing->soundClass)
    {
        vornSoundClass_StopMode(thing, VORNPATH_SND_MOVING);
        vornSoundClass_PlayModeFirst(thing, VORNPATH_SND_STOP);
    }
    // The message goes last: a script that answers it with a new move finds the path already
    // reset, and nothing here wipes out what it started.
    Tell(thing, VORNPATH_MSG_ARRIVED);
}

// Holds the path without touching its remaining time or progress, so that Resume goes on from the
// same point. Gives 0 when nothing is moving or turning.
int vornPathMove_Pause(vornThing* thing)
{
    if (!thing || !(thing->path.flags & (VORNPATH_MOVING | VORNPATH_ROTATING))) return 0;
    if (thing->soundClass) vornSoundClass_StopMode(thing, VORNPATH_SND_MOVING);
    thing->path.flags |= VORNPATH_PAUSED;
    return 1;
}

int vornPathMove_Resume(vornThing* thing)
{
    if (!thing || !(thing->path.flags & VORNPATH_PAUSED)) return 0;
    Sound(thing, VORNPATH_SND_MOVING);
    thing->path.flags &= ~VORNPATH_PAUSED;
    return 1;
}

// Reads a thing's frame list from its parameters. numframes has to come before the frames, as it
// makes the room for them.
int vornPathMove_ParseParam(const tConffileArg* arg, vornThing* thing, int)
{
    if (!arg || !arg->key || !arg->value || !thing) return 0;
    vornThingPath& path = thing->path;
    if (std::strcmp(arg->key, "numframes") == 0)
    {
        int32_t n = 0;
        // The list is made once per thing; a second numframes is refused, so the first block is
        // not lost.
        if (path.frameCapacity != 0 || !vornScan_Int(arg->value, &n) || n <= 0 || n > MAX_FRAMES) return 0;
        const size_t bytes = static_cast<size_t>(n) * sizeof(vornPathFrame);
        auto* frames = static_cast<vornPathFrame*>(stdCore_host->alloc(bytes));
        if (!frames) return 0;
        std::memset(frames, 0, bytes);
        path.frames = frames;
        path.frameCapacity = static_cast<uint32_t>(n);
        path.frameCount = 0;
        return 1;
    }
    if (std::strcmp(arg->key, "frame") == 0)
    {
        // Frames beyond the list (or without one) are ignored, not refused.
        if (!path.frames || path.frameCount >= path.frameCapacity) return 1;
        // Read into a local first, so a line without all six numbers adds nothing to the list.
        vornPathFrame f{};
        if (vornScan_Line(arg->value, "(%f/%f/%f:%f/%f/%f)", &f.position.x, &f.position.y, &f.position.z, &f.angles.x,
                          &f.angles.y, &f.angles.z) != 6)
            return 0;
        path.frames[path.frameCount++] = f;
        return 1;
    }
    return 0;
}

// Gives the thing its own copy of the source's frames. Its old list is freed, so it must own that
// list or hold null; if it shared the source's, the source would be left with freed memory.
void vornPathMove_CopyFrames(vornThing* thing, const vornThing* source, const tsVector3* offset)
{
    if (!thing || !source || !source->path.frames || source->path.frameCapacity == 0) return;
    const size_t bytes = source->path.frameCapacity * sizeof(vornPathFrame);
    auto* frames = static_cast<vornPathFrame*>(stdCore_host->alloc(bytes));
    // The new block is obtained before the old one goes, so a failed allocation leaves the thing's
    // list as it was.
    if (!frames) return;
    std::memcpy(frames, source->path.frames, bytes);
    if (thing->path.frames) stdCore_host->free(thing->path.frames);
    thing->path.frames = frames;
    thing->path.frameCapacity = source->path.frameCapacity;
    thing->path.frameCount = source->path.frameCount;
    const tsVector3 shift = offset ? *offset : tsVector3{};
    for (uint32_t i = 0; i < thing->path.frameCount; ++i)
    {
        tsVector3 turned;
        // The offset is turned by each frame's own angles, so it keeps its place relative to the
        // frame. With zero angles, (1, 0, 0) simply moves a frame at (5, 0, 0) to (6, 0, 0).
        tsVector_Rotate3(&turned, &shift, &frames[i].angles);
        frames[i].position = tsVector_Add(frames[i].position, turned);
    }
}

/*
 * Runs the minds of computer-controlled things. A thing borrows a block from a fixed pool, and the
 * block points at a class whose instincts supply the behaviour. Instinct handlers are reached by a
 * timed pass and by events from collisions, movement and mode changes. A movement hook turns and
 * walks the thing according to mode bits and goals kept in the block, and sight results are cached
 * there per frame for firing to use. Start-up precedes opening, as it builds the instinct table
 * and installs the hooks. A handler may destroy its own thing, so code continuing after a handler
 * checks that the block still has a class.
 */
#include "vornAI.h"

#include "vornAIAlert.h"
#include "vornAIClass.h"
#include "vornAIInstincts.h"

#include "vornActor.h"
#include "vornCollide.h"
#include "vornPlayerAction.h"
#include "vornRender.h"
#include "vornTime.h"

#include "vornCog.h"

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornScan.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdMath.h"
#include "stdRandom.h"
#include "stdString.h"

#include "platFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t THING_GONE = VORNTHING_REMOVE | VORNTHING_DEAD; // dying or removed
// Distances below this skip the reductions for range, light, crouching and standing still; only
// the hidden and poor-notice factors still apply there.
constexpr float NOTICE_NEAR = 2.0f;
// Lower bound of the notice chance, so however many factors multiply together, a target in plain
// sight can still be noticed in the end.
constexpr float NOTICE_FLOOR = 0.05f;
constexpr float NOTICE_HIDDEN = 0.05f;
constexpr float NOTICE_DIM = 0.5f;
// Serves twice in turning: as the sideways component below which two directions count as aligned
// (about 0.57 degrees), and as the shortest summed vector that may still be normalized.
constexpr float TURN_SIDE = 0.01f;

bool started = false;
bool open = false;
vornAIInstinct* instincts = nullptr;
int instinctCount = 0;
// Blocks are reused in place and keep their address, so a thing can point straight at its block. A
// block is in use while its thing pointer is set.
vornAIActor actors[VORNAI_MAX_ACTORS];
// Indices of the unused blocks; the next one handed out is freeStack[freeCount - 1].
int freeStack[VORNAI_MAX_ACTORS];
int freeCount = 0;
// Highest block index in use, or -1 with none. Loops over the pool stop here, but free blocks may
// lie below it, so each loop must still test the block.
int highest = -1;
vornAIHooks hooks;

void ResetFreeStack()
{
    // Block 0 is handed out first: it sits on top of the stack.
    for (int i = 0; i < VORNAI_MAX_ACTORS; ++i) freeStack[i] = VORNAI_MAX_ACTORS - 1 - i;
    freeCount = VORNAI_MAX_ACTORS;
    highest = -1;
}

// Frees the frame list before the block is overwritten, since the block holds the pointer to it.
// The cleared class and thing pointers are what tell a caller further up the stack that the actor
// is gone.
void ReleaseBlock(vornAIActor& actor)
{
    if (actor.frames) stdCore_host->free(actor.frames);
    actor = vornAIActor{};
}

// Health is tested as well as the flags, so a thing whose health has run out stops thinking even
// before it is flagged as dying.
bool Alive(const vornThing* thing)
{
    return thing && !(thing->flags & THING_GONE) && thing->actor.health > 0.0f;
}

float Dot(const tsVector3& a, const tsVector3& b)
{
    return tsVector_Dot(a, b);
}

// The length, and the vector made a unit one when the length is not zero.
float Normalize(tsVector3& v)
{
    const float length = tsVector_Length(v);
    if (length > 0.0f) v = tsVector_Scale(v, 1.0f / length);
    return length;
}

// Things without a script are skipped here, so callers can send without testing for one.
void ScriptMessage(vornThing* thing, vornThing* source, int32_t message, float p0 = 0.0f)
{
    if (thing && (thing->flags & VORNTHING_HAS_COG)) vornCog_ThingMessageEx(thing, source, message, p0, 0, 0, 0);
}

// The link of the AI into the modules below it, made at start-up and taken out at shutdown.
int ThingParam(vornThing* thing, int keyword, const char* value)
{
    return vornAI_ParseThingParam(value, thing, keyword);
}

// Copies the instinct count into the block, clamped so that a class record with a negative or too
// large count cannot drive the instinct loops past their fixed arrays. Also installed as a hook,
// so a thing's class can be exchanged while its block stays; the per-instinct states are not reset
// by that.
void SetClass(vornThing* thing, vornAIClassRecord* aiClass)
{
    if (!thing || !thing->aiActor || !aiClass) return;
    thing->aiActor->aiClass = aiClass;
    thing->aiActor->instinctCount = static_cast<uint32_t>(std::clamp(aiClass->instinctCount, 0, VORNAICLASS_MAX_INSTINCTS));
}

} // namespace

// The other thing travels as its index, with -1 for none; vornAI_EventThing turns the argument
// back into a thing.
void vornAI_CollideEvent(vornThing* thing, int event, vornThing* other)
{
    if (thing && thing->aiActor)
        vornAI_SendEvent(thing->aiActor, event, other ? static_cast<int>(other->index) : -1);
}

// Hands out the address of the live mode word, not a copy: writes through it change the actor at
// once, and the pointer must not be kept after the block is freed.
uint32_t* vornAI_PuppetModeWord(vornThing* thing)
{
    return thing && thing->aiActor ? &thing->aiActor->mode : nullptr;
}

// Second half of a shot that vornAI_Fire delayed for an animation. The stored flags carry the
// pending bit, which skips the range, aim and timing tests, so the zero distances and cone passed
// here are not consulted.
void vornAI_PuppetFire(vornThing* thing)
{
    vornAIActor* actor = thing ? thing->aiActor : nullptr;
    if (!actor) return;
    vornAI_Fire(actor, 0, 0, 0, actor->pendingFireSpread, actor->pendingFireWeapon, actor->pendingFireFlags);
}

// The first drawing of an AI thing wakes its actor.
void vornAI_Sighted(vornThing* thing)
{
    if (thing && thing->aiActor) thing->aiActor->mode &= ~VORNAI_MODE_SLEEPING;
}

namespace
{

// Works on a copy of the whole hook table and writes it back, so entries that belong to other
// modules survive both the linking and the unlinking.
void Link(bool on)
{
    vornWorldHooks world = *vornWorld_GetHooks();
    vornThingHooks& things = world.things;
    stdHooks_Swap(things.readParam[VORNTHING_READ_AI], ThingParam, on);
    stdHooks_Swap(things.setAIClass, SetClass, on);
    stdHooks_Swap(things.aiActorNew, vornAI_CreateActor, on);
    stdHooks_Swap(things.aiActorFree, vornAI_FreeActor, on);
    stdHooks_Swap(things.aiTick, vornAI_TickMovement, on);
    vornWorld_SetHooks(&world);
}

// The test for timed runs only: the mode must share a bit with the run mask and none with the
// exclude mask. With a run mask of 0x6 and an exclude mask of 0x8, mode 0x2 runs and mode 0xA does
// not. Events go by the event mask instead.
bool Eligible(const vornAIClassInstinct& instinct, const vornAIInstinctState& state, uint32_t mode)
{
    return !(state.flags & VORNAI_STATE_OFF) && (mode & instinct.runMask) && !(mode & instinct.excludeMask);
}
} // namespace

// The table is copied, so the caller's need not outlive the call. Null empties it, after which
// vornAI_Launch returns null without firing.
void vornAI_SetHooks(const vornAIHooks* table)
{
    hooks = table ? *table : vornAIHooks{};
}

const vornAIHooks* vornAI_GetHooks()
{
    return &hooks;
}

// An index up to the highest one in use may still name a free block, so the caller must check its
// thing or class before using it.
vornAIActor* vornAI_GetActor(int index)
{
    return index >= 0 && index <= highest ? &actors[index] : nullptr;
}

int vornAI_GetHighestActor()
{
    return highest;
}

int vornAI_IsOpen()
{
    return open ? 1 : 0;
}

// Returns 0 when already started as well as when the table cannot be allocated. The hooks go in
// last, once the pool and the instinct table they lead to are ready.
int vornAI_Startup()
{
    if (started) return 0;
    instincts = static_cast<vornAIInstinct*>(stdCore_host->alloc(sizeof(vornAIInstinct) * VORNAI_MAX_INSTINCTS));
    if (!instincts) return 0;
    std::memset(instincts, 0, sizeof(vornAIInstinct) * VORNAI_MAX_INSTINCTS);
    instinctCount = 0;
    vornAIInstincts_Register();
    for (vornAIActor& actor : actors) actor = vornAIActor{};
    ResetFreeStack();
    Link(true);
    started = true;
    return 1;
}

// Closing comes first because it detaches things from their blocks and frees the frame lists while
// the host is still in use; only then are the hooks and the instinct table taken away.
void vornAI_Shutdown()
{
    if (!started) return;
    vornAI_Close();
    Link(false);
    stdCore_host->free(instincts);
    instincts = nullptr;
    instinctCount = 0;
    started = false;
}

int vornAI_Open()
{
    if (!started || open) return 0;
    open = true;
    return 1;
}

// Clears both directions of the link: a thing left pointing at a reset block would later be
// treated as having an actor. The back pointer is compared first, so a thing that has moved on to
// another block keeps it.
void vornAI_Close()
{
    if (!open) return;
    for (vornAIActor& actor : actors)
    {
        if (actor.thing && actor.thing->aiActor == &actor) actor.thing->aiActor = nullptr;
        ReleaseBlock(actor);
    }
    ResetFreeStack();
    open = false;
}

// Returns null when the table is full or not yet allocated. The table does not grow or move, so a
// returned pointer stays valid until shutdown. Names are not checked for duplicates; a lookup
// finds the one registered first.
vornAIInstinct* vornAI_RegisterInstinct(const char* name, vornAIInstinctFn handler, uint32_t runMask,
                                        uint32_t excludeMask, uint32_t eventMask)
{
    if (!instincts || !name || instinctCount >= VORNAI_MAX_INSTINCTS) return nullptr;
    vornAIInstinct& entry = instincts[instinctCount++];
    stdString_SafeCopy(entry.name, name, sizeof entry.name);
    entry.handler = handler;
    entry.runMask = runMask;
    entry.excludeMask = excludeMask;
    entry.eventMask = eventMask;
    return &entry;
}

// Returns how many rows were accepted; a total below the number of rows means some were refused,
// for example because the table filled up.
int vornAI_RegisterInstincts(std::span<const vornAIInstinctEntry> rows)
{
    int added = 0;
    for (const vornAIInstinctEntry& e : rows)
        if (vornAI_RegisterInstinct(e.name, e.handler, e.runMask, e.excludeMask, e.eventMask)) ++added;
    return added;
}

vornAIInstinct* vornAI_FindInstinct(const char* name)
{
    if (!instincts || !name) return nullptr;
    for (int i = 0; i < instinctCount; ++i)
        if (platFile_SameNameBlind(instincts[i].name, name)) return &instincts[i];
    return nullptr;
}

int vornAI_GetInstinctCount()
{
    return instinctCount;
}

const vornAIInstinct* vornAI_GetInstinct(int position)
{
    return instincts && position >= 0 && position < instinctCount ? &instincts[position] : nullptr;
}

// Attaches a block and records the thing's present place and facing as home. A thing without a
// class, or one created when the pool is empty, loses its control type instead and simply goes
// without AI.
void vornAI_CreateActor(vornThing* thing)
{
    if (!thing) return;
    if (!thing->aiClass || freeCount <= 0)
    {
        thing->controlType = VORNTHING_CONTROL_NONE;
        return;
    }
    const int index = freeStack[--freeCount];
    highest = std::max(highest, index);
    vornAIActor& actor = actors[index];
    thing->aiActor = &actor;
    actor.thing = thing;
    // Goes through the setter, not a plain assignment, so that the clamped instinct count is
    // filled in together with the class. It needs the thing's block pointer, set just above.
    SetClass(thing, thing->aiClass);
    actor.mode = VORNAI_MODE_NEW;
    actor.moveSpeed = VORNAI_MOVE_SPEED;
    actor.homePosition = thing->position;
    actor.homeLook = thing->orientation.forward;
}

// Safe to call twice, as the thing's pointer is cleared on the first call. The block is reset
// before the highest index is lowered, because that loop recognises free blocks by their missing
// thing. The freed index goes on top of the stack and is the next to be reused.
void vornAI_FreeActor(vornThing* thing)
{
    if (!thing || !thing->aiActor) return;
    vornAIActor* actor = thing->aiActor;
    const long index = actor - actors;
    thing->aiActor = nullptr;
    if (index < 0 || index >= VORNAI_MAX_ACTORS) return;
    ReleaseBlock(*actor);
    while (highest >= 0 && !actors[highest].thing) --highest;
    if (freeCount < VORNAI_MAX_ACTORS) freeStack[freeCount++] = static_cast<int>(index);
}

// Sleeping and disabled actors get no timed thinking. The highest index is read again on each
// round, because thinking can create or free actors.
void vornAI_Tick()
{
    for (int i = 0; i <= highest; ++i)
    {
        vornAIActor& actor = actors[i];
        if (!actor.aiClass || !Alive(actor.thing)) continue;
        if (actor.mode & (VORNAI_MODE_SLEEPING | VORNAI_MODE_DISABLED)) continue;
        if (vornTime_gameTimeMs >= actor.nextThinkMs) vornAI_Think(&actor);
    }
}

// Runs the instincts that are due and sets the next think time to the earliest moment one of them
// is due again, at most the think limit from now. If a handler changes the mode, the others are
// told and the list starts over, since a different set may now be eligible.
void vornAI_Think(vornAIActor* actor)
{
    if (!actor || !actor->aiClass) return;
    uint32_t now = vornTime_gameTimeMs;
    uint32_t limit = now + VORNAI_THINK_LIMIT_MS;
    uint32_t before = actor->mode;
    int restarts = 0;
    const uint32_t count = std::min<uint32_t>(actor->instinctCount, VORNAICLASS_MAX_INSTINCTS);
    for (uint32_t i = 0; i < count; ++i)
    {
        vornAIClassInstinct& instinct = actor->aiClass->instincts[i];
        vornAIInstinctState& state = actor->states[i];
        if (!Eligible(instinct, state, actor->mode)) continue;
        if (now >= state.nextRunMs)
        {
            // Set before the handler runs, so a handler that wants a shorter or longer wait can
            // write its own time into the state and have it kept.
            state.nextRunMs = now + VORNAI_INSTINCT_PERIOD_MS;
            const int handled = instinct.handler ? instinct.handler(actor, &instinct, &state, VORNAI_EVENT_TIMER, 0) : 0;
            // Read again because the due times of the remaining instincts must be compared with
            // the clock as it stands after the handler.
            now = vornTime_gameTimeMs;
            if (!actor->aiClass) return; // the handler's thing went away
            // The restart limit stops two instincts that keep switching the mode back and forth
            // from holding the game in this loop.
            if (handled && actor->mode != before && restarts < VORNAI_MAX_RESTARTS)
            {
                ++restarts;
                vornAI_SendEvent(actor, VORNAI_EVENT_MODECHANGED, static_cast<int>(before));
                if (!actor->aiClass) return;
                // Taken after the event, so mode changes made by the event's own handlers do not
                // cause another restart.
                before = actor->mode;
                // The loop's increment wraps this largest unsigned value round to 0, so the pass
                // begins again at the first instinct.
                i = static_cast<uint32_t>(-1);
                continue;
            }
        }
        if (state.nextRunMs < limit) limit = state.nextRunMs;
    }
    actor->nextThinkMs = limit;
}

// Offers the event to the instincts in class order until one handles it. If the mode differs
// afterwards, a mode-changed event follows with the old mode as its argument, and so on for a
// limited number of rounds. Nothing is delivered to a dead or disabled actor, or while the debug
// flag turns AI off.
void vornAI_SendEvent(vornAIActor* actor, int event, int arg)
{
    if (!actor) return;
    for (int repeat = 0; repeat <= VORNAI_MAX_RESTARTS; ++repeat)
    {
        if (!actor->aiClass) return;
        vornThing* thing = actor->thing;
        if (!Alive(thing) || (vornMode_block.debugFlags & VORNMODE_DEBUG_NO_AI)) return;
        // Taken before the sleeping bit can be cleared below, so waking up itself counts as a mode
        // change and brings a mode-changed round after the alert.
        const uint32_t mode = actor->mode;
        if (mode & VORNAI_MODE_DISABLED) return;
        if (mode & VORNAI_MODE_SLEEPING)
        {
            // Only an alert wakes a sleeper; other events are dropped, not saved for later.
            if (event != VORNAI_EVENT_ALERTED) return;
            actor->mode &= ~VORNAI_MODE_SLEEPING;
        }
        if (event == VORNAI_EVENT_MODECHANGED) ScriptMessage(thing, nullptr, VORNCOG_MSG_AIEVENT, VORNAI_MODECHANGED_PARAM);
        const uint32_t count = std::min<uint32_t>(actor->instinctCount, VORNAICLASS_MAX_INSTINCTS);
        // The class is tested again on each round because a handler that declined the event may
        // still have removed the thing.
        for (uint32_t i = 0; i < count && actor->aiClass; ++i)
        {
            vornAIClassInstinct& instinct = actor->aiClass->instincts[i];
            vornAIInstinctState& state = actor->states[i];
            // Event codes are single bits matched against the mask, so one instinct can subscribe
            // to several. The run and exclude masks are not consulted here.
            if ((state.flags & VORNAI_STATE_OFF) || !(instinct.eventMask & static_cast<uint32_t>(event))) continue;
            if (instinct.handler && instinct.handler(actor, &instinct, &state, event, arg)) break;
        }
        if (actor->mode == mode) return;
        event = VORNAI_EVENT_MODECHANGED;
        arg = static_cast<int>(mode);
    }
}

// Returns 1 only when the parameter was taken. The frame count must come before the frames, as it
// sizes the array they are stored in; a second count is refused, so the array is not replaced
// while in use.
int vornAI_ParseThingParam(const char* value, vornThing* thing, int keyword)
{
    if (!value || !thing || !thing->aiActor) return 0;
    vornAIActor& actor = *thing->aiActor;
    if (keyword == VORNAI_PARAM_NUMFRAMES)
    {
        int32_t n = 0;
        if (actor.frameCapacity != 0 || std::sscanf(value, "%d", &n) != 1) return 0;
        // The count comes from data and sizes an allocation: a negative or huge one is refused.
        if (n <= 0 || n > VORNAI_MAX_FRAMES) return 0;
        actor.frames = static_cast<tsVector3*>(stdCore_host->alloc(sizeof(tsVector3) * static_cast<size_t>(n)));
        if (!actor.frames) return 0;
        actor.frameCapacity = static_cast<uint32_t>(n);
        actor.frameCount = 0;
        return 1;
    }
    if (keyword == VORNAI_PARAM_FRAME)
    {
        tsVector3 p{};
        // With no count given, both numbers are 0 and the frame is refused. Non-finite coordinates
        // are refused too, as they would spread into every position computed from them.
        if (actor.frameCount >= actor.frameCapacity ||
            std::sscanf(value, "(%f/%f/%f)", &p.x, &p.y, &p.z) != 3 || !std::isfinite(p.x) ||
            !std::isfinite(p.y) || !std::isfinite(p.z))
            return 0;
        actor.frames[actor.frameCount++] = p;
        return 1;
    }
    return 0;
}

// The signature recorded with the index tells the original thing from a later one in the same
// slot, so a reference to a removed thing is meant to give null and not a stranger.
vornThing* vornAI_GetThing(const vornAIThingRef& ref)
{
    return ref.index < 0 ? nullptr : vornThing_GetBySignature(ref.index, ref.signature);
}

void vornAI_SetThing(vornAIThingRef& ref, const vornThing* thing)
{
    ref.index = thing ? static_cast<int32_t>(thing->index) : -1;
    ref.signature = thing ? thing->signature : 0;
}

// Movement -----------------------------------------------------------------------------------------

void vornAI_TickMovement(vornThing* thing, float frameSeconds)
{
    if (!thing || thing->type != VORNTHING_ACTOR || thing->actor.health <= 0.0f || !thing->aiActor) return;
    vornAIActor* actor = thing->aiActor;
    if (actor->mode & VORNAI_MODE_TURNING) vornAI_Turn(actor, frameSeconds);
    if (actor->mode & VORNAI_MODE_MOVING) vornAI_Walk(actor, frameSeconds);
}

// Swings the facing a step towards the look direction by adding a fraction of it and normalizing.
// With a rotation thrust of 200 and a frame of 0.02 seconds the step is 0.4: facing (0,1,0) and
// wanting (1,0,0), the sum (0.4,1,0) is a turn of about 22 degrees.
void vornAI_Turn(vornAIActor* actor, float frameSeconds)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing) return;
    const float step = thing->actor.maxRotThrust * 0.1f * frameSeconds;
    tsMatrix34& o = thing->orientation;
    tsVector3 look = o.forward;
    if (std::fabs(Dot(o.right, actor->lookDirection)) > TURN_SIDE)
        look = tsVector_Add(look, tsVector_Scale(actor->lookDirection, step));
    else if (Dot(look, actor->lookDirection) >= 0.0f)
    {
        actor->mode &= ~VORNAI_MODE_TURNING;
        return;
    }
    else
        look = tsVector_Add(look, tsVector_Scale(o.right, step));
    // When the sum nearly cancels out there is no usable direction left in it, so the goal is
    // taken outright.
    if (Normalize(look) < TURN_SIDE) look = actor->lookDirection;
    o.forward = look;
    // The right axis is rebuilt level from the new facing, then up from both, which keeps the
    // matrix orthogonal and free of roll.
    tsVector3 right{look.y, -look.x, 0.0f};
    Normalize(right);
    o.right = right;
    o.up = tsVector_Cross(right, look);
}

// Accelerates the thing towards its goal, then checks what lies ahead. Thrust is added to the
// existing velocity, not set in its place. Missing ground ahead stops the thing and raises a
// blocked event, but leaves the moving bit for a handler to deal with.
void vornAI_Walk(vornAIActor* actor, float frameSeconds)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing || (actor->mode & VORNAI_MODE_SLEEPING) || (thing->actor.typeFlags & VORNAI_ACTOR_NO_WALK)) return;
    const float speed = actor->moveSpeed * thing->actor.maxThrust * frameSeconds;
    actor->moveDirection = tsVector_Sub(actor->moveTarget, thing->position);
    actor->moveDistance = Normalize(actor->moveDirection);
    tsVector3 delta = tsVector_Scale(actor->moveDirection, speed);
    const bool flies = (thing->physics.flags & VORNAI_PHYS_FLYING) != 0;
    const bool waterSector = thing->sector && (thing->sector->flags & VORNSECTOR_UNDERWATER);
    // On land the height difference to the goal must not lift or sink the thing; only swimmers and
    // flyers steer vertically.
    if (!waterSector && !flies) delta.z = 0.0f;
    tsVector3& velocity = thing->physics.velocity;
    velocity = tsVector_Add(velocity, delta);
    const tsVector3 ahead = tsVector_Add(thing->position, tsVector_Scale(velocity, frameSeconds));
    // Only a thing that stands on something and is really moving is tested for ground; one in
    // mid-air would find none and lose its momentum.
    if (!(actor->mode & VORNAI_MODE_NOSTEPCHECK) && thing->attachFlags && !flies &&
        (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f))
    {
        int other = 0;
        if (!vornAI_ProbeGround(actor, &ahead, &other))
        {
            velocity = tsVector3{};
            vornAI_SendEvent(actor, VORNAI_EVENT_BLOCKED, 0);
            return;
        }
    }
    if (flies && !(thing->actor.typeFlags & VORNAI_ACTOR_FLY_IN_WATER))
    {
        tsVector3 to = ahead;
        const vornSector* reached = thing->sector ? vornCollide_TraceToSector(thing->sector, &thing->position, &to, 0.0f) : nullptr;
        // A flyer that is in water, or would enter it this frame, drops its velocity and is sent
        // upwards at 0.5 instead.
        if ((thing->flags & VORNTHING_UNDERWATER) || (reached && (reached->flags & VORNSECTOR_UNDERWATER)))
        {
            velocity = tsVector3{};
            velocity.z += 0.5f;
        }
    }
    // The distance was measured before this frame's movement. Within the thing's own move size the
    // goal counts as reached, as aiming for the exact point could make it overshoot back and
    // forth.
    if (actor->moveDistance <= thing->moveSize)
    {
        velocity = tsVector3{};
        // Cleared before the script message and the event, so that a handler may set the next goal
        // at once without having it cancelled here.
        actor->mode &= ~VORNAI_MODE_MOVING;
        vornSoundClass_StopMode(thing, VORNAI_SND_MOVING);
        ScriptMessage(thing, nullptr, VORNCOG_MSG_ARRIVED);
        vornAI_SendEvent(actor, VORNAI_EVENT_ARRIVED, 0);
    }
}

// Splits looking into two parts: the head pitch is set immediately, while the body only gets a
// level direction and the turning bit, and vornAI_Turn brings it round over the next frames.
void vornAI_SetLookPos(vornAIActor* actor, const tsVector3* point)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing || !point) return;
    tsVector3 direction = tsVector_Sub(*point, thing->position);
    if (Normalize(direction) == 0.0f) return;
    if (thing->actor.typeFlags & VORNAI_ACTOR_PITCH_HEAD)
    {
        // The inner clamp keeps rounding from pushing the value outside the arcsine's domain; the
        // outer one holds the angle to what the head can do.
        const float pitch = std::clamp(stdMath_ArcSin(std::clamp(direction.z, -1.0f, 1.0f)), thing->actor.minHeadPitch,
                                       thing->actor.maxHeadPitch);
        const tsVector3& head = thing->actor.headAngles;
        if (pitch != head.x)
        {
            const tsVector3 angles{pitch, head.y, head.z};
            vornActor_SetHeadPitch(thing, &angles);
        }
    }
    direction.z = 0.0f;
    // Straight above or below there is no horizontal direction: only the head moved.
    if (Normalize(direction) == 0.0f) return;
    actor->lookDirection = direction;
    actor->mode |= VORNAI_MODE_TURNING;
}

// Sets a goal for vornAI_Walk. During the lock after a jump a new goal is ignored, so the jumper
// keeps its landing point, unless it has already arrived and the moving bit is clear.
void vornAI_SetMovePos(vornAIActor* actor, const tsVector3* point, float speed)
{
    if (!actor || !actor->thing || !point) return;
    if (vornTime_gameTimeMs < actor->moveLockMs && (actor->mode & VORNAI_MODE_MOVING)) return;
    actor->moveSpeed = speed;
    actor->moveTarget = *point;
    vornSoundClass_PlayModeFirst(actor->thing, VORNAI_SND_MOVING);
    actor->mode |= VORNAI_MODE_MOVING;
}

// The jump is made directly only when the puppet reports, with a negative result, that it could
// not play the jump animation. The goal is written here and not through vornAI_SetMovePos, whose
// lock could refuse it.
void vornAI_Jump(vornAIActor* actor, const tsVector3* point, float factor)
{
    if (!actor || !actor->thing || !point) return;
    actor->moveSpeed = 2.0f;
    actor->moveTarget = *point;
    if (vornPuppet_PlaySubmode(actor->thing, VORNAI_SUBMODE_JUMP, nullptr) < 0) vornPlayerAction_Jump(actor->thing, factor);
    actor->moveLockMs = vornTime_gameTimeMs + VORNAI_JUMP_LOCK_MS;
    actor->mode |= VORNAI_MODE_MOVING;
}

// Sight --------------------------------------------------------------------------------------------

namespace
{
// Compares the sideways part of a unit direction with the cone, avoiding an angle. At 0.5,
// anything behind or with a side part above 0.5 (30 degrees) is outside; at 0 the whole front half
// is inside. Negative values open the rear too: at -0.5 only directions behind with a side part
// under 0.5 are outside. At -1 or less there is no cone.
bool OutsideCone(const vornThing* thing, const tsVector3& direction, float fovCos)
{
    if (!(fovCos > -1.0f)) return false;
    const float side = std::fabs(Dot(thing->orientation.right, direction));
    const float ahead = Dot(thing->orientation.forward, direction);
    if (fovCos >= 0.0f) return ahead < 0.0f || side > 1.0f - fovCos;
    return ahead < 0.0f && side < 1.0f + fovCos;
}

bool InWater(const vornThing* thing)
{
    return (thing->flags & VORNTHING_UNDERWATER) != 0;
}

// Finds a point's sector by tracing from the thing, whose sector is known. The copy is needed
// because the trace takes a pointer it may write through. Null when the thing is in no sector.
vornSector* SectorOf(vornThing* thing, const tsVector3* point)
{
    if (!thing->sector) return nullptr;
    tsVector3 to = *point;
    return vornCollide_TraceToSector(thing->sector, &thing->position, &to, 0.0f);
}

// What the line from `from` along the direction meets first: 0 clear (or the other thing), 3 blocked.
int LineOfSight(vornThing* thing, const tsVector3* from, const tsVector3& direction, float distance,
                const vornThing* other, float radius, int flags)
{
    vornSector* sector = SectorOf(thing, from);
    if (!sector) return VORNAI_SIGHT_BLOCKED;
    vornCollide_Search(sector, thing, from, &direction, distance, radius, flags);
    int result = VORNAI_SIGHT_VISIBLE;
    // Hits decide the result in the order they are reported, so the loop leaves at the first that
    // settles it. It breaks and does not return, because the search must be ended below.
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & VORNCOLLIDE_HIT_THING)
        {
            if (!hit->thing || hit->thing == thing) continue;
            if (other && hit->thing == other) break;
            // Toward a point every reported thing blocks; toward a thing only actors and script things do.
            if (!other || hit->thing->type == VORNTHING_ACTOR || hit->thing->type == VORNTHING_COG)
            {
                result = VORNAI_SIGHT_BLOCKED;
                break;
            }
            continue;
        }
        // Adjoins the view passes through are crossed; anything solid blocks.
        if (hit->flags & VORNCOLLIDE_HIT_SURFACE)
        {
            result = VORNAI_SIGHT_BLOCKED;
            break;
        }
    }
    vornCollide_EndSearch();
    return result;
}
} // namespace

// The cheap tests for water, range and cone come before the collision search. Direction and
// distance are written before any of them, so a caller gets both even when the answer is not
// visible. The reported distance runs to the other thing's collision surface: 10 between centres
// with a size of 1 gives 9.
int vornAI_SightToThing(vornThing* thing, const tsVector3* from, vornThing* other, float fovCos, float maxDistance,
                        tsVector3* outDirection, float* outDistance)
{
    if (!thing || !from || !other) return VORNAI_SIGHT_BLOCKED;
    tsVector3 direction = tsVector_Sub(other->position, *from);
    const float d = Normalize(direction);
    const float distance = std::max(0.0f, d - other->collideSize);
    if (outDirection) *outDirection = direction;
    if (outDistance) *outDistance = distance;
    const bool otherSurfaces =
        other->moveType == VORNTHING_MOVE_PHYSICS && (other->physics.flags & VORNAI_PHYS_SURFACE_SWIM);
    // The water surface blocks sight both ways, with one exception: a thing above can see one that
    // swims at the surface. From inside the water nothing outside is seen.
    if ((!InWater(thing) && InWater(other) && !otherSurfaces) || (InWater(thing) && !InWater(other)))
        return VORNAI_SIGHT_BLOCKED;
    // The collision size counts twice: once off the distance above, once more here.
    if (distance - other->collideSize > maxDistance) return VORNAI_SIGHT_RANGE;
    if (OutsideCone(thing, direction, fovCos)) return VORNAI_SIGHT_CONE;
    if (d <= 0.0f) return VORNAI_SIGHT_VISIBLE;
    return LineOfSight(thing, from, direction, d, other, 0.0f, VORNCOLLIDE_NO_CROSSINGS | VORNCOLLIDE_VISIBLE_ADJOINS);
}

// The same order of tests for a bare point. No thing is passed to the line test, so any other
// thing reported on the way blocks, and the radius makes the line as thick as the caller needs.
int vornAI_SightToPos(vornThing* thing, const tsVector3* from, const tsVector3* point, float fovCos,
                      float maxDistance, float radius, tsVector3* outDirection, float* outDistance)
{
    if (!thing || !from || !point) return VORNAI_SIGHT_BLOCKED;
    tsVector3 direction = tsVector_Sub(*point, *from);
    const float d = Normalize(direction);
    if (outDirection) *outDirection = direction;
    if (outDistance) *outDistance = d;
    if (d > maxDistance) return VORNAI_SIGHT_RANGE;
    if (OutsideCone(thing, direction, fovCos)) return VORNAI_SIGHT_CONE;
    if (d <= 0.0f) return VORNAI_SIGHT_VISIBLE;
    return LineOfSight(thing, from, direction, d, nullptr, radius,
                       VORNCOLLIDE_COG_THINGS | VORNCOLLIDE_VISIBLE_ADJOINS | VORNCOLLIDE_NO_CROSSINGS);
}

namespace
{
// Names the block's fields for one kind of watching through member pointers, so that CheckSight
// serves both the target and the followed thing. A new field must be filled in for both tables
// below.
struct tSightSlot
{
    vornAIThingRef vornAIActor::*ref;
    tsVector3 vornAIActor::*position;
    uint32_t vornAIActor::*checkFrame;
    tsVector3 vornAIActor::*direction;
    float vornAIActor::*distance;
    int32_t vornAIActor::*sight;
    tsVector3 vornAIActor::*lastSeen;
    uint32_t vornAIActor::*lastSeenMs;
};
constexpr tSightSlot targetSlot{&vornAIActor::target,          &vornAIActor::targetPosition,
                                &vornAIActor::targetCheckFrame, &vornAIActor::targetDirection,
                                &vornAIActor::targetDistance,   &vornAIActor::targetSight,
                                &vornAIActor::targetLastSeen,   &vornAIActor::targetLastSeenMs};
constexpr tSightSlot followSlot{&vornAIActor::follow,          &vornAIActor::followPosition,
                                &vornAIActor::followCheckFrame, &vornAIActor::followDirection,
                                &vornAIActor::followDistance,   &vornAIActor::followSight,
                                &vornAIActor::followLastSeen,   &vornAIActor::followLastSeenMs};

// One check per engine frame; the target's looks from the fire point through the class's cone and is
// subject to noticing, the follow check looks from the thing with no cone.
void CheckSight(vornAIActor* actor, const tSightSlot& slot, bool isTarget)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    // A second call in the same frame keeps the earlier result, so several instincts and a shot
    // can ask without repeating the search.
    if (!thing || !actor->aiClass || actor->*slot.checkFrame == vornTime_frameCounter) return;
    actor->*slot.checkFrame = vornTime_frameCounter;
    const vornAIClassRecord& cls = *actor->aiClass;
    int previous = actor->*slot.sight;
    tsVector3 from = thing->position;
    float radius = 0.0f;
    float fovCos = -1.0f;
    if (isTarget)
    {
        const vornThing* weapon = thing->actor.weapon;
        // The projectile's size becomes the thickness of the line, so a point counts as visible
        // only if the shot would fit through. It is used for points; the check towards a thing
        // uses a thin line.
        radius = weapon ? weapon->moveSize : 0.0f;
        from = vornAI_UpdateFirePoint(actor);
        fovCos = cls.fovCos;
        radius = isTarget ? radius : 0.0f;
    }
    else
        radius = 0.0f;
    // If the reference no longer gives a thing, the check goes on with the stored position, which
    // for a target is where it was at the last check.
    if (vornThing* other = vornAI_GetThing(actor->*slot.ref))
    {
        if (isTarget && ((other->actor.typeFlags & VORNAI_ACTOR_HARD_TO_NOTICE) ||
                         (thing->actor.typeFlags & VORNAI_ACTOR_POOR_NOTICE)))
            previous = VORNAI_SIGHT_BLOCKED;
        if (isTarget) actor->*slot.position = other->position;
        int sight = vornAI_SightToThing(thing, &from, other, fovCos, cls.sightDistance, &(actor->*slot.direction),
                                        &(actor->*slot.distance));
        if (sight == VORNAI_SIGHT_VISIBLE)
        {
            // A target seen at the last check stays seen without a roll. A new one must pass the
            // notice check, and failing it is reported as blocked, with the last seen place and
            // time untouched.
            if (!isTarget || previous == VORNAI_SIGHT_VISIBLE ||
                vornAI_NoticeCheck(actor, other, actor->*slot.distance))
            {
                actor->*slot.lastSeen = other->position;
                actor->*slot.lastSeenMs = vornTime_gameTimeMs;
            }
            else
                sight = VORNAI_SIGHT_BLOCKED;
        }
        actor->*slot.sight = sight;
        return;
    }
    actor->*slot.sight = vornAI_SightToPos(thing, &from, &(actor->*slot.position), fovCos, cls.sightDistance, radius,
                                           &(actor->*slot.direction), &(actor->*slot.distance));
    if (actor->*slot.sight == VORNAI_SIGHT_VISIBLE)
    {
        actor->*slot.lastSeen = actor->*slot.position;
        actor->*slot.lastSeenMs = vornTime_gameTimeMs;
    }
}
} // namespace

void vornAI_CheckTargetSight(vornAIActor* actor)
{
    CheckSight(actor, targetSlot, true);
}

void vornAI_CheckFollowSight(vornAIActor* actor)
{
    CheckSight(actor, followSlot, false);
}

// Finds the sector of the point first; a point that cannot be reached by a trace from the thing
// counts as having no ground.
int vornAI_ProbeGround(vornAIActor* actor, const tsVector3* point, int* outOther)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing || !point) return 0;
    vornSector* sector = SectorOf(thing, point);
    return sector ? vornAI_ProbeGroundAt(actor, point, sector, outOther) : 0;
}

// Looks straight down for something to stand on: 1 for a floor or a thing that can be stood on, 2
// for another surface, 0 for nothing usable. The other output is 0 if it is what the thing stands
// on already, else 1; it is left unwritten when the arguments are refused.
int vornAI_ProbeGroundAt(vornAIActor* actor, const tsVector3* point, vornSector* sector, int* outOther)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing || !point || !sector || !actor->aiClass) return 0;
    const tsVector3 down{0.0f, 0.0f, -1.0f};
    // Reaches from the thing's centre past its feet by the largest step its class allows: a move
    // size of 0.1 and a step of 0.2 search 0.3 down. Anything lower counts as a drop.
    const float length = thing->moveSize + actor->aiClass->maxStep;
    vornCollide_Search(sector, thing, point, &down, length, thing->moveSize * 0.25f,
                       VORNCOLLIDE_NO_CROSSINGS | VORNCOLLIDE_COG_THINGS);
    int result = 0;
    int other = 1;
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & VORNCOLLIDE_HIT_SURFACE)
        {
            const vornSurface* surface = hit->surface;
            if (surface && (surface->flags & VORNAI_SURFACE_NO_GROUND)) result = 0;
            else result = surface && (surface->flags & VORNSURFACE_FLOOR) ? 1 : 2;
            other = surface && (thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo == surface ? 0 : 1;
            break;
        }
        if ((hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing && hit->thing != thing)
        {
            result = (hit->thing->flags & VORNTHING_SEARCH_0x40) ? 1 : 0;
            other = (thing->attachFlags & VORNTHING_ON_THING) && thing->attachedTo == hit->thing ? 0 : 1;
            break;
        }
    }
    vornCollide_EndSearch();
    if (outOther) *outOther = other;
    return result;
}

// Multiplies the reasons for overlooking a target into one chance. A calm actor and a target 7
// away give 0.5 for the mood times 0.5 for the distance, or 0.25; a target standing still halves
// that to 0.125. Things that are neither actors nor players are certain to be noticed.
float vornAI_NoticeChance(const vornAIActor* actor, const vornThing* target, float distance)
{
    if (!actor || !actor->thing || !target) return 1.0f;
    if (target->type != VORNTHING_ACTOR && target->type != VORNTHING_PLAYER) return 1.0f;
    const vornThing* thing = actor->thing;
    float c = 1.0f;
    if (distance >= NOTICE_NEAR)
    {
        c = (actor->mode & VORNAI_MODE_HOSTILE) ? 1.0f : 0.5f;
        if (!(target->actor.typeFlags & VORNAI_ACTOR_ALWAYS_NOTICED) && !(target->gameFlags & VORNAI_GAME_SABER_LIT))
        {
            // Grows by a tenth per unit beyond the near distance and stops at 0.6, reached 8 away,
            // so distance alone leaves at least 0.4 of the chance.
            const float f = std::clamp((distance - NOTICE_NEAR) * 0.1f, 0.0f, 0.6f);
            c *= 1.0f - f;
            // An ambient light of 0.3 multiplies the chance by 0.5. The added 0.2 keeps a sector
            // without light from making its things wholly unseen.
            if (!(thing->actor.typeFlags & VORNAI_ACTOR_SEES_IN_DARK) && target->sector &&
                target->sector->ambientLight < NOTICE_DIM)
                c *= target->sector->ambientLight + 0.2f;
            if (target->moveType == VORNTHING_MOVE_PHYSICS)
            {
                if (target->physics.flags & VORNAI_PHYS_CROUCHING) c *= 0.75f;
                const tsVector3& v = target->physics.velocity;
                if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) c *= 0.5f;
            }
        }
    }
    if ((target->actor.typeFlags & VORNAI_ACTOR_HARD_TO_NOTICE) && !(thing->actor.typeFlags & VORNAI_ACTOR_SEES_HIDDEN))
        c *= NOTICE_HIDDEN;
    if (thing->actor.typeFlags & VORNAI_ACTOR_POOR_NOTICE) c *= NOTICE_HIDDEN;
    return std::clamp(c, NOTICE_FLOOR, 1.0f);
}

int vornAI_NoticeCheck(vornAIActor* actor, vornThing* target, float distance)
{
    if (!target || (target->type != VORNTHING_ACTOR && target->type != VORNTHING_PLAYER)) return 1;
    return stdRandom_NextFloat() < vornAI_NoticeChance(actor, target, distance) ? 1 : 0;
}

// The view pyramid ---------------------------------------------------------------------------------

namespace
{
// State of one search through the sectors. The two limits are the largest allowed sideways and
// vertical parts of a unit direction, not angles.
struct tViewSearch
{
    const tsMatrix34* view;
    float horizontal;
    float vertical;
    int maxCount;
    int count;
    vornThing** out;
    uint32_t typeMask;
    float maxDistance;
    int sectors;
};

// Walks outwards from the start sector with its own stack in place of recursion and collects
// things inside the pyramid. Walls are respected only through the adjoins followed; no line of
// sight is traced to each thing.
void ScanSector(tViewSearch& search, vornSector* start)
{
    struct tPending
    {
        vornSector* sector;
        float distance;
    };
    // Each sector is scanned once per search and at most 128 are, so the list never holds more than
    // the adjoins of those sectors; it grows on the heap only for that.
    std::vector<tPending> pending{{start, 0.0f}};
    while (!pending.empty())
    {
        const tPending item = pending.back();
        pending.pop_back();
        vornSector* sector = item.sector;
        if (!sector || sector->visStamp == vornRender_visFrame) continue;
        if (search.sectors >= VORNAI_VIEW_MAX_SECTORS) return;
        // The stamp marks the sector as visited, which also ends loops of adjoins that lead back
        // to it.
        sector->visStamp = vornRender_visFrame;
        ++search.sectors;
        for (vornThing* t = sector->firstThing; t && search.count < search.maxCount; t = t->nextInSector)
        {
            // Bit n of the mask admits type n, so a mask of 4 admits type 2 only. Masking the type
            // to 31 keeps the shift within the word.
            if (!(search.typeMask & (1u << (t->type & 31))) || (t->flags & (VORNTHING_DORMANT | THING_GONE))) continue;
            tsVector3 d = tsVector_Sub(t->position, search.view->pos);
            Normalize(d);
            if (std::fabs(Dot(search.view->up, d)) <= search.vertical &&
                std::fabs(Dot(search.view->right, d)) <= search.horizontal && Dot(search.view->forward, d) >= 0.0f)
                search.out[search.count++] = t;
        }
        // Only stops going further: things in a sector whose entry distance is beyond the limit
        // have already been listed above, so the limit is one of sectors and not of single things.
        if (item.distance > search.maxDistance) continue;
        std::vector<tPending> next;
        for (vornAdjoin* a = sector->firstAdjoin; a; a = a->next)
        {
            if (!(a->flags & VORNADJOIN_VISIBLE) || !a->surface || !vornRender_SeeThrough(a->surface)) continue;
            // Only adjoins whose normal points against the view direction are followed, so the
            // search does not spread out behind the viewer.
            if (Dot(search.view->forward, a->surface->face.normal) >= 0.0f) continue;
            // Crossing costs the distances of both sides of the adjoin, negative ones counting as
            // 0: 1.5 and 0.5 add 2 to the path.
            const float step = std::max(0.0f, a->distance) + (a->mirror ? std::max(0.0f, a->mirror->distance) : 0.0f);
            next.push_back({a->sector, item.distance + step});
        }
        // Adjoins are scanned in list order: the first one is taken off the stack first.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}
} // namespace

// Returns the number of things written to the list, at most the given maximum, in the order the
// sectors are walked and not by distance.
int vornAI_FindThingsInView(vornSector* sector, const tsMatrix34* view, float horizontalFov, float verticalFov,
                            int maxCount, vornThing** outList, uint32_t typeMask, float maxDistance)
{
    if (!sector || !view || !outList || maxCount <= 0 || horizontalFov < 0.0f || verticalFov < 0.0f) return 0;
    tViewSearch search{view, 0, 0, maxCount, 0, outList, typeMask, maxDistance, 0};
    float sine = 0.0f;
    // The cosine of 90 degrees less half the view angle is the sine of the half angle, which is
    // the sideways part at the pyramid's edge: 90 degrees gives about 0.707. The sine output is
    // not needed.
    stdMath_SinCos(90.0f - horizontalFov * 0.5f, &sine, &search.horizontal);
    stdMath_SinCos(90.0f - verticalFov * 0.5f, &sine, &search.vertical);
    // A new frame number makes the stamps of earlier searches and drawings stale; without it,
    // sectors stamped before would be skipped as visited.
    vornRender_NextVisFrame();
    ScanSector(search, sector);
    return search.count;
}

// Moves each axis by up to half the amount for draws between 0 and 1, then makes the vector a unit
// one again; a draw of 0.5 leaves its axis alone.
void vornAI_JitterDirection(tsVector3* vector, float amount)
{
    if (!vector) return;
    vector->x += (stdRandom_NextFloat() - 0.5f) * amount;
    vector->y += (stdRandom_NextFloat() - 0.5f) * amount;
    vector->z += (stdRandom_NextFloat() - 0.5f) * amount;
    Normalize(*vector);
}

// Fires now, or starts an animation that fires later through vornAI_PuppetFire. Returns 1 in both
// cases and 0 when a condition fails. The aim is worked out in order: lead, lob, then spread, each
// changing what the one before left.
int vornAI_Fire(vornAIActor* actor, float minDistance, float maxDistance, float aimCone, float spread, int weapon,
                uint32_t fireFlags)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing || !actor->aiClass || (vornMode_block.debugFlags & VORNAI_DEBUG_NO_SHOTS) || (thing->flags & THING_GONE))
        return 0;
    if (thing->sector && (thing->sector->flags & VORNSECTOR_UNDERWATER) &&
        (thing->actor.typeFlags & VORNAI_ACTOR_NO_FIRE_IN_WATER))
        return 0;
    vornThing* templ = weapon == 0 ? thing->actor.weapon : weapon == 1 ? thing->actor.weapon2 : nullptr;
    int submode = weapon == 0 ? VORNAI_SUBMODE_FIRE : VORNAI_SUBMODE_FIRE2;
    if (!templ) return 0;
    // Fills in the target's direction, distance and sight, and the fire point, unless that was
    // already done this frame. A delayed shot needs it too, as the target has moved since the
    // animation began.
    vornAI_CheckTargetSight(actor);
    tsVector3 aim = actor->targetDirection;
    if (fireFlags & VORNAI_FIRE_PENDING)
        submode = -1;
    else
    {
        // The last test holds the sideways part of the aim to the cone: with 0.9 it may be at most
        // 0.1, so the body must have turned nearly all the way to the target.
        if (vornTime_gameTimeMs < actor->nextFireMs || actor->targetSight != VORNAI_SIGHT_VISIBLE ||
            actor->targetDistance < minDistance || actor->targetDistance > maxDistance ||
            std::fabs(Dot(thing->orientation.right, aim)) > 1.0f - aimCone)
            return 0;
        if (thing->actor.typeFlags & VORNAI_ACTOR_PUPPET_FIRE)
        {
            actor->pendingFireSpread = spread;
            // The added bit makes the later call skip these tests and this branch; without it the
            // shot would start the animation again and never leave.
            actor->pendingFireFlags = fireFlags | VORNAI_FIRE_PENDING;
            actor->pendingFireWeapon = weapon;
            vornPuppet_PlaySubmode(thing, submode, nullptr);
            return 1;
        }
    }
    const float forward = templ->physics.velocity.y;
    vornThing* target = vornAI_GetThing(actor->target);
    if ((fireFlags & VORNAI_FIRE_LEAD) && target && target->moveType == VORNTHING_MOVE_PHYSICS)
    {
        const tsVector3& v = target->physics.velocity;
        if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)
        {
            // Adds the target's velocity to the projectile's, so the shot drifts along with the
            // target. The result is taken only within 60 degrees of the plain aim, or a slow shot
            // at a fast target would go off to the side.
            tsVector3 p = tsVector_Add(tsVector_Scale(aim, forward), v);
            Normalize(p);
            if (Dot(p, aim) > 0.5f) aim = p;
        }
    }
    float speedFactor = 1.0f;
    uint32_t scaleFlags = 0;
    // The lob divides by the projectile's forward speed: without one there is no arc to compute.
    if ((fireFlags & VORNAI_FIRE_LOB) && forward > 0.0f)
    {
        const float gravity = vornWorld_current ? vornWorld_current->gravity : 0.0f;
        // Adds the upward speed that gravity takes back by the middle of the flight. With a
        // forward speed of 2, a distance of 4, gravity 4 and a level aim, the flight lasts 2 and
        // the rise is 4 / 2 * 0.5 * 4 = 4. The length of (2, 4) is about 4.47, so the speed factor
        // is about 2.24.
        tsVector3 v{aim.x * forward, aim.y * forward,
                    actor->targetDistance / forward * 0.5f * gravity + aim.z * forward};
        const float length = Normalize(v);
        aim = v;
        speedFactor = length / forward;
        scaleFlags = VORNAI_SCALE_SPEED;
    }
    // Spread is applied only when the random draw exceeds the class accuracy: with 0.75, a draw of
    // 0.8 jitters the aim and one of 0.6 does not.
    if (spread != 0.0f && actor->targetDistance != 0.0f && actor->aiClass->accuracy < stdRandom_NextFloat())
        vornAI_JitterDirection(&aim, spread);
    vornSoundClass_PlayMode(thing, VORNAI_SND_FIRE1 + weapon);
    vornAI_Launch(actor, templ, &aim, &actor->firePoint, submode, speedFactor, scaleFlags);
    return 1;
}

// Turns the fire offset from the thing's own axes (x right, y forward, z up) into a world
// position. The actor must have a thing; unlike its neighbours this does not check. The returned
// reference is the block's own field and changes with the next update.
const tsVector3& vornAI_UpdateFirePoint(vornAIActor* actor)
{
    const vornThing* thing = actor->thing;
    const tsVector3& f = thing->actor.fireOffset;
    const tsMatrix34& o = thing->orientation;
    actor->firePoint = tsVector_Add(
        thing->position,
        tsVector_Add(tsVector_Scale(o.right, f.x), tsVector_Add(tsVector_Scale(o.forward, f.y), tsVector_Scale(o.up, f.z))));
    return actor->firePoint;
}

// The projectile itself is made by a hook, so without one nothing is fired. The script hears of
// the shot only when a projectile really came out.
vornThing* vornAI_Launch(vornAIActor* actor, vornThing* projectileTemplate, const tsVector3* aim,
                         const tsVector3* from, int submode, float speedFactor, uint32_t scaleFlags)
{
    vornThing* thing = actor ? actor->thing : nullptr;
    if (!thing || !projectileTemplate || !aim || !from || !hooks.fireProjectile) return nullptr;
    vornThing* projectile = hooks.fireProjectile(thing, projectileTemplate, aim, from, submode, speedFactor, scaleFlags);
    if (projectile) ScriptMessage(thing, projectile, VORNCOG_MSG_FIRE);
    return projectile;
}

// Meant only for events whose argument is a thing index; a mode-changed event carries the old mode
// in the same place. No signature travels along, so the thing should be looked up while the event
// is being handled.
vornThing* vornAI_EventThing(int arg)
{
    return arg < 0 ? nullptr : vornThing_GetByIndex(arg);
}

// Console ------------------------------------------------------------------------------------------

namespace
{
void Print(const char* format, auto... args)
{
    char text[512];
    stdString_Format(text, sizeof text, format, args...);
    vornCog_Print(text);
}
} // namespace

// Skips the free blocks that lie below the highest one, so the printed block numbers can have
// gaps; they are the numbers vornAI_CmdStatus expects.
int vornAI_CmdList(const char*)
{
    if (!open)
    {
        Print("AI system not open.\n");
        return 0;
    }
    Print("Active AI things:\n");
    for (int i = 0; i <= highest; ++i)
    {
        const vornAIActor& actor = actors[i];
        if (!actor.aiClass || !actor.thing) continue;
        Print("Block %2d: Class '%s', Owner '%s' (%d), Flags 0x%x\n", i, actor.aiClass->name, actor.thing->name,
              static_cast<int>(actor.thing->index), actor.mode);
    }
    return 1;
}

// An unreadable or out-of-range block number gives 0, while a valid number of a free block is
// answered with a message and 1.
int vornAI_CmdStatus(const char* argument)
{
    int block = -1;
    if (!argument || !open || std::sscanf(argument, "%d", &block) != 1 || block < 0 || block > highest)
    {
        Print("cannot process AIStatus command.\n");
        return 0;
    }
    const vornAIActor& actor = actors[block];
    if (!actor.thing || !actor.aiClass)
    {
        Print("That AI block is not currently active.\n");
        return 1;
    }
    Print("AI Status dump for thing %d (%s).\n", static_cast<int>(actor.thing->index), actor.thing->name);
    Print("Class '%s', Flags=0x%x, Moods %d/%d/%d, NextUpdate=%d\n", actor.aiClass->name, actor.mode, actor.moods[0],
          actor.moods[1], actor.moods[2], static_cast<int>(actor.nextThinkMs));
    Print("Current instincts:\n");
    for (uint32_t i = 0; i < std::min<uint32_t>(actor.instinctCount, VORNAICLASS_MAX_INSTINCTS); ++i)
    {
        const vornAIInstinctState& s = actor.states[i];
        const vornAIClassInstinct& c = actor.aiClass->instincts[i];
        Print("Instinct %d: Params: %f/%f/%f/%f, nextUpdate=%d, mask=0x%x, mode=0x%x.\n", static_cast<int>(i),
              static_cast<double>(s.s0), static_cast<double>(s.s1), static_cast<double>(s.s2),
              static_cast<double>(s.s3), static_cast<int>(s.nextRunMs), c.eventMask, c.runMask);
    }
    return 1;
}

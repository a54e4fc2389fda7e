/*
 * Gives level scripts verbs that steer AI actors and query what a thing can see. The bridge pops
 * and resolves a verb's arguments by its kind string in the table, then calls the handler, which
 * reads them by position and pushes any result onto the VM. Handlers that change an actor first go
 * through AIOf, so a thing without AI control is left alone. Changes to the mode word go through
 * ChangeMode, which reports real changes as an event. The two view-list verbs share one static
 * list: firstthinginview must fill it before nextthinginview can walk it, and registration empties
 * it.
 */
#include "vornCogAIVerbs.h"

#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornAI.h"
#include "vornAIClass.h"

#include "vornTime.h"

#include "vornThing.h"

#include "tsMatrix.h"
#include "tsVector.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr float MAX_MOVE_SPEED = 2.0f;
// A dot product of two unit vectors lies between -1 and 1, so a script can tell this value from a
// real answer.
constexpr float NO_VIEW_DOT = -1000.0f;

// The things the last firstthinginview found, kept as index and signature: a script may walk the list
// over several frames while they come and go.
vornAIThingRef view[VORNCOG_VIEW_MAX];
// There is one list and one cursor for all scripts, so a new firstthinginview call replaces the
// list that an earlier walk was still using.
int viewCount = 0;
int viewCursor = 0;

// The actor block of a thing driven by the AI, or null.
vornAIActor* AIOf(const vornThing* thing)
{
    return thing && thing->controlType == VORNTHING_CONTROL_AI ? thing->aiActor : nullptr;
}

bool LooksWithHead(const vornThing* thing)
{
    return thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER;
}

// Where a thing looks from: actors and players through their heads, from their eyes.
tsMatrix34 ViewOf(const vornThing* thing)
{
    tsMatrix34 m = thing->orientation;
    m.pos = tsVector3{};
    if (!LooksWithHead(thing))
    {
        m.pos = thing->position;
        return m;
    }
    tsMatrix_PreRotate34(&m, &thing->actor.headAngles);
    const tsVector3& e = thing->actor.eyeOffset;
    // The eye offset is measured along the axes as already turned by the head: x along right, y
    // along forward, z along up. An offset of (0, 0.5, 2) therefore lands half a unit ahead of the
    // thing's position and two units up, both relative to the head.
    m.pos = tsVector_Add(thing->position,
                         tsVector_Add(tsVector_Scale(m.right, e.x),
                                      tsVector_Add(tsVector_Scale(m.forward, e.y), tsVector_Scale(m.up, e.z))));
    return m;
}

// The new mode is stored before the event goes out, so whatever handles it finds the new word in
// the actor and the old one in the argument. Setting bit 0x2 on mode 0x5 stores 0x7 and sends 0x5;
// setting it again sends nothing.
void ChangeMode(vornAIActor* actor, uint32_t mode)
{
    const uint32_t before = actor->mode;
    actor->mode = mode;
    if (mode != before) vornAI_SendEvent(actor, VORNAI_EVENT_MODECHANGED, static_cast<int>(before));
}

void GetMode(vornCogInstance* self, const vornCogArgs& a)
{
    const vornAIActor* actor = AIOf(a.thing(0));
    vornCogVM_PushInt(self, actor ? static_cast<int32_t>(actor->mode) : -1);
}

void SetMode(vornCogInstance*, const vornCogArgs& a)
{
    if (vornAIActor* actor = AIOf(a.thing(0))) ChangeMode(actor, actor->mode | static_cast<uint32_t>(a.i[1]));
}

void ClearMode(vornCogInstance*, const vornCogArgs& a)
{
    if (vornAIActor* actor = AIOf(a.thing(0))) ChangeMode(actor, actor->mode & ~static_cast<uint32_t>(a.i[1]));
}

void GetMovePos(vornCogInstance* self, const vornCogArgs& a)
{
    const vornAIActor* actor = AIOf(a.thing(0));
    if (!actor) return;
    const float out[3] = {actor->moveTarget.x, actor->moveTarget.y, actor->moveTarget.z};
    vornCogVM_PushVector(self, out);
}

void SetMovePos(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    if (actor && a.finite(1)) vornAI_SetMovePos(actor, &a.v[1], actor->moveSpeed);
}

void FirstThingInView(vornCogInstance* self, const vornCogArgs& a)
{
    // Emptying the list before the checks means a viewer that is missing or outside any sector
    // also ends an earlier walk.
    viewCount = viewCursor = 0;
    const vornThing* viewer = a.thing(0);
    if (!viewer || !viewer->sector)
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    const tsMatrix34 m = ViewOf(viewer);
    vornThing* found[VORNCOG_VIEW_MAX];
    viewCount = vornAI_FindThingsInView(viewer->sector, &m, a.f[1], a.f[1], VORNCOG_VIEW_MAX, found,
                                        static_cast<uint32_t>(a.i[3]), a.f[2]);
    // The count bounds the loops over both fixed arrays, so it is held to their size.
    viewCount = std::clamp(viewCount, 0, VORNCOG_VIEW_MAX);
    for (int i = 0; i < viewCount; ++i) vornAI_SetThing(view[i], found[i]);
    vornCogVM_PushInt(self, viewCount > 0 ? view[0].index : -1);
}

// The cursor still stands on the entry the previous call returned, so it moves before it reads.
// With three things found and the second gone since, the calls give the first, the third, then -1.
void NextThingInView(vornCogInstance* self, const vornCogArgs&)
{
    // A thing that went away since the list was made is passed over.
    while (++viewCursor < viewCount)
        if (vornAI_GetThing(view[viewCursor]))
        {
            vornCogVM_PushInt(self, view[viewCursor].index);
            return;
        }
    // Parking the cursor at the end keeps further calls answering -1 without letting it grow.
    viewCursor = viewCount;
    vornCogVM_PushInt(self, -1);
}

// With both directions brought to unit length the result is the cosine of the angle between them,
// whatever the distance: 1 straight ahead, 0.5 at 60 degrees, -1 directly behind.
void ThingViewDot(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* viewer = a.thing(0);
    const vornThing* other = a.thing(1);
    if (!viewer || !other)
    {
        vornCogVM_PushFloat(self, NO_VIEW_DOT);
        return;
    }
    tsVector3 look = ViewOf(viewer).forward;
    tsVector_Normalize3(&look);
    tsVector3 toward = tsVector_Sub(other->position, viewer->position);
    tsVector_Normalize3(&toward);
    vornCogVM_PushFloat(self, tsVector_Dot(look, toward));
}

void SetFireTarget(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    if (!actor) return;
    vornThing* target = a.thing(1);
    vornAI_SetThing(actor->target, target);
    actor->targetLastSeenMs = vornTime_gameTimeMs;
    // Target and time are stored first because this may send the event. Switching from one target
    // to another leaves the bit set and so sends none.
    ChangeMode(actor, target ? actor->mode | VORNAI_MODE_HASTARGET : actor->mode & ~VORNAI_MODE_HASTARGET);
}

void SetMoveThing(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    const vornThing* target = a.thing(1);
    if (!actor || !target) return;
    vornAI_SetThing(actor->follow, target);
    // The goal is the target's position at the moment of this call; the reference stored above is
    // what identifies the thing afterwards.
    vornAI_SetMovePos(actor, &target->position, actor->moveSpeed);
}

void SetLookPos(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    if (actor && a.finite(1)) vornAI_SetLookPos(actor, &a.v[1]);
}

// Speeds are held between 0 and MAX_MOVE_SPEED: 5 is stored as 2, and -1 as 0.
void SetMoveSpeed(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    // A speed that is no number would pass any clamp and reach the thrust.
    if (actor && std::isfinite(a.f[1])) actor->moveSpeed = std::clamp(a.f[1], 0.0f, MAX_MOVE_SPEED);
}

// A result that is not null also proves the actor is not null, which the two frame verbs rely on.
// With four frames, 0 to 3 give a position, while -1 and 4 give null and the verb does nothing.
const tsVector3* Frame(const vornAIActor* actor, int32_t frame)
{
    return actor && actor->frames && frame >= 0 && static_cast<uint32_t>(frame) < actor->frameCount
               ? &actor->frames[frame]
               : nullptr;
}

void SetLookFrame(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    if (const tsVector3* p = Frame(actor, a.i[1])) vornAI_SetLookPos(actor, p);
}

void SetMoveFrame(vornCogInstance*, const vornCogArgs& a)
{
    vornAIActor* actor = AIOf(a.thing(0));
    if (const tsVector3* p = Frame(actor, a.i[1])) vornAI_SetMovePos(actor, p, actor->moveSpeed);
}

void IsTargetInSight(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    const vornAIActor* actor = thing && thing->type == VORNTHING_ACTOR ? AIOf(thing) : nullptr;
    // A new block's sight reads 0 before any check was made: an actor without a target sees none.
    vornCogVM_PushInt(self, actor && vornAI_GetThing(actor->target) && actor->targetSight == VORNAI_SIGHT_VISIBLE ? 1 : 0);
}

void Flee(vornCogInstance*, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    const vornThing* from = a.thing(1);
    vornAIActor* actor = thing && thing->type == VORNTHING_ACTOR ? AIOf(thing) : nullptr;
    if (!actor || !from) return;
    vornAI_SetThing(actor->fleeFrom, from);
    // The bit is only added, so fleeing from a different thing replaces the reference without a
    // second event.
    ChangeMode(actor, actor->mode | VORNAI_MODE_FLEEING);
}

void SetClass(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    vornAIActor* actor = AIOf(thing);
    auto* aiClass = static_cast<vornAIClassRecord*>(a.p[1]);
    // A class that does not resolve leaves the actor as it is rather than without a class.
    if (!actor || !aiClass) return;
    // The class is held by both the thing and its actor block, and both must be changed together.
    thing->aiClass = aiClass;
    actor->aiClass = aiClass;
    // Clamping comes before the cast, since a negative count would turn into a huge unsigned one.
    actor->instinctCount = static_cast<uint32_t>(std::clamp(aiClass->instinctCount, 0, VORNAICLASS_MAX_INSTINCTS));
}

void Jump(vornCogInstance*, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    vornAIActor* actor = AIOf(thing);
    // The thing needs no null check of its own, because AIOf gives an actor only for a thing that
    // exists. A thing with no attach flags set does not jump.
    if (actor && a.finite(1) && thing->attachFlags) vornAI_Jump(actor, &a.v[1], a.f[2]);
}

// The kind letters must match what the handler reads: a handler that reads a.f[1] where the letter
// is i finds zero there.
constexpr vornCogVerbEntry verbTable[] = {
    {"aigetmode", "t", GetMode},
    {"aisetmode", "ti", SetMode},
    {"aiclearmode", "ti", ClearMode},
    {"aigetmovepos", "t", GetMovePos},
    {"aisetmovepos", "tv", SetMovePos},
    {"firstthinginview", "tffi", FirstThingInView},
    {"nextthinginview", "", NextThingInView},
    {"thingviewdot", "tt", ThingViewDot},
    {"aisetfiretarget", "tt", SetFireTarget},
    {"aisetmovething", "tt", SetMoveThing},
    {"aisetlookpos", "tv", SetLookPos},
    {"aisetmovespeed", "tf", SetMoveSpeed},
    {"aisetlookframe", "ti", SetLookFrame},
    {"aisetmoveframe", "ti", SetMoveFrame},
    {"isaitargetinsight", "t", IsTargetInSight},
    {"aiflee", "tt", Flee},
    {"aisetclass", "ta", SetClass},
    {"aijump", "tvf", Jump},
};
// vornCogAIVerbs_GetName checks positions against this constant, so it must equal the table's
// length.
static_assert(std::size(verbTable) == VORNCOG_AI_VERB_COUNT);
} // namespace

void vornCogAIVerbs_Register(vornCogSymbolTable* table)
{
    viewCount = viewCursor = 0;
    vornCogBridge_Register<verbTable>(table);
}

const char* vornCogAIVerbs_GetName(int position)
{
    return position >= 0 && position < VORNCOG_AI_VERB_COUNT ? verbTable[position].name : nullptr;
}

#include "vornCogGeneralVerbs.h"

#include "vornCog.h"
#include "vornCogVM.h"

#include "stdCore.h"
#include "stdFloat.h"
#include "stdRandom.h"
#include "stdString.h"
#include "vornMode.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornWorld.h"

#include <bit>
#include <cmath>

namespace
{
constexpr float MIN_SLEEP_SECONDS = 0.1f;

int32_t SecondsToMs(float seconds)
{
    return truncToInt(static_cast<double>(seconds) * 1000.0);
}

void Print(const char* format, auto... args)
{
    char text[256];
    stdString_Format(text, sizeof text, format, args...);
    vornCog_Print(text);
}

void Trace(const vornCogInstance* instance, const char* format, auto... args)
{
    if (instance->flags & VORNCOG_FLAG_TRACE) Print(format, args...);
}

// Message context and messages -------------------------------------------------------------------

int GetSenderId(vornCogInstance* self)
{
    vornCogVM_PushInt(self, self->linkId);
    return 1;
}

int GetSenderRef(vornCogInstance* self)
{
    vornCogVM_PushInt(self, self->senderIndex);
    return 1;
}

int GetSenderType(vornCogInstance* self)
{
    vornCogVM_PushInt(self, self->senderType);
    return 1;
}

int GetSourceRef(vornCogInstance* self)
{
    vornCogVM_PushInt(self, self->sourceIndex);
    return 1;
}

int GetSourceType(vornCogInstance* self)
{
    vornCogVM_PushInt(self, self->sourceType);
    return 1;
}

int GetParam(vornCogInstance* self)
{
    const int32_t n = vornCogVM_PopInt(self);
    vornCogVM_PushFloat(self, n >= 0 && n <= 3 ? self->params[n] : -9999.0f);
    return 1;
}

int SetParam(vornCogInstance* self)
{
    const float value = vornCogVM_PopFloat(self);
    const int32_t n = vornCogVM_PopInt(self);
    if (n >= 0 && n <= 3) self->params[n] = value;
    return 1;
}

int ReturnEx(vornCogInstance* self)
{
    self->returnValue = vornCogVM_PopFloat(self);
    return 1;
}

int GetSelfCog(vornCogInstance* self)
{
    vornCogVM_PushInt(self, self->index);
    return 1;
}

int GetMasterCog(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornCog_masterCog ? vornCog_masterCog->index : -1);
    return 1;
}

int SetMasterCog(vornCogInstance* self)
{
    vornCog_masterCog = vornCogVM_PopCog(self);
    return 1;
}

int SendMessage(vornCogInstance* self)
{
    const int32_t id = vornCogVM_PopInt(self);
    vornCogInstance* target = vornCogVM_PopCog(self);
    if (target && id >= 0 && id <= VORNCOG_MSG_TRIGGER)
        vornCog_SendMessage(target, id, VORNCOG_KIND_COG, self->index, self->sourceType, self->sourceIndex, 0);
    return 1;
}

int SendMessageEx(vornCogInstance* self)
{
    const float p3 = vornCogVM_PopFloat(self);
    const float p2 = vornCogVM_PopFloat(self);
    const float p1 = vornCogVM_PopFloat(self);
    const float p0 = vornCogVM_PopFloat(self);
    const int32_t id = vornCogVM_PopInt(self);
    vornCogInstance* target = vornCogVM_PopCog(self);
    if (!target || id < 0 || id > VORNCOG_MSG_TRIGGER) return 1;
    const float result = vornCog_SendMessageEx(target, id, VORNCOG_KIND_COG, self->index, self->sourceType,
                                               self->sourceIndex, 0, p0, p1, p2, p3);
    vornCogVM_PushFloat(self, result);
    return 1;
}

int SendTrigger(vornCogInstance* self)
{
    float params[4];
    for (int i = 3; i >= 0; --i)
        params[i] = vornCogVM_PopFloat(self);
    const int32_t id = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    const vornCogHooks* hooks = vornCog_GetHooks();
    const int32_t local = hooks->localPlayerThing ? hooks->localPlayerThing() : -1;
    auto deliverHere = [&]
    {
        vornCog_BroadcastEx(VORNCOG_MSG_TRIGGER, VORNCOG_KIND_THING, local, 0, id, params[0], params[1], params[2],
                            params[3]);
    };
    auto sendTo = [&](int32_t target)
    {
        if (hooks->sendRemote)
            hooks->sendRemote(-1, VORNCOG_MSG_TRIGGER, VORNCOG_KIND_THING, local, 0, id, 0, params, target);
    };
    if (!thing)
    {
        sendTo(-1);
        deliverHere();
        return 1;
    }
    int32_t target = 0;
    if (!hooks->playerTarget || !hooks->playerTarget(thing, &target)) return 1;
    if (hooks->thingIndex && hooks->thingIndex(thing) == local)
        deliverHere();
    else
        sendTo(target);
    return 1;
}

// Timing -------------------------------------------------------------------------------------------

int Sleep(vornCogInstance* self)
{
    float seconds = vornCogVM_PopFloat(self);
    if (!(seconds > 0.0f)) seconds = MIN_SLEEP_SECONDS;
    Trace(self, "Cog %s: Sleeping for %f seconds.\n", self->name, static_cast<double>(seconds));
    self->execState = VORNCOG_EXEC_SLEEPING;
    self->waitArg = static_cast<int32_t>(vornTime_gameTimeMs + static_cast<uint32_t>(SecondsToMs(seconds)));
    return 1;
}

int SetPulse(vornCogInstance* self)
{
    const float seconds = vornCogVM_PopFloat(self);
    if (seconds > 0.0f)
    {
        Trace(self, "Cog %s: Pulse set to %f seconds.\n", self->name, static_cast<double>(seconds));
        self->flags |= VORNCOG_FLAG_PULSE;
        self->pulsePeriod = SecondsToMs(seconds);
        self->nextPulse = vornTime_gameTimeMs + static_cast<uint32_t>(self->pulsePeriod);
    }
    else
    {
        Trace(self, "Cog %s: Pulse disabled.\n", self->name);
        self->flags &= ~VORNCOG_FLAG_PULSE;
    }
    return 1;
}

int SetTimer(vornCogInstance* self)
{
    const float seconds = vornCogVM_PopFloat(self);
    if (seconds > 0.0f)
    {
        Trace(self, "Cog %s: Timer set for %f seconds.\n", self->name, static_cast<double>(seconds));
        self->flags |= VORNCOG_FLAG_TIMER;
        self->timerDue = vornTime_gameTimeMs + static_cast<uint32_t>(SecondsToMs(seconds));
    }
    else
    {
        Trace(self, "Cog %s: Timer cancelled.\n", self->name);
        self->flags &= ~VORNCOG_FLAG_TIMER;
    }
    return 1;
}

int SetTimerEx(vornCogInstance* self)
{
    const float p1 = vornCogVM_PopFloat(self);
    const float p0 = vornCogVM_PopFloat(self);
    const int32_t id = vornCogVM_PopInt(self);
    const float delay = vornCogVM_PopFloat(self);
    const int32_t ms = floorToInt(static_cast<double>(delay) * 1000.0);
    if (ms < 0) return 1; // INT32_MIN for a NaN or a delay past the clock's range lands here too
    const uint32_t payload[4] = {static_cast<uint32_t>(self->index), static_cast<uint32_t>(id),
                                 std::bit_cast<uint32_t>(p0), std::bit_cast<uint32_t>(p1)};
    vornTimedTask_Schedule(VORNCOG_TIMER_SLOT, payload, static_cast<uint32_t>(ms));
    return 1;
}

struct tTimerKey
{
    int32_t instance;
    int32_t id;
};

int MatchTimer(const uint32_t* payload, void* context)
{
    const auto* key = static_cast<const tTimerKey*>(context);
    return static_cast<int32_t>(payload[0]) == key->instance && static_cast<int32_t>(payload[1]) == key->id;
}

int KillTimerEx(vornCogInstance* self)
{
    tTimerKey key{self->index, vornCogVM_PopInt(self)};
    if (key.id > 0) vornTimedTask_RemoveEvents(VORNCOG_TIMER_SLOT, MatchTimer, &key);
    return 1;
}

int Reset(vornCogInstance* self)
{
    self->callDepth = 0;
    return 1;
}

int GetGameTime(vornCogInstance* self)
{
    vornCogVM_PushInt(self, static_cast<int32_t>(vornTime_gameTimeMs));
    return 1;
}

int GetLevelTime(vornCogInstance* self)
{
    vornCogVM_PushFloat(self, static_cast<float>(vornTime_gameTimeMs) * 0.001f);
    return 1;
}

int GetFlexGameTime(vornCogInstance* self)
{
    vornCogVM_PushFloat(self, vornTime_gameTimeSeconds);
    return 1;
}

// Random numbers, vectors and bits -----------------------------------------------------------------

int Rand(vornCogInstance* self)
{
    vornCogVM_PushFloat(self, stdRandom_NextFloat());
    return 1;
}

int RandVec(vornCogInstance* self)
{
    float v[3];
    for (float& component : v)
        component = stdRandom_NextFloat();
    vornCogVM_PushVector(self, v);
    return 1;
}

int VectorSet(vornCogInstance* self)
{
    float v[3];
    for (int i = 2; i >= 0; --i)
        v[i] = vornCogVM_PopFloat(self);
    vornCogVM_PushVector(self, v);
    return 1;
}

template <int Op> int VectorPair(vornCogInstance* self)
{
    float a[3], b[3], r[3];
    vornCogVM_PopVector(self, b);
    vornCogVM_PopVector(self, a);
    switch (Op)
    {
    case 0:
        for (int i = 0; i < 3; ++i)
            r[i] = a[i] + b[i];
        break;
    case 1:
        for (int i = 0; i < 3; ++i)
            r[i] = a[i] - b[i];
        break;
    case 2:
        vornCogVM_PushFloat(self, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
        return 1;
    case 3:
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
        break;
    default:
    {
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        vornCogVM_PushFloat(self, std::sqrt(dx * dx + dy * dy + dz * dz));
        return 1;
    }
    }
    vornCogVM_PushVector(self, r);
    return 1;
}

int VectorLen(vornCogInstance* self)
{
    float a[3];
    vornCogVM_PopVector(self, a);
    vornCogVM_PushFloat(self, std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]));
    return 1;
}

int VectorScale(vornCogInstance* self)
{
    const float s = vornCogVM_PopFloat(self);
    float a[3];
    vornCogVM_PopVector(self, a);
    for (float& component : a)
        component *= s;
    vornCogVM_PushVector(self, a);
    return 1;
}

template <int Axis> int VectorComponent(vornCogInstance* self)
{
    float a[3];
    vornCogVM_PopVector(self, a);
    vornCogVM_PushFloat(self, a[Axis]);
    return 1;
}

int VectorNorm(vornCogInstance* self)
{
    float a[3];
    vornCogVM_PopVector(self, a);
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (length > 0.0f)
        for (float& component : a)
            component /= length;
    vornCogVM_PushVector(self, a);
    return 1;
}

template <int Op> int Bits(vornCogInstance* self)
{
    const int32_t b = vornCogVM_PopInt(self);
    const int32_t a = vornCogVM_PopInt(self);
    vornCogVM_PushInt(self, Op == 0 ? (a | b) : Op == 1 ? (a & b) : (a & ~b));
    return 1;
}

// Console output -----------------------------------------------------------------------------------

int PrintText(vornCogInstance* self)
{
    const char* text = vornCogVM_PopString(self);
    if (text) vornCog_Print(text);
    return 1;
}

int PrintInt(vornCogInstance* self)
{
    Print("%d", vornCogVM_PopInt(self));
    return 1;
}

int PrintFlex(vornCogInstance* self)
{
    Print("%f", static_cast<double>(vornCogVM_PopFloat(self)));
    return 1;
}

int PrintVector(vornCogInstance* self)
{
    float v[3];
    if (vornCogVM_PopVector(self, v))
        Print("<%f %f %f>", static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
    else
        vornCog_Print("Bad vector");
    return 1;
}

// Heap ---------------------------------------------------------------------------------------------

void FreeHeap(vornCogInstance* self)
{
    if (self->heap) stdCore_host->free(self->heap);
    self->heap = nullptr;
    self->heapSize = 0;
}

int HeapNew(vornCogInstance* self)
{
    const int32_t n = vornCogVM_PopInt(self);
    if (n <= 0) return 1;
    FreeHeap(self);
    // A size past the cap is memory that cannot be had: the instance is left without a heap.
    if (n > VORNCOG_MAX_HEAP) return 1;
    auto* heap = static_cast<vornCogValue*>(stdCore_host->alloc(static_cast<size_t>(n) * sizeof(vornCogValue)));
    if (!heap) return 1;
    for (int32_t i = 0; i < n; ++i)
        heap[i] = vornCogValue_Int(0);
    self->heap = heap;
    self->heapSize = n;
    return 1;
}

int HeapSet(vornCogInstance* self)
{
    vornCogValue value;
    const bool got = vornCogVM_PopValue(self, &value);
    const int32_t i = vornCogVM_PopInt(self);
    if (got && self->heap && i >= 0 && i < self->heapSize) self->heap[i] = value;
    return 1;
}

int HeapGet(vornCogInstance* self)
{
    const int32_t i = vornCogVM_PopInt(self);
    const vornCogValue value = self->heap && i >= 0 && i < self->heapSize ? self->heap[i] : vornCogValue_Int(0);
    vornCogVM_PushValue(self, &value);
    return 1;
}

int HeapFree(vornCogInstance* self)
{
    FreeHeap(self);
    return 1;
}

// World values and engine words ------------------------------------------------------------------

int GetThingCount(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornWorld_current ? static_cast<int32_t>(vornWorld_current->thingCapacity) : 0);
    return 1;
}

int GetGravity(vornCogInstance* self)
{
    vornCogVM_PushFloat(self, vornWorld_current ? vornWorld_current->gravity : 0.0f);
    return 1;
}

int SetGravity(vornCogInstance* self)
{
    const float g = vornCogVM_PopFloat(self);
    if (vornWorld_current) vornWorld_current->gravity = g;
    return 1;
}

template <int32_t Kind> int LoadResource(vornCogInstance* self)
{
    const char* name = vornCogVM_PopString(self);
    const vornCogHooks* hooks = vornCog_GetHooks();
    vornCogVM_PushInt(self, name && hooks->loadResource ? hooks->loadResource(Kind, name) : -1);
    return 1;
}

int GetEngineMode(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornMode_block.engineMode);
    return 1;
}

int GetDifficulty(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornMode_block.difficulty);
    return 1;
}

// Set, get and clear of one of the engine's flag words.
template <uint32_t vornModeBlock::*Word, int Op> int ModeFlags(vornCogInstance* self)
{
    if (Op == 1)
    {
        vornCogVM_PushInt(self, static_cast<int32_t>(vornMode_block.*Word));
        return 1;
    }
    const uint32_t bits = static_cast<uint32_t>(vornCogVM_PopInt(self));
    if (Op == 0)
        vornMode_block.*Word |= bits;
    else
        vornMode_block.*Word &= ~bits;
    return 1;
}

int IsMulti(vornCogInstance* self)
{
    const vornCogHooks* hooks = vornCog_GetHooks();
    vornCogVM_PushInt(self, hooks->isMultiplayer && hooks->isMultiplayer() ? 1 : 0);
    return 1;
}

int IsServer(vornCogInstance* self)
{
    const vornCogHooks* hooks = vornCog_GetHooks();
    vornCogVM_PushInt(self, hooks->isHost && hooks->isHost() ? 1 : 0);
    return 1;
}

// The verbs that act on modules still to come (animations, weapons, cameras, palette effects,
// multiplayer rules, saving) hold their ids already; until their module fills them in they take their
// arguments and answer with their documented failure value.
enum eAnswer
{
    ANSWER_NONE,
    ANSWER_INT_MINUS_ONE,
    ANSWER_FLEX_MINUS_ONE,
    ANSWER_INT_ZERO,
    ANSWER_FLEX_ZERO,
    ANSWER_NO_SCORE,
};

template <int Arguments, eAnswer Answer> int Pending(vornCogInstance* self)
{
    vornCogValue discarded;
    for (int i = 0; i < Arguments; ++i)
        vornCogVM_PopRaw(self, &discarded);
    switch (Answer)
    {
    case ANSWER_INT_MINUS_ONE: vornCogVM_PushInt(self, -1); break;
    case ANSWER_FLEX_MINUS_ONE: vornCogVM_PushFloat(self, -1.0f); break;
    case ANSWER_INT_ZERO: vornCogVM_PushInt(self, 0); break;
    case ANSWER_FLEX_ZERO: vornCogVM_PushFloat(self, 0.0f); break;
    case ANSWER_NO_SCORE: vornCogVM_PushInt(self, -999999); break;
    default: break;
    }
    return 1;
}

struct tVerb
{
    const char* name;
    vornCogVerbFn handler;
};

using M = vornModeBlock;

constexpr tVerb verbTable[] = {
    {"sleep", Sleep},
    {"rand", Rand},
    {"randvec", RandVec},
    {"getsenderref", GetSenderRef},
    {"getsendertype", GetSenderType},
    {"getsenderid", GetSenderId},
    {"getsourcetype", GetSourceType},
    {"getsourceref", GetSourceRef},
    {"getthingcount", GetThingCount},
    {"getgravity", GetGravity},
    {"setgravity", SetGravity},
    {"getleveltime", GetLevelTime},
    {"getgametime", GetGameTime},
    {"getflexgametime", GetFlexGameTime},
    {"getthingtemplatecount", Pending<1, ANSWER_NONE>},
    {"setpulse", SetPulse},
    {"settimer", SetTimer},
    {"settimerex", SetTimerEx},
    {"killtimerex", KillTimerEx},
    {"reset", Reset},
    {"materialanim", Pending<3, ANSWER_INT_MINUS_ONE>},
    {"stopanim", Pending<1, ANSWER_NONE>},
    {"stopsurfaceanim", Pending<1, ANSWER_NONE>},
    {"getsurfaceanim", Pending<1, ANSWER_INT_MINUS_ONE>},
    {"surfaceanim", Pending<3, ANSWER_INT_MINUS_ONE>},
    {"getkeylen", Pending<1, ANSWER_FLEX_ZERO>},
    {"loadtemplate", LoadResource<VORNCOG_KIND_TEMPLATE>},
    {"loadkeyframe", LoadResource<VORNCOG_KIND_KEYFRAME>},
    {"loadmodel", LoadResource<VORNCOG_KIND_MODEL>},
    {"print", PrintText},
    {"printint", PrintInt},
    {"printflex", PrintFlex},
    {"printvector", PrintVector},
    {"vectoradd", VectorPair<0>},
    {"vectorsub", VectorPair<1>},
    {"vectordot", VectorPair<2>},
    {"vectorcross", VectorPair<3>},
    {"vectorset", VectorSet},
    {"vectorlen", VectorLen},
    {"vectorscale", VectorScale},
    {"vectordist", VectorPair<4>},
    {"vectorx", VectorComponent<0>},
    {"vectory", VectorComponent<1>},
    {"vectorz", VectorComponent<2>},
    {"vectornorm", VectorNorm},
    {"getvornmode", GetEngineMode},
    {"getdifficulty", GetDifficulty},
    {"setsubmodeflags", ModeFlags<&M::submodeFlags, 0>},
    {"getsubmodeflags", ModeFlags<&M::submodeFlags, 1>},
    {"clearsubmodeflags", ModeFlags<&M::submodeFlags, 2>},
    {"setdebugmodeflags", ModeFlags<&M::debugFlags, 0>},
    {"getdebugmodeflags", ModeFlags<&M::debugFlags, 1>},
    {"cleardebugmodeflags", ModeFlags<&M::debugFlags, 2>},
    {"bitset", Bits<0>},
    {"bittest", Bits<1>},
    {"bitclear", Bits<2>},
    {"fireprojectile", Pending<10, ANSWER_INT_MINUS_ONE>},
    {"activateweapon", Pending<3, ANSWER_NONE>},
    {"deactivateweapon", Pending<2, ANSWER_FLEX_MINUS_ONE>},
    {"setmountwait", Pending<2, ANSWER_NONE>},
    {"setfirewait", Pending<2, ANSWER_NONE>},
    {"selectweapon", Pending<2, ANSWER_NONE>},
    {"assignweapon", Pending<2, ANSWER_NONE>},
    {"autoselectweapon", Pending<2, ANSWER_INT_MINUS_ONE>},
    {"getweaponpriority", Pending<3, ANSWER_FLEX_MINUS_ONE>},
    {"setcurweapon", Pending<2, ANSWER_NONE>},
    {"getcurweapon", Pending<1, ANSWER_INT_MINUS_ONE>},
    {"getcurweaponmode", Pending<0, ANSWER_INT_MINUS_ONE>},
    {"changefirerate", Pending<2, ANSWER_NONE>},
    {"sendmessage", SendMessage},
    {"sendmessageex", SendMessageEx},
    {"returnex", ReturnEx},
    {"getparam", GetParam},
    {"setparam", SetParam},
    {"enableirmode", Pending<2, ANSWER_NONE>},
    {"disableirmode", Pending<0, ANSWER_NONE>},
    {"setinvflags", Pending<3, ANSWER_NONE>},
    {"setmapmodeflags", ModeFlags<&M::mapModeFlags, 0>},
    {"getmapmodeflags", ModeFlags<&M::mapModeFlags, 1>},
    {"clearmapmodeflags", ModeFlags<&M::mapModeFlags, 2>},
    {"newcoloreffect", Pending<10, ANSWER_INT_MINUS_ONE>},
    {"freecoloreffect", Pending<1, ANSWER_NONE>},
    {"modifycoloreffect", Pending<11, ANSWER_NONE>},
    {"adddynamictint", Pending<4, ANSWER_NONE>},
    {"adddynamicadd", Pending<4, ANSWER_NONE>},
    {"getmaterialcel", Pending<1, ANSWER_INT_MINUS_ONE>},
    {"setmaterialcel", Pending<2, ANSWER_INT_MINUS_ONE>},
    {"setcamerafocus", Pending<2, ANSWER_NONE>},
    {"getprimaryfocus", Pending<1, ANSWER_INT_MINUS_ONE>},
    {"getsecondaryfocus", Pending<1, ANSWER_INT_MINUS_ONE>},
    {"setcurrentcamera", Pending<1, ANSWER_NONE>},
    {"getcurrentcamera", Pending<0, ANSWER_INT_MINUS_ONE>},
    {"cyclecamera", Pending<0, ANSWER_NONE>},
    {"setpovshake", Pending<4, ANSWER_NONE>},
    {"setcamerastateflags", Pending<1, ANSWER_NONE>},
    {"getcamerastateflags", Pending<0, ANSWER_INT_ZERO>},
    {"heapnew", HeapNew},
    {"heapset", HeapSet},
    {"heapget", HeapGet},
    {"heapfree", HeapFree},
    {"getselfcog", GetSelfCog},
    {"getmastercog", GetMasterCog},
    {"setmastercog", SetMasterCog},
    {"setmultimodeflags", Pending<1, ANSWER_NONE>},
    {"getmultimodeflags", Pending<0, ANSWER_INT_ZERO>},
    {"clearmultimodeflags", Pending<1, ANSWER_NONE>},
    {"ismulti", IsMulti},
    {"isserver", IsServer},
    {"setteamscore", Pending<2, ANSWER_NONE>},
    {"getteamscore", Pending<1, ANSWER_NO_SCORE>},
    {"settimelimit", Pending<1, ANSWER_NONE>},
    {"gettimelimit", Pending<0, ANSWER_FLEX_ZERO>},
    {"setscorelimit", Pending<1, ANSWER_NONE>},
    {"getscorelimit", Pending<0, ANSWER_INT_ZERO>},
    {"sendtrigger", SendTrigger},
    {"autosavegame", Pending<0, ANSWER_NONE>},
};
static_assert(std::size(verbTable) == VORNCOG_GENERAL_VERB_COUNT);
} // namespace

void vornCogGeneralVerbs_Register(vornCogSymbolTable* table)
{
    for (const tVerb& verb : verbTable)
        vornCog_RegisterVerb(table, verb.handler, verb.name);
}

const char* vornCogGeneralVerbs_GetName(int position)
{
    return position >= 0 && position < VORNCOG_GENERAL_VERB_COUNT ? verbTable[position].name : nullptr;
}

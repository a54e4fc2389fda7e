/*
 * Implements the general script verbs, from message context, timers and vectors to weapons,
 * cameras, colour effects and multiplayer rules. A verb pops its arguments off the calling
 * instance's stack, the last one first, acts on the instance, on engine modules or through the
 * hooks, and pushes its answer if it has one. vornCogGeneralVerbs_Register hands the rows of
 * verbTable to a symbol table, and the pops of a handler have to mirror the argument letters of
 * its row. Handlers pop their arguments before they judge them, so a refused call still leaves the
 * stack balanced, and they return 1 whether or not they acted.
 */
#include "vornCogGeneralVerbs.h"

#include "vornCogBridge.h"

#include "vornCog.h"
#include "vornCogVM.h"

#include "vornCamera.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornRender.h"
#include "vornSaveGame.h"
#include "vornValueAnim.h"
#include "vornWeapon.h"

#include "vornThing.h"

#include "tsKeyframe.h"
#include "tsMaterial.h"

#include "stdCore.h"
#include "stdFloat.h"
#include "stdPalEffects.h"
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
    // The product is formed in double and then truncated: 0.7f lies slightly below 0.7, so it
    // comes to 699.99999 and yields 699 ms.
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
    // The text is formatted only for an instance that carries the trace flag.
    if (instance->flags & VORNCOG_FLAG_TRACE) Print(format, args...);
}

// Message context and messages -------------------------------------------------------------------

int GetSenderId(vornCogInstance* self)
{
    // The sender id is the linkId field; the index of the sender is a separate value, which
    // GetSenderRef answers.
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

// Parameters are numbered 0 to 3. Another index answers -9999, which a script cannot tell from a
// parameter that holds this value.
int GetParam(vornCogInstance* self)
{
    const int32_t n = vornCogVM_PopInt(self);
    vornCogVM_PushFloat(self, n >= 0 && n <= 3 ? self->params[n] : -9999.0f);
    return 1;
}

// Writes the instance's own copy, the one GetParam reads. The value is the last argument and so
// comes off before the index; an index outside 0 to 3 changes nothing.
int SetParam(vornCogInstance* self)
{
    const float value = vornCogVM_PopFloat(self);
    const int32_t n = vornCogVM_PopInt(self);
    if (n >= 0 && n <= 3) self->params[n] = value;
    return 1;
}

// Only stores the value in the instance. The call depth and the execution state are left alone,
// and a later call replaces what an earlier one stored.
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

// The master cog is one global shared by all instances. A null cog clears it, after which
// GetMasterCog answers -1.
int SetMasterCog(vornCogInstance* self)
{
    vornCog_masterCog = vornCogVM_PopCog(self);
    return 1;
}

// Names this instance as the sender but passes on the source of the message it is handling itself,
// so a chain of messages keeps its original source. Ids outside 0 to VORNCOG_MSG_TRIGGER are
// dropped.
int SendMessage(vornCogInstance* self)
{
    const int32_t id = vornCogVM_PopInt(self);
    vornCogInstance* target = vornCogVM_PopCog(self);
    if (target && id >= 0 && id <= VORNCOG_MSG_TRIGGER)
        vornCog_SendMessage(target, id, VORNCOG_KIND_COG, self->index, self->sourceType, self->sourceIndex, 0);
    return 1;
}

// Routes like SendMessage, with four parameters added and the returned float as the verb's answer.
// The parameters come off from p3 down to p0 because the last one lies on top.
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

// There are three routes. Without a thing the trigger goes out with target -1 and is also
// broadcast here; for the local player's thing it is only broadcast here; for another player's
// thing it is only sent to the target that playerTarget supplies. The hooks may be unset, so each
// is tested before it is called.
int SendTrigger(vornCogInstance* self)
{
    float params[4];
    for (int i = 3; i >= 0; --i)
        params[i] = vornCogVM_PopFloat(self);
    const int32_t id = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    const vornCogHooks* hooks = vornCog_GetHooks();
    // Without the hook the local index is -1, and the trigger then carries -1 as its sender too.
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
    // A thing for which no target is found gets no trigger, neither here nor remotely.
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
    // The negated comparison also catches NaN, which would pass a plain test for zero or less. A
    // sleep of 0 therefore becomes 0.1 seconds, or 100 ms.
    if (!(seconds > 0.0f)) seconds = MIN_SLEEP_SECONDS;
    Trace(self, "Cog %s: Sleeping for %f seconds.\n", self->name, static_cast<double>(seconds));
    self->execState = VORNCOG_EXEC_SLEEPING;
    // Holds the moment the sleep ends, not its length: at a game time of 5000 ms a sleep of 2
    // seconds stores 7000. The sum is unsigned, so a clock that wraps does not overflow a signed
    // integer.
    self->waitArg = static_cast<int32_t>(vornTime_gameTimeMs + static_cast<uint32_t>(SecondsToMs(seconds)));
    return 1;
}

// Starts or stops the repeating pulse. The period is stored as well as the next due time, and the
// first pulse is due one whole period from now, so calling the verb again restarts the wait. Zero,
// a negative number or NaN clears only the flag; the old period and due time stay in place but
// have no meaning without it.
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

// An instance has a single timer of this kind, so a second call moves the due time instead of
// adding a timer. SetTimerEx is the way to have several running at once. As with the pulse,
// cancelling clears the flag and leaves the due time as it was.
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

// Queues a timed event in place of using the instance's own timer fields. Nothing here removes an
// earlier event with the same id, so two calls with id 5 queue two events. A delay of zero is
// accepted.
int SetTimerEx(vornCogInstance* self)
{
    const float p1 = vornCogVM_PopFloat(self);
    const float p0 = vornCogVM_PopFloat(self);
    const int32_t id = vornCogVM_PopInt(self);
    const float delay = vornCogVM_PopFloat(self);
    const int32_t ms = floorToInt(static_cast<double>(delay) * 1000.0);
    if (ms < 0) return 1; // INT32_MIN for a NaN or a delay past the clock's range lands here too
    // The first two words are what MatchTimer compares, so their order has to change in both
    // places together. The floats travel as raw bits because the payload consists of integers, and
    // a reader has to cast them back the same way.
    const uint32_t payload[4] = {static_cast<uint32_t>(self->index), static_cast<uint32_t>(id),
                                 std::bit_cast<uint32_t>(p0), std::bit_cast<uint32_t>(p1)};
    vornTimedTask_Schedule(VORNCOG_TIMER_SLOT, payload, static_cast<uint32_t>(ms));
    return 1;
}

// The context that KillTimerEx passes to MatchTimer; it lives on the caller's stack and is needed
// only during the removal.
struct tTimerKey
{
    int32_t instance;
    int32_t id;
};

// Both the instance and the id have to agree, so killing timer 2 of one cog leaves timer 2 of
// another queued.
int MatchTimer(const uint32_t* payload, void* context)
{
    const auto* key = static_cast<const tTimerKey*>(context);
    return static_cast<int32_t>(payload[0]) == key->instance && static_cast<int32_t>(payload[1]) == key->id;
}

int KillTimerEx(vornCogInstance* self)
{
    tTimerKey key{self->index, vornCogVM_PopInt(self)};
    // Only ids above zero can be cancelled this way. The match is made per event, and the key has
    // to stay alive until the call returns.
    if (key.id > 0) vornTimedTask_RemoveEvents(VORNCOG_TIMER_SLOT, MatchTimer, &key);
    return 1;
}

// Only the call depth goes back to zero; the heap, the timers, the pulse and the parameters stay
// as they are.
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

// Reads the same clock as GetGameTime but in seconds, so 2500 ms gives 2.5. GetFlexGameTime reads
// a seconds variable of its own instead.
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

// Makes three separate draws, one per component in order, and does not normalise the result.
int RandVec(vornCogInstance* self)
{
    float v[3];
    for (float& component : v)
        component = stdRandom_NextFloat();
    vornCogVM_PushVector(self, v);
    return 1;
}

// Fills from the last component down because that one lies on top: for 1, 2, 3 the first pop gives
// 3 and goes to v[2].
int VectorSet(vornCogInstance* self)
{
    float v[3];
    for (int i = 2; i >= 0; --i)
        v[i] = vornCogVM_PopFloat(self);
    vornCogVM_PushVector(self, v);
    return 1;
}

// Op picks the operation at compile time: 0 adds, 1 subtracts, 2 is the dot product, 3 the cross
// product, and another value the distance. The operations with a float result push it and return
// from inside the switch; the rest fill r and share the push at the end.
template <int Op> int VectorPair(vornCogInstance* self)
{
    float a[3], b[3], r[3];
    // The second operand lies on top. Swapping these two pops would turn the sign of the
    // difference and of the cross product.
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
        // The order is a cross b: (1 0 0) and (0 1 0) give (0 0 1).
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

// The table row is "vf", so the factor is popped before the vector.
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
    // A vector of length zero is pushed back unchanged, which avoids a division by zero. As an
    // example, (3 0 4) has length 5 and becomes (0.6 0 0.8).
    if (length > 0.0f)
        for (float& component : a)
            component /= length;
    vornCogVM_PushVector(self, a);
    return 1;
}

// Int verbs: the computation, and its stack form.
int32_t BitSet(int32_t a, int32_t b)
{
    return a | b;
}

// Answers the shared bits themselves and not 0 or 1: 12 and 6 give 4.
int32_t BitTest(int32_t a, int32_t b)
{
    return a & b;
}

// Removes from a the bits set in b: 7 and 2 give 5. Bits of b that a does not have make no
// difference.
int32_t BitClear(int32_t a, int32_t b)
{
    return a & ~b;
}

// Wraps a plain computation of two ints as a stack verb. The same function also stands in the
// compute column of verbTable, so the two forms cannot drift apart as long as a row names the same
// function twice.
template <vornCogIntVerbFn Compute> int IntVerb(vornCogInstance* self)
{
    const int32_t b = vornCogVM_PopInt(self);
    const int32_t a = vornCogVM_PopInt(self);
    vornCogVM_PushInt(self, Compute(a, b));
    return 1;
}

// Console output -----------------------------------------------------------------------------------

int PrintText(vornCogInstance* self)
{
    const char* text = vornCogVM_PopString(self);
    // Goes to the console directly and not through Print, so a percent sign in a script's text is
    // not taken as a format here.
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
    // The result of the pop decides, so a value that does not yield a vector prints a notice in
    // place of unset numbers.
    if (vornCogVM_PopVector(self, v))
        Print("<%f %f %f>", static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
    else
        vornCog_Print("Bad vector");
    return 1;
}

// Heap ---------------------------------------------------------------------------------------------

void FreeHeap(vornCogInstance* self)
{
    // The pointer and the size are cleared together, because HeapSet and HeapGet test both. A
    // second call then finds no heap and frees nothing.
    if (self->heap) stdCore_host->free(self->heap);
    self->heap = nullptr;
    self->heapSize = 0;
}

// Replaces the instance's heap and does not carry old values over. A size of zero or less keeps
// the present heap, but from there on the old one is gone, even when the new size is refused or
// the allocation fails.
int HeapNew(vornCogInstance* self)
{
    const int32_t n = vornCogVM_PopInt(self);
    if (n <= 0) return 1;
    FreeHeap(self);
    // A size past the cap is memory that cannot be had: the instance is left without a heap.
    if (n > VORNCOG_MAX_HEAP) return 1;
    auto* heap = static_cast<vornCogValue*>(stdCore_host->alloc(static_cast<size_t>(n) * sizeof(vornCogValue)));
    if (!heap) return 1;
    // The cells are filled before the heap is attached, so a HeapGet ahead of a HeapSet reads int
    // 0 and not raw memory.
    for (int32_t i = 0; i < n; ++i)
        heap[i] = vornCogValue_Int(0);
    self->heap = heap;
    self->heapSize = n;
    return 1;
}

int HeapSet(vornCogInstance* self)
{
    vornCogValue value;
    // The value lies on top of the index. The index is popped even if this fails, and the store
    // needs both a good value and an index inside the heap.
    const bool got = vornCogVM_PopValue(self, &value);
    const int32_t i = vornCogVM_PopInt(self);
    if (got && self->heap && i >= 0 && i < self->heapSize) self->heap[i] = value;
    return 1;
}

// An instance without a heap and an index outside it both read as int 0, so the script gets an
// answer in either case.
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
    // This is the capacity of the thing table, not the number of things in use, and so serves as
    // an upper bound for thing indices.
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

// Kind is fixed by the table row, so one body serves templates, keyframes and models. The loading
// itself is left to the hook; a missing name or an unset hook answers -1.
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
    // Op 0 sets bits, 1 reads the word and 2 clears bits, while Word selects which field of
    // vornMode_block is meant. The read has to return before the pop below, since the get verbs
    // take no argument and a pop would remove a value that is not theirs.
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
    // An unset hook counts as no, so without hooks the game is taken as not multiplayer; IsServer
    // follows the same rule.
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

// World values, texture animations and keyframes -------------------------------------------------

int GetThingTemplateCount(vornCogInstance* self)
{
    const vornThing* templ = vornCogVM_PopTemplate(self);
    const vornWorld* world = vornWorld_current;
    if (!templ) return 1;
    int32_t count = 0;
    // highestThing is an index and is included, while thingCapacity is a count and is not, hence
    // the two different comparisons. Without a world or a thing table the count stays 0.
    for (int32_t i = 0; world && world->things && i <= world->highestThing && static_cast<uint32_t>(i) < world->thingCapacity;
         ++i)
    {
        const vornThing& t = world->things[i];
        // Templates are compared by address. Free slots and corpses are passed over even if they
        // still point at the template.
        if (t.type != VORNTHING_FREE && t.type != VORNTHING_CORPSE && t.templ == templ) ++count;
    }
    vornCogVM_PushInt(self, count);
    return 1;
}

constexpr float DEFAULT_CEL_FPS = 15.0f;

// Zero, a negative rate and NaN all fail the comparison and fall back to 15 frames a second.
float CelRate(float fps)
{
    return fps > 0.0f ? fps : DEFAULT_CEL_FPS;
}

int SurfaceAnim(vornCogInstance* self)
{
    const int32_t flags = vornCogVM_PopInt(self);
    const float fps = vornCogVM_PopFloat(self);
    vornSurface* surface = vornCogVM_PopSurface(self);
    const vornValueAnimSlot* slot =
        surface ? vornValueAnim_CelSurface(surface, CelRate(fps), static_cast<uint32_t>(flags)) : nullptr;
    // The answer is the id of the animation, the number StopAnim looks up, and not a position in a
    // table. -1 means there was no surface or no slot came back.
    vornCogVM_PushInt(self, slot ? static_cast<int32_t>(slot->id) : -1);
    return 1;
}

int MaterialAnim(vornCogInstance* self)
{
    const int32_t flags = vornCogVM_PopInt(self);
    const float fps = vornCogVM_PopFloat(self);
    tsMaterial* material = vornCogVM_PopMaterial(self);
    const vornValueAnimSlot* slot =
        material ? vornValueAnim_CelMaterial(material, CelRate(fps), static_cast<uint32_t>(flags)) : nullptr;
    vornCogVM_PushInt(self, slot ? static_cast<int32_t>(slot->id) : -1);
    return 1;
}

// A stopped animation stops on every machine while the verbs may synchronise.
void StopAndSync(vornCogInstance* self, vornValueAnimSlot* slot)
{
    // Accepts null, so the stop verbs can pass a failed lookup straight in. A slot without flags
    // counts as not running and sends nothing to other machines.
    if (!slot || !slot->flags) return;
    // Copied before the stop, so the message to other machines does not depend on what stopping
    // leaves in the slot.
    const uint32_t id = slot->id;
    vornValueAnim_Stop(slot);
    if (vornCogBridge_SyncAllowed(self)) vornValueAnim_SyncStop(id);
}

int StopAnim(vornCogInstance* self)
{
    const int32_t id = vornCogVM_PopInt(self);
    StopAndSync(self, vornValueAnim_FindById(static_cast<uint32_t>(id)));
    return 1;
}

int StopSurfaceAnim(vornCogInstance* self)
{
    vornSurface* surface = vornCogVM_PopSurface(self);
    StopAndSync(self, surface ? vornValueAnim_FindSurfaceSlot(surface) : nullptr);
    return 1;
}

int GetSurfaceAnim(vornCogInstance* self)
{
    const vornSurface* surface = vornCogVM_PopSurface(self);
    vornCogVM_PushInt(self, surface ? vornValueAnim_FindBySurface(surface) : -1);
    return 1;
}

int GetMaterialCel(vornCogInstance* self)
{
    const tsMaterial* material = vornCogVM_PopMaterial(self);
    vornCogVM_PushInt(self, material ? material->currentCel : -1);
    return 1;
}

int SetMaterialCel(vornCogInstance* self)
{
    const int32_t cel = vornCogVM_PopInt(self);
    tsMaterial* material = vornCogVM_PopMaterial(self);
    // The count is an exclusive bound: with 4 cels, 0 to 3 are accepted and another number leaves
    // the material as it was.
    if (material && cel >= 0 && cel < material->celCount) material->currentCel = cel;
    vornCogVM_PushInt(self, -1);
    return 1;
}

int GetKeyLen(vornCogInstance* self)
{
    const tsKeyframe* keyframe = vornCogVM_PopKeyframe(self);
    // Rules out a missing keyframe and a rate that is zero, negative, infinite or NaN before the
    // division. 30 frames at 15 a second give 2 seconds; the cases ruled out give 0.
    const bool timed = keyframe && keyframe->fps > 0.0f && std::isfinite(keyframe->fps);
    vornCogVM_PushFloat(self, timed ? static_cast<float>(keyframe->frames) / keyframe->fps : 0.0f);
    return 1;
}

// Weapons and inventory of players ----------------------------------------------------------------

bool IsPlayer(const vornThing* thing)
{
    return thing && thing->type == VORNTHING_PLAYER;
}

bool IsLocalPlayer(const vornThing* thing)
{
    // Without the first test a null thing would match a world that has no local player.
    return thing && vornWorld_current && vornWorld_current->localPlayer == thing;
}

// Gives the verbs that answer with a thing their failure value of -1.
int32_t IndexOf(const vornThing* thing)
{
    return thing ? static_cast<int32_t>(thing->index) : -1;
}

// Takes the ten arguments of "tTnivvfiff" in reverse, so the shooter comes off last. The answer is
// the index of the new projectile, or -1 if none was fired.
int FireProjectile(vornCogInstance* self)
{
    const float aim2 = vornCogVM_PopFloat(self);
    const float aim1 = vornCogVM_PopFloat(self);
    const int32_t flags = vornCogVM_PopInt(self);
    const float extra = vornCogVM_PopFloat(self);
    float error[3] = {}, offset[3] = {};
    vornCogVM_PopVector(self, error);
    vornCogVM_PopVector(self, offset);
    const int32_t submode = vornCogVM_PopInt(self);
    vornSound* sound = vornCogVM_PopSound(self);
    vornThing* templ = vornCogVM_PopTemplate(self);
    vornThing* shooter = vornCogVM_PopThing(self);
    const tsVector3 offsetV{offset[0], offset[1], offset[2]}, errorV{error[0], error[1], error[2]};
    // A NaN or an infinity in either vector stops the shot before it reaches the weapon module.
    // Only the shooter and these vectors are checked here; the template and the sound are passed
    // on as popped.
    const bool finite = vornCogBridge_Finite(offsetV) && vornCogBridge_Finite(errorV);
    const vornThing* shot = shooter && finite ? vornWeapon_FireAimed(shooter, templ, sound, submode, &offsetV, &errorV, extra,
                                                           static_cast<uint32_t>(flags), aim1, aim2)
                                    : nullptr;
    vornCogVM_PushInt(self, IndexOf(shot));
    return 1;
}

bool FireMode(int32_t mode)
{
    return mode == 0 || mode == 1;
}

int ActivateWeapon(vornCogInstance* self)
{
    const int32_t mode = vornCogVM_PopInt(self);
    const float interval = vornCogVM_PopFloat(self);
    vornThing* thing = vornCogVM_PopThing(self);
    // A NaN interval fails the comparison and is dropped like a negative one, while an interval of
    // 0 is accepted.
    if (thing && interval >= 0.0f && FireMode(mode)) vornWeapon_Activate(thing, self, interval, mode);
    return 1;
}

int DeactivateWeapon(vornCogInstance* self)
{
    const int32_t mode = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    // -1 is the answer for a missing thing or a mode other than 0 and 1; otherwise the weapon
    // module's float is passed on.
    vornCogVM_PushFloat(self, thing && FireMode(mode) ? vornWeapon_Deactivate(thing, self, mode) : -1.0f);
    return 1;
}

// The local player's waits: a negative wait other than -1 (off) means nothing.
template <void (*Set)(vornThing*, float), bool Positive> int LocalWait(vornCogInstance* self)
{
    const float seconds = vornCogVM_PopFloat(self);
    vornThing* thing = vornCogVM_PopThing(self);
    // Positive is set for changefirerate, which needs a rate above zero. An infinite value would
    // pass either comparison, so it is caught by the isfinite test on the next line.
    const bool ok = Positive ? seconds > 0.0f : seconds >= -1.0f;
    if (IsLocalPlayer(thing) && ok && std::isfinite(seconds)) Set(thing, seconds);
    return 1;
}

// Assign serves twice: it is handed to vornWeapon_Select, and it is the lowest bin allowed.
// selectweapon takes bins from 0 up, assignweapon from 1 up.
template <int Assign> int SelectWeapon(vornCogInstance* self)
{
    const int32_t bin = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    if (thing && bin >= Assign) vornWeapon_Select(thing, bin, Assign);
    return 1;
}

int AutoSelectWeapon(vornCogInstance* self)
{
    const int32_t mode = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    vornCogVM_PushInt(self, thing && mode >= 0 && mode <= 2 ? vornWeapon_AutoSelect(thing, mode) : -1);
    return 1;
}

int GetWeaponPriority(vornCogInstance* self)
{
    const int32_t mode = vornCogVM_PopInt(self);
    const int32_t bin = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    // The mode runs from 0 to 2 and the bin has to lie inside the inventory; both are checked
    // before the lookup, and a failure answers -1.
    const bool ok = IsPlayer(thing) && mode >= 0 && mode <= 2 && bin >= 0 && bin < VORNINV_BIN_COUNT;
    vornCogVM_PushFloat(self, ok ? static_cast<float>(vornWeapon_GetPriority(thing, bin, mode)) : -1.0f);
    return 1;
}

int SetCurWeapon(vornCogInstance* self)
{
    const int32_t n = vornCogVM_PopInt(self);
    vornThing* thing = vornCogVM_PopThing(self);
    // The script's number is translated to a bin before it is stored. The field is written
    // directly, without a call to vornWeapon_Select.
    if (IsPlayer(thing) && thing->actor.player) thing->actor.player->currentWeapon = vornInventory_GetWeaponBin(n);
    return 1;
}

int GetCurWeapon(vornCogInstance* self)
{
    const vornThing* thing = vornCogVM_PopThing(self);
    vornCogVM_PushInt(self, IsPlayer(thing) ? vornInventory_GetCurWeapon(thing) : -1);
    return 1;
}

int GetCurWeaponMode(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornWeapon_GetCurMode());
    return 1;
}

int SetInvFlags(vornCogInstance* self)
{
    const int32_t flags = vornCogVM_PopInt(self);
    const int32_t bin = vornCogVM_PopInt(self);
    const vornThing* thing = vornCogVM_PopThing(self);
    if (IsPlayer(thing) && thing->actor.player && bin >= 0 && bin < VORNINV_BIN_COUNT)
        vornInventory_SetBinFlags(thing, bin, static_cast<uint32_t>(flags));
    return 1;
}

// View, cameras and screen effects ----------------------------------------------------------------

int EnableIRMode(vornCogInstance* self)
{
    const float b = vornCogVM_PopFloat(self);
    const float a = vornCogVM_PopFloat(self);
    vornRender_EnableIRMode(a, b);
    return 1;
}

int DisableIRMode(vornCogInstance*)
{
    vornRender_DisableIRMode();
    return 1;
}

// Turns a script's camera number into a slot, or null outside 0 to VORNCAMERA_SLOTS - 1. The verbs
// that take a camera number rely on it and test only for null.
vornCameraRec* Camera(int32_t n)
{
    return n >= 0 && n < VORNCAMERA_SLOTS ? vornCamera_GetSlot(n) : nullptr;
}

int SetCameraFocus(vornCogInstance* self)
{
    vornThing* thing = vornCogVM_PopThing(self);
    vornCameraRec* camera = Camera(vornCogVM_PopInt(self));
    if (camera && thing) vornCamera_SetFocus(camera, thing, nullptr);
    return 1;
}

// Primary chooses between the two focuses of a camera at compile time. A bad camera number and a
// camera without that focus both answer -1.
template <bool Primary> int GetFocus(vornCogInstance* self)
{
    const vornCameraRec* camera = Camera(vornCogVM_PopInt(self));
    const vornThing* focus =
        camera ? (Primary ? vornCamera_GetPrimaryFocus(camera) : vornCamera_GetSecondaryFocus(camera)) : nullptr;
    vornCogVM_PushInt(self, IndexOf(focus));
    return 1;
}

int SetCurrentCamera(vornCogInstance* self)
{
    if (vornCameraRec* camera = Camera(vornCogVM_PopInt(self))) vornCamera_SetCurrent(camera);
    return 1;
}

int GetCurrentCamera(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornCamera_current ? vornCamera_GetSlotIndex(vornCamera_current) : -1);
    return 1;
}

int CycleCamera(vornCogInstance*)
{
    vornCamera_CycleExternal();
    return 1;
}

int SetPovShake(vornCogInstance* self)
{
    const float angleDecay = vornCogVM_PopFloat(self);
    const float positionDecay = vornCogVM_PopFloat(self);
    float angle[3] = {}, position[3] = {};
    // Both vectors are popped before either result is tested; leaving after the first failure
    // would strand the other vector on the stack.
    const int angleOk = vornCogVM_PopVector(self, angle);
    const int positionOk = vornCogVM_PopVector(self, position);
    if (!angleOk || !positionOk) return 1;
    const tsVector3 p{position[0], position[1], position[2]}, a{angle[0], angle[1], angle[2]};
    if (!vornCogBridge_Finite(p) || !vornCogBridge_Finite(a)) return 1;
    vornCamera_SetPovShake(&p, &a, positionDecay, angleDecay);
    return 1;
}

int SetCameraStateFlags(vornCogInstance* self)
{
    vornCamera_SetStateFlags(vornCogVM_PopInt(self));
    return 1;
}

int GetCameraStateFlags(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornCamera_GetStateFlags());
    return 1;
}

// The palette effects scripts make are theirs alone: a slot number from a script reaches only those.
constexpr int SCRIPT_EFFECT_OWNER = 3;

// The ten values of a colour effect in the order a script gives them: filter, tint, add and fade.
// The filter and the add are ints, the tint and the fade floats, as in the letters "iiifffiiif".
struct tColorEffect
{
    int32_t filter[3];
    float tint[3];
    int32_t add[3];
    float fade;
};

// Unloads the effect from its last value to its first. The creating and the changing verb share
// it, so their argument lists have to end in the same ten values.
tColorEffect PopColorEffect(vornCogInstance* self)
{
    tColorEffect e{};
    e.fade = vornCogVM_PopFloat(self);
    for (int i = 2; i >= 0; --i)
        e.add[i] = vornCogVM_PopInt(self);
    for (int i = 2; i >= 0; --i)
        e.tint[i] = vornCogVM_PopFloat(self);
    for (int i = 2; i >= 0; --i)
        e.filter[i] = vornCogVM_PopInt(self);
    return e;
}

void ApplyColorEffect(int slot, const tColorEffect& e)
{
    stdPalEffects_SetFilter(slot, e.filter[0], e.filter[1], e.filter[2]);
    stdPalEffects_SetTint(slot, e.tint[0], e.tint[1], e.tint[2]);
    stdPalEffects_SetAdd(slot, e.add[0], e.add[1], e.add[2]);
    stdPalEffects_SetFade(slot, e.fade);
}

bool ScriptEffect(int32_t slot)
{
    // The range is tested first, so the owner is never asked for with a slot number outside the
    // table.
    return slot >= 0 && slot < STDPALEFFECTS_NUM_SLOTS && stdPalEffects_GetOwner(slot) == SCRIPT_EFFECT_OWNER;
}

int NewColorEffect(vornCogInstance* self)
{
    const tColorEffect e = PopColorEffect(self);
    const int slot = stdPalEffects_NewEffect(SCRIPT_EFFECT_OWNER);
    // The values have already been popped when no slot is free; the negative slot number is then
    // the answer and nothing is applied.
    if (slot >= 0) ApplyColorEffect(slot, e);
    vornCogVM_PushInt(self, slot);
    return 1;
}

int ModifyColorEffect(vornCogInstance* self)
{
    const tColorEffect e = PopColorEffect(self);
    // The slot is the first of the eleven arguments and lies beneath the effect, so it can only be
    // popped after PopColorEffect.
    const int32_t slot = vornCogVM_PopInt(self);
    if (ScriptEffect(slot)) ApplyColorEffect(slot, e);
    return 1;
}

int FreeColorEffect(vornCogInstance* self)
{
    const int32_t slot = vornCogVM_PopInt(self);
    if (ScriptEffect(slot)) stdPalEffects_FreeEffect(slot);
    return 1;
}

int AddDynamicTint(vornCogInstance* self)
{
    const float b = vornCogVM_PopFloat(self);
    const float g = vornCogVM_PopFloat(self);
    const float r = vornCogVM_PopFloat(self);
    // The thing is the first argument and is popped last, inside the condition. A tint meant for a
    // thing other than the local player is dropped, so other players' views are not touched from
    // here.
    if (IsLocalPlayer(vornCogVM_PopThing(self))) vornPlayer_AddTint(r, g, b);
    return 1;
}

int AddDynamicAdd(vornCogInstance* self)
{
    const int32_t b = vornCogVM_PopInt(self);
    const int32_t g = vornCogVM_PopInt(self);
    const int32_t r = vornCogVM_PopInt(self);
    if (IsLocalPlayer(vornCogVM_PopThing(self))) vornPlayer_AddFlash(r, g, b);
    return 1;
}

// Multiplayer rules ------------------------------------------------------------------------------

template <int Op> int MultiModeFlags(vornCogInstance* self)
{
    // Op has the same meaning as in ModeFlags: 0 sets, 1 reads, 2 clears. The read again returns
    // ahead of the pop because its verb has no argument.
    uint32_t& word = vornMultiplayer_gameFlags;
    if (Op == 1)
    {
        vornCogVM_PushInt(self, static_cast<int32_t>(word));
        return 1;
    }
    const auto bits = static_cast<uint32_t>(vornCogVM_PopInt(self));
    word = Op == 0 ? word | bits : word & ~bits;
    return 1;
}

// Teams count from 1 and the upper bound is included, so the score array needs one entry more than
// VORNMULTIPLAYER_TEAMS_COUNT, and scripts cannot reach entry 0.
bool Team(int32_t team)
{
    return team >= 1 && team <= VORNMULTIPLAYER_TEAMS_COUNT;
}

int GetTeamScore(vornCogInstance* self)
{
    const int32_t team = vornCogVM_PopInt(self);
    // -1 could be a real score, since SetTeamScore stores whatever it is given; a team out of
    // range answers -999999 instead.
    vornCogVM_PushInt(self, Team(team) ? vornMultiplayer_teamScores[team] : -999999);
    return 1;
}

int SetTeamScore(vornCogInstance* self)
{
    const int32_t score = vornCogVM_PopInt(self);
    const int32_t team = vornCogVM_PopInt(self);
    if (Team(team)) vornMultiplayer_teamScores[team] = score;
    return 1;
}

constexpr double MS_PER_MINUTE = 60000.0;

int GetTimeLimit(vornCogInstance* self)
{
    // The limit is kept in milliseconds and answered in minutes: 90000 gives 1.5.
    vornCogVM_PushFloat(self, static_cast<float>(vornMultiplayer_timeLimitMs / MS_PER_MINUTE));
    return 1;
}

// The minutes are clamped to what the millisecond count can hold before they are converted.
int SetTimeLimit(vornCogInstance* self)
{
    const float minutes = vornCogVM_PopFloat(self);
    // Negated so that NaN is refused along with negative numbers; a limit of 0 is stored.
    if (!(minutes >= 0.0f)) return 1;
    // Converting a double beyond the range of the integer would be undefined. The limit lies near
    // 71582 minutes: 100000 minutes would be 6000000000 ms and are held at 4294967295, and
    // infinity ends up there too.
    const double ms = std::fmin(static_cast<double>(minutes) * MS_PER_MINUTE, static_cast<double>(UINT32_MAX));
    vornMultiplayer_timeLimitMs = static_cast<uint32_t>(ms);
    return 1;
}

int GetScoreLimit(vornCogInstance* self)
{
    vornCogVM_PushInt(self, vornMultiplayer_scoreLimit);
    return 1;
}

int SetScoreLimit(vornCogInstance* self)
{
    vornMultiplayer_scoreLimit = vornCogVM_PopInt(self);
    return 1;
}

// A save of the level as it stands, over the level-start save (single play only).
int AutoSaveGame(vornCogInstance*)
{
    vornSaveGame_LevelStart();
    return 1;
}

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

// One row of the verb table. A null compute marks a verb that exists only in its stack form, and
// registration chooses its path by that.
struct tVerb
{
    const char* name;
    const char* args; // the kinds it pops, in source order (the letters of vornCogBridge.h)
    vornCogVerbFn handler;
    vornCogIntVerbFn compute = nullptr; // an int verb's, whose handler is IntVerb<compute>
};

using M = vornModeBlock;

// The letters and the handler of a row have to agree in number and order: "ciffff" means that
// SendMessageEx pops four floats, then an int, then a cog. Where a template serves several rows,
// its arguments are what tell the verbs apart, so a wrong number there compiles but gives a script
// the wrong operation.
constexpr tVerb verbTable[] = {
    {"sleep", "f", Sleep},
    {"rand", "", Rand},
    {"randvec", "", RandVec},
    {"getsenderref", "", GetSenderRef},
    {"getsendertype", "", GetSenderType},
    {"getsenderid", "", GetSenderId},
    {"getsourcetype", "", GetSourceType},
    {"getsourceref", "", GetSourceRef},
    {"getthingcount", "", GetThingCount},
    {"getgravity", "", GetGravity},
    {"setgravity", "f", SetGravity},
    {"getleveltime", "", GetLevelTime},
    {"getgametime", "", GetGameTime},
    {"getflexgametime", "", GetFlexGameTime},
    {"getthingtemplatecount", "T", GetThingTemplateCount},
    {"setpulse", "f", SetPulse},
    {"settimer", "f", SetTimer},
    {"settimerex", "fiff", SetTimerEx},
    {"killtimerex", "i", KillTimerEx},
    {"reset", "", Reset},
    {"materialanim", "mfi", MaterialAnim},
    {"stopanim", "i", StopAnim},
    {"stopsurfaceanim", "u", StopSurfaceAnim},
    {"getsurfaceanim", "u", GetSurfaceAnim},
    {"surfaceanim", "ufi", SurfaceAnim},
    {"getkeylen", "k", GetKeyLen},
    {"loadtemplate", "s", LoadResource<VORNCOG_KIND_TEMPLATE>},
    {"loadkeyframe", "s", LoadResource<VORNCOG_KIND_KEYFRAME>},
    {"loadmodel", "s", LoadResource<VORNCOG_KIND_MODEL>},
    {"print", "s", PrintText},
    {"printint", "i", PrintInt},
    {"printflex", "f", PrintFlex},
    {"printvector", "v", PrintVector},
    {"vectoradd", "vv", VectorPair<0>},
    {"vectorsub", "vv", VectorPair<1>},
    {"vectordot", "vv", VectorPair<2>},
    {"vectorcross", "vv", VectorPair<3>},
    {"vectorset", "fff", VectorSet},
    {"vectorlen", "v", VectorLen},
    {"vectorscale", "vf", VectorScale},
    {"vectordist", "vv", VectorPair<4>},
    {"vectorx", "v", VectorComponent<0>},
    {"vectory", "v", VectorComponent<1>},
    {"vectorz", "v", VectorComponent<2>},
    {"vectornorm", "v", VectorNorm},
    {"getvornmode", "", GetEngineMode},
    {"getdifficulty", "", GetDifficulty},
    {"setsubmodeflags", "i", ModeFlags<&M::submodeFlags, 0>},
    {"getsubmodeflags", "", ModeFlags<&M::submodeFlags, 1>},
    {"clearsubmodeflags", "i", ModeFlags<&M::submodeFlags, 2>},
    {"setdebugmodeflags", "i", ModeFlags<&M::debugFlags, 0>},
    {"getdebugmodeflags", "", ModeFlags<&M::debugFlags, 1>},
    {"cleardebugmodeflags", "i", ModeFlags<&M::debugFlags, 2>},
    {"bitset", "ii", IntVerb<BitSet>, BitSet},
    {"bittest", "ii", IntVerb<BitTest>, BitTest},
    {"bitclear", "ii", IntVerb<BitClear>, BitClear},
    {"fireprojectile", "tTnivvfiff", FireProjectile},
    {"activateweapon", "tfi", ActivateWeapon},
    {"deactivateweapon", "ti", DeactivateWeapon},
    {"setmountwait", "tf", LocalWait<vornWeapon_SetMountWait, false>},
    {"setfirewait", "tf", LocalWait<vornWeapon_SetFireWait, false>},
    {"selectweapon", "ti", SelectWeapon<0>},
    {"assignweapon", "ti", SelectWeapon<1>},
    {"autoselectweapon", "ti", AutoSelectWeapon},
    {"getweaponpriority", "tii", GetWeaponPriority},
    {"setcurweapon", "ti", SetCurWeapon},
    {"getcurweapon", "t", GetCurWeapon},
    {"getcurweaponmode", "", GetCurWeaponMode},
    {"changefirerate", "tf", LocalWait<vornWeapon_SetFireRate, true>},
    {"sendmessage", "ci", SendMessage},
    {"sendmessageex", "ciffff", SendMessageEx},
    {"returnex", "f", ReturnEx},
    {"getparam", "i", GetParam},
    {"setparam", "if", SetParam},
    {"enableirmode", "ff", EnableIRMode},
    {"disableirmode", "", DisableIRMode},
    {"setinvflags", "tii", SetInvFlags},
    {"setmapmodeflags", "i", ModeFlags<&M::mapModeFlags, 0>},
    {"getmapmodeflags", "", ModeFlags<&M::mapModeFlags, 1>},
    {"clearmapmodeflags", "i", ModeFlags<&M::mapModeFlags, 2>},
    {"newcoloreffect", "iiifffiiif", NewColorEffect},
    {"freecoloreffect", "i", FreeColorEffect},
    {"modifycoloreffect", "iiiifffiiif", ModifyColorEffect},
    {"adddynamictint", "tfff", AddDynamicTint},
    {"adddynamicadd", "tiii", AddDynamicAdd},
    {"getmaterialcel", "m", GetMaterialCel},
    {"setmaterialcel", "mi", SetMaterialCel},
    {"setcamerafocus", "it", SetCameraFocus},
    {"getprimaryfocus", "i", GetFocus<true>},
    {"getsecondaryfocus", "i", GetFocus<false>},
    {"setcurrentcamera", "i", SetCurrentCamera},
    {"getcurrentcamera", "", GetCurrentCamera},
    {"cyclecamera", "", CycleCamera},
    {"setpovshake", "vvff", SetPovShake},
    {"setcamerastateflags", "i", SetCameraStateFlags},
    {"getcamerastateflags", "", GetCameraStateFlags},
    {"heapnew", "i", HeapNew},
    {"heapset", "ix", HeapSet},
    {"heapget", "i", HeapGet},
    {"heapfree", "", HeapFree},
    {"getselfcog", "", GetSelfCog},
    {"getmastercog", "", GetMasterCog},
    {"setmastercog", "c", SetMasterCog},
    {"setmultimodeflags", "i", MultiModeFlags<0>},
    {"getmultimodeflags", "", MultiModeFlags<1>},
    {"clearmultimodeflags", "i", MultiModeFlags<2>},
    {"ismulti", "", IsMulti},
    {"isserver", "", IsServer},
    {"setteamscore", "ii", SetTeamScore},
    {"getteamscore", "i", GetTeamScore},
    {"settimelimit", "f", SetTimeLimit},
    {"gettimelimit", "", GetTimeLimit},
    {"setscorelimit", "i", SetScoreLimit},
    {"getscorelimit", "", GetScoreLimit},
    {"sendtrigger", "tiffff", SendTrigger},
    {"autosavegame", "", AutoSaveGame},
};
// Adding or removing a row fails to compile until the constant is changed to match.
static_assert(std::size(verbTable) == VORNCOG_GENERAL_VERB_COUNT);
} // namespace

// Registers the verbs in table order. An int verb passes its bare computation along with its stack
// handler, while the others pass the handler alone.
void vornCogGeneralVerbs_Register(vornCogSymbolTable* table)
{
    for (const tVerb& verb : verbTable)
        if (verb.compute)
            vornCog_RegisterIntVerb(table, verb.handler, verb.compute, verb.name, verb.args);
        else
            vornCog_RegisterVerb(table, verb.handler, verb.name, verb.args);
}

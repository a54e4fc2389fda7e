/*
 * Joins the script core and the engine in both directions. The HOOKS table lets scripts reach
 * engine objects, players, the network and the console, while SetThingHooks puts script functions
 * into the world's thing hooks so that engine events reach scripts. Objects are mostly named by
 * index across this border, with -1 for none, and the small adapters here turn pointers into
 * indices and reorder arguments. Register and Unregister handle just the thing hooks; the table is
 * handed out by vornCogLink_Hooks for the caller to install.
 */
#include "vornCogLink.h"

#include "vornCodec.h"

#include "vornConsole.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"

#include "vornNetCog.h"

#include "stdCore.h"

#include "vornCog.h"

#include "vornAIClass.h"
#include "vornMaterial.h"

#include "vornModel.h"
#include "vornPuppet.h"
#include "vornSound.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <initializer_list>

namespace
{

// A kind without a case gives null, the same answer a caller must expect for an object that isn't
// there.
void* GetObject(int32_t kind, int32_t index)
{
    switch (kind)
    {
    case VORNCOG_KIND_THING: return vornThing_GetByIndex(index);
    case VORNCOG_KIND_TEMPLATE: return vornTemplate_GetByIndex(index);
    case VORNCOG_KIND_SOUND: return vornSound_GetByIndex(index);
    case VORNCOG_KIND_MODEL: return vornModel_GetByIndex(index);
    case VORNCOG_KIND_KEYFRAME: return vornPuppet_GetKeyframeByIndex(index);
    case VORNCOG_KIND_AI: return vornAIClass_GetByIndex(index);
    default: return nullptr;
    }
}

// Gives back an index and not a pointer, so that the result can be passed to GetObject later for
// the kinds it knows. An unknown kind gives -1.
int32_t LoadResource(int32_t kind, const char* name)
{
    switch (kind)
    {
    case VORNCOG_KIND_TEMPLATE: return vornCodec_TemplateIndex(vornTemplate_GetByName(name));
    case VORNCOG_KIND_SOUND:
    {
        const vornSound* sound = vornSound_Load(name, 0);
        // The index is read out of the record, so a failed load has to be caught first.
        return sound ? static_cast<int32_t>(sound->index) : -1;
    }
    case VORNCOG_KIND_MODEL:
    {
        const tsModel3* model = vornModel_Load(name, 0);
        return model ? vornModel_GetIndex(model) : -1;
    }
    case VORNCOG_KIND_KEYFRAME:
    {
        const tsKeyframe* keyframe = vornPuppet_LoadKeyframe(name);
        return keyframe ? vornPuppet_GetKeyframeIndex(keyframe) : -1;
    }
    case VORNCOG_KIND_AI:
    {
        const vornAIClassRecord* aiClass = vornAIClass_Load(name);
        return aiClass ? aiClass->index : -1;
    }
    case VORNCOG_KIND_MATERIAL: return vornMaterial_GetIndex(vornMaterial_Load(name, 0, 0));
    default: return -1;
    }
}

int32_t ThingIndex(const vornThing* thing)
{
    // Asks the thing module whether the thing is valid, which is stricter than the null tests in
    // the functions below.
    return vornThing_IsValid(thing) ? static_cast<int32_t>(thing->index) : -1;
}

uint32_t ThingSignature(const vornThing* thing)
{
    return thing ? thing->signature : 0;
}

int32_t ThingType(const vornThing* thing)
{
    return thing ? static_cast<int32_t>(thing->type) : 0;
}

vornCogInstance* ThingClassCog(const vornThing* thing)
{
    return thing ? thing->classCog : nullptr;
}

vornCogInstance* ThingCaptureCog(const vornThing* thing)
{
    return thing ? thing->captureCog : nullptr;
}

void MarkThingLinked(vornThing* thing)
{
    // The collision code sends its touched message to a thing just when this flag is set, so a
    // linked thing without it would miss those.
    if (thing) thing->flags |= VORNTHING_HAS_COG;
}

void GetThingTimers(const vornThing* thing, vornCogThingTimers* timers)
{
    if (!thing || !timers) return;
    // Hands over the whole flag word, though SetThingTimers takes back no more than two bits of
    // it.
    timers->flags = thing->flags;
    timers->pulsePeriod = static_cast<int32_t>(thing->pulsePeriodMs);
    timers->nextPulse = thing->nextPulseMs;
    timers->timerDue = thing->timerDueMs;
}

void SetThingTimers(vornThing* thing, const vornCogThingTimers* timers)
{
    if (!thing || !timers) return;
    constexpr uint32_t owned = VORNTHING_PULSE | VORNTHING_TIMER;
    // Other flags may have changed since the timers were read, so they are kept from the thing. If
    // the thing has the pulse bit and the record just the timer bit, the result has the timer bit,
    // no pulse bit, and the rest untouched.
    thing->flags = (thing->flags & ~owned) | (timers->flags & owned);
    thing->pulsePeriodMs = static_cast<uint32_t>(timers->pulsePeriod);
    thing->nextPulseMs = timers->nextPulse;
    thing->timerDueMs = timers->timerDue;
}

// A script waiting for a path move wakes when the move ends, and when the thing is gone.
int PathMoveEnded(int32_t index)
{
    const vornThing* thing = vornThing_GetByIndex(index);
    // The null test must stay first, as the others read the thing. A thing that has switched to
    // another kind of movement also counts as ended, or its script would wait on.
    return !thing || thing->moveType != VORNTHING_MOVE_PATH || (thing->path.flags & 0x3) == 0 ? 1 : 0;
}

int32_t LocalPlayerThing()
{
    const vornWorld* world = vornWorld_current;
    return world && world->localPlayer ? ThingIndex(world->localPlayer) : -1;
}

float ThingMessage(int message, vornThing* thing, vornThing* source, float param0, float param1)
{
    // The thing hook puts the message first and carries two parameters; the script core wants it
    // third and takes four, so the last two are 0.
    return vornCog_ThingMessageEx(thing, source, message, param0, param1, 0.0f, 0.0f);
}

void SectorMessage(int message, vornSector* sector, vornThing* thing)
{
    vornCog_SectorMessage(sector, thing, message);
}

void SurfaceMessage(int message, vornSurface* surface, vornThing* thing)
{
    vornCog_SurfaceMessage(surface, thing, message);
}

void SurfaceMessageEx(int message, vornSurface* surface, vornThing* thing, float param0, float param1)
{
    vornCog_SurfaceMessageEx(surface, thing, message, param0, param1, 0.0f, 0.0f);
}

void CogMessage(vornCogInstance* cog, int message, int senderType, int senderIndex, int sourceType, int sourceIndex)
{
    vornCog_SendMessage(cog, message, senderType, senderIndex, sourceType, sourceIndex, 0);
}

// A script's print goes to the console (the player's message lines) and to the debug output, where
// a developer or a tool following the run reads it.
void ConsolePrint(const char* text)
{
    vornConsole_Print(text);
    // The text goes in as an argument and not as the format, so a percent sign in a script's text
    // prints as it stands.
    if (stdCore_host && stdCore_host->printMessage) stdCore_host->printMessage("%s", text);
}

void SetThingHooks(bool on)
{
    // Works on a copy of the whole table and changes seven entries, so hooks put in by other
    // modules, such as the collision code's, survive. Nothing takes effect until the copy is set
    // at the end.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    vornThingHooks& t = hooks.things;
    auto set = [on](auto& slot, auto fn) { stdHooks_Swap(slot, fn, on); };
    set(t.createCog, vornCog_CreateInstance);
    set(t.thingMessage, ThingMessage);
    set(t.sectorMessage, SectorMessage);
    set(t.surfaceMessage, SurfaceMessage);
    set(t.surfaceMessageEx, SurfaceMessageEx);
    set(t.cogMessage, CogMessage);
    set(t.cogTickThing, vornCog_TickThing);
    vornWorld_SetHooks(&hooks);
}
int PlayerTarget(const vornThing* thing, int32_t* target)
{
    const int slot = vornPlayer_GetIndexOfThing(thing);
    // A thing that is no player's, or whose slot isn't in use, gives 0 and leaves *target alone.
    if (slot < 0 || !(vornPlayer_slots[slot].flags & VORNPLAYER_IN_USE)) return 0;
    // The target is the player's network id, not the slot number. A null target just asks whether
    // there is one.
    if (target) *target = vornPlayer_slots[slot].netId;
    return 1;
}

// A script message for another machine goes out through the message stream (an instance index of -1
// reaches every instance there).
void SendRemote(int32_t instanceIndex, int32_t id, int32_t senderType, int32_t sender, int32_t sourceType,
                int32_t source, int32_t linkId, const float params[4], int32_t target)
{
    vornCogInstance* instance = instanceIndex < 0 ? nullptr : vornCog_GetInstance(instanceIndex);
    // An index that names no instance ends here. Passed on as null it would look like -1 and reach
    // every instance on the other machine.
    if (instanceIndex >= 0 && !instance) return;
    vornNetCog_SendMessage(instance, id, senderType, sender, sourceType, source, linkId, params[0], params[1],
                           params[2], params[3], target);
}

// Lives as long as the program, so the pointer from vornCogLink_Hooks stays valid. The host target
// is a function because the host id is a variable and must be read at the time of the call.
const vornCogHooks HOOKS = {
    .getObject = GetObject,
    .loadResource = LoadResource,
    .thingIndex = ThingIndex,
    .thingSignature = ThingSignature,
    .thingType = ThingType,
    .thingClassCog = ThingClassCog,
    .thingCaptureCog = ThingCaptureCog,
    .markThingLinked = MarkThingLinked,
    .getThingTimers = GetThingTimers,
    .setThingTimers = SetThingTimers,
    .pathMoveEnded = PathMoveEnded,
    .isMultiplayer = vornMultiplayer_IsMultiplayer,
    .isHost = vornMultiplayer_IsHost,
    .hostTarget = [] { return vornMultiplayer_hostId; },
    .localPlayerThing = LocalPlayerThing,
    .playerTarget = PlayerTarget,
    .sendRemote = SendRemote,
    .consolePrint = ConsolePrint,
};
} // namespace

void vornCogLink_Register()
{
    SetThingHooks(true);
}

void vornCogLink_Unregister()
{
    SetThingHooks(false);
}

const vornCogHooks* vornCogLink_Hooks()
{
    return &HOOKS;
}

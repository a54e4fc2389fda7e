#include "vornActor.h"

#include "vornCollide.h"

#include "vornMode.h"
#include "vornScan.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

namespace
{
bool AIDriven(const vornThing* thing)
{
    return thing->controlType == VORNTHING_CONTROL_AI && thing->aiActor;
}

void Tell(vornThing* thing, int event, vornThing* other)
{
    const auto send = vornCollide_GetHooks()->aiSendEvent;
    if (send && AIDriven(thing)) send(thing, event, other);
}
bool started = false;

int HookParam(vornThing* thing, int keyword, const char* value)
{
    return vornActor_ParseParam(thing, keyword, value);
}

void InstallReader(bool on)
{
    vornWorldHooks hooks = *vornWorld_GetHooks();
    vornWorld_SwapHook(hooks.things.readParam[VORNTHING_READ_ACTOR], HookParam, on);
    vornWorld_SetHooks(&hooks);
}
} // namespace

int vornActor_Startup()
{
    if (started) return 0;
    InstallReader(true);
    started = true;
    return 1;
}

void vornActor_Shutdown()
{
    if (started) InstallReader(false);
    started = false;
}

int vornActor_ParseParam(vornThing* thing, int keyword, const char* value)
{
    if (!thing || !value || keyword <= 0) return 0;
    auto is = [keyword](const char* name) { return vornThing_FindKeyword(name) == keyword; };
    vornThingActor& actor = thing->actor;
    struct tNumber
    {
        const char* name;
        float* field;
    };
    const tNumber numbers[] = {{"maxhealth", &actor.maxHealth},
                               {"maxthrust", &actor.maxThrust},
                               {"maxrotthrust", &actor.maxRotThrust},
                               {"jumpspeed", &actor.jumpSpeed}};
    for (const tNumber& number : numbers)
        if (is(number.name)) return vornScan_NonNegative(value, number.field) ? 1 : 0;
    if (is("health"))
    {
        if (!vornScan_NonNegative(value, &actor.health)) return 0;
        if (actor.maxHealth < actor.health) actor.maxHealth = actor.health;
        return 1;
    }
    if (is("typeflags")) return vornScan_Hex(value, &actor.typeFlags) ? 1 : 0;
    // An unknown template name leaves the actor without that weapon rather than refusing the line.
    if (is("weapon")) return actor.weapon = vornTemplate_GetByName(value), 1;
    if (is("weapon2")) return actor.weapon2 = vornTemplate_GetByName(value), 1;
    if (is("explode")) return actor.explode = vornTemplate_GetByName(value), 1;
    if (is("eyeoffset")) return vornScan_Vector(value, &actor.eyeOffset) ? 1 : 0;
    if (is("fireoffset")) return vornScan_Vector(value, &actor.fireOffset) ? 1 : 0;
    if (is("lightoffset"))
    {
        if (!vornScan_Vector(value, &actor.lightOffset)) return 0;
        thing->flags |= VORNTHING_EMITS_LIGHT;
        return 1;
    }
    if (is("lightintensity"))
    {
        if (!vornScan_Float(value, &actor.lightIntensity)) return 0;
        thing->flags |= VORNTHING_EMITS_LIGHT;
        return 1;
    }
    const tNumber anyNumbers[] = {{"minheadpitch", &actor.minHeadPitch}, {"maxheadpitch", &actor.maxHeadPitch},
                                  {"error", &actor.error},               {"fov", &actor.fov},
                                  {"chance", &actor.chance}};
    for (const tNumber& number : anyNumbers)
        if (is(number.name)) return vornScan_Float(value, number.field) ? 1 : 0;
    return 0;
}

int vornActor_CollideThing(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed)
{
    const int handled = vornCollide_BounceThings(thing, other, hit, reversed);
    if (!handled) return 0;
    Tell(thing, VORNACTOR_EVENT_TOUCHED, other);
    Tell(other, VORNACTOR_EVENT_TOUCHED, thing);
    return handled;
}

int vornActor_CollideSurface(vornThing* thing, vornSurface* surface, vornCollideHit* hit)
{
    const int handled = vornCollide_BounceSurface(thing, surface, hit);
    if (!handled) return 0;
    Tell(thing, VORNACTOR_EVENT_BLOCKED, nullptr);
    return handled;
}

void vornActor_ScaleForSkill(vornThing* thing)
{
    if (!thing) return;
    const int32_t skill = vornMode_block.difficulty;
    const float scale = skill == 0 ? VORNACTOR_EASY_HEALTH : skill == 2 ? VORNACTOR_HARD_HEALTH : 1.0f;
    thing->actor.health *= scale;
    thing->actor.maxHealth *= scale;
}

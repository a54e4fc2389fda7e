#include "vornActor.h"

#include "vornCollide.h"

#include "vornMode.h"
#include "vornThing.h"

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
} // namespace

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

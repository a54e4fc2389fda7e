#include "vornActor.h"

#include "vornCollide.h"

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

/*
 * Turns forces into motion for things moved by physics. Each tick clears the displacement, picks
 * one step by whether the thing is attached, under water or in the air, and leaves the new
 * velocity and the displacement in the thing's physics body; the position itself is not changed by
 * the tick. Attachment decides which step runs, so the floor search, impulses and the attached
 * step work together through the attach flags and contact data on the thing. The steps read the
 * thing's sector without testing it, so the entry points must refuse a thing that has none.
 * Start-up puts the tick, floor search, keyword reader and world finalising into the world's
 * hooks.
 */
#include "vornPhysics.h"

#include "vornCollide.h"
#include "vornIntersect.h"
#include "vornTime.h"

#include "vornScan.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsFace.h"
#include "tsMatrix.h"
#include "tsModel3.h"

#include <cmath>
#include <cstring>

namespace
{
bool started = false;

tsVector3 Normalized(tsVector3 a)
{
    tsVector_Normalize3(&a);
    return a;
}

bool NonZero(tsVector3 a)
{
    return vornIntersect_NonZero(a);
}

void ZeroTiny(tsVector3* v)
{
    v->x = vornIntersect_Tiny(v->x);
    v->y = vornIntersect_Tiny(v->y);
    v->z = vornIntersect_Tiny(v->z);
}

float Clamp(float value, float lo, float hi)
{
    return value < lo ? lo : value > hi ? hi : value;
}

// Turns a vector from the thing's own axes (x right, y forward, z up) to world axes. The matrix's
// position is not added, so a caller with a point rather than a direction must add it itself, as
// StepAttached does for a contact point on a carrier.
tsVector3 ToWorld(const tsMatrix34& m, tsVector3 v)
{
    return tsVector_Add(tsVector_Add(tsVector_Scale(m.right, v.x), tsVector_Scale(m.forward, v.y)), tsVector_Scale(m.up, v.z));
}

float Gravity()
{
    return vornWorld_current ? vornWorld_current->gravity : 0.0f;
}

// Spreads the costly orthonormalising over time: the index shifts each thing's turn, so things 0
// and 1 are done on different frames. With frame counter 14, thing 2 is due (16 % 8 == 0) and
// thing 3 waits seven more frames.
bool EighthFrame(const vornThing* thing)
{
    return (thing->index + vornTime_frameCounter) % 8 == 0;
}

// A body of mass 0 is left alone by sector thrust, and by gravity in GravityActs. The sector must
// not be null here.
bool SectorThrustActs(const vornThing* thing)
{
    return thing->physics.mass != 0.0f && (thing->sector->flags & VORNSECTOR_THRUST) &&
           !(thing->physics.flags & VORNPHYS_NO_SECTOR_THRUST);
}

bool GravityActs(const vornThing* thing)
{
    return thing->physics.mass != 0.0f && (thing->physics.flags & VORNPHYS_GRAVITY) &&
           !(thing->sector->flags & VORNSECTOR_NO_GRAVITY);
}

// Turns the thing and its riders by angular velocity x seconds; the velocity turns along when asked.
void Rotate(vornThing* thing, float seconds, bool turnVelocity)
{
    vornThingPhysics& body = thing->physics;
    const tsVector3 angles = tsVector_Scale(body.angularVelocity, seconds);
    if (!NonZero(angles)) return;
    tsMatrix34 rotation;
    tsMatrix_BuildRotate34(&rotation, &angles);
    vornCollide_MoveAttachedThings(thing, &rotation);
    if (turnVelocity) tsMatrix_TransformVector34InPlace(&body.velocity, &rotation);
    // Repeated small rotations let rounding pull the axes out of square, so they are put right
    // from time to time. A thing that does not turn returns earlier and needs no repair.
    if (EighthFrame(thing)) tsMatrix_Orthonormalize34(&thing->orientation);
}

void ClampRotation(vornThingPhysics& body)
{
    const float m = body.maxRotVelocity;
    body.angularVelocity.x = Clamp(body.angularVelocity.x, -m, m);
    body.angularVelocity.y = Clamp(body.angularVelocity.y, -m, m);
    body.angularVelocity.z = Clamp(body.angularVelocity.z, -m, m);
    ZeroTiny(&body.angularVelocity);
}

// Drag, thrust and the speed limit act on the spin only when the body takes angular thrust.
// Without that flag the angular velocity stays as it was set, unlimited, and just turns the thing.
// Drag comes before thrust, so the thrust of this step is not damped until the next one.
void RotationStep(vornThing* thing, float seconds, float angularDrag, bool turnVelocity)
{
    vornThingPhysics& body = thing->physics;
    if (body.flags & VORNPHYS_ANGULAR_THRUST)
    {
        if (NonZero(body.angularVelocity)) vornPhysics_ApplyDrag(&body.angularVelocity, angularDrag, 0.0f, seconds);
        body.angularVelocity = tsVector_Add(body.angularVelocity, tsVector_Scale(body.rotThrust, seconds));
        ClampRotation(body);
    }
    Rotate(thing, seconds, turnVelocity);
}

// What the thing's own thrust, its sector's thrust and gravity add to its velocity over `seconds`;
// gravity's share is kept in the body's gravity change.
tsVector3 VelocityChange(vornThing* thing, float seconds)
{
    vornThingPhysics& body = thing->physics;
    tsVector3 dv{};
    // The body's own thrust is in its local axes and must be turned to the world; the sector's
    // thrust is added as it stands, in world axes.
    if (body.flags & VORNPHYS_USES_THRUST)
        dv = ToWorld(thing->orientation, tsVector_Scale(body.thrust, seconds));
    if (SectorThrustActs(thing)) dv = tsVector_Add(dv, tsVector_Scale(thing->sector->thrust, seconds));
    if (GravityActs(thing))
    {
        float g = Gravity() * seconds;
        if (body.flags & VORNPHYS_HALF_GRAVITY) g *= 0.5f;
        dv.z -= g;
        body.gravityChange.z = -g;
    }
    return dv;
}

// Drag works on the old velocity, then the forces are added, and the displacement uses the new
// velocity. The thrust is cut in the body itself, not in a copy: unless it is set again between
// ticks, 10 becomes 3, then 0.9. A body whose velocity follows its rotation keeps its full thrust.
void StepInAir(vornThing* thing, float seconds)
{
    vornThingPhysics& body = thing->physics;
    const bool follow = (body.flags & VORNPHYS_FOLLOW_ROTATION) != 0;
    RotationStep(thing, seconds, body.airDrag + 0.2f, follow);
    if (body.airDrag != 0.0f) vornPhysics_ApplyDrag(&body.velocity, body.airDrag, 0.0f, seconds);
    if ((body.flags & VORNPHYS_USES_THRUST) && !follow) body.thrust = tsVector_Scale(body.thrust, 0.3f);
    body.velocity = tsVector_Add(body.velocity, VelocityChange(thing, seconds));
    ZeroTiny(&body.velocity);
    if (NonZero(body.velocity)) body.displacement = tsVector_Scale(body.velocity, seconds);
}

// Integrates a player's flight in fixed steps, so that the path of a jump does not depend on the
// frame rate. Rotation and the cut in thrust are done once per tick, outside the loop, or they
// would grow with the number of steps.
void StepPlayerInAir(vornThing* thing, float seconds)
{
    vornThingPhysics& body = thing->physics;
    const bool follow = (body.flags & VORNPHYS_FOLLOW_ROTATION) != 0;
    RotationStep(thing, seconds, body.airDrag + 0.2f, follow);
    if (!follow) body.thrust = tsVector_Scale(body.thrust, 0.3f);
    const float t = body.stepRemainder + seconds;
    // Time that does not fill a step is carried to the next tick. With steps of 1/50 s, a
    // remainder of 0.005 and a frame of 0.05 give 0.055, so two steps run and 0.015 is kept. A
    // very short frame may run none and leave the displacement zero. The 50 here must stay the
    // inverse of VORNPHYS_PLAYER_STEP, or the remainder drifts.
    const int steps = static_cast<int>(std::floor(t * 50.0f));
    body.stepRemainder = t - static_cast<float>(steps) * VORNPHYS_PLAYER_STEP;
    for (int i = 0; i < steps; ++i)
    {
        if (body.airDrag != 0.0f) vornPhysics_ApplyDrag(&body.velocity, body.airDrag, 0.0f, VORNPHYS_PLAYER_STEP);
        body.velocity = tsVector_Add(body.velocity, VelocityChange(thing, VORNPHYS_PLAYER_STEP));
        // Adds up over the steps, which relies on the tick having cleared the displacement first.
        body.displacement = tsVector_Add(body.displacement, tsVector_Scale(body.velocity, VORNPHYS_PLAYER_STEP));
    }
}

// Water damps velocity with four times the air drag and cuts the thrust to 0.6 in the body itself
// on each tick. Turning does not carry the velocity along, whatever the follow flag says.
void StepInWater(vornThing* thing, float seconds)
{
    vornThingPhysics& body = thing->physics;
    RotationStep(thing, seconds, body.airDrag + 0.2f, false);
    if (body.airDrag != 0.0f) vornPhysics_ApplyDrag(&body.velocity, 4.0f * body.airDrag, 0.0f, seconds);
    tsVector3 dv{};
    if (body.flags & VORNPHYS_USES_THRUST)
    {
        body.thrust = tsVector_Scale(body.thrust, 0.6f);
        dv = ToWorld(thing->orientation, tsVector_Scale(body.thrust, seconds));
    }
    if (SectorThrustActs(thing)) dv = tsVector_Add(dv, tsVector_Scale(thing->sector->thrust, seconds));
    // Buoyancy scales gravity under water, whatever the mass; a swimmer at the surface floats.
    if ((body.flags & VORNPHYS_GRAVITY) &&
        (!(body.flags & VORNPHYS_AT_WATER_SURFACE) || (thing->flags & VORNTHING_DEAD)))
    {
        const float g = Gravity() * seconds * body.buoyancy;
        dv.z -= g;
        body.gravityChange.z -= g;
    }
    body.velocity = tsVector_Add(body.velocity, dv);
    ZeroTiny(&body.velocity);
    if (NonZero(body.velocity)) body.displacement = tsVector_Scale(body.velocity, seconds);
    // Holds a swimmer just under the surface unless it thrusts downward. A small rise is dropped
    // first, then the body is lifted by at most 0.2 units per second until 0.01 remains. At 0.05 s
    // the reach is 0.01: a water distance of 0.03 lifts by 0.01, one of 0.015 only by 0.005. Only
    // the displacement changes, so no upward speed builds up.
    if ((body.flags & VORNPHYS_AT_WATER_SURFACE) && body.thrust.z >= 0.0f)
    {
        const float reach = 0.2f * seconds;
        if (body.displacement.z > 0.0f && body.displacement.z < reach) body.displacement.z = 0.0f;
        const float h = thing->waterDistance - 0.01f;
        if (h > 0.0f) body.displacement.z += h < reach ? h : reach;
    }
}

// Moves a body along the floor it is attached to: finds the floor's normal and the body's height
// above it, aligns and turns the body, applies drag and thrust, takes out motion along the normal,
// and finally eases the body to its standing height. Without a surface or face to read, the floor
// counts as level and the height as 0.
void StepAttached(vornThing* thing, float seconds)
{
    vornThingPhysics& body = thing->physics;
    body.flags &= ~VORNPHYS_SLOWED;
    tsVector3 normal{0.0f, 0.0f, 1.0f};
    float height = 0.0f, friction = 1.0f;
    if ((thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo)
    {
        const auto* surface = static_cast<const vornSurface*>(thing->attachedTo);
        normal = surface->face.normal;
        height = tsVector_Dot(tsVector_Sub(thing->position, thing->contactPoint), normal);
        friction = (surface->flags & VORNSURFACE_VERY_SLIPPERY) ? 0.1f
                   : (surface->flags & VORNSURFACE_SLIPPERY)    ? 0.3f
                                                                : 1.0f;
    }
    else if (thing->attachedTo && thing->attachedFace)
    {
        // The contact point and normal are stored in the carrier's own axes, so they are taken to
        // the world anew each tick and stay right while the carrier moves or turns. The friction
        // stays 1 on a carrier.
        const auto* carrier = static_cast<const vornThing*>(thing->attachedTo);
        normal = ToWorld(carrier->orientation, thing->attachedFace->normal);
        const tsVector3 contact = tsVector_Add(ToWorld(carrier->orientation, thing->contactPoint), carrier->position);
        height = tsVector_Dot(tsVector_Sub(thing->position, contact), normal);
    }
    float slope = 1.0f;
    if (body.flags & VORNPHYS_ALIGN_WORLD_UP)
    {
        slope = normal.z;
        // An upright body is corrected straight up or down, so the distance along the normal
        // becomes a vertical one: 0.08 above a floor with normal.z 0.8 is 0.1 measured vertically.
        // A vertical wall has slope 0 and is left out to avoid the division.
        if (slope < 1.0f && slope != 0.0f) height /= slope;
    }
    if (!(body.flags & VORNPHYS_ALIGNED))
    {
        const tsVector3 worldUp{0.0f, 0.0f, 1.0f};
        if (body.flags & VORNPHYS_ALIGN_SURFACE)
            vornPhysics_AlignToNormal(thing, &normal, body.orientSpeed * seconds);
        else if (body.flags & VORNPHYS_ALIGN_WORLD_UP)
            vornPhysics_AlignToNormal(thing, &worldUp, body.orientSpeed * seconds);
        else
            body.flags |= VORNPHYS_ALIGNED;
    }
    if (body.flags & VORNPHYS_ANGULAR_THRUST)
    {
        if (NonZero(body.angularVelocity))
            vornPhysics_ApplyDrag(&body.angularVelocity, body.surfaceDrag + 0.2f, 0.0f, seconds);
        // Only the y component takes thrust on the floor, since the other two would tip a body
        // that is kept aligned to its floor or to world up.
        body.angularVelocity.y += body.rotThrust.y * seconds;
        ClampRotation(body);
    }
    if (body.angularVelocity.y != 0.0f)
    {
        const tsVector3 before = body.velocity;
        Rotate(thing, seconds, true);
        // On a slippery floor the body keeps going mostly the way it went.
        if (friction < 1.0f) body.velocity = tsVector_Add(tsVector_Scale(body.velocity, friction), tsVector_Scale(before, 1.0f - friction));
    }
    // The blend above uses the raw friction; from here on a very slippery floor counts as 0.25
    // instead of 0.1, so that drag and thrust keep some hold.
    friction = Clamp(friction, 0.25f, 1.0f);
    if (NonZero(body.velocity) && body.surfaceDrag != 0.0f)
    {
        // The first drag after an impulse is skipped and the flag used up. Otherwise static drag
        // could swallow a small push before it moved the body.
        if (body.flags & VORNPHYS_IMPULSE)
            body.flags &= ~VORNPHYS_IMPULSE;
        else
        {
            // Static drag stops a slow body dead, so it applies only when nothing pushes it and
            // the floor grips. With thrust on, the threshold would wipe out the small speed built
            // up in each tick and the body might never start.
            const bool resting = !NonZero(body.thrust) && !(thing->sector->flags & VORNSECTOR_THRUST) && friction > 0.8f;
            vornPhysics_ApplyDrag(&body.velocity, body.surfaceDrag * friction, resting ? body.staticDrag * friction : 0.0f,
                                  seconds);
        }
    }
    tsVector3 dv{};
    if ((body.flags & VORNPHYS_USES_THRUST) && NonZero(body.thrust))
    {
        // A crouching body pushes with a fixed 0.8, whatever the friction of the floor.
        const float k = (body.flags & VORNPHYS_CROUCHING) ? 0.8f * seconds : friction * seconds;
        tsVector3 push = tsVector_Scale(body.thrust, k);
        ZeroTiny(&push);
        if (NonZero(push)) dv = ToWorld(thing->orientation, push);
    }
    if (SectorThrustActs(thing))
    {
        // A lift stronger than the body's weight takes it off the floor at once.
        if (Gravity() * body.mass < thing->sector->thrust.z)
        {
            // StepInAir works out the thrusts itself, so the push gathered in dv is dropped here
            // and not added twice.
            vornThing_Detach(thing);
            StepInAir(thing, seconds);
            return;
        }
        dv = tsVector_Add(dv, tsVector_Scale(thing->sector->thrust, seconds));
    }
    body.velocity = tsVector_Add(body.velocity, dv);
    // Pulls a player down a slope. The slope is below 1 only for a body aligned to world up. On a
    // floor of full friction a player at rest is spared, so it does not creep; a moving one gets
    // 0.2 of gravity, and on a slippery floor (0.3) the share is 0.7.
    if (thing->type == VORNTHING_PLAYER && (body.flags & VORNPHYS_GRAVITY) && slope < 1.0f &&
        (friction < 0.8f || NonZero(body.velocity)))
        body.velocity.z -= Gravity() * seconds * Clamp(1.0f - friction, 0.2f, 0.8f);
    // Taking out the part along the normal keeps the body on the floor and turns the downward pull
    // into a slide. With normal (0.6, 0, 0.8) and velocity (0, 0, -1), along is -0.8 and the
    // velocity becomes (0.48, 0, -0.36).
    const float along = tsVector_Dot(body.velocity, normal);
    if (std::fabs(along) > VORNINTERSECT_EPSILON) body.velocity = tsVector_Sub(body.velocity, tsVector_Scale(normal, along));
    ZeroTiny(&body.velocity);
    if (NonZero(body.velocity)) body.displacement = tsVector_Scale(body.velocity, seconds);
    float delta;
    if (!(body.flags & VORNPHYS_CROUCHING))
        delta = height - vornPhysics_GetMoveSize(thing);
    else
        delta = slope * height - (thing->moveSize + 0.01f);
    if (std::fabs(delta) > VORNINTERSECT_EPSILON)
    {
        // The height is corrected by at most 0.5 units per second, so steps and crouching are
        // smooth: at 0.05 s, a body 0.1 too high sinks by 0.025 in this tick. A positive delta
        // means too high, hence the subtraction.
        const float c = Clamp(delta, -0.5f * seconds, 0.5f * seconds);
        if (body.flags & VORNPHYS_ALIGN_WORLD_UP)
            body.displacement.z -= c;
        else
            body.displacement = tsVector_Sub(body.displacement, tsVector_Scale(normal, c));
    }
}

// The water surface above a player under water.
void FindWaterSurface(vornThing* thing)
{
    const tsVector3 up{0.0f, 0.0f, 1.0f};
    vornCollide_Search(thing->sector, thing, &thing->position, &up, VORNPHYS_WATER_SURFACE_REACH, 0.0f,
                       VORNCOLLIDE_NO_THINGS);
    bool found = false;
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        // Only a crossing into a sector that is not under water counts as the surface; crossings
        // between two water sectors are passed over. When none is found the old distance stays,
        // which is harmless because StepInWater tests the flag first.
        if (!(hit->flags & VORNCOLLIDE_HIT_CROSSING)) continue;
        const vornSector* above = hit->surface->adjoin->sector;
        if (above && !(above->flags & VORNSECTOR_UNDERWATER))
        {
            thing->waterDistance = hit->distance;
            found = true;
            break;
        }
    }
    vornCollide_EndSearch();
    if (found)
        thing->physics.flags |= VORNPHYS_AT_WATER_SURFACE;
    else
        thing->physics.flags &= ~VORNPHYS_AT_WATER_SURFACE;
}

// The first floor the search meets: 1 when it settled the matter (attached, or met a thing it cannot
// stand on by a face), 0 when the hits ran out.
int AttachToFirstFloor(vornThing* thing, const tsVector3& dir, float reach, float radius, int flags, bool worldDown,
                       int force)
{
    vornCollide_Search(thing->sector, nullptr, &thing->position, &dir, reach, radius, flags);
    int settled = 0;
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & VORNCOLLIDE_HIT_SURFACE)
        {
            vornThing_AttachToSurface(thing, hit->surface, force);
            settled = 1;
            break;
        }
        if (!(hit->flags & VORNCOLLIDE_HIT_THING) || hit->thing == thing) continue;
        // A thing hit without a face ends the search with no attachment made. The caller then
        // returns before its detach, so what the body was attached to, if anything, stays.
        if (!hit->face)
        {
            settled = 1;
            break;
        }
        vornThing* carrier = hit->thing;
        // When searching straight down, a carrier's face tilted more than about 53 degrees
        // (normal.z below 0.6) is no floor, and the search goes on to the next hit.
        if (worldDown && ToWorld(carrier->orientation, hit->face->normal).z < 0.6f) continue;
        vornThing_AttachToThingFace(thing, carrier, const_cast<tsFace*>(hit->face),
                                    hit->mesh ? hit->mesh->vertices : nullptr, force);
        settled = 1;
        break;
    }
    vornCollide_EndSearch();
    return settled;
}

void HookAttachToFloor(vornThing* thing, int force)
{
    vornPhysics_AttachToFloor(thing, force);
}

int HookParam(vornThing* thing, int keyword, const char* value)
{
    return vornPhysics_ParseParam(thing, keyword, value);
}

// A finalised world puts the things that keep to their floor onto it, forced. The searches read the
// current world's vertices, so the world being finalised is current meanwhile.
void AttachThings(vornWorld* world)
{
    if (!world || !world->things) return;
    vornWorld* const previous = vornWorld_current;
    vornWorld_current = world;
    for (uint32_t i = 0; i < world->thingCapacity; ++i)
    {
        vornThing* thing = &world->things[i];
        if (thing->type == VORNTHING_FREE || thing->moveType != VORNTHING_MOVE_PHYSICS) continue;
        if (thing->physics.flags & (VORNPHYS_FLOOR_SNAP | VORNPHYS_ORIENTED_FLOOR_SEARCH)) vornPhysics_AttachToFloor(thing, 1);
    }
    vornWorld_current = previous;
}

void InstallThingHooks(bool on)
{
    vornWorldHooks worldHooks = *vornWorld_GetHooks();
    stdHooks_Swap(worldHooks.attachThings, AttachThings, on);
    stdHooks_Swap(worldHooks.things.physicsTick, vornPhysics_Tick, on);
    stdHooks_Swap(worldHooks.things.attachToFloor, HookAttachToFloor, on);
    stdHooks_Swap(worldHooks.things.readParam[VORNTHING_READ_PHYSICS], HookParam, on);
    vornWorld_SetHooks(&worldHooks);
}
} // namespace

// Returns 1 when the hooks were installed and 0 when they already were. The flag keeps a second
// call from swapping the hooks again, and lets shutdown without a start-up do nothing.
int vornPhysics_Startup()
{
    if (started) return 0;
    InstallThingHooks(true);
    started = true;
    return 1;
}

void vornPhysics_Shutdown()
{
    if (started) InstallThingHooks(false);
    started = false;
}

void vornPhysics_Tick(vornThing* thing, float seconds)
{
    if (!thing || !thing->sector) return;
    vornThingPhysics& body = thing->physics;
    body.gravityChange = tsVector3{};
    body.displacement = tsVector3{};
    if ((thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER) &&
        (thing->actor.typeFlags & VORNPHYS_ACTOR_NO_THRUST))
        body.thrust = tsVector3{};
    // Attachment is tested before water, so a body attached to a floor under water still walks
    // rather than swims.
    if (thing->attachFlags & (VORNTHING_ON_SURFACE | VORNTHING_ON_FACE))
        StepAttached(thing, seconds);
    else if (thing->sector->flags & VORNSECTOR_UNDERWATER)
        StepInWater(thing, seconds);
    else if (thing->type == VORNTHING_PLAYER)
        StepPlayerInAir(thing, seconds);
    else
        StepInAir(thing, seconds);
}

// Attaches the thing to the floor below it, or detaches it when none is in reach. A body searching
// by its orientation looks along its own down axis and takes floors of any tilt. Under water
// nothing is attached or detached; a player only has its distance to the surface renewed.
void vornPhysics_AttachToFloor(vornThing* thing, int force)
{
    if (!thing || !thing->sector) return;
    if (thing->sector->flags & VORNSECTOR_UNDERWATER)
    {
        if (thing->type == VORNTHING_PLAYER) FindWaterSurface(thing);
        return;
    }
    const vornThingPhysics& body = thing->physics;
    const bool oriented = (body.flags & VORNPHYS_ORIENTED_FLOOR_SEARCH) != 0;
    const tsVector3 dir = oriented ? tsVector_Scale(thing->orientation.up, -1.0f) : tsVector3{0.0f, 0.0f, -1.0f};
    const int flags = 0x2802 | (oriented ? 0 : VORNCOLLIDE_FLOORS);
    float reach;
    // A free body must nearly touch the floor to land, while an attached or forced one looks
    // further, so that walking over a dip or down a slope does not throw it off. With move size
    // 0.05 a falling body reaches 0.055; an attached one of height 0.1 reaches 0.11, or 0.2 with a
    // floor flag.
    if (!force && !thing->attachFlags)
        reach = thing->moveSize + 0.005f;
    else
        reach = vornPhysics_GetMoveSize(thing) *
                ((body.flags & (VORNPHYS_FLOOR_SNAP | VORNPHYS_ORIENTED_FLOOR_SEARCH)) ? 2.0f : 1.1f);
    if (reach > 0.0f)
    {
        if (AttachToFirstFloor(thing, dir, reach, 0.0f, flags, !oriented, force)) return;
        // A body standing on an edge: its centre misses the floor that its feet still touch.
        if ((thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER) && thing->moveSize != 0.0f &&
            AttachToFirstFloor(thing, dir, reach, thing->moveSize, flags, !oriented, force))
            return;
    }
    if (thing->attachFlags) vornThing_Detach(thing);
}

void vornPhysics_ApplyImpulse(vornThing* thing, const tsVector3* impulse)
{
    if (!thing || !impulse || thing->moveType != VORNTHING_MOVE_PHYSICS || !(thing->physics.mass > 0.0f)) return;
    vornThingPhysics& body = thing->physics;
    // A push giving more than 0.5 of upward speed lifts the body off; left attached, StepAttached
    // would take the motion along the normal out again. An impulse of 3 on mass 4 gives 0.75 and
    // detaches, one of 2 gives exactly 0.5 and does not.
    if (impulse->z / body.mass > 0.5f) vornThing_Detach(thing);
    body.velocity = tsVector_Add(body.velocity, tsVector_Scale(*impulse, 1.0f / body.mass));
    body.flags |= VORNPHYS_IMPULSE;
}

// Turns the thing's up axis toward the normal and rebuilds the other two axes square to it. A rate
// of 0 snaps at once; otherwise each call goes part of the way, and a later call that finds the
// axes within the epsilon sets the aligned flag, which stops StepAttached from calling again.
void vornPhysics_AlignToNormal(vornThing* thing, const tsVector3* normal, float rate)
{
    if (!thing || !normal) return;
    tsMatrix34& m = thing->orientation;
    const float e = 1.0f - tsVector_Dot(m.up, *normal);
    if (std::fabs(e) <= VORNINTERSECT_EPSILON)
    {
        thing->physics.flags |= VORNPHYS_ALIGNED;
        return;
    }
    if (rate == 0.0f)
    {
        m.up = *normal;
        m.right = Normalized(tsVector_Cross(m.forward, m.up));
        m.forward = tsVector_Cross(m.up, m.right);
        thing->physics.flags |= VORNPHYS_ALIGNED;
        return;
    }
    // The normal is weighted by ten times the rate against the present up axis. A rate of 0.05
    // gives weight 0.5, so an up axis 90 degrees off turns by about 27 degrees in this call.
    m.up = Normalized(tsVector_Add(m.up, tsVector_Scale(*normal, rate * 10.0f)));
    m.forward = Normalized(tsVector_Cross(m.up, m.right));
    m.right = tsVector_Cross(m.forward, m.up);
}

void vornPhysics_ApplyNetCorrection(vornThing* thing, const tsVector3* position, vornSector* sector)
{
    if (!thing || !position) return;
    // Aims at where the reported position will be in 0.25 s at the present velocity, and sets the
    // speed to get there in that time. Reported 0.2 ahead at speed 0.4, the error is 0.3 and the
    // new speed 1.2. From 0.5 on the thing is placed at the reported position instead; only then
    // is the sector used.
    const tsVector3 error = tsVector_Sub(tsVector_Add(*position, tsVector_Scale(thing->physics.velocity, 0.25f)), thing->position);
    const float length = std::sqrt(tsVector_Dot(error, error));
    if (length == 0.0f || length >= 0.5f)
    {
        vornThing_SetPosition(thing, *position);
        if (sector) vornThing_MoveToSector(thing, sector, 0);
        return;
    }
    thing->physics.velocity = tsVector_Scale(error, 4.0f);
}

int vornPhysics_ParseParam(vornThing* thing, int keyword, const char* value)
{
    if (!thing || !value || keyword <= 0) return 0;
    auto is = [keyword](const char* name) { return vornThing_FindKeyword(name) == keyword; };
    vornThingPhysics& body = thing->physics;
    const bool physics = thing->moveType == VORNTHING_MOVE_PHYSICS;
    struct tNumber
    {
        const char* name;
        float* field;
        bool physicsOnly;
    };
    const tNumber numbers[] = {{"surfdrag", &body.surfaceDrag, false},  {"airdrag", &body.airDrag, false},
                               {"staticdrag", &body.staticDrag, false}, {"mass", &body.mass, false},
                               {"height", &body.height, false},         {"maxrotvel", &body.maxRotVelocity, true},
                               {"maxvel", &body.maxVelocity, true},     {"orientspeed", &body.orientSpeed, true}};
    for (const tNumber& number : numbers)
    {
        if (!is(number.name)) continue;
        // These keywords are refused unless the thing already moves by physics, so its move type
        // must be set before they are read.
        if (number.physicsOnly && !physics) return 0;
        return vornScan_NonNegative(value, number.field) ? 1 : 0;
    }
    if (is("physflags")) return vornScan_Hex(value, &body.flags);
    if (is("vel")) return vornScan_Vector(value, &body.velocity) ? 1 : 0;
    if (is("angvel")) return vornScan_Vector(value, &body.angularVelocity) ? 1 : 0;
    if (is("buoyancy")) return vornScan_Float(value, &body.buoyancy);
    return 0;
}

void vornPhysics_StopMotion(vornThing* thing)
{
    if (!thing) return;
    vornThingPhysics& body = thing->physics;
    body.velocity = tsVector3{};
    body.angularVelocity = tsVector3{};
    body.thrust = tsVector3{};
    body.rotThrust = tsVector3{};
    body.displacement = tsVector3{};
    // Drops what is left of a move in progress too, or the thing would still travel that far.
    // Attachment and flags are kept.
    thing->moveRemaining = tsVector3{};
}

// An explicit height wins; otherwise it is the larger of the model's radius and the move size plus
// 0.005. Move size 0.05 with radius 0.04 gives 0.055. The result is both the standing height in
// StepAttached and the base of the floor search, so a change here affects both.
float vornPhysics_GetMoveSize(const vornThing* thing)
{
    if (!thing) return 0.0f;
    if (thing->physics.height != 0.0f) return thing->physics.height;
    float radius = 0.0f;
    if (thing->render.kind == TS_THING_MODEL && thing->render.model)
        radius = thing->render.model->radius;
    const float size = thing->moveSize + 0.005f;
    return radius > size ? radius : size;
}

void vornPhysics_ApplyDrag(tsVector3* vector, float drag, float staticThreshold, float seconds)
{
    if (!vector) return;
    // The stop below the threshold comes before the test for zero drag, so static drag works
    // without any other; a threshold of 0 turns it off.
    if (staticThreshold != 0.0f && std::sqrt(tsVector_Dot(*vector, *vector)) < staticThreshold)
    {
        *vector = tsVector3{};
        return;
    }
    if (drag == 0.0f) return;
    // The share taken is capped at 1, so a long frame stops the vector instead of reversing it.
    // Drag 5 over 0.05 s takes a quarter, turning 2 into 1.5; over 0.3 s it would take 1.5 times
    // the vector and is cut to all of it.
    const float k = drag * seconds < 1.0f ? drag * seconds : 1.0f;
    *vector = tsVector_Sub(*vector, tsVector_Scale(*vector, k));
    ZeroTiny(vector);
}

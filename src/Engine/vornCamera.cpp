/*
 * Keeps a fixed set of camera slots and works out where a camera stands, where it looks and which
 * sector holds it. Startup fills the slots, Open gives their render cameras a canvas, and
 * SetCurrent picks one by priority. Update sends a camera to the Place function of its kind, which
 * builds a matrix from the focus thing and then traces towards the eye, shortening the path at a
 * wall and yielding the sector. ApplyCurrent draws from the matrix as it stands, so an update has
 * to come first. The shake, the orbit matrix and the free matrix are file state, not part of a
 * slot.
 */
#include "vornCamera.h"

#include "vornCollide.h"
#include "vornRender.h"
#include "vornTime.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsCanvas.h"
#include "tsRender.h"
#include "tsThing.h"

#include <algorithm>
#include <cmath>

vornCameraRec* vornCamera_current;

namespace
{
// Indexed by slot number. The 0 at index 3 leaves that slot without a kind, and Open,
// ResetForLevel and SetCurrent test the kind to pass it over.
constexpr int32_t BUILT_IN_KINDS[VORNCAMERA_SLOTS] = {VORNCAMERA_EYE,   VORNCAMERA_EXTERNAL, VORNCAMERA_HELD, 0,
                                                      VORNCAMERA_ORBIT, VORNCAMERA_FIXED,    VORNCAMERA_FREE};
// Slot numbers, looked up by cycleIndex; cycleIndex itself is a place in this table and not a
// slot.
constexpr int CYCLE[2] = {0, 1};
// In the focus's view frame y runs forward and z up, so this is 0.2 behind the eye and 0.06 above
// it.
constexpr tsVector3 EXTERNAL_OFFSET{0.0f, -0.2f, 0.06f};
constexpr float EXTERNAL_LOOK_AHEAD = 0.3f;
constexpr float ORBIT_DISTANCE = 0.2f;
constexpr float ORBIT_HEIGHT = 0.05f;
constexpr float FIXED_DISTANCE = 0.2f;
constexpr float ORBIT_START_YAW = -45.0f;

vornCameraRec slots[VORNCAMERA_SLOTS];
bool started = false;
bool open = false;
int cycleIndex = 0;
int stateFlags = 0;
// One shake serves the whole module: PlaceEye applies it for the local player, and
// vornCamera_Update wears it down whichever camera is updated.
tsVector3 shakePosition{};
tsVector3 shakeAngles{};
float shakePositionDecay = 0.0f;
float shakeAngleDecay = 0.0f;
// Kept from one update to the next, because PlaceOrbit turns it a little further each time.
tsMatrix34 orbitMatrix;
tsMatrix34 freeMatrix;

float Dot(const tsVector3& a, const tsVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The camera's own collision search: adjoins crossed move the sector on; items, weapons and contacts
// at distance 0 are passed over; anything else stops the camera at its contact.
vornSector* CollideCameraTrace(const tsVector3* from, vornSector* sector, tsVector3* to, float radius)
{
    if (!from || !to || !sector) return sector;
    tsVector3 dir{to->x - from->x, to->y - from->y, to->z - from->z};
    const float length = tsVector_Normalize3(&dir);
    // Written as a negation so that a NaN length leaves here too. No search is open yet, so none
    // has to be ended.
    if (!(length > 0.0f)) return sector;
    // The search gets no mover, so nothing is left out on the focus's behalf: the focus itself can
    // be among the hits, and the thing test below has to deal with it.
    vornCollide_Search(sector, nullptr, from, &dir, length, radius, 0x2A00);
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & VORNCOLLIDE_HIT_CROSSING)
        {
            // Hits come nearest first, so after several crossings the sector is the one entered
            // last before the blocker.
            if (hit->surface && hit->surface->adjoin && hit->surface->adjoin->sector)
                sector = hit->surface->adjoin->sector;
            continue;
        }
        if ((hit->flags & VORNCOLLIDE_HIT_THING) &&
            (!hit->thing || hit->thing->type == VORNTHING_ITEM || hit->thing->type == VORNTHING_WEAPON ||
             hit->distance == 0.0f))
            continue;
        *to = {from->x + dir.x * hit->distance, from->y + dir.y * hit->distance, from->z + dir.z * hit->distance};
        break;
    }
    // Reached from both ways out of the loop. Open searches sit on a small stack of levels, and
    // one left open would shift what later NextHit calls read.
    vornCollide_EndSearch();
    return sector;
}

const vornCameraTrace BUILT_IN_TRACE{vornCollide_TraceToSector, CollideCameraTrace};
// The table in use. Both pointers are always set, since vornCamera_SetTrace fills gaps from the
// built-in one, so the callers below don't test them. Note that the two functions take sector and
// from in opposite order.
vornCameraTrace trace = BUILT_IN_TRACE;

void InitRenderCamera(vornCameraRec* camera)
{
    tsCamera_Init(&camera->renderCamera, camera->fov, 0, VORNCAMERA_NEAR, VORNCAMERA_FAR, camera->aspect);
    tsCamera_SetAttenuation(&camera->renderCamera, VORNCAMERA_ATTENUATION, VORNCAMERA_ATTENUATION_FLAT);
}

// Overwrites the whole record, including the render camera's frustum pointer, so an existing
// frustum must be freed before this is called.
void SetupSlot(vornCameraRec* camera, int32_t kind)
{
    *camera = vornCameraRec{};
    camera->kind = kind;
    camera->priority = 0;
    camera->fov = VORNCAMERA_FOV;
    camera->aspect = 1.0f;
    tsMatrix_Identity34(&camera->matrix);
    InitRenderCamera(camera);
}

bool IsActor(const vornThing* thing)
{
    return thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER;
}

bool IsLocalPlayer(const vornThing* thing)
{
    return vornWorld_current && vornWorld_current->localPlayer == thing;
}

// A component moves toward 0 by the step and stops there.
float Decay(float value, float step)
{
    if (value > 0.0f) return std::max(0.0f, value - step);
    if (value < 0.0f) return std::min(0.0f, value + step);
    return value;
}

// A path-moved model with joints lends the camera its first joint's matrix as it is. For other
// things the view is built up as orientation, head angles, lean and shake, then moved to the thing
// and on to the eye.
void PlaceEye(vornCameraRec* camera, vornThing* focus)
{
    const tsThing& drawable = focus->render;
    if (focus->moveType == VORNTHING_MOVE_PATH && drawable.kind == TS_THING_MODEL && drawable.joints)
    {
        camera->matrix = drawable.joints[0];
    }
    else
    {
        camera->matrix = focus->orientation;
        // The world position is added by the translation below, so a leftover position in the
        // orientation would be counted twice.
        camera->matrix.pos = {0.0f, 0.0f, 0.0f};
        tsVector3 angles{0.0f, 0.0f, 0.0f};
        if (IsActor(focus)) angles = focus->actor.headAngles;
        if (focus->moveType == VORNTHING_MOVE_PHYSICS)
        {
            const float lean = Dot(focus->orientation.right, focus->physics.velocity) * VORNCAMERA_LEAN_FACTOR;
            // Replaces any roll from the head angles. A sideways speed of 1 leans 5 degrees; a
            // speed of 2 would give 10 and is held at 8. The shake is added afterwards and may go
            // past that limit.
            angles.z = std::clamp(lean, -VORNCAMERA_MAX_LEAN, VORNCAMERA_MAX_LEAN);
        }
        const bool local = IsLocalPlayer(focus);
        if (local) tsVector_Add3Acc(&angles, &shakeAngles);
        tsMatrix_PreRotate34(&camera->matrix, &angles);
        tsMatrix_PostTranslate34(&camera->matrix, &focus->position);
        if (IsActor(focus))
        {
            // Applied in the view's own frame, so the eye offset turns with the head, unlike in
            // PlaceExternal.
            tsMatrix_PreTranslate34(&camera->matrix, &focus->actor.eyeOffset);
            if (local) tsMatrix_PreTranslate34(&camera->matrix, &shakePosition);
        }
        tsMatrix_Orthonormalize34(&camera->matrix);
    }
    // Starts at the focus's position because that is the point known to belong to focus->sector.
    // The built-in trace looks at no things, so just surfaces can pull the eye back, and it
    // shortens matrix.pos in place.
    camera->eyeSector =
        vornCamera_TraceToSector(focus->sector, &focus->position, &camera->matrix.pos, VORNCAMERA_TRACE_RADIUS);
}

// Works in two legs: from the focus to its eye, then from the eye to the place behind it. The
// second leg starts in the sector the first one reached, so an eye beyond an adjoin is still
// followed correctly.
void PlaceExternal(vornCameraRec* camera, vornThing* focus)
{
    tsMatrix34 eye = focus->orientation;
    eye.pos = {0.0f, 0.0f, 0.0f};
    const tsVector3 angles = IsActor(focus) ? focus->actor.headAngles : tsVector3{0.0f, 0.0f, 0.0f};
    tsMatrix_PreRotate34(&eye, &angles);
    tsMatrix_PostTranslate34(&eye, &focus->position);
    // Added along the world axes, so looking up or down doesn't swing the eye point about.
    if (IsActor(focus)) tsMatrix_PostTranslate34(&eye, &focus->actor.eyeOffset);
    vornSector* sector = vornCamera_CameraTrace(&focus->position, focus->sector, &eye.pos, VORNCAMERA_TRACE_RADIUS);

    const float scale = vornCamera_FocusScale(focus);
    tsMatrix34 target = eye;
    // The camera looks at a point 0.3 ahead of the eye from 0.2 behind and 0.06 above it, which
    // tilts it down by about 7 degrees (0.06 over 0.5). Both distances take the same scale, so the
    // tilt holds for a focus of any size.
    const tsVector3 ahead{0.0f, EXTERNAL_LOOK_AHEAD * scale, 0.0f};
    tsMatrix_PreTranslate34(&target, &ahead);
    tsMatrix34 place = eye;
    const tsVector3 offset = tsVector_Scale(camera->offset, scale);
    tsMatrix_PreTranslate34(&place, &offset);
    tsMatrix_BuildLookAt34(&camera->matrix, &place.pos, &target.pos, 0.0f);
    // The look direction is settled before this trace, so a wall moves the camera closer without
    // turning it.
    camera->eyeSector = vornCamera_CameraTrace(&eye.pos, sector, &camera->matrix.pos, VORNCAMERA_TRACE_RADIUS);
}

void PlaceOrbit(vornCameraRec* camera, vornThing* focus)
{
    const float scale = vornCamera_FocusScale(focus);
    const tsVector3 arm{0.0f, ORBIT_DISTANCE * scale, 0.0f};
    tsVector3 offset;
    tsMatrix_TransformVector34(&offset, &arm, &orbitMatrix);
    const tsVector3 target{focus->position.x, focus->position.y, focus->position.z + ORBIT_HEIGHT * scale};
    const tsVector3 place{target.x + offset.x, target.y + offset.y, target.z + offset.z};
    tsMatrix_BuildLookAt34(&camera->matrix, &place, &target, 0.0f);
    // Traced from the focus's own position and not from the raised target, which might lie outside
    // focus->sector.
    camera->eyeSector =
        vornCamera_CameraTrace(&focus->position, focus->sector, &camera->matrix.pos, VORNCAMERA_TRACE_RADIUS);
    // The turn comes after placing, so the first view uses the starting yaw. At 8 degrees per
    // second a round takes 45 seconds; each call adds a frame's worth, so a second update in one
    // frame turns the orbit twice.
    const tsVector3 turn{0.0f, VORNCAMERA_ORBIT_SPEED * vornTime_frameSeconds, 0.0f};
    tsMatrix_PostRotate34(&orbitMatrix, &turn);
    // The matrix is turned again and again, and rounding would slowly skew it without this.
    tsMatrix_Orthonormalize34(&orbitMatrix);
}

// The direction ignores the focus's orientation. u is about (0, 0.707, 0.707), so at scale 1 the
// camera stands 0.141 along y and 0.141 up from the focus and looks down at 45 degrees.
void PlaceFixed(vornCameraRec* camera, vornThing* focus)
{
    tsVector3 u{0.0f, 1.0f, 1.0f};
    tsVector_Normalize3(&u);
    const tsVector3 look{-u.x, -u.y, -u.z};
    const tsVector3 worldUp{0.0f, 0.0f, 1.0f};
    tsMatrix34& m = camera->matrix;
    m.forward = look;
    tsVector_Cross3(&m.right, &look, &worldUp);
    tsVector_Cross3(&m.up, &m.right, &look);
    // The look direction isn't square to worldUp, so the cross products come out shorter than 1
    // (right is about 0.71 long); this brings them to unit length.
    tsMatrix_Orthonormalize34(&m);
    const float distance = FIXED_DISTANCE * vornCamera_FocusScale(focus);
    m.pos = {focus->position.x + distance * u.x, focus->position.y + distance * u.y,
             focus->position.z + distance * u.z};
    camera->eyeSector = vornCamera_CameraTrace(&focus->position, focus->sector, &m.pos, VORNCAMERA_TRACE_RADIUS);
}

void PlaceFree(vornCameraRec* camera, vornThing* focus)
{
    // Works on a copy: freeMatrix holds its position relative to the focus, and neither the
    // translation nor a shortened trace may flow back into it.
    camera->matrix = freeMatrix;
    tsMatrix_PostTranslate34(&camera->matrix, &focus->position);
    camera->eyeSector =
        vornCamera_TraceToSector(focus->sector, &focus->position, &camera->matrix.pos, VORNCAMERA_TRACE_RADIUS);
}
} // namespace

int vornCamera_Startup()
{
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        // A repeated start would otherwise lose the old frustum when the record is overwritten.
        if (slots[i].renderCamera.frustum) tsCamera_FreeEntry(&slots[i].renderCamera);
        if (BUILT_IN_KINDS[i])
            SetupSlot(&slots[i], BUILT_IN_KINDS[i]);
        else
            slots[i] = vornCameraRec{};
    }
    // Has to follow the loop, which clears the offset.
    slots[1].offset = EXTERNAL_OFFSET;
    cycleIndex = 0;
    stateFlags = 0;
    shakePosition = shakeAngles = {0.0f, 0.0f, 0.0f};
    shakePositionDecay = shakeAngleDecay = 0.0f;
    tsMatrix_Identity34(&orbitMatrix);
    tsMatrix_Identity34(&freeMatrix);
    vornCamera_current = nullptr;
    open = false;
    started = true;
    return 1;
}

void vornCamera_Shutdown()
{
    for (vornCameraRec& camera : slots)
        tsCamera_FreeEntry(&camera.renderCamera);
    // The renderer's current camera is dropped just when it is one of ours; a camera set by other
    // code stays.
    if (vornCamera_current && tsCamera_current == &vornCamera_current->renderCamera) tsCamera_SetCurrent(nullptr);
    vornCamera_current = nullptr;
    open = false;
    started = false;
}

int vornCamera_Open(tsCanvas* canvas, float aspect)
{
    if (open) return 0;
    for (vornCameraRec& camera : slots)
    {
        if (!camera.kind) continue;
        camera.aspect = aspect;
        tsCamera* render = &camera.renderCamera;
        // The new display's canvas first: the projection is built from it, never from a closed one.
        tsCamera_SetCanvas(render, canvas);
        tsCamera_SetFov(render, camera.fov);
        tsCamera_SetAspect(render, aspect);
        if (render->frustum)
        {
            render->frustum->nearDist = VORNCAMERA_NEAR;
            render->frustum->farDist = VORNCAMERA_FAR;
        }
        tsCamera_SetAttenuation(render, VORNCAMERA_ATTENUATION, VORNCAMERA_ATTENUATION_FLAT);
    }
    // Places the current camera anew for the new display; like any update this also advances the
    // shake and the orbit.
    if (vornCamera_current) vornCamera_Update(vornCamera_current);
    open = true;
    return 1;
}

// The current camera and the focus things are kept, so a later Open carries on with the same view.
void vornCamera_Close()
{
    // The canvas belongs to the display that is closing; no camera keeps it.
    for (vornCameraRec& camera : slots) camera.renderCamera.canvas = nullptr;
    open = false;
}

// The focus things are replaced before a camera is chosen, because SetCurrent places the camera
// from its focus straight away.
void vornCamera_ResetForLevel()
{
    stateFlags &= ~static_cast<int>(VORNCAMERA_STATE_NO_IDLE);
    vornThing* player = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        if (!slots[i].kind) continue;
        slots[i].primaryFocus = player;
        slots[i].secondaryFocus = i >= 2 ? player : nullptr;
    }
    // A current camera of higher priority than slot 0 stays current, but now follows the new
    // player.
    if (!vornCamera_current || slots[0].priority >= vornCamera_current->priority) vornCamera_SetCurrent(&slots[0]);
    cycleIndex = 0;
}

void vornCamera_SetTrace(const vornCameraTrace* table)
{
    trace = table ? *table : BUILT_IN_TRACE;
    if (!trace.traceToSector) trace.traceToSector = BUILT_IN_TRACE.traceToSector;
    if (!trace.cameraTrace) trace.cameraTrace = BUILT_IN_TRACE.cameraTrace;
}

vornSector* vornCamera_TraceToSector(vornSector* sector, const tsVector3* from, tsVector3* to, float radius)
{
    return trace.traceToSector(sector, from, to, radius);
}

vornSector* vornCamera_CameraTrace(const tsVector3* from, vornSector* sector, tsVector3* to, float radius)
{
    return trace.cameraTrace(from, sector, to, radius);
}

vornCameraRec* vornCamera_GetSlot(int index)
{
    return index >= 0 && index < VORNCAMERA_SLOTS ? &slots[index] : nullptr;
}

int vornCamera_GetSlotIndex(const vornCameraRec* camera)
{
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
        if (camera == &slots[i]) return i;
    return -1;
}

// An equal priority takes over: with a current camera of priority 2, a camera of 1 is refused and
// one of 2 accepted. Choosing the current camera again is allowed and restarts an orbit.
int vornCamera_SetCurrent(vornCameraRec* camera)
{
    // The slot that is never set up has no view to draw from.
    if (!camera || !camera->kind) return 0;
    if (vornCamera_current && vornCamera_current->priority > camera->priority) return 0;
    vornCamera_current = camera;
    tsCamera_SetCurrent(&camera->renderCamera);
    if (camera->kind == VORNCAMERA_ORBIT && camera->primaryFocus)
    {
        // The orbit starts from the focus's heading turned by 45 degrees, whatever angle an
        // earlier orbit ended at.
        orbitMatrix = camera->primaryFocus->orientation;
        orbitMatrix.pos = {0.0f, 0.0f, 0.0f};
        const tsVector3 turn{0.0f, ORBIT_START_YAW, 0.0f};
        tsMatrix_PostRotate34(&orbitMatrix, &turn);
    }
    vornCamera_Update(camera);
    return 1;
}

void vornCamera_CycleExternal()
{
    // The place moves on even when SetCurrent refuses the slot for its priority, so a later
    // ApplyCycle can still bring that view up.
    cycleIndex = cycleIndex + 1 > 1 ? 0 : cycleIndex + 1;
    vornCamera_SetCurrent(&slots[CYCLE[cycleIndex]]);
}

void vornCamera_ApplyCycle()
{
    vornCamera_SetCurrent(&slots[CYCLE[cycleIndex]]);
}

int vornCamera_GetCycleIndex()
{
    return cycleIndex;
}

vornCameraRec* vornCamera_SetFocus(vornCameraRec* camera, vornThing* primary, vornThing* secondary)
{
    if (!camera) return nullptr;
    camera->primaryFocus = primary;
    camera->secondaryFocus = secondary;
    return camera;
}

vornThing* vornCamera_GetPrimaryFocus(const vornCameraRec* camera)
{
    return camera ? camera->primaryFocus : nullptr;
}

vornThing* vornCamera_GetSecondaryFocus(const vornCameraRec* camera)
{
    return camera ? camera->secondaryFocus : nullptr;
}

// Without a focus, or for a held camera, the matrix stays as it was, and the position and angles
// are still read from it.
void vornCamera_Update(vornCameraRec* camera)
{
    if (!camera) return;
    vornThing* focus = camera->primaryFocus;
    if (focus)
    {
        switch (camera->kind)
        {
        case VORNCAMERA_EYE: PlaceEye(camera, focus); break;
        case VORNCAMERA_EXTERNAL: PlaceExternal(camera, focus); break;
        case VORNCAMERA_ORBIT: PlaceOrbit(camera, focus); break;
        case VORNCAMERA_FIXED: PlaceFixed(camera, focus); break;
        case VORNCAMERA_FREE: PlaceFree(camera, focus); break;
        default: break;
        }
    }
    camera->position = camera->matrix.pos;
    tsMatrix_ExtractAngles34(&camera->matrix, &camera->angles);
    const float dt = vornTime_frameSeconds;
    // Runs after placing, so a new shake is seen once at full strength. An offset of 0.3 with a
    // decay of 0.5 per second is 0.25 after 0.1 seconds and gone after 0.6.
    shakePosition = {Decay(shakePosition.x, shakePositionDecay * dt), Decay(shakePosition.y, shakePositionDecay * dt),
                     Decay(shakePosition.z, shakePositionDecay * dt)};
    shakeAngles = {Decay(shakeAngles.x, shakeAngleDecay * dt), Decay(shakeAngles.y, shakeAngleDecay * dt),
                   Decay(shakeAngles.z, shakeAngleDecay * dt)};
}

void vornCamera_ApplyCurrent()
{
    vornCameraRec* camera = vornCamera_current;
    if (!camera) return;
    // tsCamera_Update is handed just a matrix, so the render camera it applies to must be made
    // current first.
    tsCamera_SetCurrent(&camera->renderCamera);
    tsCamera_Update(&camera->matrix);
    vornRender_Draw();
}

// A null offset leaves that part of the shake running, but both decay rates are replaced
// regardless. A rate of 0 keeps the shake from fading.
void vornCamera_SetPovShake(const tsVector3* positionOffset, const tsVector3* angleOffset, float positionDecay,
                            float angleDecay)
{
    if (positionOffset) shakePosition = *positionOffset;
    if (angleOffset) shakeAngles = *angleOffset;
    shakePositionDecay = positionDecay;
    shakeAngleDecay = angleDecay;
}

void vornCamera_GetPovShake(tsVector3* positionOffset, tsVector3* angleOffset)
{
    if (positionOffset) *positionOffset = shakePosition;
    if (angleOffset) *angleOffset = shakeAngles;
}

void vornCamera_SetStateFlags(int flags)
{
    stateFlags = flags;
}

int vornCamera_GetStateFlags()
{
    return stateFlags;
}

float vornCamera_FocusScale(const vornThing* focus)
{
    // A script may set any size: NaN keeps the base distances, and a size beyond the far plane counts as
    // the far plane, so no distance overflows.
    if (!focus || !(focus->collideSize > VORNCAMERA_NOMINAL_SIZE)) return 1.0f;
    // The cap makes 64 / 0.025 = 2560 the largest factor.
    return std::min(focus->collideSize, VORNCAMERA_FAR) / VORNCAMERA_NOMINAL_SIZE;
}

tsMatrix34* vornCamera_GetFreeMatrix()
{
    return &freeMatrix;
}

void vornCamera_GetPovShakeDecay(float* positionDecay, float* angleDecay)
{
    if (positionDecay) *positionDecay = shakePositionDecay;
    if (angleDecay) *angleDecay = shakeAngleDecay;
}

// Stores the place without touching the view; ApplyCycle makes it take effect. A refused index
// leaves the old place.
int vornCamera_SetCycleIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof CYCLE / sizeof CYCLE[0])) return 0;
    cycleIndex = index;
    return 1;
}

#pragma once
// The engine's cameras: seven slots, six of them built-in views set up once (first person, third person,
// a camera only its holder places, an orbit view, a fixed-direction view and a free camera; slot 3 is
// never set up), the current camera with its priority, cycling between the first- and third-person
// views, each camera's focus things, and the per-frame placement of the current camera in the world:
// where it stands, which sector holds it (traced from its focus through the adjoins, pulled in front of
// walls) and a point-of-view shake that decays over time. The world render driver draws from the
// current camera.

#include "tsCamera.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsCanvas;
struct vornSector;
struct vornThing;

constexpr int32_t VORNCAMERA_EYE = 1;
constexpr int32_t VORNCAMERA_EXTERNAL = 4;
constexpr int32_t VORNCAMERA_HELD = 8; // placed by its holder: keeps the matrix it has
constexpr int32_t VORNCAMERA_ORBIT = 32;
constexpr int32_t VORNCAMERA_FIXED = 64; // looks down at its focus from one direction
constexpr int32_t VORNCAMERA_FREE = 128;

constexpr int VORNCAMERA_SLOTS = 7;
constexpr float VORNCAMERA_FOV = 90.0f;
constexpr float VORNCAMERA_NEAR = 0.015625f;
constexpr float VORNCAMERA_FAR = 64.0f;
constexpr float VORNCAMERA_ATTENUATION = 0.4f;
constexpr float VORNCAMERA_ATTENUATION_FLAT = 0.8f;
constexpr float VORNCAMERA_TRACE_RADIUS = 0.02f;
constexpr float VORNCAMERA_MAX_LEAN = 8.0f;   // degrees the eye view leans into sideways motion
constexpr float VORNCAMERA_LEAN_FACTOR = 5.0f;
constexpr float VORNCAMERA_ORBIT_SPEED = 8.0f; // degrees per second
constexpr uint32_t VORNCAMERA_STATE_NO_IDLE = 0x1; // keeps the idle orbit view from starting
// The outside views' distances (the external camera's offset and look-ahead, the orbit's radius and
// height, the fixed view's distance, the free camera's distances) are made for a focus whose collision
// size is at most this. A larger focus is seen from distances grown in proportion to its size, so the
// view keeps its shape and the camera stands as far outside the figure as it would around a focus of
// this size: a walker of collision size 0.25 is seen from ten times the base distances.
constexpr float VORNCAMERA_NOMINAL_SIZE = 0.025f;

struct vornCameraRec
{
    int32_t kind; // VORNCAMERA_ kind, 0 for a slot never set up
    uint32_t priority;
    float fov;
    float aspect;
    vornThing* primaryFocus;
    vornThing* secondaryFocus;
    vornSector* eyeSector;
    tsVector3 offset; // the external camera's place in its focus's view frame
    tsVector3 spare;
    tsMatrix34 matrix; // orientation (right, look, up) and position
    tsVector3 position;
    tsVector3 angles; // pitch, yaw, roll of the matrix
    tsCamera renderCamera;
};

// The trace that finds the camera's sector and keeps it out of walls. traceToSector follows the
// adjoins from `from` toward *to and cuts *to back to the first blocking contact; cameraTrace does the
// same with the camera's rule for things (items and weapons, and contacts at distance 0, are passed
// over). Both return the sector reached.
struct vornCameraTrace
{
    vornSector* (*traceToSector)(vornSector* sector, const tsVector3* from, tsVector3* to, float radius);
    vornSector* (*cameraTrace)(const tsVector3* from, vornSector* sector, tsVector3* to, float radius);
};

extern vornCameraRec* vornCamera_current;

int vornCamera_Startup();
void vornCamera_Shutdown();
// 0 when already open.
int vornCamera_Open(tsCanvas* canvas, float aspect);
void vornCamera_Close();
void vornCamera_ResetForLevel();

// Replaces the trace; null restores the built-in one: the collision search's trace to a sector, and the
// camera's own search.
void vornCamera_SetTrace(const vornCameraTrace* trace);
vornSector* vornCamera_TraceToSector(vornSector* sector, const tsVector3* from, tsVector3* to, float radius);
vornSector* vornCamera_CameraTrace(const tsVector3* from, vornSector* sector, tsVector3* to, float radius);

// A slot by number, or null outside 0..6.
vornCameraRec* vornCamera_GetSlot(int index);
// The slot number of a camera, or -1.
int vornCamera_GetSlotIndex(const vornCameraRec* camera);

// 0 when a current camera has a higher priority, or for a slot that was never set up.
int vornCamera_SetCurrent(vornCameraRec* camera);
void vornCamera_CycleExternal();
void vornCamera_ApplyCycle();
int vornCamera_GetCycleIndex();
vornCameraRec* vornCamera_SetFocus(vornCameraRec* camera, vornThing* primary, vornThing* secondary);
vornThing* vornCamera_GetPrimaryFocus(const vornCameraRec* camera);
vornThing* vornCamera_GetSecondaryFocus(const vornCameraRec* camera);

void vornCamera_Update(vornCameraRec* camera);
// The current camera's render camera becomes current with its matrix, and the world is drawn.
void vornCamera_ApplyCurrent();

void vornCamera_SetPovShake(const tsVector3* positionOffset, const tsVector3* angleOffset, float positionDecay,
                            float angleDecay);
void vornCamera_GetPovShake(tsVector3* positionOffset, tsVector3* angleOffset);
void vornCamera_GetPovShakeDecay(float* positionDecay, float* angleDecay);
// The place in the first/third-person cycle (0 or 1; anything else is refused with 0).
int vornCamera_SetCycleIndex(int index);
void vornCamera_SetStateFlags(int flags);
int vornCamera_GetStateFlags();

// The factor the outside views' distances of a camera focused on this thing are multiplied by: 1 for a
// focus of collision size VORNCAMERA_NOMINAL_SIZE or smaller (and for none), else size / nominal size.
float vornCamera_FocusScale(const vornThing* focus);

// The free camera's matrix (the player control's free camera writes it).
tsMatrix34* vornCamera_GetFreeMatrix();

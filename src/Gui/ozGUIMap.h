#pragma once
// The map screen, reached from the escape menu: the engine's screen map of the level drawn in
// perspective into a 520 x 320 picture, which the player zooms, rotates, tilts, pans, spins and resets
// with picture buttons held down (an idle step moves the view every 50 ms while one is held).

#include "stdMenu.h"
#include "tsMatrix.h"

enum : int
{
    OZGUIMAP_CLOSE = 1,
    OZGUIMAP_ZOOM_IN = 100,
    OZGUIMAP_ZOOM_OUT = 101,
    OZGUIMAP_ROTATE_LEFT = 102,
    OZGUIMAP_ROTATE_RIGHT = 103,
    OZGUIMAP_TILT_UP = 104,
    OZGUIMAP_TILT_DOWN = 105,
    OZGUIMAP_PAN_LEFT = 106,
    OZGUIMAP_PAN_RIGHT = 107,
    OZGUIMAP_PAN_UP = 108,
    OZGUIMAP_PAN_DOWN = 109,
    OZGUIMAP_SPIN = 110,
    OZGUIMAP_RESET = 111,
};

constexpr int OZGUIMAP_WIDTH = 520;
constexpr int OZGUIMAP_HEIGHT = 320;
constexpr int OZGUIMAP_X = 40;
constexpr int OZGUIMAP_Y = 40;
constexpr uint32_t OZGUIMAP_STEP_MS = 50;

void ozGUIMap_Startup();
void ozGUIMap_Shutdown();
// The loop's result.
int ozGUIMap_Show();

tMenuScreen* ozGUIMap_GetScreen();

// The view as it stands (tests): the camera's place, the user's angles (pitch, yaw, roll), the spin
// angles and whether it spins.
struct ozGUIMapView
{
    tsMatrix34 camera;
    tsMatrix34 map;
    tsVector3 angles;
    tsVector3 spin;
    int spinning;
    int open;
};
const ozGUIMapView* ozGUIMap_GetView();
// One idle step at a time in milliseconds with the given element id held (0: none); the screen's own
// idle callback runs it with the pressed element and the clock.
void ozGUIMap_Step(int heldId, uint32_t nowMs);
// The buttons' own handlers.
int ozGUIMap_ToggleSpin();
int ozGUIMap_Reset();

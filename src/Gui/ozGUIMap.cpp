#include "ozGUIMap.h"

#include "ozGUI.h"

#include "vornAutomap.h"
#include "vornCamera.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdWindow.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include <iterator>

namespace
{
// The view's distances (the camera's start, its steps and limits, its near and far planes and the
// depths of the colour bands) are made for a player of the cameras' nominal figure; a larger player's
// map is seen from distances grown in proportion to its collision size (vornCamera_FocusScale), as the
// outside views are, so that the map shows as much of the level around it.
constexpr float MOVE = 0.1f;
constexpr float ANGLE_STEP = 5.0f;
constexpr float NEAREST = 0.3f, FARTHEST = 10.0f;
constexpr float NEAR_PLANE = 0.2f, FAR_PLANE = 10.0f;
constexpr float TILT_LIMIT = 90.0f;
constexpr tsVector3 CAMERA_START = {0.0f, -2.0f, 0.3f};
constexpr uint32_t CANVAS_EXPLICIT = 1;
constexpr int DEPTH_SHIFT = 6;

// The screen map's settings: eleven bands of depth ahead of the camera, nearest first.
constexpr float BAND_LIMITS[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
constexpr uint32_t BAND_COLOURS[] = {24, 25, 26, 18, 10, 19, 27, 28, 20, 21, 22};
constexpr int BANDS = static_cast<int>(std::size(BAND_LIMITS));
const vornAutomapScreenSettings SETTINGS = {
    .bands = {static_cast<int32_t>(std::size(BAND_LIMITS)), BAND_LIMITS, BAND_COLOURS},
    .playerColour = 255,
    .actorColour = 1,
    .itemColour = 251,
    .weaponColour = 208,
    .otherColour = 44,
    .teamColours = {0, 56, 1, 55, 24},
};

void DrawMap(tMenuElement* element, tMenuScreen* screen, tVBuffer* buffer, int erase);
int Nothing(tMenuElement*, tMenuScreen*, int, int, int)
{
    return 0;
}
int Spin(tMenuElement*, tMenuScreen*, int, int, int)
{
    return ozGUIMap_ToggleSpin();
}
int Reset(tMenuElement*, tMenuScreen*, int, int, int)
{
    return ozGUIMap_Reset();
}
void Idle(tMenuScreen* screen);

tMenuElement Picture(int id, int bitmap, tMenuActivateFn activate)
{
    return {.kind = STDMENU_PICBUTTON, .id = id, .value = bitmap, .rect = {-1, -1, -1, -1}, .visible = 1,
            .activate = activate};
}

enum : int
{
    E_HINT,
    E_MAP,
};
tMenuElement elements[] = {
    {.kind = STDMENU_TEXT, .font = 8, .rect = {40, 360, 520, 20}, .visible = 1},
    {.kind = STDMENU_CUSTOM, .rect = {OZGUIMAP_X, OZGUIMAP_Y, OZGUIMAP_WIDTH, OZGUIMAP_HEIGHT}, .visible = 1,
     .draw = DrawMap},
    Picture(OZGUIMAP_ZOOM_IN, 25, Nothing),
    Picture(OZGUIMAP_ZOOM_OUT, 26, Nothing),
    Picture(OZGUIMAP_ROTATE_LEFT, 21, Nothing),
    Picture(OZGUIMAP_ROTATE_RIGHT, 22, Nothing),
    Picture(OZGUIMAP_TILT_UP, 23, Nothing),
    Picture(OZGUIMAP_TILT_DOWN, 24, Nothing),
    Picture(OZGUIMAP_PAN_LEFT, 27, Nothing),
    Picture(OZGUIMAP_PAN_RIGHT, 28, Nothing),
    Picture(OZGUIMAP_PAN_UP, 29, Nothing),
    Picture(OZGUIMAP_PAN_DOWN, 30, Nothing),
    Picture(OZGUIMAP_SPIN, 31, Spin),
    Picture(OZGUIMAP_RESET, 32, Reset),
    Picture(OZGUIMAP_CLOSE, 20, nullptr),
    {.kind = STDMENU_END},
};
tMenuScreen mapScreen;

ozGUIMapView view;
tVBuffer* picture;
tsCanvas* canvas;
tsCamera* camera;
bool renderOpen;
uint32_t nextButtonMs, nextSpinMs;

const vornThing* LocalPlayer()
{
    const vornWorld* world = vornWorld_current;
    return world ? world->localPlayer : nullptr;
}

tsVector3 PlayerPosition()
{
    const vornThing* player = LocalPlayer();
    return player ? player->position : tsVector3{};
}

// The view's distances are these times the nominal figure's.
float Figure()
{
    return vornCamera_FocusScale(LocalPlayer());
}

void UpdateCamera()
{
    if (!camera) return;
    tsCamera_SetCurrent(camera);
    tsCamera_Update(&view.camera);
}

// The map picture drawn again and shown at once (a redraw with erase presents its rectangle; the
// map's own draw covers the whole of it, so the erase adds nothing else): while a button is held the
// player sees the map move, on the whole screen as in a window.
void Redraw()
{
    if (stdMenu_GetCurrentScreen() == &mapScreen) stdMenu_RedrawElement(&elements[E_MAP], &mapScreen, 1);
}

void RebuildMap()
{
    const tsVector3 p = PlayerPosition();
    const tsVector3 back{-p.x, -p.y, -p.z};
    tsMatrix_BuildTranslate34(&view.map, &back);
    tsMatrix34 turn{};
    tsMatrix_BuildRotate34(&turn, &view.spin);
    tsMatrix_MultiplyLeft34(&view.map, &turn);
    tsMatrix_BuildRotate34(&turn, &view.angles);
    tsMatrix_MultiplyLeft34(&view.map, &turn);
    tsMatrix_Orthonormalize34(&view.map);
    Redraw();
}

void PlaceCameraAtStart()
{
    const tsVector3 start = tsVector_Scale(CAMERA_START, Figure());
    tsMatrix_BuildTranslate34(&view.camera, &start);
}

void MoveCamera(float x, float y, float z)
{
    const tsVector3 by{x, y, z};
    tsMatrix_PostTranslate34(&view.camera, &by);
    UpdateCamera();
    Redraw();
}

void DrawMap(tMenuElement* element, tMenuScreen*, tVBuffer* buffer, int)
{
    if (!stdWindow_active || !picture) return;
    // The pointer is off while the picture is drawn under it and back on after: the player clicks the
    // map's buttons with it.
    stdMenu_SetCursorVisible(0);
    stdDisplay_VBufferFill(picture, 0, nullptr);
    if (camera)
    {
        UpdateCamera();
        tsRender_BeginFrame();
        vornAutomap_DrawScreenMap(camera, &view.map);
        tsRender_EndFrame();
    }
    stdDisplay_VBufferCopy(buffer, picture, element->rect.x, element->rect.y, nullptr, 0);
    stdMenu_SetCursorVisible(1);
}

void Idle(tMenuScreen* screen)
{
    const tMenuElement* held = screen->pressed;
    ozGUIMap_Step(held ? held->id : 0, stdCore_host->getTimeMs());
}

void Close()
{
    vornAutomap_CloseScreenMap();
    if (camera) tsCamera_Free(camera);
    camera = nullptr;
    if (canvas) tsCanvas_Free(canvas);
    canvas = nullptr;
    if (renderOpen) tsRender_Close();
    renderOpen = false;
    if (picture) stdDisplay_VBufferFree(picture);
    picture = nullptr;
    view.open = 0;
}
} // namespace

void ozGUIMap_Startup()
{
    ozGUI_InitScreen(&mapScreen, elements, E_HINT);
    ozGUI_LocaliseScreen(&mapScreen, ozGUI_bitmaps[6]);
    mapScreen.idle = Idle;
}

void ozGUIMap_Shutdown() {}

tMenuScreen* ozGUIMap_GetScreen()
{
    return &mapScreen;
}

const ozGUIMapView* ozGUIMap_GetView()
{
    return &view;
}

int ozGUIMap_Show()
{
    tVideoFormat format{};
    format.width = OZGUIMAP_WIDTH;
    format.height = OZGUIMAP_HEIGHT;
    format.colorFormat.bitsPerPixel = 8;
    format.bytesPerRow = format.pixelsPerRow = OZGUIMAP_WIDTH;
    format.size = OZGUIMAP_WIDTH * OZGUIMAP_HEIGHT;
    picture = stdDisplay_VBufferNew(&format, 0, 0, stdMenu_GetPalette());
    if (picture) stdDisplay_VBufferFill(picture, 0, nullptr);
    view = ozGUIMapView{};
    // Without the render library the screen runs without its picture.
    if (picture && tsRender_Open(0))
    {
        renderOpen = true;
        canvas = tsCanvas_New(CANVAS_EXPLICIT, picture, nullptr, 0, 0, OZGUIMAP_WIDTH - 1, OZGUIMAP_HEIGHT - 1,
                              DEPTH_SHIFT);
        const float figure = Figure();
        camera = canvas ? tsCamera_New(90.0f, 1, NEAR_PLANE * figure, FAR_PLANE * figure, 1.0f) : nullptr;
        if (camera) tsCamera_SetCanvas(camera, canvas);
        float limits[BANDS];
        for (int i = 0; i < BANDS; ++i)
            limits[i] = BAND_LIMITS[i] * figure;
        vornAutomapScreenSettings settings = SETTINGS;
        settings.bands.limits = limits;
        vornAutomap_OpenScreenMap(&settings);
        PlaceCameraAtStart();
        RebuildMap();
        UpdateCamera();
        view.open = 1;
    }
    nextButtonMs = nextSpinMs = stdCore_host->getTimeMs();
    const int result = stdMenu_RunScreen(&mapScreen);
    Close();
    return result;
}

void ozGUIMap_Step(int heldId, uint32_t nowMs)
{
    if (heldId >= OZGUIMAP_ZOOM_IN && heldId <= OZGUIMAP_PAN_DOWN)
    {
        if (static_cast<int32_t>(nowMs - nextButtonMs) < 0) return;
        nextButtonMs = nowMs + OZGUIMAP_STEP_MS;
        const float figure = Figure(), step = MOVE * figure;
        const float ahead = -view.camera.pos.y;
        switch (heldId)
        {
        case OZGUIMAP_ZOOM_IN:
            if (ahead > NEAREST * figure) MoveCamera(0.0f, step, 0.0f);
            break;
        case OZGUIMAP_ZOOM_OUT:
            if (ahead < FARTHEST * figure) MoveCamera(0.0f, -step, 0.0f);
            break;
        case OZGUIMAP_ROTATE_LEFT:
            view.angles.y += ANGLE_STEP;
            RebuildMap();
            break;
        case OZGUIMAP_ROTATE_RIGHT:
            view.angles.y -= ANGLE_STEP;
            RebuildMap();
            break;
        case OZGUIMAP_TILT_UP:
            if (view.angles.x > -TILT_LIMIT) view.angles.x -= ANGLE_STEP;
            RebuildMap();
            break;
        case OZGUIMAP_TILT_DOWN:
            if (view.angles.x < TILT_LIMIT) view.angles.x += ANGLE_STEP;
            RebuildMap();
            break;
        case OZGUIMAP_PAN_LEFT:
            MoveCamera(step, 0.0f, 0.0f);
            break;
        case OZGUIMAP_PAN_RIGHT:
            MoveCamera(-step, 0.0f, 0.0f);
            break;
        case OZGUIMAP_PAN_UP:
            MoveCamera(0.0f, 0.0f, -step);
            break;
        default:
            MoveCamera(0.0f, 0.0f, step);
            break;
        }
        return;
    }
    if (view.spinning && static_cast<int32_t>(nowMs - nextSpinMs) >= 0)
    {
        view.spin.y += ANGLE_STEP;
        RebuildMap();
        nextSpinMs = nowMs + OZGUIMAP_STEP_MS;
    }
}

int ozGUIMap_ToggleSpin()
{
    view.spinning = !view.spinning;
    return 0;
}

int ozGUIMap_Reset()
{
    PlaceCameraAtStart();
    view.angles = {};
    view.spin = {};
    UpdateCamera();
    RebuildMap();
    return 0;
}

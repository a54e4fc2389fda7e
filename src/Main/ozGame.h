#pragma once
// The play display: while a level is shown it owns the screen: the chosen display device and mode,
// the 3-D device or the software depth buffer, the render library and the view canvas. It draws each
// frame in a fixed order with the statistics line, and serves the hot keys that grow and shrink the
// view, step the gamma and take screenshots.

#include "stdHooks.h"
#include <cstdint>

struct tsCanvas;
struct tVBuffer;

constexpr int OZGAME_NUM_VIEW_SIZES = 11;
constexpr int OZGAME_NUM_GAMMA = 10;
constexpr int OZGAME_FULL_VIEW = 10;
constexpr int OZGAME_SCREENSHOT_MAX = 999;
constexpr int OZGAME_FILL_COLOR = 0; // what the play display shows where nothing is drawn

struct ozViewSize
{
    uint32_t width;
    uint32_t height;
    float centreX;
    float centreY;
};

// The player's display choices: one record written by the display setup pages, read here.
struct ozDisplaySettingsRecord
{
    int deviceIndex;
    int modeIndex;
    int device3D;
    uint8_t deviceGuid[16];
    uint8_t device3DGuid[16];
    int b3DAccel;
    int viewSize; // 0..10
    ozViewSize viewSizes[OZGAME_NUM_VIEW_SIZES];
    int gammaLevel; // 0..9
    int minTextureDimension;
    int geometryMode;
    int lightingMode;
    int textureMode;
    int bNoPageFlip;
    int bSysBackbuffer;
    int clearDisplay;
};
extern ozDisplaySettingsRecord ozDisplaySettings;

// The defaults start-up sets before the settings are read.
void ozGame_SetDefaultSettings();

int ozGame_Startup();
void ozGame_Shutdown();
// Opens the play display with the palette (768 bytes); 1 or 0 (what opened stays open).
int ozGame_Open(const uint8_t* palette);
void ozGame_Close();
void ozGame_Redraw();
void ozGame_DrawFrame();
int ozGame_SetViewRect();
void ozGame_GrowView();
void ozGame_ShrinkView();
void ozGame_CycleGamma();
void ozGame_Screenshot();
void ozGame_BuildViewSizes(int width, int height, ozViewSize* table);
// Restores the settings from the last ones that opened (the play state's retry).
void ozGame_RestoreLastGood();
// The current settings become the ones the retry restores (start-up, before any display opened).
void ozGame_KeepAsLastGood();

int ozGame_IsOpen();
int ozGame_IsHardware();
tsCanvas* ozGame_GetCanvas();
tVBuffer* ozGame_GetDrawBuffer();
// The play display as the state machine drives it.
struct tOzPlayDisplay;
const tOzPlayDisplay* ozGame_PlayDisplay();

// The path of the last screenshot written ("" before the first).
const char* ozGame_LastScreenshot();
// The screenshot number the next search starts from.
int ozGame_GetScreenshotNumber();
void ozGame_SetScreenshotNumber(int number);

// What the frame draws beside the world, registered by the modules that own it (the message lines,
// the head-up display, the inventory bar, the first-person weapon); null slots draw nothing.
struct tOzFrameHooks
{
    void (*drawWorld)(); // the engine's frame into the current canvas
    void (*drawWeapon)();
    void (*updateOverlays)(); // message lines rendered, inventory and head-up display state
    void (*drawOverlays)();   // head-up display, message lines, inventory bar
    void (*setStatsLine)(const char* text); // message line 100
    void (*open)();  // inventory bar, head-up display, message lines
    void (*close)();
};
inline constexpr stdHookSlot OZGAME_FRAME_SLOTS[] = {
    STD_HOOK(tOzFrameHooks, drawWorld),
    STD_HOOK(tOzFrameHooks, drawWeapon),
    STD_HOOK(tOzFrameHooks, updateOverlays),
    STD_HOOK(tOzFrameHooks, drawOverlays),
    STD_HOOK(tOzFrameHooks, setStatsLine),
    STD_HOOK(tOzFrameHooks, open),
    STD_HOOK(tOzFrameHooks, close),
};
inline constexpr stdHookTable ozGame_frameTable = STD_HOOK_TABLE("tOzFrameHooks", tOzFrameHooks, OZGAME_FRAME_SLOTS);
static_assert(stdHooks_Covers(ozGame_frameTable));
void ozGame_SetFrameHooks(const tOzFrameHooks* hooks);
const tOzFrameHooks* ozGame_GetFrameHooks();

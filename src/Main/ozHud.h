#pragma once
// The head-up display: what the player sees over the 3-D view in play. Two status panels in the
// bottom corners (shields and health; ammunition, force energy, battery and field light), the
// crosshair, the target marker scripts put on a thing, the overlay map (the engine draws it with the
// settings given here), the multiplayer score tables, and the chat line through which the player talks
// to the others or types console commands. With -noHUD every entry point returns at once (start-up and
// open report success).

#include <cstdint>

struct tFont;
struct tsCanvas;
struct tVBuffer;
struct vornThing;

constexpr int OZHUD_CHAT_SIZE = 128; // 127 characters and a terminator
constexpr int OZHUD_STATUS_LINE = 102;
constexpr int OZHUD_CHAT_LINE = 103;
constexpr int OZHUD_NO_AMMO = -999;
constexpr int OZHUD_SCORE_ROWS = 8;
constexpr int OZHUD_TEAMS = 5;
constexpr int OZHUD_CHAT_ALL = -1;
constexpr int OZHUD_CHAT_COMMAND = -2;
constexpr uint32_t OZHUD_NO_HUD_TYPE_FLAG = 0x800000; // a local player's thing that hides the display

int ozHud_Startup();
void ozHud_Shutdown();
// 0 when already open; otherwise the fonts and bitmaps (fatal when missing), the colours, the overlay
// map's settings and the panels' places; 1.
int ozHud_Open();
void ozHud_Close();
// Per frame: before the world is drawn, then after it.
void ozHud_ClearBehind();
void ozHud_Draw();
// The level closes: a target thing of that level is forgotten.
void ozHud_LevelClosed();

void ozHud_OpenChat();
void ozHud_ChatKey(char16_t c);
void ozHud_CloseChat();
void ozHud_RedrawChat();
int ozHud_ChatIsOpen();
// The typed text and mode of the chat line (tests and the prompt).
const char* ozHud_GetChatText();
int ozHud_GetChatMode();

// The target marker. The thing is kept by index and signature: a thing freed or reused since shows no
// marker.
void ozHud_SetTarget(vornThing* thing);
void ozHud_EndTarget();
// Palette indices from a script: each is held to 0..255.
void ozHud_SetTargetColors(int c1, int c2, int c3);
void ozHud_GetTargetColors(int out[3]);
vornThing* ozHud_GetTarget();
// The three circles' radii at a game time (seconds).
void ozHud_TargetRadii(float seconds, float radii[3]);

void ozHud_StepScores();
int ozHud_GetScoreMode();
int ozHud_GetScoreFirstRow();
// The rows the player table shows from its first row (at most OZHUD_SCORE_ROWS).
int ozHud_GetScoreRowsShown();

// The ammunition shown for the thing's current weapon, or OZHUD_NO_AMMO.
int ozHud_GetAmmo(const vornThing* thing);
// The ammunition's text: ":::" for none, else at least three digits.
void ozHud_FormatAmmo(int ammo, char* out, int size);
// The frame of a gauge of `frames` frames for numerator / denominator of its range (integer division):
// the last frame for a denominator of 0 or less, -1 (nothing drawn) for a gauge without frames.
int ozHud_GaugeFrame(int numerator, int denominator, int frames);

struct ozHudCrosshair
{
    int x, y;         // centre
    int outer, inner; // arm ends from the centre
};
ozHudCrosshair ozHud_Crosshair(int displayWidth, int displayHeight, float viewCentreX, float viewCentreY);
// The crosshair's four arms on the view canvas of a display of that size, when the option is on, the
// current camera is the first-person one and the thing (the local player's) is not dead.
void ozHud_DrawCrosshair(tsCanvas* canvas, int displayWidth, int displayHeight, const vornThing* thing);
// The score table of the current score mode in the font, its box's left edge at x (nothing in mode 0).
void ozHud_DrawScores(tVBuffer* screen, const tFont* font, int x);

// Where the panels stand on the display (after open).
struct ozHudLayout
{
    int leftX, leftY, leftWidth, leftHeight;
    int rightX, rightY, rightWidth, rightHeight;
};
const ozHudLayout* ozHud_GetLayout();

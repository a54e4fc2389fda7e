#pragma once
// The level map, in two forms: the overlay map drawn flat over the play view while the player has it
// toggled on, and the map screen's map drawn in perspective through a camera of the game's map menu.
// Both walk the sectors from the local player's sector through adjoins, draw only sectors that have
// been seen (unless the map mode flags say otherwise), colour lines by height bands that the game
// supplies, and mark the player and, by the map mode flags, other things.

#include "tsMatrix.h"

#include <cstdint>

struct tsCamera;
struct tsCanvas;
struct vornSector;
struct vornSurface;
struct vornThing;

constexpr int VORNAUTOMAP_MAX_BANDS = 16;
constexpr int VORNAUTOMAP_TEAMS = 5;
constexpr float VORNAUTOMAP_START_SCALE = 100.0f;
constexpr float VORNAUTOMAP_MIN_SCALE = 10.0f;
constexpr float VORNAUTOMAP_MAX_SCALE = 300.0f;
// The map screen draws a sector only while fewer than this many sectors lie on the walk's path.
constexpr int VORNAUTOMAP_SCREEN_DEPTH = 20;
constexpr uint32_t VORNAUTOMAP_DOTTED = 0xCCCCCCCCu;

// Map mode flags (the mode block's sixth word).
constexpr uint32_t VORNAUTOMAP_UNSEEN = 0x2;
constexpr uint32_t VORNAUTOMAP_PLAYERS = 0x4;
constexpr uint32_t VORNAUTOMAP_ACTORS = 0x8;
constexpr uint32_t VORNAUTOMAP_ITEMS = 0x10;
constexpr uint32_t VORNAUTOMAP_WEAPONS = 0x20;
constexpr uint32_t VORNAUTOMAP_ALL_THINGS = 0x40;

// A sector the walk passes through without drawing it.
constexpr uint32_t VORNAUTOMAP_SECTOR_WALK_ONLY = 0x10;
// Things never marked: removed, not drawn or dormant.
constexpr uint32_t VORNAUTOMAP_THING_HIDDEN = 0x80012;

// The height bands: count limits (|height| below limit[b] picks band b, nearest first) and a colour each.
struct vornAutomapBands
{
    int32_t count; // 1..VORNAUTOMAP_MAX_BANDS
    const float* limits;
    const uint32_t* colours;
};

struct vornAutomapOverlaySettings
{
    vornAutomapBands bands;
    uint32_t playerColour, playerHeadingColour;
    uint32_t actorColour, actorHeadingColour;
    uint32_t itemColour, weaponColour, otherColour;
    int32_t rotateWithPlayer; // 1: the player's heading points up; 0: the world's y axis does
    uint32_t teamColours[VORNAUTOMAP_TEAMS];
};

struct vornAutomapScreenSettings
{
    vornAutomapBands bands;
    uint32_t playerColour, actorColour, itemColour, weaponColour, otherColour;
    uint32_t teamColours[VORNAUTOMAP_TEAMS];
};

int vornAutomap_Startup();
void vornAutomap_Shutdown();

// The settings are copied (bands too). 0, leaving the map closed, for a band count outside
// 1..VORNAUTOMAP_MAX_BANDS, missing arrays or a limit that is not a finite number.
int vornAutomap_OpenOverlay(const vornAutomapOverlaySettings* settings);
void vornAutomap_CloseOverlay(); // hides it too
void vornAutomap_Toggle();
// Open and toggled on.
int vornAutomap_IsShown();
// Only while shown: step = max(1, (scale - 10) / 290 x 20), the scale kept within 10..300.
void vornAutomap_ZoomIn();
void vornAutomap_ZoomOut();
float vornAutomap_GetScale();
void vornAutomap_SetScale(float scale);
// The overlay's scale is made for a player of the cameras' nominal figure (VORNCAMERA_NOMINAL_SIZE): a
// larger player sees the map drawn smaller in proportion to its collision size, as the outside views
// stand farther off, so that the map keeps its shape around the figure. The overlay draws this many
// pixels a world unit around the given player (the scale itself for a player of the nominal size or
// smaller, and for none).
float vornAutomap_PixelsPerUnit(const vornThing* player);
// Nothing unless open and shown.
void vornAutomap_DrawOverlay(tsCanvas* canvas);

int vornAutomap_OpenScreenMap(const vornAutomapScreenSettings* settings);
void vornAutomap_CloseScreenMap();
// Through the given camera (made current by the caller), the world placed by the placement matrix.
void vornAutomap_DrawScreenMap(tsCamera* camera, const tsMatrix34* placement);

// How the overlay classes the edge from vertex a to vertex b of a floor of the sector: 1 a wall line,
// 0 not drawn (the floor goes on), 2 a drop or ledge.
int vornAutomap_ClassifyFloorEdge(const vornSector* sector, const vornSurface* floor, int a, int b);
// The band of a height (|height| below the first limit that holds), or -1 when none does.
int vornAutomap_Band(const vornAutomapBands* bands, float height);

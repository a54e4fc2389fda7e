#pragma once
// Player control: the first control handler. It turns, pitches and moves the local player's thing
// from the control functions, activates, toggles and zooms the overlay map, offers the restart after
// death, and in developer mode flies a free camera around the player.

#include "stdHooks.h"
#include <cstdint>

struct vornThing;

constexpr int VORNPLAYERCONTROL_FREE_CAMERA = 6;
constexpr float VORNPLAYERCONTROL_SLIDE_FACTOR = 0.7f;
constexpr float VORNPLAYERCONTROL_PITCH_RATE = 90.0f;   // degrees per second at full deflection
constexpr float VORNPLAYERCONTROL_CENTER_RATE = 180.0f; // degrees per second of centring
constexpr uint32_t VORNPLAYERCONTROL_SLOW_SURFACES = 0x120000;
constexpr uint32_t VORNPLAYERCONTROL_MAP_FLAGS = 0x42;
constexpr float VORNPLAYERCONTROL_SELF_DAMAGE = 200.0f;

// What player control needs of modules outside the engine core (the automap, the console); each slot
// may be null.
struct vornPlayerControlHooks
{
    void (*mapToggle)();
    void (*mapZoomIn)();
    void (*mapZoomOut)();
    void (*showMessage)(const char16_t* text);
    void (*playAlert)();
};
inline constexpr stdHookSlot VORNPLAYERCONTROL_HOOK_SLOTS[] = {
    STD_HOOK(vornPlayerControlHooks, mapToggle),
    STD_HOOK(vornPlayerControlHooks, mapZoomIn),
    STD_HOOK(vornPlayerControlHooks, mapZoomOut),
    STD_HOOK(vornPlayerControlHooks, showMessage),
    STD_HOOK(vornPlayerControlHooks, playAlert),
};
inline constexpr stdHookTable vornPlayerControl_hookTable = STD_HOOK_TABLE("vornPlayerControlHooks", vornPlayerControlHooks, VORNPLAYERCONTROL_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornPlayerControl_hookTable));

void vornPlayerControl_SetHooks(const vornPlayerControlHooks* hooks);
const vornPlayerControlHooks* vornPlayerControl_GetHooks();
// Puts the free camera back where it starts: behind, close.
void vornPlayerControl_Reset();
int vornPlayerControl_HandleControls(vornThing* thing, float frameSeconds);
// The head pitch of an actor, kept within its limits, through the actor's head setter (which bends the
// neck joints of its puppet).
void vornPlayerControl_SetHeadPitch(vornThing* thing, float pitch);

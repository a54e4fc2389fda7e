#pragma once
// The local player's weapons. The weapon scripts read these option words (bit sets) to decide what a
// pickup selects, switches and reloads; the player profile stores them. The fire control, selection
// and repeat-fire state join this module with the combat work.

#include <cstdint>

struct vornWeaponOptions
{
    int32_t autoPickup;
    int32_t autoSwitch;
    int32_t autoReload;
    int32_t multiAutoPickup;
    int32_t multiAutoSwitch;
    int32_t multiAutoReload;
    int32_t autoAim;
};
extern vornWeaponOptions vornWeapon_options;

// The defaults: 1, 3, 0, 15, 3, 3, 1 (at engine start-up and when a new player is made).
void vornWeapon_SetDefaults();

// The seven option lines of a player profile ("autoPickup %d" .. "autoAim %d"), on the text data-file
// module's open output file; 1, or 0 when a write fails.
int vornWeapon_WriteConfig();
// The next seven lines of its open input file, in the same order; the first line that is not the
// expected one (or a missing one) returns 0 and keeps the options read before it.
int vornWeapon_ReadConfig();

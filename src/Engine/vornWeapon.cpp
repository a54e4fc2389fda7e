#include "vornWeapon.h"

vornWeaponOptions vornWeapon_options;

void vornWeapon_SetDefaults()
{
    vornWeapon_options = {1, 3, 0, 15, 3, 3, 1};
}

#include "vornNetWorld.h"

void vornNetWorld_Register() {}

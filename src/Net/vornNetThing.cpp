#include "vornNetThing.h"

void vornNetThing_Register() {}

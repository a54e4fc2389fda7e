#include "vornNetCog.h"

void vornNetCog_Register() {}

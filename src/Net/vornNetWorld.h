#pragma once
#include "vornNetMsg.h"

// Puts this module's handlers into the stream's table (the stream's start-up calls it).
void vornNetWorld_Register();

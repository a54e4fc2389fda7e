/*
 * Holds the one shared mode block and resets it whole.
 */
#include "vornMode.h"

vornModeBlock vornMode_block;

void vornMode_Clear()
{
    vornMode_block = vornModeBlock{};
}

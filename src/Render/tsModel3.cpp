#include "tsModel3.h"

namespace
{
uint32_t thingsDrawn;
} // namespace

void tsModel3_NewFrame()
{
    thingsDrawn = 0;
}

uint32_t tsModel3_GetThingsDrawn()
{
    return thingsDrawn;
}

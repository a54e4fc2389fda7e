#pragma once
// 3D models. For now the module holds the count of model things drawn in the current frame, which
// the render core resets at open, at every frame begin and on request.

#include <cstdint>

// Resets the drawn-things counter.
void tsModel3_NewFrame();
uint32_t tsModel3_GetThingsDrawn();

#pragma once
// The polygon queue between the drawing code and the rasterisers.

// Draws and empties the queue; nothing happens when it is empty.
void tsCache_Flush();

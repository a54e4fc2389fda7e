#include "tsCache.h"

// Nothing can be queued yet, so a flush has nothing to draw.
void tsCache_Flush() {}

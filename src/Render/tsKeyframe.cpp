#include "tsKeyframe.h"

#include "tsRender.h"

#include "stdString.h"

namespace
{
tsKeyframeLoadHook loadHook;
tsKeyframeFreeHook freeHook;
} // namespace

tsKeyframeLoadHook tsKeyframe_RegisterLoader(tsKeyframeLoadHook hook)
{
    const tsKeyframeLoadHook previous = loadHook;
    loadHook = hook;
    return previous;
}

tsKeyframeFreeHook tsKeyframe_RegisterUnloader(tsKeyframeFreeHook hook)
{
    const tsKeyframeFreeHook previous = freeHook;
    freeHook = hook;
    return previous;
}

tsKeyframe* tsKeyframe_Load(const char* name)
{
    if (loadHook) return loadHook(name);
    return nullptr;
}

int tsKeyframe_LoadEntry(const char*, tsKeyframe* keyframe)
{
    if (keyframe) tsKeyframe_Init(keyframe);
    return 0;
}

void tsKeyframe_Free(tsKeyframe* keyframe)
{
    if (!keyframe) return;
    if (freeHook)
    {
        freeHook(keyframe);
        return;
    }
    tsKeyframe_FreeEntry(keyframe);
    tsRender_Free(keyframe);
}

void tsKeyframe_FreeEntry(tsKeyframe* keyframe)
{
    if (!keyframe) return;
    if (keyframe->nodes)
        for (int32_t i = 0; i < keyframe->nodeCount; ++i)
            tsRender_Free(keyframe->nodes[i].entries);
    tsRender_Free(keyframe->nodes);
    keyframe->nodes = nullptr;
    keyframe->nodeCount = 0;
}

void tsKeyframe_Init(tsKeyframe* keyframe)
{
    *keyframe = tsKeyframe{};
    stdString_SafeCopy(keyframe->name, "UNKNOWN", sizeof keyframe->name);
}

int tsKeyframe_Write(const char*, const tsKeyframe*, const char*)
{
    return 0;
}

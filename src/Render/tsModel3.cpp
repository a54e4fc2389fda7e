#include "tsModel3.h"

#include "tsMaterial.h"
#include "tsPuppet.h"
#include "tsRender.h"
#include "tsThing.h"

#include "stdString.h"

namespace
{
uint32_t thingsDrawn;
tsModel3LoadHook loadHook;
tsModel3FreeHook freeHook;
} // namespace

tsModel3LoadHook tsModel3_RegisterLoader(tsModel3LoadHook hook)
{
    const tsModel3LoadHook previous = loadHook;
    loadHook = hook;
    return previous;
}

tsModel3FreeHook tsModel3_RegisterUnloader(tsModel3FreeHook hook)
{
    const tsModel3FreeHook previous = freeHook;
    freeHook = hook;
    return previous;
}

tsModel3* tsModel3_Load(const char* name)
{
    if (loadHook) return loadHook(name, 0);
    return nullptr;
}

int tsModel3_LoadEntry(const char*, tsModel3* model)
{
    if (model) tsModel3_Init(model);
    return 0;
}

int tsModel3_Free(tsModel3* model)
{
    if (!model) return 0;
    if (freeHook)
    {
        freeHook(model);
        return 1;
    }
    tsModel3_FreeEntryWithMaterials(model);
    tsRender_Free(model);
    return 1;
}

void tsModel3_FreeEntry(tsModel3*) {}

void tsModel3_FreeEntryWithMaterials(tsModel3* model)
{
    tsModel3_FreeEntry(model);
}

void tsModel3_Init(tsModel3* model)
{
    *model = tsModel3{};
    stdString_SafeCopy(model->name, "UNKNOWN", sizeof model->name);
}

tsHierarchyNode* tsModel3_FindNode(const char*, tsModel3*)
{
    return nullptr;
}

void tsModel3_NewFrame()
{
    thingsDrawn = 0;
}

uint32_t tsModel3_GetThingsDrawn()
{
    return thingsDrawn;
}

int tsModel3_Write(const char*, const tsModel3*, const char*)
{
    return 0;
}

int tsModel3_Validate(const tsModel3*)
{
    return 1;
}

tsGeoset* tsModel3_ChooseGeoset(tsModel3* model, int32_t geosetOverride)
{
    if (!model) return nullptr;
    if (geosetOverride >= 0 && geosetOverride < model->geosetCount) return &model->geosets[geosetOverride];
    if (model->defaultGeoset >= 0 && model->defaultGeoset < model->geosetCount)
        return &model->geosets[model->defaultGeoset];
    return nullptr;
}

void tsModel3_CalcDerived(tsModel3* model)
{
    tsModel3_CalcRadius(model);
    tsModel3_CalcFaceNormals(model);
    tsModel3_CalcVertexNormals(model);
}

void tsModel3_CalcRadius(tsModel3*) {}
void tsModel3_CalcFaceNormals(tsModel3*) {}
void tsModel3_CalcVertexNormals(tsModel3*) {}

int tsModel3_GetJointMatrix(tsThing* thing, const tsMatrix34* placement, int node, tsMatrix34* out)
{
    if (!thing || !out || thing->kind != TS_THING_MODEL || !thing->model || !thing->joints) return 0;
    if (node < 0 || node >= thing->model->nodeCount) return 0;
    if (thing->jointStamp != tsRender_GetFrameStamp()) tsPuppet_BuildJoints(thing, placement);
    *out = thing->joints[node];
    return 1;
}

/*
 * Keeps the record that ties a visible object to what draws it. A setter stores the object and its
 * kind, and tsThing_Draw dispatches on that kind. For models, tsThing_SetModel also allocates
 * three parallel arrays indexed by node, and tsThing_BuildNodeMatrices later turns the local
 * matrices in joints into matrices in the parent's frame, in place. The thing owns those arrays
 * and its mixer, but not the object it shows.
 */
#include "tsThing.h"

#include "tsBeam.h"
#include "tsModel3.h"
#include "tsParticle.h"
#include "tsPuppet.h"
#include "tsRender.h"
#include "tsSprite.h"

#include <cstring>

namespace
{
void FreeJointArrays(tsThing* thing)
{
    tsRender_Free(thing->joints);
    tsRender_Free(thing->extraAngles);
    tsRender_Free(thing->hidden);
    // The null pointers keep a later call from freeing the same blocks twice, and a null joints
    // makes tsThing_BuildNodeMatrices return at once.
    thing->joints = nullptr;
    thing->extraAngles = nullptr;
    thing->hidden = nullptr;
}
} // namespace

tsThing* tsThing_New(void* owner)
{
    auto* thing = static_cast<tsThing*>(tsRender_Alloc(sizeof(tsThing)));
    if (thing) tsThing_Init(thing, owner);
    return thing;
}

// The whole record is overwritten and nothing is freed, so it must not hold joint arrays or a
// mixer at this point.
int tsThing_Init(tsThing* thing, void* owner)
{
    *thing = tsThing{};
    thing->celOverride = -1;
    thing->geosetOverride = -1;
    thing->baseGeometryMode = thing->geometryMode = TS_GEOMETRY_TEXTURE;
    thing->baseLightingMode = thing->lightingMode = TS_LIGHTING_GOURAUD;
    thing->baseTextureMode = thing->textureMode = 2;
    thing->owner = owner;
    return 1;
}

int tsThing_SetModel(tsThing* thing, tsModel3* model)
{
    // The old arrays are sized for the previous model's node count, so they go before the new
    // model is stored.
    FreeJointArrays(thing);
    thing->kind = TS_THING_MODEL;
    thing->model = model;
    thing->geosetOverride = -1;
    const int32_t count = model && model->nodes ? model->nodeCount : 0;
    // A null model or one without nodes is a success that leaves the thing with no joint arrays.
    if (count <= 0) return 1;

    const size_t n = static_cast<size_t>(count);
    thing->joints = static_cast<tsMatrix34*>(tsRender_Alloc(sizeof(tsMatrix34) * n));
    thing->extraAngles = static_cast<tsVector3*>(tsRender_Alloc(sizeof(tsVector3) * n));
    thing->hidden = static_cast<int32_t*>(tsRender_Alloc(sizeof(int32_t) * n));
    // All three arrays or none: code that finds joints set may index the other two as well.
    if (!thing->joints || !thing->extraAngles || !thing->hidden)
    {
        FreeJointArrays(thing);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        tsHierarchyNode& node = model->nodes[i];
        // This writes to the model, not the thing, so everything sharing the model sees the base
        // matrix rebuilt from the node's own rot and pos.
        tsMatrix_BuildFromAnglesAndPos34(&node.baseMatrix, &node.rot, &node.pos);
        thing->joints[i] = node.baseMatrix;
        thing->extraAngles[i] = tsVector3{};
        thing->hidden[i] = 0;
    }
    return 1;
}

int tsThing_SetCamera(tsThing* thing, tsCamera* camera)
{
    thing->kind = TS_THING_CAMERA;
    thing->camera = camera;
    return 1;
}

int tsThing_SetSprite(tsThing* thing, tsSprite* sprite)
{
    // Joint arrays from an earlier model stay allocated until tsThing_SetModel or
    // tsThing_FreeEntry runs.
    thing->kind = TS_THING_SPRITE;
    thing->sprite = sprite;
    thing->celOverride = -1;
    return 1;
}

int tsThing_SetParticles(tsThing* thing, tsParticle* cloud)
{
    thing->kind = TS_THING_PARTICLES;
    thing->particles = cloud;
    return 1;
}

int tsThing_SetBeam(tsThing* thing, tsBeam* beam)
{
    thing->kind = TS_THING_BEAM;
    thing->beam = beam;
    thing->celOverride = -1;
    return 1;
}

int tsThing_Draw(tsThing* thing, const tsMatrix34* placement)
{
    if (!thing || !placement || tsRender_GetMaxGeometryMode() <= TS_GEOMETRY_NONE) return 0;
    switch (thing->kind)
    {
    case TS_THING_MODEL: return tsModel3_DrawThing(thing, placement);
    case TS_THING_SPRITE: return thing->sprite ? tsSprite_Draw(thing, placement) : 0;
    case TS_THING_PARTICLES: return thing->particles ? tsParticle_Draw(thing, placement) : 0;
    case TS_THING_BEAM: return thing->beam ? tsBeam_Draw(thing, placement) : 0;
    default: return 0; // cameras and the reserved kind are never drawn
    }
}

void tsThing_FreeEntry(tsThing* thing)
{
    if (!thing) return;
    FreeJointArrays(thing);
    if (thing->puppet)
    {
        tsPuppet_Free(thing->puppet);
        thing->puppet = nullptr;
    }
}

int tsThing_Free(tsThing* thing)
{
    if (!thing) return 0;
    // Must come first, since the pointers to free are read from the record.
    tsThing_FreeEntry(thing);
    tsRender_Free(thing);
    return 1;
}

// Each joint goes in local and comes out relative to parent, so the local matrices must be
// refreshed before another walk or the parents are applied twice. The hide flag is tested for
// children only, not for the node passed in.
void tsThing_BuildNodeMatrices(tsThing* thing, tsHierarchyNode* node, const tsMatrix34* parent)
{
    if (!thing || !node || !parent || !thing->joints || thing->kind != TS_THING_MODEL || !thing->model) return;
    const tsModel3* model = thing->model;
    if (node->index < 0 || node->index >= model->nodeCount) return;

    tsMatrix34* joint = &thing->joints[node->index];
    // A copy, because joint is also where the product is written.
    tsMatrix34 local = *joint;
    tsMatrix_PreTranslate34(&local, &node->pivot);
    // The parent's matrix already includes the parent's pivot, so it is taken off here to count
    // once. With a parent pivot of z 2 and no pivot of its own, a child at z 5 enters the product
    // at z 3.
    if (node->parent) tsVector_Sub3Acc(&local.pos, &node->parent->pivot);
    tsMatrix_Multiply34(joint, parent, &local);

    // The loader proved the hierarchy a tree whose chains are as long as their child counts, so this
    // walk ends; the count still bounds it for records built by hand.
    tsHierarchyNode* child = node->child;
    for (int32_t i = 0; i < node->childCount && child; ++i, child = child->sibling)
        if (child->index >= 0 && child->index < model->nodeCount && !thing->hidden[child->index])
            tsThing_BuildNodeMatrices(thing, child, joint);
}

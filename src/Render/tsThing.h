#pragma once
// Render things: what a visible object of the world looks like (a model, a sprite, a particle cloud
// or a beam), the render modes it asks for and, for a model, one joint matrix per hierarchy node. A
// model thing may carry a track mixer (tsPuppet) that animates those joints.

#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsModel3;
struct tsCamera;
struct tsSprite;
struct tsParticle;
struct tsBeam;
struct tsPuppet;
struct tsHierarchyNode;

constexpr int32_t TS_THING_NONE = 0;
constexpr int32_t TS_THING_MODEL = 1;
constexpr int32_t TS_THING_CAMERA = 2; // never drawn
constexpr int32_t TS_THING_RESERVED = 3; // never drawn
constexpr int32_t TS_THING_SPRITE = 4;
constexpr int32_t TS_THING_PARTICLES = 5;
constexpr int32_t TS_THING_BEAM = 6;

// Clip states the engine stores before drawing.
constexpr int32_t TS_THING_CLIP_INSIDE = 0;
constexpr int32_t TS_THING_CLIP_CROSSING = 1;
constexpr int32_t TS_THING_CLIP_OUTSIDE = 2;

struct tsThing
{
    int32_t kind; // TS_THING_
    union
    {
        void* object; // whatever the kind draws
        tsModel3* model;
        tsCamera* camera;
        tsSprite* sprite;
        tsParticle* particles;
        tsBeam* beam;
    };
    int32_t baseGeometryMode; // the modes the thing asks for; the engine derives the current ones
    int32_t baseLightingMode;
    int32_t baseTextureMode;
    tsPuppet* puppet;     // owned by the thing, or null
    int32_t jointsFrozen; // while nonzero the joint matrices are not rebuilt
    uint32_t jointStamp;  // render frame stamp of the last build
    tsMatrix34* joints;   // one per hierarchy node (model kind)
    tsVector3* extraAngles; // per node, turns the node in its own frame after animation
    int32_t* hidden;        // per node, nonzero hides the node and its subtree
    int32_t celOverride;    // -1: none (sprites and beams)
    int32_t geosetOverride; // -1: the model's default geoset
    int32_t geometryMode;   // the modes in effect; they clamp what is drawn
    int32_t lightingMode;
    int32_t textureMode;
    int32_t clipState; // TS_THING_CLIP_
    void* owner;       // the world thing, handed to track callbacks
};

tsThing* tsThing_New(void* owner);
// Kind none, no object, no mixer, no joints, overrides -1, modes texture / gouraud / perspective.
// Returns 1.
int tsThing_Init(tsThing* thing, void* owner);
// Joint matrices, extra angles and hide flags for every node, and every node's base matrix. 0 when an
// array cannot be allocated (the thing then keeps no joint arrays).
int tsThing_SetModel(tsThing* thing, tsModel3* model);
int tsThing_SetCamera(tsThing* thing, tsCamera* camera);
int tsThing_SetSprite(tsThing* thing, tsSprite* sprite);
int tsThing_SetParticles(tsThing* thing, tsParticle* cloud);
int tsThing_SetBeam(tsThing* thing, tsBeam* beam);
// Draws the thing at a placement; 0 when nothing is drawn.
int tsThing_Draw(tsThing* thing, const tsMatrix34* placement);
// The joint arrays and the mixer; the record stays.
void tsThing_FreeEntry(tsThing* thing);
// 0 for null; the entry, then the record.
int tsThing_Free(tsThing* thing);

// The hierarchy walk: turns the local joint matrices of a node and its visible subtree into matrices
// in the frame of parent (a node's mesh and children are placed about its pivot).
void tsThing_BuildNodeMatrices(tsThing* thing, tsHierarchyNode* node, const tsMatrix34* parent);

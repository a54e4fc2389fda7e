#pragma once
// 3D models (.3do): up to four alternative geometry sets of meshes, and a hierarchy of nodes that
// places the meshes relative to one another and that keyframes move. Things of the world are drawn
// from models; the engine loads each model once per world through the load hook (its model cache).
//
// The reader runs on the text data-file reader, so keywords are case-insensitive and names come out
// in lower case. Radii and normals come from the file; tsModel3_CalcDerived computes them afresh.
//
// The module also holds the count of model things drawn in the current frame, which the render
// core resets at open, at every frame begin and on request.

#include "tsFace.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsMaterial;
struct tsThing;

constexpr int TSMODEL3_NAME_SIZE = 32;
constexpr int TSMESH_NAME_SIZE = 32;
constexpr int TSNODE_NAME_SIZE = 64;
constexpr int TSMODEL3_MAX_GEOSETS = 4;
constexpr int TSMESH_MAX_VERTICES = 512;
constexpr int TSMESH_MAX_TEXVERTICES = 768;
constexpr int TSMESH_MAX_FACES = 512;
constexpr int TSFACE_MAX_VERTICES = 24;
// Limits the file format leaves open; a count beyond them is refused as damaged.
constexpr int TSMODEL3_MAX_MATERIALS = 256;
constexpr int TSGEOSET_MAX_MESHES = 256;
constexpr int TSMODEL3_MAX_NODES = 256;

struct tsMesh
{
    char name[TSMESH_NAME_SIZE];
    int32_t meshIndex; // position in its geoset
    int32_t geometryMode;
    int32_t lightingMode;
    int32_t textureMode;
    tsVector3* vertices;
    tsVector2* texVertices;   // (u, v) pairs
    float* vertexIntensities; // the baked light of each vertex
    float* vertexLights;      // written by the drawing of a gouraud-lit mesh; zero after loading
    tsFace* faces;
    tsVector3* vertexNormals;
    int32_t vertexCount;    // 0..512
    int32_t texVertexCount; // 0..768
    int32_t faceCount;      // 0..512
    float radius;           // around the mesh's origin
};

struct tsGeoset
{
    int32_t meshCount;
    tsMesh* meshes;
};

struct tsHierarchyNode
{
    char name[TSNODE_NAME_SIZE];
    uint32_t flags; // kept for the engine
    int32_t index;  // position in the node array
    uint32_t type;  // a keyframe whose type mask shares a bit drives the node with its high priority
    int32_t mesh;   // in the drawn geoset, or -1
    tsHierarchyNode* parent;
    tsHierarchyNode* child;   // first child
    tsHierarchyNode* sibling; // next sibling
    int32_t childCount;
    tsVector3 pivot; // applied to the node's mesh and children before its rotation
    tsVector3 pos;   // in the parent's frame, measured from the parent's pivot
    tsVector3 rot;   // pitch, yaw, roll
    tsMatrix34 baseMatrix; // rotation and position at rest, filled when a thing takes the model
};

struct tsModel3
{
    char name[TSMODEL3_NAME_SIZE];
    tsGeoset geosets[TSMODEL3_MAX_GEOSETS];
    int32_t geosetCount; // 0..4
    tsMaterial** materials;
    int32_t materialCount;
    int32_t defaultGeoset;
    int32_t nodeCount;
    tsHierarchyNode* nodes;
    float radius; // around the model's origin
    tsVector3 insertOffset;
};

using tsModel3LoadHook = tsModel3* (*)(const char* name, int flags);
using tsModel3FreeHook = void (*)(tsModel3* model);

// Each returns the hook it replaces.
tsModel3LoadHook tsModel3_RegisterLoader(tsModel3LoadHook hook);
tsModel3FreeHook tsModel3_RegisterUnloader(tsModel3FreeHook hook);

// Through the load hook when one is set; otherwise allocates a record and reads the file, freeing
// it again (through the free hook when set) when the load fails.
tsModel3* tsModel3_Load(const char* name);
// Parses a .3do file into a caller's record. 0 for a missing or damaged file, with a message naming
// it; what was built is left for the caller to free (tsModel3_FreeEntry).
int tsModel3_LoadEntry(const char* path, tsModel3* model);
// 0 for null. Through the free hook when set, else the entry, its materials and the record.
int tsModel3_Free(tsModel3* model);
// Everything the record owns except the materials (the engine's material cache owns them).
void tsModel3_FreeEntry(tsModel3* model);
void tsModel3_FreeEntryWithMaterials(tsModel3* model);
// Zeros and the name "UNKNOWN".
void tsModel3_Init(tsModel3* model);

// The first node whose name equals the given one ignoring case, or null.
tsHierarchyNode* tsModel3_FindNode(const char* name, tsModel3* model);

// Resets the drawn-things counter.
void tsModel3_NewFrame();
uint32_t tsModel3_GetThingsDrawn();

// Writes the model as a .3do text file; sourceName goes into the first comment line. 1 or 0.
int tsModel3_Write(const char* path, const tsModel3* model, const char* sourceName);

// 0 when a face asks for a geometry mode its material cannot give (no material and geometry above
// none, or an untextured material and geometry above solid).
int tsModel3_Validate(const tsModel3* model);

// The geoset a thing draws: its override when that names one of the model's geosets, else the
// model's default geoset when that does; null when neither does.
tsGeoset* tsModel3_ChooseGeoset(tsModel3* model, int32_t geosetOverride);

// Radii, face normals and vertex normals, in that order.
void tsModel3_CalcDerived(tsModel3* model);
void tsModel3_CalcRadius(tsModel3* model);
void tsModel3_CalcFaceNormals(tsModel3* model);
void tsModel3_CalcVertexNormals(tsModel3* model);

// Drawing a model thing through the current camera into the polygon queue: the thing is culled as a
// sphere, its geoset chosen, its modes narrowed by the render caps, lights near it gathered, and each
// visible mesh transformed, back-face tested, clipped, lit and queued face by face, with the lighting
// of each polygon reduced where its light is uniform or full. 1 when drawn, 0 when culled or when
// there is nothing to draw it with (no current camera, no geoset, no joints).
int tsModel3_DrawThing(tsThing* thing, const tsMatrix34* placement);
// A node's mesh (when it has one) and its visible subtree, within a tsModel3_DrawThing.
void tsModel3_DrawNode(tsHierarchyNode* node);
// One mesh placed by a joint matrix, within a tsModel3_DrawThing.
void tsModel3_DrawMesh(tsMesh* mesh, const tsMatrix34* joint);
// One face of the mesh being drawn, reversed when seen from behind; 1 when a polygon was queued.
int tsModel3_DrawFace(tsFace* face, int reversed);
// Copies a mesh record over the model's mesh in that slot; the arrays are shared, not copied. 0 when
// the slot does not exist.
int tsModel3_ReplaceMesh(tsModel3* model, int geoset, int meshIndex, const tsMesh* mesh);

// Level of detail: the geoset a model of geosetCount geosets draws at camera depth z, given the
// world's distances d1..d3: two geosets switch at d2; three at d1 and d2; four or more at d1, d2 and
// d3. A model of one geoset (or none) always draws geoset 0.
int32_t tsModel3_LevelOfDetail(int32_t geosetCount, float z, const float distances[3]);

// The joint matrix of one node of a model thing, rebuilt first when it is stale for this render
// frame. 0 when the thing carries no model or the node does not exist.
int tsModel3_GetJointMatrix(tsThing* thing, const tsMatrix34* placement, int node, tsMatrix34* out);

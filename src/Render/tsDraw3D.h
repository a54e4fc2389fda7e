#pragma once
// 3-D drawing helpers on the current camera: the vertex pipeline that prepares a face for the polygon
// queue (gathering the attributes its render modes need, then clipping them to the view), and points,
// segments and circles given in world space, projected and drawn at once into the camera's canvas.

#include "tsClip.h"
#include "tsVector.h"

#include <cstdint>

struct tsClipFrustum;
struct tsFace;

// A face to gather from, as its caller's mesh or surface holds it.
struct tsDraw3DFace
{
    int32_t vertexCount;
    const int32_t* vertexIndices;    // into positions and vertexLights
    const int32_t* texVertexIndices; // into texVertices; may be null when the face is not textured
    const tsVector3* positions;      // camera space
    const tsVector2* texVertices;
    const float* vertexLights;    // by vertex index; may be null (no light)
    const float* faceIntensities; // per face vertex, added to the vertex lights; or null
};

// The per-vertex attributes of a mesh, for tsDraw3D_CopyFaceVertices.
struct tsDraw3DMesh
{
    const tsVector3* positions;
    const tsVector2* texVertices;
    const float* vertexLights;
    const float* faceIntensities;
};

// Where the gathered and clipped vertices go, each array with room for TSCLIP_MAX_VERTICES entries:
// positions in a caller's array, the others normally in the queue entry's pool slots.
struct tsDraw3DVertices
{
    int32_t vertexCount;
    tsVector3* positions;
    tsVector2* texVertices;
    float* intensities;
};

// Gathers what the effective modes need (positions always; texture coordinates plus the offset for
// textured geometry; vertex light plus face intensity, clamped to 0..1, for Gouraud lighting) and
// clips it with the routine of the modes and of the current camera's projection: points and wireframe
// against the exact frustum, filled polygons against the one widened by a pixel at the top and left.
// Returns the clipped count, also stored in the output; below 3 the face is not drawn. Modes outside
// the table, or a face of more than TSCLIP_MAX_VERTICES vertices, give 0. The texture mode is not
// used.
int tsDraw3D_ClipFace(const tsClipFrustum* frustum, int32_t geometry, int32_t lighting, int32_t texture,
                      const tsDraw3DFace* face, tsDraw3DVertices* out, const tsVector2* texOffset);
// The gathering alone, for an object wholly inside the view; the count is the face's.
int tsDraw3D_ClipFaceAttrs(int32_t geometry, int32_t lighting, int32_t texture, const tsDraw3DFace* face,
                           tsDraw3DVertices* out, const tsVector2* texOffset);
// The two halves of tsDraw3D_ClipFace: the gathering from a model face's own index lists (no texture
// offset), and the clip of an output in place.
int tsDraw3D_CopyFaceVertices(const tsFace* face, int32_t geometry, int32_t lighting, int32_t texture,
                              const tsDraw3DMesh* mesh, tsDraw3DVertices* out);
int tsDraw3D_ClipFaceVertices(const tsClipFrustum* frustum, int32_t geometry, int32_t lighting,
                              int32_t texture, tsDraw3DVertices* out);

// 1 when the world point lies in the current camera's frustum, with its screen point written (out may
// be null); 0, leaving out untouched, otherwise or without a current camera.
int tsDraw3D_ProjectPoint(const tsVector3* worldPoint, tsScreenPoint* out);
// As tsDraw3D_ProjectPoint, and the pixel is written into the current camera's canvas.
int tsDraw3D_Point(const tsVector3* worldPoint, tsScreenPoint* out, uint32_t colour);
// A world segment clipped with the rule of the current camera's projection, projected, its screen
// ends stored (null outputs skipped) and drawn as a 2-D line. 0 when nothing of it is in view.
int tsDraw3D_Line(const tsVector3* p0, const tsVector3* p1, tsScreenPoint* out0, tsScreenPoint* out1,
                  int* moved0, int* moved1, uint32_t colour, uint32_t pattern);
// A circle facing the camera around a world centre; nothing when the centre is not in front of it.
void tsDraw3D_Circle(const tsVector3* centre, float radius, float step, uint32_t colour, uint32_t pattern);

/*
 * Prepares faces for drawing and draws points, segments and circles given in world space. For a
 * face, the geometry and lighting modes are turned into a route, Gather copies the attributes that
 * route needs into the caller's arrays, and Clip trims them there with the matching tsClip
 * routine. The world-space helpers transform or clip through tsCamera_current, project, and leave
 * the pixels to tsDraw2D. The current camera also decides between perspective and orthographic
 * clipping of faces, so it must be set before a face is clipped.
 */
#include "tsDraw3D.h"

#include "tsCamera.h"
#include "tsDraw2D.h"
#include "tsFace.h"
#include "tsMatrix.h"
#include "tsRender.h"

#include "stdFloat.h"

namespace
{
// Which attributes travel with a face, and which clip routine carries them.
struct tRoute
{
    bool valid;
    bool tex;
    bool intensity;
    bool exact; // points and wireframe: the exact frustum
};

// Lighting matters only for solid and textured geometry: textured with Gouraud carries both
// texture coordinates and intensities, while wireframe carries positions alone whatever the
// lighting. TS_GEOMETRY_NONE is still a valid route, so its positions are gathered and clipped; an
// unlisted pair is invalid and ends as a count of 0.
tRoute RouteFor(int32_t geometry, int32_t lighting)
{
    if (geometry == TS_GEOMETRY_NONE) return {true, false, false, false};
    if (geometry == TS_GEOMETRY_VERTEX || geometry == TS_GEOMETRY_WIREFRAME)
        return {true, false, false, true};
    if ((geometry == TS_GEOMETRY_SOLID || geometry == TS_GEOMETRY_TEXTURE) && lighting >= TS_LIGHTING_FULL &&
        lighting <= TS_LIGHTING_GOURAUD)
        return {true, geometry == TS_GEOMETRY_TEXTURE, lighting == TS_LIGHTING_GOURAUD, false};
    return {false, false, false, false};
}

bool CurrentIsOrtho()
{
    // With no current camera the answer is false, so faces are then clipped as perspective.
    return tsCamera_current && tsCamera_current->projectionType == TSCAMERA_ORTHOGRAPHIC;
}

float Clamp01(float v)
{
    // NaN fails both comparisons and comes out as 0.
    return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
}

// The gathering for one face; the output count becomes the face's, or 0 when it cannot be gathered.
int Gather(const tRoute& route, int32_t count, const int32_t* indices, const int32_t* texIndices,
           const tsVector3* positions, const tsVector2* texVertices, const float* lights,
           const float* faceIntensities, tsDraw3DVertices* out, tsVector2 offset)
{
    if (!out) return 0;
    // Cleared before the checks, so a refused face leaves a count of 0 instead of the previous
    // face's.
    out->vertexCount = 0;
    if (!route.valid || count < 0 || count > TSCLIP_MAX_VERTICES || !indices || !positions || !out->positions)
        return 0;
    if (route.tex && !out->texVertices) return 0;
    if (route.intensity && !out->intensities) return 0;
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t i = indices[k];
        // The indices are not range-checked; they must fit the position array and, for Gouraud
        // lighting, the light array.
        out->positions[k] = positions[i];
        if (route.tex)
        {
            // A face of an untextured material has no texture-vertex list; its coordinates are unused.
            const tsVector2 uv =
                texIndices && texVertices ? texVertices[texIndices[k]] : tsVector2{0.0f, 0.0f};
            out->texVertices[k] = {uv.x + offset.x, uv.y + offset.y};
        }
        if (route.intensity)
        {
            float light = lights ? lights[i] : 0.0f;
            // Lights are looked up by vertex index, face intensities by corner k, so a vertex
            // shared by two faces can be lit differently in each. A light of 0.7 with an intensity
            // of 0.5 makes 1.2, stored as 1.
            if (faceIntensities) light += faceIntensities[k];
            out->intensities[k] = Clamp01(light);
        }
    }
    out->vertexCount = count;
    return count;
}

// The clip works in place and can change the vertex count, which is why the arrays need room for
// TSCLIP_MAX_VERTICES and not just for the face. The frustum comes from the caller but the
// projection from the current camera, so the two must belong together. The exact flag counts only
// in perspective; the orthographic branch has one routine for bare positions.
int Clip(const tsClipFrustum* frustum, const tRoute& route, tsDraw3DVertices* out)
{
    const int n = out->vertexCount;
    int result;
    if (CurrentIsOrtho())
    {
        if (route.tex && route.intensity)
            result =
                tsClip_FaceTexIntensityOrtho(frustum, out->positions, out->texVertices, out->intensities, n);
        else if (route.tex)
            result = tsClip_FaceTexOrtho(frustum, out->positions, out->texVertices, n);
        else if (route.intensity)
            result = tsClip_FaceIntensityOrtho(frustum, out->positions, out->intensities, n);
        else
            result = tsClip_FaceOrtho(frustum, out->positions, n);
    }
    else
    {
        if (route.tex && route.intensity)
            result =
                tsClip_FaceTexIntensityPersp(frustum, out->positions, out->texVertices, out->intensities, n);
        else if (route.tex)
            result = tsClip_FaceTexPersp(frustum, out->positions, out->texVertices, n);
        else if (route.intensity)
            result = tsClip_FaceIntensityPersp(frustum, out->positions, out->intensities, n);
        else if (route.exact)
            result = tsClip_FacePersp(frustum, out->positions, n);
        else
            result = tsClip_FacePerspAlt(frustum, out->positions, n);
    }
    out->vertexCount = result;
    return result;
}

// The screen point of a world point through the current camera, when it lies in the frustum and
// projects to a finite pixel.
bool Project(const tsVector3* worldPoint, tsScreenPoint* out)
{
    const tsCamera* camera = tsCamera_current;
    if (!camera || !camera->frustum || !camera->project || !worldPoint) return false;
    tsVector3 c, s;
    tsMatrix_TransformPoint34(&c, worldPoint, &camera->viewMatrix);
    // The frustum test takes camera-space coordinates, so it has to come after the transform and
    // before the projection.
    if (!tsClip_Point3(camera->frustum, &c)) return false;
    camera->project(&s, &c);
    const int32_t x = truncToInt(s.x), y = truncToInt(s.y);
    if (x == STDFLOAT_INDEFINITE || y == STDFLOAT_INDEFINITE) return false;
    *out = {x, y, s.z};
    return true;
}
} // namespace

int tsDraw3D_ClipFace(const tsClipFrustum* frustum, int32_t geometry, int32_t lighting, int32_t texture,
                      const tsDraw3DFace* face, tsDraw3DVertices* out, const tsVector2* texOffset)
{
    // A face that gathers to 0 vertices never reaches the clip routines.
    if (!tsDraw3D_ClipFaceAttrs(geometry, lighting, texture, face, out, texOffset)) return 0;
    return tsDraw3D_ClipFaceVertices(frustum, geometry, lighting, texture, out);
}

int tsDraw3D_ClipFaceAttrs(int32_t geometry, int32_t lighting, int32_t /*texture*/, const tsDraw3DFace* face,
                           tsDraw3DVertices* out, const tsVector2* texOffset)
{
    if (!face)
    {
        if (out) out->vertexCount = 0;
        return 0;
    }
    const tsVector2 offset = texOffset ? *texOffset : tsVector2{0.0f, 0.0f};
    return Gather(RouteFor(geometry, lighting), face->vertexCount, face->vertexIndices,
                  face->texVertexIndices, face->positions, face->texVertices, face->vertexLights,
                  face->faceIntensities, out, offset);
}

int tsDraw3D_CopyFaceVertices(const tsFace* face, int32_t geometry, int32_t lighting, int32_t /*texture*/,
                              const tsDraw3DMesh* mesh, tsDraw3DVertices* out)
{
    if (!face || !mesh)
    {
        if (out) out->vertexCount = 0;
        return 0;
    }
    // The modes come from the arguments; the face's own mode fields and its textureOffset are not
    // read.
    return Gather(RouteFor(geometry, lighting), face->vertexCount, face->vertexIndices,
                  face->texVertexIndices, mesh->positions, mesh->texVertices, mesh->vertexLights,
                  mesh->faceIntensities, out, {0.0f, 0.0f});
}

int tsDraw3D_ClipFaceVertices(const tsClipFrustum* frustum, int32_t geometry, int32_t lighting,
                              int32_t /*texture*/, tsDraw3DVertices* out)
{
    if (!out) return 0;
    const tRoute route = RouteFor(geometry, lighting);
    // Repeats the checks of Gather because this can be called by itself. The modes must be those
    // the output was gathered with, or the clip would work on texture coordinates or intensities
    // that were never filled.
    if (!route.valid || !out->positions || (route.tex && !out->texVertices) ||
        (route.intensity && !out->intensities))
    {
        out->vertexCount = 0;
        return 0;
    }
    return Clip(frustum, route, out);
}

int tsDraw3D_ProjectPoint(const tsVector3* worldPoint, tsScreenPoint* out)
{
    tsScreenPoint p;
    if (!Project(worldPoint, &p)) return 0;
    if (out) *out = p;
    return 1;
}

int tsDraw3D_Point(const tsVector3* worldPoint, tsScreenPoint* out, uint32_t colour)
{
    tsScreenPoint p;
    // Success here implies a current camera, so the pointer is used below without another test.
    if (!Project(worldPoint, &p)) return 0;
    if (out) *out = p;
    // A zero-length solid line is the one pixel, checked against the buffer.
    tsDraw2D_Line(tsCamera_current->canvas, p.x, p.y, p.x, p.y, colour, TSDRAW2D_SOLID);
    return 1;
}

int tsDraw3D_Line(const tsVector3* p0, const tsVector3* p1, tsScreenPoint* out0, tsScreenPoint* out1,
                  int* moved0, int* moved1, uint32_t colour, uint32_t pattern)
{
    const tsCamera* camera = tsCamera_current;
    if (!camera) return 0;
    // Clipped by the camera's own projection: an orthographic view has bounds, not slopes.
    tsScreenPoint s0, s1;
    if (!tsClip_Line3Project(camera->frustum, p0, p1, &s0, &s1, moved0, moved1)) return 0;
    if (out0) *out0 = s0;
    if (out1) *out1 = s1;
    // The ends are on the frustum, hence on the canvas; the 2-D clip only absorbs rounding at its rim.
    tsDraw2D_ClippedLine(camera->canvas, s0.x, s0.y, s1.x, s1.y, colour, pattern);
    return 1;
}

void tsDraw3D_Circle(const tsVector3* centre, float radius, float step, uint32_t colour, uint32_t pattern)
{
    const tsCamera* camera = tsCamera_current;
    if (!camera || !camera->project || !centre) return;
    tsVector3 c;
    tsMatrix_TransformPoint34(&c, centre, &camera->viewMatrix);
    // Camera-space y is the depth. Only the centre's depth is tested, not the frustum, so a circle
    // centred outside the view still shows the part that reaches into it.
    if (!(c.y > 0.0f)) return;
    // The rim point lies one radius to the side at the same depth, so the distance between the two
    // projected x values is the radius in pixels: a centre at 160 and a rim at 224 give 64.
    const tsVector3 rim{c.x + radius, c.y, c.z};
    tsVector3 sc, sr;
    camera->project(&sc, &c);
    camera->project(&sr, &rim);
    // The centre is rounded, whereas Project truncates: a projected x of 10.7 becomes 11 here but
    // 10 for a point.
    const int32_t x = truncToInt(sc.x + 0.5f), y = truncToInt(sc.y + 0.5f);
    if (x == STDFLOAT_INDEFINITE || y == STDFLOAT_INDEFINITE) return;
    tsDraw2D_Circle(camera->canvas, x, y, sr.x - sc.x, step, colour, pattern);
}

/*
 * Draws the world as the current camera sees it. vornRender_DrawWorld walks from the eye's sector
 * through the portals, narrowing the clip frustum at each one, and collects visible sectors,
 * lights and sectors whose things are to be drawn. It then draws walls, things and translucent
 * surfaces in that order, with polygons queued in the tsCache pools and flushed at the end of each
 * pass. The per-frame lists, counters and stamps are shared by these steps, so the order of the
 * calls matters. vornRender_NextVisFrame must have advanced the frame number before each world
 * draw, because the stamps are compared with it.
 */
#include "vornRender.h"

#include "vornCamera.h"
#include "vornSky.h"
#include "vornTime.h"

#include "vornMaterial.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsBeam.h"
#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsClip.h"
#include "tsColormap.h"
#include "tsDraw3D.h"
#include "tsLight.h"
#include "tsMaterial.h"
#include "tsModel3.h"
#include "tsParticle.h"
#include "tsRender.h"
#include "tsSprite.h"
#include "tsThing.h"

#include "std3D.h"
#include "stdFloat.h"
#include "stdMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Sectors, surfaces and vertices store this number when they are handled, so a mark goes stale
// when the number advances and nothing needs clearing.
uint32_t vornRender_visFrame = 1;

namespace
{
// Settings.
int32_t geometryMode = TS_GEOMETRY_TEXTURE;
// The three modes are caps: a face uses the lower of its own mode and the setting, so raising a
// setting never gives a face more than it asks for.
int32_t lightingMode = TS_LIGHTING_GOURAUD;
int32_t textureMode = TS_TEXTURE_PERSPECTIVE;
uint32_t renderFlags = 0;
bool irOn = false;
float irSurface = 0.0f;
float irThing = 0.0f;
// Remembers that the render camera's field of view and aspect were altered under water, so that
// they are restored once on leaving it.
bool wobbling = false;
vornRenderHooks hooks{};
void (*drawThingHook)(vornThing* thing) = nullptr;
// The camera is given the addresses of these entries, so they must stay in place and unchanged
// until the frame is drawn.
tsLight lights[VORNRENDER_MAX_LIGHTS];

// The frame.
vornSector* visible[VORNRENDER_MAX_SECTORS];
int visibleCount = 0;
// Holds one copied frustum for each visible sector. A sector refers to its own by index through
// renderWork[FRUSTUM].
tsClipFrustum frustumPool[VORNRENDER_MAX_SECTORS];
int frustumCount = 0;
vornSector* thingSectors[VORNRENDER_MAX_THING_SECTORS];
int thingSectorCount = 0;
int lightCount = 0;
// Filled while the walls are drawn and emptied only by the next frame's reset. It holds surfaces
// that must wait until what lies behind them is drawn.
vornSurface* translucent[VORNRENDER_MAX_TRANSLUCENT];
int translucentCount = 0;
int spriteCount = 0;
vornRenderStats stats{};

// The sector work words.
constexpr int VISITING = 0;
// An index into frustumPool. A value at or past frustumCount stands for the camera's whole view.
constexpr int FRUSTUM = 1;

float Clamp01(float v)
{
    // A value that is not a number fails both comparisons and becomes 0.
    return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
}

float Dot(const tsVector3& a, const tsVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

tsVector3 Sub(const tsVector3& a, const tsVector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

tsCamera* RenderCamera()
{
    return vornCamera_current ? &vornCamera_current->renderCamera : nullptr;
}

// Where the eye stands this frame: the inverse of the view matrix, as the camera placed it.
tsVector3 EyePosition()
{
    return tsCamera_eyeMatrix.pos;
}

bool IsActor(const vornThing* thing)
{
    return thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER;
}

// The cel a face shows: its own, or the material's current one.
const tsMaterialCel* FaceCel(const tsFace* face)
{
    return face->material ? tsMaterial_GetCel(face->material, face->cel) : nullptr;
}

bool CelKeyed(const tsMaterialCel* cel)
{
    // The texture flag is read only for a textured cel that has a texture; in the other cases the
    // answer is no.
    return cel && (cel->flags & TSMATERIALCEL_TEXTURED) && cel->texture &&
           (cel->texture->flags & TSTEXTURE_COLOR_KEY);
}


bool FacesEye(const vornWorld* world, const vornSurface* surface, const tsVector3& eye)
{
    const tsFace* face = &surface->face;
    if (face->vertexCount < 1) return false;
    const tsVector3& v = world->vertices[face->vertexIndices[0]];
    // One vertex is enough, as the polygon is flat. A surface seen exactly edge-on gives 0 and
    // does not count as facing the eye.
    return Dot(Sub(eye, v), face->normal) > 0.0f;
}

// Each vertex goes into camera space once a frame.
void TransformSurface(vornWorld* world, vornSurface* surface, const tsMatrix34* view)
{
    if (surface->visStamp == vornRender_visFrame) return;
    const tsFace* face = &surface->face;
    for (int32_t k = 0; k < face->vertexCount; ++k)
    {
        const int32_t i = face->vertexIndices[k];
        // Neighbouring surfaces share vertices, so each vertex carries its own stamp besides the
        // one on the surface.
        if (world->vertexWork1[i] == vornRender_visFrame) continue;
        tsMatrix_TransformPoint34(&world->transformedVertices[i], &world->vertices[i], view);
        world->vertexWork1[i] = vornRender_visFrame;
    }
    surface->visStamp = vornRender_visFrame;
}

const tsClipFrustum* SectorFrustum(const vornSector* sector)
{
    const uint32_t index = sector->renderWork[FRUSTUM];
    // The index is unsigned, so this one comparison also catches the mark for the whole view. The
    // pointer returned is good until the next frame reuses the pool.
    if (index < static_cast<uint32_t>(frustumCount)) return &frustumPool[index];
    const tsCamera* camera = RenderCamera();
    return camera ? camera->frustum : nullptr;
}

void AddLight(tsCamera* camera, float intensity, const tsVector3* position)
{
    lights[lightCount].intensity = intensity;
    // The entry is taken only if the camera accepts the light. If it refuses, the count stays and
    // the next light overwrites the entry.
    if (tsCamera_AddLight(camera, &lights[lightCount], position)) ++lightCount;
}

void GatherLights(vornSector* sector)
{
    tsCamera* camera = RenderCamera();
    // An actor can give up to three lights: its own, one at an offset and a glow. The room left is
    // therefore tested again before the second and the third, not only here.
    for (vornThing* thing = sector->firstThing; thing && lightCount < VORNRENDER_MAX_LIGHTS;
         thing = thing->nextInSector)
    {
        if (!(thing->flags & VORNTHING_EMITS_LIGHT) ||
            (thing->flags & (VORNTHING_DORMANT | VORNTHING_NOT_DRAWN | VORNTHING_REMOVE)))
            continue;
        if (thing->light > 0.0f) AddLight(camera, thing->light, &thing->position);
        if (!IsActor(thing) || lightCount >= VORNRENDER_MAX_LIGHTS) continue;
        const vornThingActor& actor = thing->actor;
        if ((actor.typeFlags & 0x4) && actor.lightIntensity > 0.0f)
        {
            tsVector3 at;
            // The offset is turned by the orientation and the position is added afterwards. This
            // needs the orientation's own translation to be zero, as vornRender_DrawThing leaves
            // it.
            tsMatrix_TransformPoint34(&at, &actor.lightOffset, &thing->orientation);
            tsVector_Add3Acc(&at, &thing->position);
            AddLight(camera, actor.lightIntensity, &at);
        }
        // The glow carries its own world position.
        if (actor.light2Intensity > 0.0f && lightCount < VORNRENDER_MAX_LIGHTS)
            AddLight(camera, actor.light2Intensity, &actor.light2Offset);
    }
}

void AddThingSector(vornSector* sector)
{
    // A sector past the limit is dropped without a word, and its things are not drawn this frame.
    if (thingSectorCount < VORNRENDER_MAX_THING_SECTORS) thingSectors[thingSectorCount++] = sector;
}

void SendSectorSighted(vornSector* sector)
{
    if (sector->flags & VORNSECTOR_SEEN) return;
    // Set even for a sector that does not report, and before the message goes out, so the message
    // is sent at most once while the flag stays set.
    sector->flags |= VORNSECTOR_SEEN;
    const vornWorldHooks* world = vornWorld_GetHooks();
    if ((sector->flags & VORNSECTOR_REPORTS) && world && world->things.sectorMessage)
        world->things.sectorMessage(VORNRENDER_MSG_SIGHTED, sector, nullptr);
}

// Whole-pixel bounds of a portal's projection: the left and top rounded up, the right and bottom too
// (then truncated toward zero), so the narrowed frustum never loses a pixel row the portal touches.
int32_t BoundLow(float v)
{
    // A low edge at 10.2 gives 11, and one at exactly 10.0 gives 10. The half added keeps the
    // truncation on the right side of a whole number.
    return truncToInt(std::ceil(v) + 0.5f);
}

int32_t BoundHigh(float v)
{
    // A high edge at 20.3 gives 21, and one at exactly 20.0 gives 20.
    return truncToInt(std::ceil(v));
}

// A portal reaching into the outer view's widened band bounds a frustum whose top and left lie beyond
// the outer one's: they are held to the outer planes, so that the view beyond covers the same border
// row and column as the view in front.
void NoWiderThan(tsClipFrustum* narrowed, const tsClipFrustum* outer)
{
    // Left values grow towards the inside of the view and top values shrink towards it, hence max
    // for one pair and min for the other.
    narrowed->left = std::max(narrowed->left, outer->left);
    narrowed->leftWide = std::max(narrowed->leftWide, outer->leftWide);
    narrowed->top = std::min(narrowed->top, outer->top);
    narrowed->topWide = std::min(narrowed->topWide, outer->topWide);
}

uint32_t PoolMask(const tsPolygon* polygon)
{
    // Names the pools the polygon really uses. It must be asked after the lighting mode and the
    // edge lines are final, since both change the answer.
    uint32_t mask =
        polygon->edgeLines ? TSCACHE_POOL_VERTICES | TSCACHE_POOL_EDGE_LINES : TSCACHE_POOL_VERTICES;
    if (polygon->geometryMode >= TS_GEOMETRY_TEXTURE) mask |= TSCACHE_POOL_TEXVERTICES;
    if (polygon->lightingMode >= TS_LIGHTING_GOURAUD) mask |= TSCACHE_POOL_INTENSITIES;
    return mask;
}

bool DefaultColormap(const vornSector* sector)
{
    const vornWorld* world = vornWorld_current;
    // Compared by address: only the world's first colormap counts as the default, not another one
    // with the same contents.
    return world && world->colormaps && sector->colormap == &world->colormaps[0];
}

bool HasDepthBuffer()
{
    const tsCamera* camera = RenderCamera();
    // The flag alone is not enough; the buffer itself must exist too.
    return camera && camera->canvas && (camera->canvas->flags & TSCANVAS_DEPTH_BUFFER) &&
           camera->canvas->depthBuffer;
}

// The depth mode of the passes that test depth. A software canvas without a depth buffer has the
// rasteriser without one draw them, far to near.
int32_t TestingDepthMode()
{
    return tsRender_GetDisplayKind() > 0 || HasDepthBuffer() ? TS_DEPTH_TEST : TS_DEPTH_NONE;
}

// One world polygon: clipped against the sector's frustum, projected, lit and fixed up, then queued.
struct tWorldPolygon
{
    const vornSector* sector;
    const vornSurface* surface;
    int32_t count;
    // The index and intensity arrays are borrowed and read only during SubmitWorldPolygon, so a
    // caller may pass arrays from its own stack.
    const int32_t* vertexIndices;
    const int32_t* texVertexIndices;
    const float* intensities;
    int32_t geometry;
    int32_t lighting;
    int32_t texture;
    // The lowest light the polygon is drawn with. It becomes the polygon's ambient value, and 1 or
    // more makes the polygon fully lit.
    float floor;
    float faceLight;
    // How far the corner intensities may differ from the first one and still be drawn as one flat
    // light.
    float tolerance;
    bool sky;
};

// The side planes of a sector's frustum that lie elsewhere than the whole view's, as clip report bits.
uint32_t NarrowedSides(const tsClipFrustum* f, const tsClipFrustum* view)
{
    // Compared exactly, since a sector seen through the whole view holds a plain copy of it and
    // must report no narrowed side.
    return (f->left != view->left || f->leftWide != view->leftWide ? TSCLIP_LEFT : 0u) |
           (f->right != view->right ? TSCLIP_RIGHT : 0u) |
           (f->top != view->top || f->topWide != view->topWide ? TSCLIP_TOP : 0u) |
           (f->bottom != view->bottom ? TSCLIP_BOTTOM : 0u);
}

bool Same(const tsVector3& a, const tsVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

tsEdgeLine LineThrough(const tsVector3& a, const tsVector3& b)
{
    // The end with the smaller y always comes first, so two polygons that run along an edge in
    // opposite directions get the same line. From (5, 8) to (2, 3) and back again both give (2, 3,
    // 5, 8).
    return b.y < a.y ? tsEdgeLine{b.x, b.y, a.x, a.y} : tsEdgeLine{a.x, a.y, b.x, b.y};
}

// A polygon seen through an opening is cut by the opening's narrower frustum, and an edge it shares
// with a polygon cut by another frustum (or by none) then runs between other ends, on the same line
// only to single precision: a pixel centre next to the line could be drawn by neither. Every edge that
// the clip shortened is given the face's edge it lies on as the whole view cuts it, the line each
// polygon sharing the edge is drawn along; an edge left whole or running along a clip plane keeps its
// own ends. The polygon takes lines only when some edge needs one.
void GiveEdgeLines(tsPolygon* polygon, const tWorldPolygon& w, const tsVector3* positions, int n,
                   tsCamera* camera)
{
    const vornWorld* world = vornWorld_current;
    // Written at the first free place of the pool without claiming it. The place is claimed on
    // submit only if edgeLines is set; otherwise the next polygon writes over it.
    tsEdgeLine* lines = &tsCache_edgeLinePool[tsCache_edgeLinePoolUsed];
    bool given = false;
    for (int i = 0; i < n; ++i)
    {
        const int j = i + 1 < n ? i + 1 : 0;
        // The clipped edge itself is the default, and stays in place wherever one of the tests
        // below moves on to the next edge.
        lines[i] = LineThrough(polygon->vertices[i], polygon->vertices[j]);
        const int source = tsClip_edgeSource[i];
        // A source outside the face's own edges marks an edge that the clip itself made along a
        // plane.
        if (source < 0 || source >= w.count) continue;
        tsVector3 ends[2] = {
            world->transformedVertices[w.vertexIndices[source]],
            world->transformedVertices[w.vertexIndices[source + 1 < w.count ? source + 1 : 0]]};
        // An exact match at both ends means the clip did not shorten this edge, so its neighbour
        // already shares the same line.
        if (Same(positions[i], ends[0]) && Same(positions[j], ends[1])) continue;
        if (!tsClip_EdgePersp(camera->frustum, &ends[0], &ends[1])) continue;
        tsVector3 projected[2];
        camera->projectList(projected, ends, 2);
        // A level line gives no x to step along; a number that is not one is no line at all.
        if (!(std::fabs(projected[1].y - projected[0].y) > 0.0f)) continue;
        lines[i] = LineThrough(projected[0], projected[1]);
        given = true;
    }
    if (given) polygon->edgeLines = lines;
}

// Returns false when no polygon can be allocated, when fewer than three corners survive the clip,
// or when the cache refuses the polygon. A polygon given up before the submit takes no pool space,
// as only the submit claims it.
bool SubmitWorldPolygon(const tWorldPolygon& w)
{
    vornWorld* world = vornWorld_current;
    tsCamera* camera = RenderCamera();
    tsPolygon* polygon = tsCache_AllocPolygon();
    if (!polygon) return false;
    const tsFace* face = &w.surface->face;
    tsVector3 positions[TSCLIP_MAX_VERTICES];
    // The light in vertexWork2 is passed along with the surface's own intensities, so
    // vornRender_LightVertices has to run before the surfaces are submitted.
    const tsDraw3DFace source{w.count,
                              w.vertexIndices,
                              w.texVertexIndices,
                              world->transformedVertices,
                              world->texVertices,
                              world->vertexWork2,
                              w.intensities};
    const tsClipFrustum* frustum = SectorFrustum(w.sector);
    // Texture coordinates and intensities are clipped straight into the polygon's pool space. The
    // camera-space positions stay local, as only their projection is kept.
    tsDraw3DVertices out{0, positions, polygon->texVertices, polygon->intensities};
    const int n =
        tsDraw3D_ClipFace(frustum, w.geometry, w.lighting, w.texture, &source, &out, &face->textureOffset);
    if (n < 3) return false;
    camera->projectList(polygon->vertices, positions, n);
    // Planes of the whole view cut every polygon alike; only a narrower one leaves an edge its
    // neighbour does not share.
    if (tsClip_report & NarrowedSides(frustum, camera->frustum)) GiveEdgeLines(polygon, w, positions, n, camera);
    polygon->geometryMode = w.geometry;
    polygon->lightingMode = w.lighting;
    polygon->textureMode = w.texture;
    polygon->faceFlags = static_cast<uint32_t>(face->type);
    polygon->material = face->material;
    polygon->celIndex = face->cel;
    polygon->extraLight = face->extraLight;
    polygon->ambient = w.floor;
    polygon->faceLight = w.faceLight;
    polygon->vertexCount = n;
    // This may lower the lighting mode, and PoolMask then leaves out the intensities. Fixing the
    // light after the submit would claim space for nothing.
    vornRender_FixLight(polygon, n, DefaultColormap(w.sector), w.tolerance);
    if (w.sky)
    {
        // The horizon sky works from the projected corners in the polygon, while the ceiling sky
        // also needs their camera-space positions.
        if (w.surface->flags & VORNSURFACE_HORIZON_SKY)
            vornSky_HorizonUV(polygon, face, n);
        else
            vornSky_CeilingUV(polygon, positions, face, n);
    }
    return tsCache_SubmitPolygon(0, n, PoolMask(polygon)) != 0;
}

int32_t CapLighting(int32_t lighting)
{
    lighting = std::min(lighting, lightingMode);
    // Infrared replaces the smooth light by an even one, so anything above diffuse is cut down to
    // it.
    return irOn ? std::min(lighting, TS_LIGHTING_DIFFUSE) : lighting;
}

void DrawSurface(const vornSector* sector, vornSurface* surface)
{
    const tsFace* face = &surface->face;
    const bool sky = (surface->flags & (VORNSURFACE_HORIZON_SKY | VORNSURFACE_CEILING_SKY)) != 0;
    tWorldPolygon w{};
    w.sector = sector;
    w.surface = surface;
    // Only the sector's extra light serves as the floor here. The ambient light is set on the
    // camera and not given to the walls.
    w.floor = irOn ? irSurface : Clamp01(sector->extraLight);
    w.faceLight = 0.0f;
    w.tolerance = VORNRENDER_EVEN_LIGHT;
    w.lighting = CapLighting(face->lightingMode);
    w.texture = std::min(face->textureMode, textureMode);
    // Splitting helps only where light varies over a face with more than three corners, so
    // triangles, skies and fully lit faces go the normal way.
    if ((renderFlags & VORN_RENDER_SPLIT_SURFACES) && face->vertexCount > 3 && !sky &&
        face->lightingMode != TS_LIGHTING_FULL)
    {
        w.geometry = std::min(face->geometryMode, geometryMode);
        const bool textured = w.geometry >= TS_GEOMETRY_TEXTURE && face->texVertexIndices;
        // A face of n corners gives n - 2 triangles, so five corners give three. Each one is
        // submitted on its own and may be clipped away without affecting the others.
        for (int k = 0; k + 2 < face->vertexCount; ++k)
        {
            int corners[3];
            vornRender_SplitCorners(face->vertexCount, k, corners);
            int32_t indices[3], texIndices[3];
            float intensities[3];
            for (int c = 0; c < 3; ++c)
            {
                indices[c] = face->vertexIndices[corners[c]];
                // The zeros are placeholders: without texture coordinates the index pointer below
                // is null and these are not read.
                texIndices[c] = textured ? face->texVertexIndices[corners[c]] : 0;
                intensities[c] = surface->intensities ? surface->intensities[corners[c]] : 0.0f;
            }
            w.count = 3;
            w.vertexIndices = indices;
            w.texVertexIndices = textured ? texIndices : nullptr;
            w.intensities = intensities;
            SubmitWorldPolygon(w);
        }
        return;
    }
    // A sky polygon is clipped without texture coordinates: the sky gives them after projection.
    w.geometry = sky ? std::min(geometryMode, TS_GEOMETRY_SOLID) : std::min(face->geometryMode, geometryMode);
    w.sky = sky;
    w.count = face->vertexCount;
    w.vertexIndices = face->vertexIndices;
    w.texVertexIndices = face->texVertexIndices;
    w.intensities = surface->intensities;
    SubmitWorldPolygon(w);
}

bool IsFocusOfEyeCamera(const vornThing* thing)
{
    // Camera kinds below the external ones look out from their focus, so drawing that thing would
    // fill the view from the inside.
    return vornCamera_current && vornCamera_current->kind < VORNCAMERA_EXTERNAL &&
           vornCamera_current->primaryFocus == thing;
}

// What a world thing is drawn as: its own render thing, when it shows something drawable.
tsThing* Drawable(vornThing* thing)
{
    tsThing* drawable = &thing->render;
    // A render thing that has a kind but no object behind it is treated as showing nothing.
    return drawable->kind != TS_THING_NONE && drawable->object ? drawable : nullptr;
}

void ToCameraSpace(vornThing* thing)
{
    const tsCamera* camera = RenderCamera();
    // The result is read by the sphere test, the distance choices and the explosion flash, so this
    // must run before vornRender_DrawThing.
    tsMatrix_TransformPoint34(&thing->viewPosition, &thing->position, &camera->viewMatrix);
}

// The bounding radius of a drawable for the sphere test. A kind without one (cameras) is never culled;
// a beam reaches from the thing along its length, as wide as its wider end.
bool DrawableRadius(const tsThing* drawable, float* radius)
{
    switch (drawable->kind)
    {
    case TS_THING_MODEL: *radius = drawable->model->radius; return true;
    case TS_THING_SPRITE: *radius = drawable->sprite->radius; return true;
    case TS_THING_PARTICLES: *radius = drawable->particles->radius; return true;
    case TS_THING_BEAM:
        *radius = drawable->beam->length + std::max(drawable->beam->baseWidth, drawable->beam->tipWidth);
        return true;
    default: return false;
    }
}

// Draws the things that belong with the walls, in the same pass and under the same depth and span
// settings. DrawSectorThings skips exactly these by the same flag, so none is drawn twice.
void DrawSectorModels(vornSector* sector)
{
    tsCamera* camera = RenderCamera();
    const tsClipFrustum* frustum = SectorFrustum(sector);
    for (vornThing* thing = sector->firstThing; thing; thing = thing->nextInSector)
    {
        if (!(thing->flags & VORNTHING_WITH_SURFACES) ||
            (thing->flags & (VORNTHING_DORMANT | VORNTHING_NOT_DRAWN | VORNTHING_REMOVE)) ||
            IsFocusOfEyeCamera(thing))
            continue;
        tsThing* drawable = Drawable(thing);
        if (!drawable || drawable->kind != TS_THING_MODEL || !drawable->model) continue;
        ToCameraSpace(thing);
        drawable->clipState = tsClip_SphereInView(frustum, &thing->viewPosition, drawable->model->radius);
        if (drawable->clipState == TS_THING_CLIP_OUTSIDE) continue;
        // The model is clipped against the sector's portal like the walls around it.
        tsClipFrustum* saved = camera->frustum;
        // Must be put back straight after the draw: SectorFrustum and NarrowedSides take
        // camera->frustum to be the whole view.
        camera->frustum = const_cast<tsClipFrustum*>(frustum);
        const int drawn = vornRender_DrawThing(thing);
        camera->frustum = saved;
        if (drawn) ++stats.thingsWithSurfaces;
    }
}

// Culls, chooses detail and light for, and draws the remaining things of one sector. The sector's
// frustum is used only for the sphere test; the camera keeps its whole view for the drawing
// itself.
void DrawSectorThings(vornSector* sector)
{
    const vornWorld* world = vornWorld_current;
    tsCamera* camera = RenderCamera();
    const float ambient = irOn ? irThing : Clamp01(sector->ambientLight + sector->extraLight);
    tsColormap_SetCurrent(sector->colormap);
    const bool defaultColormap = DefaultColormap(sector);
    const tsClipFrustum* frustum = SectorFrustum(sector);
    for (vornThing* thing = sector->firstThing; thing; thing = thing->nextInSector)
    {
        if ((thing->flags & (VORNTHING_DORMANT | VORNTHING_NOT_DRAWN | VORNTHING_REMOVE | VORNTHING_WITH_SURFACES)) ||
            IsFocusOfEyeCamera(thing))
            continue;
        tsThing* drawable = Drawable(thing);
        if (!drawable) continue;
        ToCameraSpace(thing);
        // In camera space y points into the view, so this is the depth that the distance limits
        // below are compared with.
        const float z = thing->viewPosition.y;
        if (drawable->kind == TS_THING_SPRITE && tsRender_GetDisplayKind() == 0)
        {
            // The limit holds only for the software display. A sprite past it is skipped, while
            // things of other kinds go on being drawn.
            if (spriteCount >= VORNRENDER_MAX_SPRITES) continue;
            ++spriteCount;
        }
        float radius = 0.0f;
        if (DrawableRadius(drawable, &radius))
        {
            drawable->clipState = tsClip_SphereInView(frustum, &thing->viewPosition, radius);
            if (drawable->clipState == TS_THING_CLIP_OUTSIDE) continue;
        }
        else
            drawable->clipState = TS_THING_CLIP_CROSSING;

        // The level is stored in the model and not in the thing, so it is chosen again right
        // before each draw.
        if (drawable->kind == TS_THING_MODEL && drawable->model && drawable->model->geosetCount > 1)
            drawable->model->defaultGeoset =
                tsModel3_LevelOfDetail(drawable->model->geosetCount, z, world->lodDistances);

        drawable->textureMode = z < world->perspectiveDistance
                                    ? std::min(drawable->baseTextureMode, TS_TEXTURE_PERSPECTIVE)
                                    : std::min(drawable->baseTextureMode, TS_TEXTURE_AFFINE);
        float light = ambient;
        // A thing that gives off light is never darker than its own light: in an ambient of 0.3
        // with a light of 0.8 it is drawn at 0.8.
        if ((thing->flags & VORNTHING_EMITS_LIGHT) && thing->light > 0.0f)
            light = std::max(ambient, Clamp01(thing->light));
        tsCamera_SetAmbientLight(camera, light);
        // Decided by the sector's ambient light, not by the thing's own. Full lighting skips the
        // colormap's shading, so under another colormap the thing stays at diffuse.
        if (ambient >= 1.0f)
            drawable->lightingMode =
                defaultColormap ? TS_LIGHTING_FULL : std::min(drawable->baseLightingMode, TS_LIGHTING_DIFFUSE);
        else if ((thing->flags & VORNTHING_SMOOTH) || z < world->gouraudDistance)
            drawable->lightingMode = std::min(drawable->baseLightingMode, TS_LIGHTING_GOURAUD);
        else
            drawable->lightingMode = std::min(drawable->baseLightingMode, TS_LIGHTING_DIFFUSE);

        if (vornRender_DrawThing(thing)) ++stats.thingsDrawn;
    }
}

void ResetFrame()
{
    // Resets counts only and leaves the arrays as they are, since nothing is read past its count.
    // The stamps in the world are not touched; they expire through vornRender_NextVisFrame.
    visibleCount = 0;
    frustumCount = 0;
    thingSectorCount = 0;
    lightCount = 0;
    translucentCount = 0;
    spriteCount = 0;
    stats = {};
}
} // namespace

int vornRender_SeeThrough(const vornSurface* surface)
{
    // An adjoin without a surface has nothing in the way, so null counts as see-through.
    if (!surface) return 1;
    const tsFace* face = &surface->face;
    return !face->material || face->geometryMode == TS_GEOMETRY_NONE || (face->type & TSFACE_TRANSLUCENT) ||
           CelKeyed(FaceCel(face));
}

void vornRender_NextVisFrame()
{
    // When the number wraps to 0, old stamps could match new frames by chance. The world's marks
    // are reset then and counting goes on from 1, so 0 is never a valid frame.
    if (++vornRender_visFrame == 0)
    {
        if (vornWorld_current) vornWorld_ResetVisMarks(vornWorld_current);
        vornRender_visFrame = 1;
    }
}

// Clears the render flags, which vornRender_Open leaves alone, so flags set between the two calls
// survive.
int vornRender_Startup()
{
    tsMaterial_RegisterLoader(vornMaterial_Load);
    renderFlags = 0;
    return 1;
}

void vornRender_Shutdown() {}

int vornRender_Open()
{
    geometryMode = TS_GEOMETRY_TEXTURE;
    lightingMode = TS_LIGHTING_GOURAUD;
    textureMode = TS_TEXTURE_PERSPECTIVE;
    for (tsLight& light : lights)
        tsLight_Init(&light);
    // The world has to be in place before this call; without one the colormap and the sky keep
    // their earlier settings.
    const vornWorld* world = vornWorld_current;
    if (world && world->colormaps && world->colormapCount > 0)
    {
        tsColormap_SetCurrent(&world->colormaps[0]);
        tsColormap_SetDisplay(&world->colormaps[0]);
    }
    if (world) vornSky_Setup(world->horizonPixelsPerRev, world->horizonDistance, world->ceilingSkyZ);
    irOn = false;
    wobbling = false;
    ResetFrame();
    return 1;
}

void vornRender_Close()
{
    vornSky_Close();
}

void vornRender_SetHooks(const vornRenderHooks* table)
{
    // Copied by value, so the caller's table may go away. Null clears the hooks.
    hooks = table ? *table : vornRenderHooks{};
}

void (*vornRender_GetDrawThingHook())(vornThing* thing)
{
    return drawThingHook;
}

const vornRenderHooks* vornRender_GetHooks()
{
    return &hooks;
}

int vornRender_SetDrawThingHook(void (*hook)(vornThing* thing))
{
    drawThingHook = hook;
    return 1;
}

void vornRender_SetFlags(uint32_t flags)
{
    renderFlags = flags;
}

uint32_t vornRender_GetFlags()
{
    return renderFlags;
}

void vornRender_SetGeometryMode(int32_t mode)
{
    // Setting TS_GEOMETRY_NONE makes vornRender_Draw skip the world altogether, though the sky is
    // still updated.
    geometryMode = mode;
}

void vornRender_SetLightingMode(int32_t mode)
{
    lightingMode = mode;
}

void vornRender_SetTextureMode(int32_t mode)
{
    textureMode = mode;
}

int32_t vornRender_GetGeometryMode()
{
    return geometryMode;
}

int32_t vornRender_GetLightingMode()
{
    return lightingMode;
}

int32_t vornRender_GetTextureMode()
{
    return textureMode;
}

void vornRender_EnableIRMode(float surfaceIntensity, float thingIntensity)
{
    irOn = true;
    // Clamped here once, so the drawing code can use both values as light levels without checking
    // them again.
    irSurface = Clamp01(surfaceIntensity);
    irThing = Clamp01(thingIntensity);
}

void vornRender_DisableIRMode()
{
    // The two intensities stay stored but have no effect while the mode is off.
    irOn = false;
}

int vornRender_IsIRMode()
{
    return irOn ? 1 : 0;
}

void vornRender_RefreshColormaps(const uint8_t* palette)
{
    const vornWorld* world = vornWorld_current;
    if (world && world->colormaps && world->colormapCount > 0)
    {
        tsColormap_SetCurrent(&world->colormaps[0]);
        tsColormap_SetDisplay(&world->colormaps[0]);
    }
    if (tsRender_GetDisplayKind() > 0)
    {
        // The device lets go of its copies first: its purge walks the cache list through the materials'
        // own entries, which clearing them first would cut short, leaving textures held.
        std3D_PurgeTextureCache();
        vornMaterial_RefreshAll();
        // Without a palette from the caller the display colormap's is used, which the lines above
        // have just set from the world when it has colormaps.
        if (!palette && tsColormap_display) palette = tsColormap_display->palette;
        std3D_MakeTexturePalettes(palette, TSCOLORMAP_TEXTURE_ALPHA);
    }
}

void vornRender_Draw()
{
    vornSky_Update();
    if (geometryMode != TS_GEOMETRY_NONE) vornRender_DrawWorld();
}

void vornRender_DrawWorld()
{
    vornCameraRec* cam = vornCamera_current;
    vornWorld* world = vornWorld_current;
    // Without a camera, a world or a sector around the eye nothing is drawn, and the lists of the
    // last frame stay as they were.
    if (!cam || !world || !cam->eyeSector) return;
    tsCamera* camera = &cam->renderCamera;

    tsRender_SetMaxGeometryMode(geometryMode);
    tsRender_SetMaxLightingMode(irOn ? TS_LIGHTING_DIFFUSE : lightingMode);
    tsRender_SetMaxTextureMode(textureMode);
    tsRender_SetFlags(tsRender_GetFlags() | TS_RENDER_AMBIENT_FLOOR);
    vornSector* eye = cam->eyeSector;
    if (hooks.setSectorTint) hooks.setSectorTint(&eye->tint);

    if (eye->flags & VORNSECTOR_UNDERWATER)
    {
        float s70, c70, s100, c100;
        const float t = vornTime_gameTimeSeconds;
        stdMath_SinCos(70.0f * t, &s70, &c70);
        stdMath_SinCos(100.0f * t, &s100, &c100);
        // The sine moves the field of view by at most 1 either way and the aspect by at most 1/60.
        // Only the render camera is changed; cam->fov and cam->aspect keep the base values, so the
        // wobble does not build up.
        tsCamera_SetFov(camera, cam->fov + s70);
        tsCamera_SetAspect(camera, cam->aspect + s100 * 0.016666668f);
        wobbling = true;
    }
    else if (wobbling)
    {
        tsCamera_SetFov(camera, cam->fov);
        tsCamera_SetAspect(camera, cam->aspect);
        wobbling = false;
    }

    tsRender_SetSortMode(0);
    tsRender_SetMipDistances(world->mipmapDistances);
    tsRender_SetCullFlags(TS_CULL_MESH);
    ResetFrame();
    // Goes together with the reset of lightCount: the visits below fill the light entries again
    // from the first, so the camera must have let go of them.
    tsCamera_ClearLights(camera);

    // The first walk follows what the eye can see, starting with the camera's whole frustum.
    vornRender_VisitSector(eye, camera->frustum, 0.0f);
    const int reached = visibleCount;
    // The second walk looks just beyond the visible sectors. Lights there can shine in and things
    // there can reach through the portal, although their walls are not drawn.
    for (int i = 0; i < reached; ++i)
    {
        vornSector* sector = visible[i];
        for (vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
        {
            if (!(adjoin->flags & VORNADJOIN_VISIBLE) || !adjoin->sector ||
                adjoin->sector->visStamp == vornRender_visFrame)
                continue;
            // A sector that the eye did not reach has no frustum of its own, so it borrows the one
            // of the sector it was entered from. This must be set before the visit, which passes
            // it on.
            adjoin->sector->renderWork[FRUSTUM] = sector->renderWork[FRUSTUM];
            vornRender_VisitNearSector(adjoin->sector, 0.0f, adjoin->distance);
        }
    }
    // Waits until both walks are done, because lights from the near sectors count as well, and
    // comes before the surfaces that read the result.
    if (renderFlags & VORN_RENDER_VERTEX_LIGHTS) vornRender_LightVertices();
    vornRender_DrawSurfaces();
    if (thingSectorCount > 0) vornRender_DrawThings();
    if (translucentCount > 0) vornRender_DrawTranslucentSurfaces();
    tsRender_SetCullFlags(TS_CULL_MESH | TS_CULL_OBJECT);
}

void vornRender_VisitSector(vornSector* sector, const tsClipFrustum* frustum, float distance)
{
    vornWorld* world = vornWorld_current;
    tsCamera* camera = RenderCamera();
    if (!sector || !world || !camera || !frustum) return;
    if (sector->visStamp == vornRender_visFrame)
    {
        // Reached through a second portal: drawn with the whole view rather than a union of portals.
        sector->renderWork[FRUSTUM] = VORNRENDER_FULL_FRUSTUM;
    }
    else
    {
        sector->visStamp = vornRender_visFrame;
        // Stops the walk at this sector. It also guards frustumPool, which has the same size and
        // grows in step with the visible list.
        if (visibleCount >= VORNRENDER_MAX_SECTORS) return;
        visible[visibleCount++] = sector;
        SendSectorSighted(sector);
        // Copied, because the frustum passed in may be a local variable of the calling visit and
        // would be gone by the time the walls are drawn.
        frustumPool[frustumCount] = *frustum;
        sector->renderWork[FRUSTUM] = static_cast<uint32_t>(frustumCount++);
        GatherLights(sector);
        AddThingSector(sector);
    }

    const uint32_t saved = sector->renderWork[VISITING];
    // Marks the sector as being on the current path, so a ring of portals cannot recurse forever.
    // The old value is restored at the end, which lets another path come through this sector
    // again.
    sector->renderWork[VISITING] = 1;
    const tsVector3 eye = EyePosition();
    const bool eyeSector = vornCamera_current && sector == vornCamera_current->eyeSector;
    for (vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
    {
        vornSector* far = adjoin->sector;
        vornSurface* surface = adjoin->surface;
        if (!far || !surface || far->renderWork[VISITING]) continue;
        const tsFace* face = &surface->face;
        if (face->vertexCount < 3) continue;
        const float d = Dot(Sub(eye, world->vertices[face->vertexIndices[0]]), face->normal);
        // A portal seen from behind leads nowhere. An eye exactly in its plane gives 0 and is let
        // through only from the eye's own sector, where it may be standing in the opening.
        if (d < 0.0f || (d == 0.0f && !eyeSector)) continue;

        TransformSurface(world, surface, &camera->viewMatrix);
        tsVector3 positions[TSCLIP_MAX_VERTICES];
        const tsDraw3DFace portal{face->vertexCount, face->vertexIndices, nullptr, world->transformedVertices,
                                  world->texVertices, world->vertexWork2, nullptr};
        // Only the outline is wanted, so there is no room given for texture coordinates or
        // intensities.
        tsDraw3DVertices out{0, positions, nullptr, nullptr};
        // Clipped as the filled polygons are, with the top and left planes a pixel further out: the
        // first row and column that they cover are then inside the portal's bounds too.
        const int n = tsDraw3D_ClipFace(frustum, TS_GEOMETRY_SOLID, TS_LIGHTING_NONE, TS_TEXTURE_AFFINE,
                                        &portal, &out, &face->textureOffset);
        const uint32_t report = tsClip_report;
        const bool nearCut = (report & (TSCLIP_NEAR | TSCLIP_NEAR_REJECT)) != 0;
        // A portal cut away by the near plane is still followed, as the eye may be right in the
        // opening. One that is gone for another reason is out of view.
        if (!(n >= 3 || (report & TSCLIP_NEAR_REJECT))) continue;
        // For a portal the near plane touches, neither the visible flag nor the surface's material
        // is asked for.
        if (!(nearCut || ((adjoin->flags & VORNADJOIN_VISIBLE) && vornRender_SeeThrough(surface)))) continue;

        // A portal the near plane cuts spans the eye: the view beyond is not narrowed by it.
        tsClipFrustum narrowed;
        const tsClipFrustum* next = frustum;
        if (!nearCut)
        {
            tsVector3 projected[TSCLIP_MAX_VERTICES];
            camera->projectList(projected, positions, n);
            // The start values lie beyond any screen position, so the first corner replaces all
            // four.
            float minX = 3.4e38f, minY = 3.4e38f, maxX = -3.4e38f, maxY = -3.4e38f;
            for (int k = 0; k < n; ++k)
            {
                minX = std::min(minX, projected[k].x);
                maxX = std::max(maxX, projected[k].x);
                minY = std::min(minY, projected[k].y);
                maxY = std::max(maxY, projected[k].y);
            }
            // Bounds that give no usable frustum mean that nothing can be seen through this
            // portal.
            if (!tsCamera_BuildClipFrustum(camera, &narrowed, BoundLow(minX), BoundLow(minY), BoundHigh(maxX),
                                           BoundHigh(maxY)))
                continue;
            NoWiderThan(&narrowed, frustum);
            next = &narrowed;
        }
        const float farDistance = distance + adjoin->distance + (adjoin->mirror ? adjoin->mirror->distance : 0.0f);
        vornRender_VisitSector(far, next, farDistance);
    }
    sector->renderWork[VISITING] = saved;
}

// Spreads from a visible sector through visible adjoins, collecting lights and things within set
// distances. The stamp keeps it out of sectors already reached by either walk, so it ends even
// where the portals form a ring.
void vornRender_VisitNearSector(vornSector* sector, float distance, float entryDistance)
{
    if (!sector || sector->visStamp == vornRender_visFrame) return;
    sector->visStamp = vornRender_visFrame;
    if (distance < VORNRENDER_NEAR_LIGHT_DISTANCE) GatherLights(sector);
    if (distance < VORNRENDER_NEAR_THING_DISTANCE) AddThingSector(sector);
    for (vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
    {
        vornSector* far = adjoin->sector;
        if (!(adjoin->flags & VORNADJOIN_VISIBLE) || !far || far->visStamp == vornRender_visFrame) continue;
        // The path length from the first portal on. With an entry of 0.5, a mirror side of 0.2 and
        // an adjoin of 0.3, the next sector lies at 1.0. The entry counts only for the first step,
        // as deeper visits pass 0.
        const float f =
            distance + (entryDistance + (adjoin->mirror ? adjoin->mirror->distance : 0.0f) + adjoin->distance);
        // Written as a negation so that a distance that is not a number also stops the walk.
        if (!(f < VORNRENDER_NEAR_LIGHT_DISTANCE)) continue;
        far->renderWork[FRUSTUM] = sector->renderWork[FRUSTUM];
        vornRender_VisitNearSector(far, f, 0.0f);
    }
}

void vornRender_LightVertices()
{
    vornWorld* world = vornWorld_current;
    const tsCamera* camera = RenderCamera();
    if (!world || !camera) return;
    int candidates[TSCAMERA_MAX_LIGHTS];
    for (int s = 0; s < visibleCount; ++s)
    {
        const vornSector* sector = visible[s];
        int count = 0;
        for (int i = 0; i < camera->lightCount; ++i)
        {
            const tsVector3 d = Sub(camera->lightPositions[i], sector->center);
            // Sphere against sphere: a light whose range cannot touch the sector is left out here,
            // which saves testing it for each vertex.
            if (tsVector_Length3(&d) < camera->lights[i]->range + sector->radius) candidates[count++] = i;
        }
        for (uint32_t k = 0; k < sector->vertexCount; ++k)
        {
            const int32_t v = sector->vertexIndices[k];
            // A vertex shared by several sectors is lit once, by the first of them in the visible
            // list.
            if (world->vertexWork3[v] == vornRender_visFrame) continue;
            float light = 0.0f;
            // Stops once the vertex is fully lit, as more light would not show.
            for (int c = 0; c < count && light < 1.0f; ++c)
            {
                const tsLight* l = camera->lights[candidates[c]];
                const tsVector3 d = Sub(camera->lightPositions[candidates[c]], world->vertices[v]);
                const float dist = tsVector_Length3(&d);
                // Light falls off in a straight line: an intensity of 0.8 at distance 2 with an
                // attenuation of 0.1 adds 0.6. Past the flat range the light adds nothing.
                if (dist < l->flatRange) light += l->intensity - dist * camera->attenuationFlat;
            }
            world->vertexWork2[v] = light;
            world->vertexWork3[v] = vornRender_visFrame;
        }
    }
}

// Replaces a polygon's lighting mode by a cheaper one that looks the same, or nearly so within the
// tolerance. It only changes the polygon's own fields and needs its ambient value, face light and
// intensities to be set already.
void vornRender_FixLight(tsPolygon* polygon, int vertexCount, int defaultColormap, float tolerance)
{
    auto fullyLit = [&]
    {
        // Full lighting ignores the colormap, which is right only for the default one. Under
        // another the polygon is drawn diffuse at full strength instead.
        if (defaultColormap)
            polygon->lightingMode = TS_LIGHTING_FULL;
        else
        {
            polygon->lightingMode = TS_LIGHTING_DIFFUSE;
            polygon->faceLight = 1.0f;
        }
    };
    if (polygon->ambient >= 1.0f)
    {
        fullyLit();
        return;
    }
    if (polygon->lightingMode == TS_LIGHTING_DIFFUSE)
    {
        if (polygon->faceLight >= 1.0f && defaultColormap)
            polygon->lightingMode = TS_LIGHTING_FULL;
        else if (polygon->faceLight <= 0.0f)
            polygon->lightingMode = TS_LIGHTING_NONE;
        return;
    }
    if (polygon->lightingMode != TS_LIGHTING_GOURAUD || vertexCount < 1 || !polygon->intensities) return;
    const float first = polygon->intensities[0];
    // Each corner is compared with the first, not with its neighbour, so small steps cannot add up
    // unnoticed. At a tolerance of 0.02 the values 0.50, 0.51 and 0.49 become one flat light of
    // 0.50.
    for (int i = 1; i < vertexCount; ++i)
        if (!(std::fabs(polygon->intensities[i] - first) <= tolerance)) return;
    if (first == 1.0f)
        fullyLit();
    else if (first == 0.0f)
    {
        polygon->lightingMode = TS_LIGHTING_NONE;
        polygon->faceLight = 0.0f;
    }
    else
    {
        polygon->lightingMode = TS_LIGHTING_DIFFUSE;
        polygon->faceLight = first;
    }
}

// Gives triangle k of a polygon cut into a strip that takes corners from both sides in turn. Six
// corners give (0, 1, 5), (1, 2, 5), (5, 2, 4) and (2, 3, 4), all with the winding of the face. k
// must lie between 0 and vertexCount - 3.
void vornRender_SplitCorners(int vertexCount, int k, int corners[3])
{
    int a = 0, b = 1, c = vertexCount - 1;
    for (int i = 0; i < k; ++i)
    {
        if (i % 2 == 0)
        {
            a = b;
            ++b;
        }
        else
        {
            a = c;
            --c;
        }
    }
    corners[0] = a;
    corners[1] = b;
    corners[2] = c;
}

void vornRender_DrawSurfaces()
{
    vornWorld* world = vornWorld_current;
    tsCamera* camera = RenderCamera();
    if (!world || !camera) return;
    // A hardware display tests depth. The software one uses the span buffer unless a flag turns it
    // off, and then depends on whether the canvas has a depth buffer.
    if (tsRender_GetDisplayKind() > 0)
        tsRender_SetDepthMode(TS_DEPTH_TEST);
    else if (!(renderFlags & VORN_RENDER_NO_SPAN_BUFFER))
    {
        tsRender_SetDepthMode(TS_DEPTH_WRITE);
        tsRender_SetSpanBufferMode(1);
    }
    else
    {
        // Without the span buffer only the per-polygon rasterisers can draw the walls: the depth-buffered
        // one when the canvas has a depth buffer, else the other, far to near.
        tsRender_SetDepthMode(TestingDepthMode());
        tsRender_SetSpanBufferMode(0);
    }
    // With no span buffer and no depth test, nothing but the drawing order hides far walls, so the
    // polygons must then be sorted.
    const bool painter = tsRender_GetDisplayKind() == 0 && tsRender_GetSpanBufferMode() == 0 &&
                         tsRender_GetDepthMode() == TS_DEPTH_NONE;
    tsRender_SetSortMode(painter ? TS_SORT_FAR_TO_NEAR : 0);
    tsClipFrustum* savedFrustum = camera->frustum;
    const tsVector3 eye = EyePosition();

    for (int s = 0; s < visibleCount; ++s)
    {
        vornSector* sector = visible[s];
        // Set for the models drawn with this sector, as DrawSurface gives the walls a floor of
        // their own.
        tsCamera_SetAmbientLight(camera, irOn ? irSurface : Clamp01(sector->ambientLight + sector->extraLight));
        tsColormap_SetCurrent(sector->colormap);
        tsRender_SetSortKey(sector->index);
        for (uint32_t i = 0; i < sector->surfaceCount; ++i)
        {
            vornSurface* surface = &sector->firstSurface[i];
            const tsFace* face = &surface->face;
            if (face->geometryMode == TS_GEOMETRY_NONE || !FacesEye(world, surface, eye)) continue;
            // Only a surface with an adjoin waits for the translucent pass, since there is a
            // sector to see behind it. When the list is full the surface is left out for this
            // frame.
            if (surface->adjoin && face->material && ((face->type & TSFACE_TRANSLUCENT) || CelKeyed(FaceCel(face))))
            {
                if (translucentCount < VORNRENDER_MAX_TRANSLUCENT) translucent[translucentCount++] = surface;
                continue;
            }
            TransformSurface(world, surface, &camera->viewMatrix);
            DrawSurface(sector, surface);
        }
        // Gives the models a sort key apart from that of the walls of the same sector, as long as
        // sector indices stay below 0x10000.
        tsRender_SetSortKey(sector->index | 0x10000);
        DrawSectorModels(sector);
        ++stats.sectorsDrawn;
    }
    // The queue must be emptied before the next pass changes the depth, span and sort settings it
    // was built for.
    tsCache_Flush();
    camera->frustum = savedFrustum;
}

void vornRender_DrawThings()
{
    if (!vornWorld_current || !RenderCamera()) return;
    tsRender_SetDepthMode(TestingDepthMode());
    // The span buffer serves the walls only; things are drawn over them by depth.
    tsRender_SetSpanBufferMode(0);
    for (int s = 0; s < thingSectorCount; ++s)
        DrawSectorThings(thingSectors[s]);
    tsCache_Flush();
}

void vornRender_DrawTranslucentSurfaces()
{
    vornWorld* world = vornWorld_current;
    tsCamera* camera = RenderCamera();
    if (!world || !camera) return;
    tsRender_SetDepthMode(TestingDepthMode());
    tsRender_SetSpanBufferMode(0);
    // Blending mixes with what is already on the canvas, so the farther surface has to be drawn
    // first.
    tsRender_SetSortMode(TS_SORT_FAR_TO_NEAR);
    for (int i = 0; i < translucentCount; ++i)
    {
        vornSurface* surface = translucent[i];
        const vornSector* sector = surface->sector;
        const tsFace* face = &surface->face;
        tsCamera_SetAmbientLight(camera, irOn ? irSurface : Clamp01(sector->ambientLight + sector->extraLight));
        tsColormap_SetCurrent(sector->colormap);
        TransformSurface(world, surface, &camera->viewMatrix);
        tWorldPolygon w{};
        w.sector = sector;
        w.surface = surface;
        w.count = face->vertexCount;
        w.vertexIndices = face->vertexIndices;
        w.texVertexIndices = face->texVertexIndices;
        w.intensities = surface->intensities;
        w.geometry = std::min(face->geometryMode, geometryMode);
        w.lighting = std::min(face->lightingMode, lightingMode);
        w.texture = std::min(face->textureMode, textureMode);
        w.floor = Clamp01(sector->extraLight);
        // With no tolerance the smooth light is flattened only where the corners are exactly
        // equal.
        w.tolerance = 0.0f;
        tsRender_SetSortKey(sector->index);
        SubmitWorldPolygon(w);
    }
    // This pass flushes its own polygons, since no later pass in the frame would.
    tsCache_Flush();
}

int vornRender_DrawThing(vornThing* thing)
{
    if (!thing) return 0;
    // The sighted message and the AI call happen at the first draw only, until something clears
    // the flag. Reaching this point means the callers' sphere tests did not rule the thing out.
    if (!(thing->flags & VORNTHING_SIGHTED))
    {
        const vornWorldHooks* world = vornWorld_GetHooks();
        if ((thing->flags & VORNTHING_HAS_COG) && world && world->things.thingMessage)
            world->things.thingMessage(VORNRENDER_MSG_SIGHTED, thing, nullptr, 0.0f, 0.0f);
        if (thing->controlType == VORNTHING_CONTROL_AI && thing->aiActor && hooks.aiSighted) hooks.aiSighted(thing);
        thing->flags |= VORNTHING_SIGHTED;
    }
    thing->lastDrawnFrame = vornTime_frameCounter;
    tsThing* drawable = Drawable(thing);
    int drawn = 0;
    if (drawable)
    {
        // The draw needs one matrix with both rotation and position, so the position is lent to
        // the orientation for the call. It must be zero again afterwards, as other code adds the
        // position itself.
        thing->orientation.pos = thing->position;
        drawn = tsThing_Draw(drawable, &thing->orientation);
        thing->orientation.pos = {0.0f, 0.0f, 0.0f};
    }
    // Runs after the thing's own model and also when there is nothing drawable, so it can draw
    // extras or stand in for the model.
    if (drawThingHook && (thing->flags & VORNTHING_GAME_DRAW)) drawThingHook(thing);
    if (thing->type == VORNTHING_EXPLOSION && (thing->explosion.typeFlags & 0x100))
    {
        const tsCamera* camera = RenderCamera();
        const tsVector3& p = thing->viewPosition;
        const float dist = stdMath_Dist3D(p.x, p.y, p.z);
        const int32_t* rgb = thing->explosion.flashRgb;
        const float sum = static_cast<float>(rgb[0] + rgb[1] + rgb[2]);
        // The flash weakens with distance. For a colour of 255, 255, 255 at distance 5 with an
        // attenuation of 0.4, the sum gives about 9.96, less 2 is 7.96, and a tenth of that is
        // 0.796, so each channel adds 203.
        const float f = (sum * 0.013020833f - (camera ? camera->attenuation : 0.0f) * dist) * 0.1f;
        if (f > 0.0f && hooks.addFlash)
            hooks.addFlash(nearestToInt(static_cast<float>(rgb[0]) * f), nearestToInt(static_cast<float>(rgb[1]) * f),
                           nearestToInt(static_cast<float>(rgb[2]) * f));
        // Cleared even when the flash was too weak to show, so an explosion gets one chance to
        // flash, at its first draw.
        thing->explosion.typeFlags &= ~0x100u;
    }
    return drawn;
}

int vornRender_GetVisibleCount()
{
    return visibleCount;
}

vornSector* vornRender_GetVisible(int index)
{
    // An index outside the list gives null. The list describes the last world drawn and is reset
    // by the next draw or by vornRender_Open.
    return index >= 0 && index < visibleCount ? visible[index] : nullptr;
}

int vornRender_GetThingSectorCount()
{
    return thingSectorCount;
}

vornSector* vornRender_GetThingSector(int index)
{
    return index >= 0 && index < thingSectorCount ? thingSectors[index] : nullptr;
}

int vornRender_GetLightCount()
{
    return lightCount;
}

int vornRender_GetTranslucentCount()
{
    return translucentCount;
}

vornSurface* vornRender_GetTranslucent(int index)
{
    return index >= 0 && index < translucentCount ? translucent[index] : nullptr;
}

const tsClipFrustum* vornRender_GetSectorFrustum(const vornSector* sector)
{
    // Never-visited sectors can hold an index from an earlier frame, so the answer is meaningful
    // only for sectors reached in the last draw.
    return sector ? SectorFrustum(sector) : nullptr;
}

const vornRenderStats* vornRender_GetStats()
{
    return &stats;
}

void vornRender_GetSyncState(vornRenderSyncState* out)
{
    if (!out) return;
    *out = {irOn ? 1 : 0, irSurface, irThing, wobbling ? 1 : 0};
}

void vornRender_SetSyncState(const vornRenderSyncState* in)
{
    if (!in) return;
    irOn = in->irOn != 0;
    irSurface = in->irSurface;
    irThing = in->irThing;
    // Carried along so that a state taken under water still makes the next draw outside it restore
    // the camera's field of view and aspect.
    wobbling = in->wobbling != 0;
}

/*
 * Keeps clouds of points that are drawn as camera-facing squares, each showing one cel of a shared
 * material. A record holds two parallel arrays, positions and cels, plus a flag that tells whether
 * it must free them. Records are built empty by count, cloned, or parsed from a text file, and the
 * writer puts the sections out in the order the parser expects them. Drawing moves each point into
 * camera space, clips its square and submits what is left to the polygon cache. The load hook is
 * the module's own state; parsing and writing go through the one file stdConffile has open, and
 * drawing depends on the current camera.
 */
#include "tsParticle.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsClip.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsTextLine.h"
#include "tsThing.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdString.h"

#include <algorithm>
#include <cstring>

namespace
{
// While this is null, tsParticle_Load reads the file itself.
tsParticleLoadHook loadHook;

constexpr const char* SECTION_RULE = "###############\n";

// Parses strictly in file order and stops at the first mismatch, leaving the record partly filled.
// The caller must already have opened the file through stdConffile and frees whatever was built.
class tParticleReader : public tsTextLine
{
public:
    tParticleReader(const char* path, tsParticle* cloud) : tsTextLine(path, "Particle cloud"), cloud(cloud) {}

    int Read()
    {
        if (!Section()) return 0;
        if (!Next() || !Keyword("par")) return Refuse("expected \"par\" and a version");
        if (!Next() || !Keyword("size") || !Float(1, &cloud->size)) return Refuse("expected \"size\"");
        // Drawing reads only halfSize, so it has to follow every change of size: a size of 0.5
        // gives squares reaching 0.25 to each side of their point.
        cloud->halfSize = cloud->size * 0.5f;
        if (!Next() || !Keyword("material") || count < 2) return Refuse("expected \"material\" and a name");
        cloud->material = tsMaterial_Load(tokens[1], 0, 0);
        if (!cloud->material) return Refuse("material '%s' does not load", tokens[1]);
        if (!Next() || !Keyword("lightingmode") || !Int(1, &cloud->lightingMode))
            return Refuse("expected \"lightingmode\"");
        if (!Section()) return 0;
        if (!Next() || !Keyword("radius") || !Float(1, &cloud->radius)) return Refuse("expected \"radius\"");
        if (!Next() || !Keyword("insert", "offset") || !Vector(2, &cloud->insertOffset))
            return Refuse("expected \"insert offset\"");
        int32_t n;
        if (!Count("vertices", TSPARTICLE_MAX_POINTS, &n)) return 0;
        if (!Allocate(n)) return Refuse("out of memory");
        // The material must be loaded by now, since its cel count bounds the cels of the points.
        // With 4 cels, 3 is accepted and 4 stops the load; the fill value -1 passes as well.
        const int32_t cels = cloud->material->celCount;
        for (int32_t i = 0; i < n; ++i)
        {
            // Tokens 0 to 2 are the coordinates and token 3 the cel.
            if (!NextIndexed() || !Vector(0, &cloud->points[i]) || !Int(3, &cloud->cels[i]))
                return Refuse("expected point %d", i);
            if (cloud->cels[i] >= cels) return Refuse("cel %d of point %d is not below %d", cloud->cels[i], i, cels);
        }
        return 1;
    }

private:
    tsParticle* cloud;

    bool Allocate(int32_t n)
    {
        // An empty cloud still gets one slot, so a null pointer here means that memory ran out and
        // not that the count was 0.
        const size_t slots = static_cast<size_t>(std::max(n, 1));
        cloud->points = static_cast<tsVector3*>(tsRender_Alloc(sizeof(tsVector3) * slots));
        cloud->cels = static_cast<int32_t*>(tsRender_Alloc(sizeof(int32_t) * slots));
        if (!cloud->points || !cloud->cels) return false;
        std::fill_n(cloud->points, slots, tsVector3{});
        std::fill_n(cloud->cels, slots, -1);
        // Set only once both arrays exist. If reading stops partway, the points not reached keep
        // the zero position and cel -1.
        cloud->count = n;
        return true;
    }
};

// Borrowed arrays are only let go, not freed. Nulling both pointers keeps a second call from
// freeing them twice; count stays as it was, which is why tsParticle_Draw tests the pointers too.
void FreeArrays(tsParticle* cloud)
{
    if (cloud->ownsArrays)
    {
        tsRender_Free(cloud->points);
        tsRender_Free(cloud->cels);
    }
    cloud->points = nullptr;
    cloud->cels = nullptr;
}
} // namespace

void tsParticle_SetLoadHook(tsParticleLoadHook hook)
{
    loadHook = hook;
}

tsParticle* tsParticle_New(int32_t count, float size, tsMaterial* material, int32_t lightingMode, int32_t ownsArrays)
{
    auto* cloud = static_cast<tsParticle*>(tsRender_Alloc(sizeof(tsParticle)));
    if (!cloud) return nullptr;
    *cloud = tsParticle{};
    if (tsParticle_Init(cloud, count, size, material, lightingMode, ownsArrays)) return cloud;
    tsRender_Free(cloud);
    return nullptr;
}

// Without ownsArrays both pointers stay null and the caller attaches arrays of at least count
// entries. With it, the points start at zero with cel -1. A negative count is refused before the
// record is touched.
int tsParticle_Init(tsParticle* cloud, int32_t count, float size, tsMaterial* material, int32_t lightingMode,
                    int32_t ownsArrays)
{
    if (!cloud || count < 0) return 0;
    cloud->material = material;
    cloud->size = size;
    cloud->halfSize = size * 0.5f;
    cloud->count = count;
    cloud->lightingMode = lightingMode;
    cloud->radius = 0.0f;
    cloud->ownsArrays = ownsArrays;
    cloud->points = nullptr;
    cloud->cels = nullptr;
    if (!ownsArrays) return 1;
    const size_t slots = static_cast<size_t>(std::max(count, 1));
    cloud->points = static_cast<tsVector3*>(tsRender_Alloc(sizeof(tsVector3) * slots));
    cloud->cels = static_cast<int32_t*>(tsRender_Alloc(sizeof(int32_t) * slots));
    if (!cloud->points || !cloud->cels)
    {
        FreeArrays(cloud);
        cloud->count = 0;
        return 0;
    }
    std::fill_n(cloud->points, slots, tsVector3{});
    std::fill_n(cloud->cels, slots, -1);
    return 1;
}

// The copy owns its arrays even when the source only borrows them, while the material pointer is
// shared. Where the source has no arrays, the copy keeps its initial zeros and -1 cels.
tsParticle* tsParticle_Clone(const tsParticle* cloud)
{
    if (!cloud) return nullptr;
    tsParticle* copy = tsParticle_New(cloud->count, cloud->size, cloud->material, cloud->lightingMode, 1);
    if (!copy) return nullptr;
    const size_t n = static_cast<size_t>(cloud->count);
    if (cloud->points) std::copy_n(cloud->points, n, copy->points);
    if (cloud->cels) std::copy_n(cloud->cels, n, copy->cels);
    // A clone of a file's cloud keeps the file's bounding sphere: with radius 0 it would be culled as
    // soon as its centre left the view, however much of it was still in sight.
    copy->radius = cloud->radius;
    return copy;
}

tsParticle* tsParticle_Load(const char* name)
{
    if (loadHook) return loadHook(name);
    auto* cloud = static_cast<tsParticle*>(tsRender_Alloc(sizeof(tsParticle)));
    if (!cloud) return nullptr;
    if (tsParticle_LoadEntry(name, cloud)) return cloud;
    // tsParticle_LoadEntry clears the record before anything can fail, so this frees only what the
    // reader managed to allocate.
    tsParticle_Free(cloud);
    return nullptr;
}

int tsParticle_LoadEntry(const char* path, tsParticle* cloud)
{
    if (!cloud) return 0;
    *cloud = tsParticle{};
    // Set ahead of reading, so that arrays from a load that breaks off are freed with the record.
    cloud->ownsArrays = 1;
    if (!path || !tsRender_host) return 0;
    stdString_SafeCopy(cloud->name, stdCore_FilePart(path), sizeof cloud->name);
    if (!stdConffile_Open(path)) return 0;
    tParticleReader reader(path, cloud);
    const int ok = reader.Read();
    stdConffile_Close();
    return ok;
}

// Frees the record itself, so it suits only clouds allocated on their own; tsParticle_FreeEntry is
// for a record the caller holds. Neither touches the material.
void tsParticle_Free(tsParticle* cloud)
{
    if (!cloud) return;
    FreeArrays(cloud);
    tsRender_Free(cloud);
}

void tsParticle_FreeEntry(tsParticle* cloud)
{
    if (cloud) FreeArrays(cloud);
}

int tsParticle_Write(const char* path, const tsParticle* cloud, const char* sourceName)
{
    // The material is required because its name is written; arrays may be missing only when there
    // are no points.
    if (!path || !cloud || !cloud->material || cloud->count < 0 || (cloud->count > 0 && (!cloud->points || !cloud->cels)))
        return 0;
    if (!stdConffile_OpenWrite(path)) return 0;
    stdConffile_Printf("# PAR '%s' created from '%s'\n\n", cloud->name, sourceName ? sourceName : "");
    stdConffile_Printf("%sSECTION: HEADER\n\n", SECTION_RULE);
    stdConffile_Printf("PAR %d.%d\n\n", 1, 0);
    stdConffile_Printf("SIZE %.6f\n", cloud->size);
    stdConffile_Printf("MATERIAL %s\n", cloud->material->name);
    stdConffile_Printf("LIGHTINGMODE %d\n\n", cloud->lightingMode);
    stdConffile_Printf("%sSECTION: GEOMETRYDEF\n\n", SECTION_RULE);
    stdConffile_Printf("# Object radius\nRADIUS %10.6f\n\n", cloud->radius);
    stdConffile_Printf("# Insertion offset\nINSERT OFFSET %10.6f %10.6f %10.6f\n\n", cloud->insertOffset.x,
                       cloud->insertOffset.y, cloud->insertOffset.z);
    stdConffile_Printf("VERTICES %d\n\n", cloud->count);
    stdConffile_WriteString("# num:     x:         y:         z:       cel:\n");
    int ok = 1;
    for (int32_t i = 0; i < cloud->count; ++i)
    {
        const tsVector3& p = cloud->points[i];
        // The call stands before "&& ok" so that later points are still written after one fails.
        // Six decimals are kept: 0.1234567 is stored as 0.123457.
        ok = stdConffile_Printf("  %3d: %10.6f %10.6f %10.6f %d\n", i, p.x, p.y, p.z, cloud->cels[i]) && ok;
    }
    ok = stdConffile_WriteString("\n") && ok;
    stdConffile_CloseWrite();
    return ok;
}

int tsParticle_Draw(tsThing* thing, const tsMatrix34* placement)
{
    tsCamera* camera = tsCamera_current;
    tsParticle* cloud = thing && thing->kind == TS_THING_PARTICLES ? thing->particles : nullptr;
    if (!cloud || !placement || !camera || !camera->frustum || !camera->projectList) return 0;

    tsVector3 centre;
    // The bounding sphere is centred on the placement's position, so the cloud's radius has to be
    // measured from its origin.
    tsMatrix_TransformPoint34(&centre, &placement->pos, &camera->viewMatrix);
    // With object culling off, the result already stored in the thing is used in place of a new
    // test.
    const int clip = (tsRender_GetCullFlags() & TS_CULL_OBJECT)
                         ? tsClip_SphereInView(camera->frustum, &centre, cloud->radius)
                         : thing->clipState;
    if (clip == TSCLIP_SPHERE_OUTSIDE) return 0;

    tsMatrix34 toCamera;
    tsMatrix_Multiply34(&toCamera, &camera->viewMatrix, placement);

    const float ambient = (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR) ? camera->ambientLight : 0.0f;
    // The ambient level picks a mode, which the cloud's own mode and DIFFUSE then cap. For a
    // gouraud cloud, ambient 0.5 asks for gouraud and ends as DIFFUSE, while ambient 0 asks for
    // NONE.
    const int32_t asked = ambient >= 1.0f ? TS_LIGHTING_FULL : (ambient > 0.0f ? cloud->lightingMode : TS_LIGHTING_NONE);
    // A square carries no per-vertex light: a gouraud cloud is drawn with one level per square, so no
    // filler reads intensities the cloud never wrote.
    const int32_t lighting = std::min({asked, cloud->lightingMode, TS_LIGHTING_DIFFUSE});
    const bool ortho = camera->projectionType == TSCAMERA_ORTHOGRAPHIC;
    const float h = cloud->halfSize;

    for (int32_t i = 0; i < cloud->count && cloud->points && cloud->cels; ++i)
    {
        tsPolygon* polygon = tsCache_AllocPolygon();
        // Squares submitted before this point are not withdrawn, so 0 can also follow a partly
        // drawn cloud.
        if (!polygon) return 0;
        tsVector3 p;
        tsMatrix_TransformPoint34(&p, &cloud->points[i], &toCamera);
        // At constant depth, so the square faces the camera.
        tsVector3 square[TSCLIP_MAX_VERTICES] = {
            {p.x - h, p.y, p.z - h}, {p.x + h, p.y, p.z - h}, {p.x + h, p.y, p.z + h}, {p.x - h, p.y, p.z + h}};
        const int n = ortho ? tsClip_FaceOrtho(camera->frustum, square, 4)
                            : tsClip_FacePerspAlt(camera->frustum, square, 4);
        // Fewer than three corners enclose no area, so the square is skipped without being
        // submitted.
        if (n < 3) continue;
        camera->projectList(polygon->vertices, square, n);
        polygon->faceFlags = 0;
        polygon->geometryMode = TS_GEOMETRY_SOLID;
        polygon->lightingMode = lighting;
        polygon->textureMode = TS_TEXTURE_AFFINE;
        polygon->material = cloud->material;
        polygon->celIndex = cloud->cels[i];
        polygon->ambient = ambient;
        // No light of its own: NONE and DIFFUSE squares take their level from the ambient floor.
        polygon->faceLight = 0.0f;
        polygon->extraLight = 0.0f;
        polygon->reversed = 0;
        // Passes the corner count left after clipping, which need not be 4.
        tsCache_SubmitPolygon(0, n, TSCACHE_POOL_VERTICES);
    }
    return 1;
}

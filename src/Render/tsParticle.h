#pragma once
// Particle clouds (.par): up to 256 points, each drawn as a small flat square facing the camera and
// filled with the colour of one cel of the cloud's material. The engine loads clouds through its
// particle cache, clones one for each particle thing so that the thing can move its points, and draws
// it as a render thing of kind TS_THING_PARTICLES.
//
// The reader runs on the text data-file reader, so keywords are case-insensitive and names come out
// in lower case.

#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsMaterial;
struct tsThing;

constexpr int TSPARTICLE_NAME_SIZE = 32;
constexpr int32_t TSPARTICLE_MAX_POINTS = 256; // in a file; a cloud built in memory may hold more

struct tsParticle
{
    char name[TSPARTICLE_NAME_SIZE];
    int32_t lightingMode;
    int32_t count;
    tsVector3* points; // in the cloud's own frame
    int32_t* cels;     // per point, a cel of the material; -1 its current cel
    float size;        // the edge of each point's square
    float halfSize;
    tsMaterial* material;
    float radius; // bounding sphere around the cloud's origin
    int32_t ownsArrays; // points and cels are freed with the record
    tsVector3 insertOffset;
};

using tsParticleLoadHook = tsParticle* (*)(const char* name);

// The previous hook is not returned.
void tsParticle_SetLoadHook(tsParticleLoadHook hook);

tsParticle* tsParticle_New(int32_t count, float size, tsMaterial* material, int32_t lightingMode, int32_t ownsArrays);
// Material, size, half size, count, lighting, radius 0. Owning: the points zeroed and the cels -1;
// otherwise both arrays are null for the caller to supply. 0 when an array cannot be allocated or the
// count is negative.
int tsParticle_Init(tsParticle* cloud, int32_t count, float size, tsMaterial* material, int32_t lightingMode,
                    int32_t ownsArrays);
// A cloud of its own with copies of the points and cels, and the source's size, material, lighting
// and radius. Null when memory runs out.
tsParticle* tsParticle_Clone(const tsParticle* cloud);
// Through the load hook when one is set; otherwise a new record read from the file.
tsParticle* tsParticle_Load(const char* name);
// Parses a .par file into a caller's record (cleared first, named after the file, owning its arrays).
// 0 for a missing or damaged file, with a message naming it; the caller frees what was built
// (tsParticle_FreeEntry). The material belongs to whoever loads materials.
int tsParticle_LoadEntry(const char* path, tsParticle* cloud);
// The arrays when owned, then the record; nothing for null.
void tsParticle_Free(tsParticle* cloud);
// The arrays when owned; both pointers are cleared.
void tsParticle_FreeEntry(tsParticle* cloud);
// Writes the cloud as a .par text file; sourceName goes into the first comment line. 0 when the
// cloud has no material (the file could not be read back) or the file cannot be written.
int tsParticle_Write(const char* path, const tsParticle* cloud, const char* sourceName);

// Queues one camera-facing square per point that is in view. 1, or 0 when the cloud is culled or the
// polygon queue cannot take another polygon.
int tsParticle_Draw(tsThing* thing, const tsMatrix34* placement);

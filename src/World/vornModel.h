#pragma once
// The model cache. Every model a world names (a template's "model3d", a script, the render library's
// own requests) loads once: a name hash shared by the current and the static world, and an array in
// the loading world whose capacity is the count of its "models" section. A model's index is its slot,
// with VORNRESOURCE_STATIC_INDEX for the static world.

#include <cstddef>
#include <cstdint>

struct tsModel3;
struct vornWorld;

constexpr int VORNMODEL_HASH_SIZE = 256;
constexpr const char* VORNMODEL_FOLDER = "3do";
constexpr const char* VORNMODEL_FALLBACK = "dflt.3do";

// Creates the hash and becomes the render library's model loader (the cache owns every model, so the
// library's free request does nothing); the shutdown puts the previous hooks back.
int vornModel_Startup();
void vornModel_Shutdown();

// A hash hit; else the file from the "3do" folder in the loading world's next slot; when it does not
// load, the fallback model (unless this already is the fallback request). Null when the loading world
// has no room or nothing loads.
tsModel3* vornModel_Load(const char* name, int isFallback);
tsModel3* vornModel_GetByIndex(int32_t index);
// The index of a cached model (with the static bit in the static world), or -1.
int32_t vornModel_GetIndex(const tsModel3* model);
void vornModel_FreeWorld(vornWorld* world);
size_t vornModel_MemSize(const tsModel3* model);

int vornModel_ReadSection(vornWorld* world, int mode);

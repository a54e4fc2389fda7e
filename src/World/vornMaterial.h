#pragma once
// The material cache. Every material a world names loads once: a name hash shared by the current and
// the static world, and an array in the loading world whose capacity is the count of its "materials"
// section. A material's index is its slot, with VORNMATERIAL_STATIC_INDEX set for the static world;
// scripts and network messages name materials by it.
//
// The "materials" section also leaves a list of the material pointers in file order, which the surface
// lines index; the surface reader (or the end of the load) frees it.

#include <cstddef>
#include <cstdint>

struct tsMaterial;
struct vornWorld;

constexpr int VORNMATERIAL_HASH_SIZE = 1024;
constexpr int32_t VORNMATERIAL_STATIC_INDEX = 0x8000;
constexpr const char* VORNMATERIAL_FOLDERS = "mat;3do\\mat";
constexpr const char* VORNMATERIAL_FALLBACK = "dflt.mat";

// Creates the hash and becomes the render library's material loader (the cache owns every material, so
// the library's free request does nothing); the shutdown puts the previous hooks back.
int vornMaterial_Startup();
void vornMaterial_Shutdown();

// A hash hit, else the file from the first folder that has a readable one, in the loading world's
// next slot; else the fallback material (itself cached under its own name). Null when the loading
// world's array is full or neither loads.
tsMaterial* vornMaterial_Load(const char* name, int flagA, int flagB);
tsMaterial* vornMaterial_GetByIndex(int32_t index);
// The index of a cached material (with VORNMATERIAL_STATIC_INDEX in the static world), or -1.
int32_t vornMaterial_GetIndex(const tsMaterial* material);
void vornMaterial_FreeWorld(vornWorld* world);
size_t vornMaterial_MemSize(const tsMaterial* material);

int vornMaterial_ReadSection(vornWorld* world, int mode);

// The list the "materials" section left: its length and one entry (null for a line that was never
// read, or outside the list).
int32_t vornMaterial_GetListCount();
tsMaterial* vornMaterial_GetListed(int32_t position);
void vornMaterial_FreeList();

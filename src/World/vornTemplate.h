#pragma once
// Templates: records of the thing layout from which things are made, read from the world file's
// "templates" section. A name hash shared by the current and the static world finds them; a template's
// index is its place in its world's array, with VORNTEMPLATE_STATIC_INDEX for the static world's.

#include <cstdint>

struct vornThing;
struct vornWorld;

int vornTemplate_Startup();
void vornTemplate_Shutdown();

// Null for "none" and for names not in the hash.
vornThing* vornTemplate_GetByName(const char* name);
// 1 <= index < count of the world the static bit chooses; index 0 (the placeholder) gives null.
vornThing* vornTemplate_GetByIndex(int32_t index);

int vornTemplate_ReadSection(vornWorld* world, int mode);
// One template line from the reader's current arguments: the new template, or null when the line was
// skipped or dropped.
vornThing* vornTemplate_ReadLine(vornWorld* world);
void vornTemplate_FreeWorld(vornWorld* world);
uint32_t vornTemplate_Checksum(const vornThing* templ, uint32_t seed);
// Chains the checksum over every template of the world, in array order.
uint32_t vornTemplate_ChecksumWorld(const vornWorld* world, uint32_t seed);

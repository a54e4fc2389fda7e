#pragma once
// What every resource cache of the world shares. A resource is named by its slot in its world's
// array, with VORNRESOURCE_STATIC_INDEX set for the static world's records; and every file name that
// comes from data (a world file, a model, an anim class) is only ever looked up inside the game's own
// resource folders: a name that is absolute, carries a drive or climbs out with ".." is refused.

#include <cstddef>
#include <cstdint>

struct vornWorld;

constexpr int32_t VORNRESOURCE_STATIC_INDEX = 0x8000;
constexpr int VORNRESOURCE_PATH_SIZE = 160;

// Joins folder and name into buffer. 0 when the name is not safe (printed, naming it) or the path
// would not fit; the buffer then holds an empty text.
int vornResource_MakePath(char* buffer, size_t size, const char* folder, const char* name);
// The next folder of a ";" search list into folder (at most size - 1 characters); returns where the
// list goes on, or null once it is used up.
const char* vornResource_NextFolder(const char* list, char* folder, size_t size);

// The key a record is hashed under: the file part of the name, cut as the render records cut their
// names (size - 1 characters).
void vornResource_Key(char* key, size_t size, const char* name);

// The static bit for records of this world (set for the static world).
int32_t vornResource_StaticBit(const vornWorld* world);
// The world an index names (the static world with the bit, else the current one) and the slot in it;
// null for a negative index.
vornWorld* vornResource_WorldOf(int32_t index, uint32_t* slot);

// The slot of a record in an array of count records, or -1 when it is not one of them.
template <typename T> int32_t vornResource_SlotOf(const T* record, const T* array, uint32_t count)
{
    if (!record || !array) return -1;
    const auto address = reinterpret_cast<uintptr_t>(record);
    const auto first = reinterpret_cast<uintptr_t>(array);
    if (address < first || (address - first) % sizeof(T) != 0) return -1;
    const uintptr_t slot = (address - first) / sizeof(T);
    return slot < count ? static_cast<int32_t>(slot) : -1;
}

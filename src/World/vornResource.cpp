/*
 * Turns resource names into paths and hash keys, and indices into a world and a slot. Folders from
 * vornResource_NextFolder can be fed to vornResource_MakePath one by one. No state is kept between
 * calls.
 */
#include "vornResource.h"

#include "platFile.h"

#include "vornWorld.h"

#include "stdCore.h"
#include "stdFnames.h"
#include "stdString.h"

#include <cstring>

int vornResource_MakePath(char* buffer, size_t size, const char* folder, const char* name)
{
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (!folder || !name) return 0;
    if (!platFile_IsSafeName(name))
        return STD_REPORT(printError, "Resource name '%s' refused: it reaches outside the resource folders.\n",
                          name);
    const size_t folderLength = std::strlen(folder);
    // The separator and the terminator need room too: "misc\pup" with "a.pup" makes 14 characters,
    // so size must be at least 15.
    if (folderLength + std::strlen(name) + (folderLength ? 1 : 0) >= size) return 0;
    stdFnames_Join(buffer, size, folder, name);
    return 1;
}

const char* vornResource_NextFolder(const char* list, char* folder, size_t size)
{
    if (!folder || size == 0) return nullptr;
    folder[0] = '\0';
    if (!list || !*list) return nullptr;
    const char* end = std::strchr(list, ';');
    const size_t length = end ? static_cast<size_t>(end - list) : std::strlen(list);
    const size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(folder, list, kept);
    folder[kept] = '\0';
    // Skips the whole entry even when its copy was cut; after the last one, the next call sees an
    // empty list.
    return end ? end + 1 : list + length;
}

void vornResource_Key(char* key, size_t size, const char* name)
{
    stdString_SafeCopy(key, name ? stdFnames_FilePart(name) : "", size);
}

int32_t vornResource_StaticBit(const vornWorld* world)
{
    return world && ((world->flags & VORNWORLD_STATIC) || world == vornWorld_static) ? VORNRESOURCE_STATIC_INDEX
                                                                                    : 0;
}

vornWorld* vornResource_WorldOf(int32_t index, uint32_t* slot)
{
    if (index < 0) return nullptr;
    // 0x8003 gives slot 3 of the static world; no count is checked here.
    if (slot) *slot = static_cast<uint32_t>(index & ~VORNRESOURCE_STATIC_INDEX);
    return (index & VORNRESOURCE_STATIC_INDEX) ? vornWorld_static : vornWorld_current;
}

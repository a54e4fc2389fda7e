/*
 * Holds the records that things are copied from: reads them into a world's array, finds them by
 * name or index and folds their main fields into a checksum. Each line starts as a copy of its
 * base and then applies its own parameters, so a base has to be defined before the templates that
 * build on it. One hash serves all worlds and points into their arrays; it must exist before a
 * section is read, and a world's entries must leave it before the array is freed. A template owns
 * its render data and path frames.
 */
#include "vornTemplate.h"

#include "vornThing.h"
#include "vornWorld.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdRect.h"
#include "stdString.h"

#include <cstring>

namespace
{
constexpr int TEMPLATE_LINE_WORDS = 2; // name and base

tHashTable* hash = nullptr;

// Gives back what the record owns and leaves both parts empty. The frame counts go to zero with
// the pointer, so no copy is made from frames that are gone.
void FreeOwned(vornThing* templ)
{
    tsThing_FreeEntry(&templ->render);
    tsThing_Init(&templ->render, templ);
    if (templ->path.frames) stdCore_host->free(templ->path.frames);
    templ->path.frames = nullptr;
    templ->path.frameCapacity = 0;
    templ->path.frameCount = 0;
}

// Feeds the word in lowest byte first, so machines of either byte order get the same sum:
// 0x11223344 goes in as 44 33 22 11.
uint32_t ChainWord(uint32_t word, uint32_t seed)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    return stdRect_Checksum(bytes, sizeof bytes, seed);
}

// Sums the bits of the value, so 0.0 and -0.0, which compare as equal, chain differently.
uint32_t ChainFloat(float value, uint32_t seed)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return ChainWord(bits, seed);
}
} // namespace

// A second call keeps the table and what it holds.
int vornTemplate_Startup()
{
    if (!hash) hash = stdHashTable_New(VORNTEMPLATE_HASH_SIZE);
    return hash ? 1 : 0;
}

void vornTemplate_Shutdown()
{
    if (hash) stdHashTable_Free(hash);
    hash = nullptr;
}

vornThing* vornTemplate_GetByName(const char* name)
{
    if (!name || !hash || std::strcmp(name, "none") == 0) return nullptr;
    return static_cast<vornThing*>(stdHashTable_Find(hash, name));
}

vornThing* vornTemplate_GetByIndex(int32_t index)
{
    if (index < 0) return nullptr;
    const vornWorld* world = (index & VORNTEMPLATE_STATIC_INDEX) ? vornWorld_static : vornWorld_current;
    index &= ~VORNTEMPLATE_STATIC_INDEX;
    // Slots from templateCount up are refused even where the array has room: they hold no finished
    // template yet.
    if (!world || !world->templates || index < 1 || static_cast<uint32_t>(index) >= world->templateCount)
        return nullptr;
    return &world->templates[index];
}

// Makes the whole array at once and does not grow it, because the hash and the things made from
// templates point into it. The count in the header line is therefore a limit: further templates
// are dropped, and templateCount ends at the number accepted.
int vornTemplate_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->templates) return vornWorld_LineError("a second templates section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world templates %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(TEMPLATE_LINE_WORDS)))
        return vornWorld_LineError("expected 'world templates N'");
    world->templateCount = 0;
    world->templateCapacity = 0;
    if (count == 0) return 1;
    world->templates = static_cast<vornThing*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornThing)));
    if (!world->templates) return vornWorld_LineError("out of memory for the templates");
    const uint32_t staticBit = (world->flags & VORNWORLD_STATIC) ? VORNTEMPLATE_STATIC_INDEX : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        vornThing* templ = &world->templates[i];
        vornThing_Clear(templ);
        // The index belongs to the slot and is set before any line is read; a line that fails
        // leaves it for the next one.
        templ->index = static_cast<uint32_t>(i) | staticBit;
    }
    world->templateCapacity = static_cast<uint32_t>(count);
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the templates section has no 'end'");
        if (std::strcmp(stdConffile_args.args[0].key, "end") == 0) break;
        // The answer is not looked at: a line that gives no template does not fail the section.
        vornTemplate_ReadLine(world);
    }
    return 1;
}

// A name already in the hash, from whichever world, is skipped, so the first definition stands.
// templateCount rises as the last step, so a line that fails before it leaves the slot to the next
// line.
vornThing* vornTemplate_ReadLine(vornWorld* world)
{
    const tConffileArgs& args = stdConffile_args;
    if (!world || !hash || args.count < TEMPLATE_LINE_WORDS) return nullptr;
    const char* name = args.args[0].key;
    if (stdHashTable_Find(hash, name)) return nullptr;
    // A full array drops the line; the template is built in place, so what it owns never moves.
    if (!world->templates || world->templateCount >= world->templateCapacity) return nullptr;
    vornThing* templ = &world->templates[world->templateCount];
    const uint32_t index = templ->index;
    // The base "none" or an unknown name gives a cleared record to start from.
    if (!vornThing_CopyTemplate(templ, vornTemplate_GetByName(args.args[1].key)))
    {
        vornThing_Clear(templ);
        templ->index = index;
        return nullptr;
    }
    templ->index = index;
    // The copy noted its base as its template; a template stands for itself. Signature 0 is the
    // one that vornThing_GetBySignature refuses.
    templ->templ = nullptr;
    templ->signature = 0;
    stdString_SafeCopy(templ->name, name, sizeof templ->name);
    for (int i = TEMPLATE_LINE_WORDS; i < args.count; ++i)
        vornThing_ParseParam(&args.args[i], templ);
    // A record with no type from its base or its own words ends here. What it owns must be freed
    // before vornThing_Clear, which merely overwrites the pointers.
    if (templ->type == VORNTHING_FREE || !stdHashTable_Add(hash, templ->name, templ))
    {
        FreeOwned(templ);
        vornThing_Clear(templ);
        templ->index = index;
        return nullptr;
    }
    ++world->templateCount;
    return templ;
}

void vornTemplate_FreeWorld(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; world->templates && i < world->templateCount; ++i)
    {
        vornThing* templ = &world->templates[i];
        FreeOwned(templ);
        // The entry goes only if it points at this very record, so a template of the same name in
        // another world stays findable.
        if (hash && stdHashTable_Find(hash, templ->name) == templ) stdHashTable_Remove(hash, templ->name);
    }
    if (world->templates) stdCore_host->free(world->templates);
    world->templates = nullptr;
    world->templateCount = 0;
    world->templateCapacity = 0;
}

// Each step's result seeds the next, so the order of the fields is part of the sum. Physics, actor
// and weapon fields join in only for records that use them. A null template gives the seed back
// unchanged.
uint32_t vornTemplate_Checksum(const vornThing* templ, uint32_t seed)
{
    if (!templ) return seed;
    uint32_t h = seed;
    h = ChainWord(templ->flags, h);
    h = ChainWord(templ->type, h);
    h = ChainWord(static_cast<uint32_t>(templ->moveType), h);
    h = ChainWord(static_cast<uint32_t>(templ->controlType), h);
    if (templ->moveType == VORNTHING_MOVE_PHYSICS)
    {
        const vornThingPhysics& p = templ->physics;
        h = ChainWord(p.flags, h);
        h = ChainFloat(p.airDrag, h);
        h = ChainFloat(p.surfaceDrag, h);
        h = ChainFloat(p.staticDrag, h);
        h = ChainFloat(p.mass, h);
        h = ChainFloat(p.height, h);
    }
    if (templ->type == VORNTHING_ACTOR)
    {
        const vornThingActor& a = templ->actor;
        h = ChainWord(a.typeFlags, h);
        h = ChainFloat(a.health, h);
        h = ChainFloat(a.maxHealth, h);
        h = ChainFloat(a.jumpSpeed, h);
        h = ChainFloat(a.maxThrust, h);
        h = ChainFloat(a.maxRotThrust, h);
    }
    if (templ->type == VORNTHING_WEAPON)
    {
        const vornThingWeapon& w = templ->weapon;
        h = ChainWord(w.typeFlags, h);
        h = ChainFloat(w.damage, h);
        h = ChainFloat(w.damage, h); // the word after the damage class, which is the damage again
        h = ChainFloat(w.minDamage, h);
        h = ChainFloat(w.range, h);
    }
    return h;
}

uint32_t vornTemplate_ChecksumWorld(const vornWorld* world, uint32_t seed)
{
    uint32_t h = seed;
    for (uint32_t i = 0; world && world->templates && i < world->templateCount; ++i)
        h = vornTemplate_Checksum(&world->templates[i], h);
    return h;
}

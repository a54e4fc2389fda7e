/*
 * Carries out the console commands that inspect and change the running game. Registration hands
 * the console two tables of name, handler and data number, the second only in developer mode; a
 * handler then gets the command record and its argument text and answers 1 when it did its work or
 * 0 when it refused. The on/off switches share one handler, which uses the data number to find a
 * flag word and a bit. Network, script status and AI commands go through a table of hooks that has
 * to be filled before they can do anything. World and local player are looked up again on each
 * call.
 */
#include "vornDevCmd.h"

#include "vornConsole.h"
#include "vornIntersect.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornPhysics.h"
#include "vornPlayer.h"
#include "vornPlayerAction.h"
#include "vornRender.h"
#include "vornStrings.h"

#include "vornCog.h"
#include "vornCogTypes.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdFmt.h"
#include "stdMemory.h"
#include "stdString.h"
#include "tsMaterial.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include "platFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// All slots start null, so the hook commands refuse until vornDevCmd_SetHooks copies a table in.
vornDevCmdHooks hooks;

// Counted in 16-bit characters, the unit of the message buffer, not in bytes.
constexpr int MESSAGE_SIZE = 128;
constexpr uint32_t INVULNERABLE = 0x8;  // player type flag
constexpr uint32_t FLYING = VORNPHYS_FOLLOW_ROTATION; // the physics flag "fly" turns on, gravity off

// Which word and bit each switch command's data selects.
struct Switch
{
    // A function instead of an address: the player's word exists only while there is a local
    // player, and the render flags have to be fetched first. Null means there is nothing to
    // switch.
    uint32_t* (*word)();
    uint32_t bit;
};
uint32_t* DebugWord()
{
    return &vornMode_block.debugFlags;
}
// Working copy of the renderer's flags, which are read and written here through calls.
// vornDevCmd_ToggleFlag recognises this variable by its address and hands the changed value back
// to the renderer.
uint32_t renderWord;
uint32_t* RenderWord()
{
    renderWord = vornRender_GetFlags();
    return &renderWord;
}
// Null without a world, without a local player, or when the local thing is not of the player type,
// because the bit wanted here is a player type flag.
uint32_t* PlayerWord()
{
    const vornWorld* world = vornWorld_current;
    vornThing* thing = world ? world->localPlayer : nullptr;
    return thing && thing->type == VORNTHING_PLAYER ? &thing->actor.typeFlags : nullptr;
}
// Indexed by the data number in the registration tables, so the order is fixed: "outline" has data
// 1 and reaches the render word's 0x1, "invul" has data 5 and reaches the player's word. A row put
// in the middle would move the later commands onto other bits; add new ones at the end.
constexpr Switch SWITCHES[] = {
    {DebugWord, 0x1},  {RenderWord, 0x1},   {DebugWord, 0x2},   {DebugWord, 0x40},
    {DebugWord, 0x80}, {PlayerWord, INVULNERABLE}, {DebugWord, 0x200}, {DebugWord, 0x400},
};

// Null without a world, and also when the world has no local player; callers have to test the
// result.
vornThing* LocalThing()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

bool Multiplayer()
{
    return vornMultiplayer_IsMultiplayer() != 0;
}

void NotAvailable()
{
    vornConsole_Print("Not available.");
}

// The parsed integer of the whole argument (blanks around it allowed); false for anything else.
bool ReadInt(const char* args, int* value)
{
    if (!args) return false;
    char* end = nullptr;
    const long n = std::strtol(args, &end, 10);
    // With no digits at all, as in "abc" or an empty text, strtol leaves the end pointer at the
    // start.
    if (end == args) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Text left after the blanks refuses the whole argument: "12 " gives 12, "12x" fails. Where
    // long has 64 bits, the range test keeps the cast from turning 4294967297 into 1. The caller's
    // value is untouched on failure.
    if (*end || n < INT32_MIN || n > INT32_MAX) return false;
    *value = static_cast<int>(n);
    return true;
}

int Players(vornConsoleCommand*, const char*)
{
    vornConsole_Printf("Maxplayers = %d", vornPlayer_count);
    // The count is printed as it stands, but the loop also stops at VORNPLAYER_MAX, whatever the
    // count says.
    for (int i = 0; i < vornPlayer_count && i < VORNPLAYER_MAX; ++i)
    {
        const vornPlayerInfo& slot = vornPlayer_slots[i];
        char name[VORNPLAYER_NAME_SIZE];
        int n = 0;
        // Narrows the 16-bit name to one byte a character: codes below 256 are kept, others become
        // '?'. The bound leaves one place for the terminator, so a name that fills its slot is
        // still ended.
        for (; n < VORNPLAYER_NAME_SIZE - 1 && slot.name[n]; ++n)
            name[n] = slot.name[n] < 256 ? static_cast<char>(slot.name[n]) : '?';
        name[n] = '\0';
        vornConsole_Printf("Player %d:  Name: %s  Flags: %x  ID: %x", i, name, slot.flags,
                           static_cast<unsigned>(slot.netId));
    }
    return 1;
}

int Coords(vornConsoleCommand*, const char*)
{
    const vornThing* thing = LocalThing();
    if (!thing)
    {
        vornConsole_Print("No world.");
        return 0;
    }
    // Tested before anything is printed, because the last value of the line is read through the
    // sector pointer.
    if (!thing->sector)
    {
        vornConsole_Print("Thing is not in world");
        return 0;
    }
    tsVector3 angles{};
    // Position and angles come out in the order vornDevCmd_Warp reads them, so a printed place can
    // be typed back in, to two decimals.
    tsMatrix_ExtractAngles34(&thing->orientation, &angles);
    vornConsole_Printf("Pos: (%.2f, %.2f, %.2f) PYR: (%.2f, %.2f, %.2f) Sector: %d.",
                       static_cast<double>(thing->position.x), static_cast<double>(thing->position.y),
                       static_cast<double>(thing->position.z), static_cast<double>(angles.x),
                       static_cast<double>(angles.y), static_cast<double>(angles.z),
                       static_cast<int>(thing->sector->index));
    return 1;
}

int Ping(vornConsoleCommand*, const char* args)
{
    // Single play is refused silently before the hook is looked at, so "Not available." appears
    // only in a multiplayer game. The argument is passed on as it came, null included.
    if (!Multiplayer()) return 0;
    if (!hooks.ping) return NotAvailable(), 0;
    hooks.ping(args);
    return 1;
}

int Kick(vornConsoleCommand*, const char* args)
{
    // Only the host may kick, and only with an argument; the other cases end without a message.
    if (!Multiplayer() || !vornMultiplayer_IsHost() || !args) return 0;
    if (!hooks.kick) return NotAvailable(), 0;
    hooks.kick(args);
    return 1;
}

int Tick(vornConsoleCommand*, const char* args)
{
    if (!Multiplayer()) return 0;
    if (!hooks.tick) return NotAvailable(), 0;
    hooks.tick(args);
    return 1;
}

int Session(vornConsoleCommand*, const char*)
{
    if (!Multiplayer()) return 0;
    if (!hooks.session) return NotAvailable(), 0;
    hooks.session();
    return 1;
}

// Unlike the network commands these also run in single play, and the hook's own result becomes the
// command's result.
int ThroughHook(int (*hook)(const char*), const char* args)
{
    if (!hook) return NotAvailable(), 0;
    return hook(args);
}

int CogStatus(vornConsoleCommand*, const char* args)
{
    return ThroughHook(hooks.cogStatus, args);
}

int AiStatus(vornConsoleCommand*, const char* args)
{
    return ThroughHook(hooks.aiStatus, args);
}

int AiList(vornConsoleCommand*, const char* args)
{
    return ThroughHook(hooks.aiList, args);
}

// The world's script instance the argument names, after the command's own complaints.
vornCogInstance* InstanceOf(const char* args)
{
    const vornWorld* world = vornWorld_current;
    if (!world) return vornConsole_Print("no world open."), nullptr;
    int n = 0;
    if (!ReadInt(args, &n)) return vornConsole_Print("syntax error."), nullptr;
    // The sign is tested before the cast to unsigned, which would turn -1 into a huge index. With
    // 40 instances the valid numbers are 0 to 39. Each refusal has printed its reason by the time
    // null is returned, so callers just return 0.
    if (n < 0 || static_cast<uint32_t>(n) >= world->instanceCount || !world->instances)
        return vornConsole_Print("cog id out of range."), nullptr;
    return &world->instances[n];
}

int CogTrace(vornConsoleCommand*, const char* args)
{
    vornCogInstance* cog = InstanceOf(args);
    if (!cog) return 0;
    // Flips the bit, so the same command turns tracing on and off; the message is chosen from the
    // new state.
    cog->flags ^= VORNCOG_FLAG_TRACE;
    vornConsole_Print(cog->flags & VORNCOG_FLAG_TRACE ? "Cog trace enabled." : "Cog trace disabled.");
    return 1;
}

int CogPause(vornConsoleCommand*, const char* args)
{
    vornCogInstance* cog = InstanceOf(args);
    if (!cog) return 0;
    // The bit flipped here is the one CogList shows as "(paused)".
    cog->flags ^= VORNCOG_FLAG_DISABLED;
    vornConsole_Print(cog->flags & VORNCOG_FLAG_DISABLED ? "Cog disabled." : "Cog enabled.");
    return 1;
}

int CogList(vornConsoleCommand*, const char*)
{
    const vornWorld* world = vornWorld_current;
    if (!world) return vornConsole_Print("No world."), 0;
    vornConsole_Printf("World cogs = %d.", static_cast<int>(world->instanceCount));
    // The index printed in front of each line is the number that cogtrace and cogpause take.
    for (uint32_t i = 0; i < world->instanceCount && world->instances; ++i)
    {
        const vornCogInstance& cog = world->instances[i];
        // Both names are padded to 16 places so the columns line up; an instance without a script
        // leaves its column blank.
        std::string line = stdFmt_String("%d: %-16s %-16s ", static_cast<int>(i), cog.name,
                                          cog.script ? cog.script->name : "");
        if (cog.flags & VORNCOG_FLAG_DISABLED) line += "(paused) ";
        if (cog.flags & VORNCOG_FLAG_TRACE) line += "(trace)  ";
        vornConsole_Print(line.c_str());
    }
    return 1;
}

int Mem(vornConsoleCommand*, const char* args)
{
    // Any argument text, whatever it says, selects the static world; without one the current world
    // is measured.
    const vornWorld* world = args ? vornWorld_static : vornWorld_current;
    if (!world) return vornConsole_Print("No world."), 0;
    vornWorldMemStats bytes{}, counts{};
    vornWorld_GetMemStats(world, &bytes, &counts);
    // Passes the count first and the bytes second, so each format needs exactly two %d in that
    // order.
    auto row = [&](const char* format, int stat) {
        vornConsole_Printf(format, static_cast<int>(counts.values[stat]), static_cast<int>(bytes.values[stat]));
    };
    row("%5d Materials        %8d bytes.", VORNWORLD_MEM_MATERIALS);
    row("%5d Models           %8d bytes.", VORNWORLD_MEM_MODELS);
    vornConsole_Printf("%5d Sounds", static_cast<int>(counts.values[VORNWORLD_MEM_SOUNDS]));
    row("%5d Keyframes        %8d bytes.", VORNWORLD_MEM_KEYFRAMES);
    row("%5d World Vertices   %8d bytes.", VORNWORLD_MEM_VERTICES);
    row("%5d World TexVerts   %8d bytes.", VORNWORLD_MEM_TEXVERTICES);
    row("%5d Surfaces         %8d bytes.", VORNWORLD_MEM_SURFACES);
    row("%5d Sectors          %8d bytes.", VORNWORLD_MEM_SECTORS);
    row("%5d Cog Scripts\t\t%8d bytes.", VORNWORLD_MEM_SCRIPTS);
    row("%5d Cogs             %8d bytes.", VORNWORLD_MEM_INSTANCES);
    row("%5d Adjoins          %8d bytes.", VORNWORLD_MEM_ADJOINS);
    // The sum is built from its own list, not from the rows above: scripts and cogs have their
    // bytes printed but stay out of the total. A new row that should count has to be added to this
    // list as well.
    uint32_t total = 0;
    for (int stat : {VORNWORLD_MEM_MATERIALS, VORNWORLD_MEM_MODELS, VORNWORLD_MEM_KEYFRAMES, VORNWORLD_MEM_VERTICES,
                     VORNWORLD_MEM_TEXVERTICES, VORNWORLD_MEM_SURFACES, VORNWORLD_MEM_SECTORS, VORNWORLD_MEM_ADJOINS})
        total += bytes.values[stat];
    vornConsole_Printf("Total Memory Used:   %8d bytes.", static_cast<int>(total));
    vornConsole_Print("(Total does not include sounds & cogs)");
    return 1;
}

int DynamicMem(vornConsoleCommand*, const char*)
{
    vornConsole_Printf("NumAllocs: %d TotalMemAlloc: %d bytes MaxMemAlloc: %d bytes", stdMemory_stats.blocksAllocated,
                       stdMemory_stats.bytesAllocated, stdMemory_stats.peakBytes);
    return 1;
}

// Into the user folder: the game folder may be read-only. Written beside, then renamed over the old
// dump, so a failed write never leaves half a file under the name.
int MemDump(vornConsoleCommand*, const char*)
{
    const char* folder = platFile_UserFolder();
    // Without a user folder there is nowhere to write, and the command fails before any file is
    // touched.
    if (!folder) return 0;
    const std::string path = std::string(folder) + "/" + VORNDEVCMD_MEMDUMP_FILE;
    const std::string temporary = path + ".tmp";
    tPlatFile* file = platFile_Open(temporary.c_str(), "w+");
    if (!file) return 0;
    bool ok = true;
    auto write = [&](const std::string& text) {
        // Once a write comes up short, ok stays false and the later calls write nothing.
        ok = ok && platFile_Write(file, text.data(), text.size()) == text.size();
    };
    write(stdFmt_String("Total Memory allocated: %d bytes   # Allocations: %d  Max Memory used: %d bytes\n\n",
                        stdMemory_stats.bytesAllocated, stdMemory_stats.blocksAllocated, stdMemory_stats.peakBytes));
    // The walk begins behind the list's head, which gets no line of its own, and stops early after
    // a failed write.
    for (const tMemoryBlockHeader* block = stdMemory_stats.head.next; block && ok; block = block->next)
        write(stdFmt_String("%25s:  line %3d   %8d bytes   #%d\n", block->sourceFile ? block->sourceFile : "",
                            block->line, block->size, block->number));
    // Flush and close stand to the left of "&& ok" so that they run even after a failed write; the
    // other way round the file would stay open. Flush reports success as 1, close as 0.
    ok = platFile_Flush(file) == 1 && ok;
    ok = platFile_Close(file) == 0 && ok;
    // The dump takes its final name only after writes, flush and close have all succeeded;
    // otherwise the temporary file is removed.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return 0;
    }
    vornConsole_Printf("Memory dump file '%s' written.", VORNDEVCMD_MEMDUMP_FILE);
    return 1;
}

// The world's materials that surfaces use, the cheapest per face first (ties in the world's order).
int MatList(vornConsoleCommand*, const char*)
{
    const vornWorld* world = vornWorld_current;
    if (!world) return vornConsole_Print("No world."), 0;
    struct Row
    {
        const tsMaterial* material;
        int faces;
        int bytes;
        int perFace;
    };
    std::vector<Row> rows;
    // Goes over every surface once for each material, so the time grows with the product of the
    // two counts. Materials are matched by address: a surface counts only if it points into this
    // world's own array.
    for (uint32_t m = 0; m < world->materialCount && world->materials; ++m)
    {
        const tsMaterial* material = &world->materials[m];
        int faces = 0;
        for (uint32_t s = 0; s < world->surfaceCount && world->surfaces; ++s)
            faces += world->surfaces[s].face.material == material;
        // Leaves out unused materials and also keeps the division below from dividing by zero.
        if (!faces) continue;
        const int bytes = static_cast<int>(std::min<size_t>(vornMaterial_MemSize(material), INT32_MAX));
        // Whole-number division: 65536 bytes on 3 faces give 21845 per face.
        rows.push_back({material, faces, bytes, bytes / faces});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.perFace < b.perFace; });
    for (const Row& row : rows)
        vornConsole_Printf("%-16s: %d faces, %d bytes, %d bytes/face.", row.material->name, row.faces, row.bytes,
                           row.perFace);
    return 1;
}

// The data number comes back to vornDevCmd_ToggleFlag as command->data, where it selects the row
// of SWITCHES; the other handlers in this module do not read it.
struct Registration
{
    const char* name;
    vornConsoleHandler handler;
    int data;
};
// The size is fixed by the header's constant: more rows would not compile, while fewer would leave
// entries with a null name and handler to be registered.
constexpr Registration ALWAYS[VORNDEVCMD_ALWAYS_COUNT] = {
    {"players", Players, 0}, {"coords", Coords, 0}, {"trackshots", vornDevCmd_ToggleFlag, 3},
    {"ping", Ping, 0},       {"kick", Kick, 0},     {"tick", Tick, 0},
    {"session", Session, 0},
};
// For the rows that use vornDevCmd_ToggleFlag the number has to match the row in SWITCHES:
// "slowmo" with 7 is the last one there.
constexpr Registration DEVELOPER[] = {
    {"help", vornConsole_Help, 0},
    {"disableai", vornDevCmd_ToggleFlag, 0},
    {"notarget", vornDevCmd_ToggleFlag, 6},
    {"outline", vornDevCmd_ToggleFlag, 1},
    {"disablepuppet", vornDevCmd_ToggleFlag, 2},
    {"cogtrace", CogTrace, 0},
    {"coglist", CogList, 0},
    {"cogstatus", CogStatus, 0},
    {"noaishots", vornDevCmd_ToggleFlag, 4},
    {"aistatus", AiStatus, 0},
    {"ailist", AiList, 0},
    {"fly", vornDevCmd_Fly, 0},
    {"mem", Mem, 0},
    {"dynamicmem", DynamicMem, 0},
    {"memdump", MemDump, 0},
    {"invul", vornDevCmd_ToggleFlag, 5},
    {"cogpause", CogPause, 0},
    {"matlist", MatList, 0},
    {"warp", vornDevCmd_Warp, 0},
    {"activate", vornDevCmd_Activate, 0},
    {"slowmo", vornDevCmd_ToggleFlag, 7},
    {"jump", vornDevCmd_Jump, 0},
};
} // namespace

// The table is copied, so the caller's may go away afterwards; null empties all slots again.
void vornDevCmd_SetHooks(const vornDevCmdHooks* table)
{
    hooks = table ? *table : vornDevCmdHooks{};
}

// Points at the live table, so a later vornDevCmd_SetHooks changes what the caller sees through
// it.
const vornDevCmdHooks* vornDevCmd_GetHooks()
{
    return &hooks;
}

void vornDevCmd_Register()
{
    for (const Registration& r : ALWAYS)
        vornConsole_RegisterCommand(r.handler, r.name, r.data);
    // The flag is read only at this moment: setting it later adds no commands until registration
    // runs again.
    if (!(vornMode_block.debugFlags & VORNDEVCMD_DEVELOPER)) return;
    for (const Registration& r : DEVELOPER)
        vornConsole_RegisterCommand(r.handler, r.name, r.data);
}

int vornDevCmd_ToggleFlag(vornConsoleCommand* command, const char* args)
{
    // The data number becomes an array index, so it is checked against the table at both ends.
    if (!command || command->data < 0 || command->data >= static_cast<int>(std::size(SWITCHES))) return 0;
    const Switch& s = SWITCHES[command->data];
    uint32_t* word = s.word();
    // Reached by "invul" when there is no local player.
    if (!word) return 0;
    if (args)
    {
        char value[8];
        stdString_SafeCopy(value, args, sizeof value);
        for (char* c = value; *c; ++c)
            *c = stdString_LowerChar(*c);
        // Only whole words match, in either case: "ON" sets the bit, "on " with a trailing blank
        // does not.
        const std::string_view v = value;
        if (v == "on" || v == "1")
            *word |= s.bit;
        else if (v == "off" || v == "0")
            *word &= ~s.bit;
    }
    // The other words were changed in place; the render flags were changed in a copy and take
    // effect only through this call. A mere query writes the same value back.
    if (word == &renderWord) vornRender_SetFlags(renderWord);
    char16_t name[VORNCONSOLE_NAME_SIZE];
    int n = 0;
    // Widened through unsigned char, since a signed char would carry its sign along: byte 0xE9 has
    // to become 0x00E9, not 0xFFE9.
    for (; n < VORNCONSOLE_NAME_SIZE - 1 && command->name[n]; ++n)
        name[n] = static_cast<unsigned char>(command->name[n]);
    name[n] = u'\0';
    // A missing text comes back in one shared buffer: the state is copied before the format is read.
    const std::u16string state = vornStrings_Get(*word & s.bit ? "ON" : "OFF");
    const std::u16string format = vornStrings_Get("%s_IS_%s");
    char16_t text[MESSAGE_SIZE];
    stdFmt_Format(text, MESSAGE_SIZE, format.c_str(), name, state.c_str());
    vornConsole_ShowMessage(text);
    return 1;
}

int vornDevCmd_Fly(vornConsoleCommand*, const char*)
{
    vornThing* thing = LocalThing();
    if (!thing) return vornConsole_Print("No world."), 0;
    if (thing->moveType != VORNTHING_MOVE_PHYSICS) return vornConsole_Print("Not physics thing."), 0;
    uint32_t& flags = thing->physics.flags;
    // Flying and gravity change together, and the flying bit alone decides the direction. Turning
    // it off sets gravity even if the thing had none before.
    if (flags & FLYING)
    {
        flags = (flags & ~FLYING) | VORNPHYS_GRAVITY;
        vornConsole_ShowMessage(vornStrings_Get("FLYING_OFF"));
    }
    else
    {
        flags = (flags | FLYING) & ~VORNPHYS_GRAVITY;
        vornConsole_ShowMessage(vornStrings_Get("FLYING_ON"));
    }
    return 1;
}

int vornDevCmd_Warp(vornConsoleCommand*, const char* args)
{
    if (!args) return vornConsole_Print("Format: WARP x y z"), 0;
    vornThing* thing = LocalThing();
    vornWorld* world = vornWorld_current;
    if (!thing || !world) return vornConsole_Print("No world."), 0;
    float v[6] = {};
    const int read = std::sscanf(args, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // An empty or unreadable text gives zero or a negative count and is refused here too.
    if (read < 3) return 0;
    // A position or an angle that is not a number would poison every test against the world.
    for (int i = 0; i < read; ++i)
        if (!std::isfinite(v[i])) return vornConsole_Print("Position not in world"), 0;
    const tsVector3 position{v[0], v[1], v[2]};
    tsMatrix34 orientation;
    // Three angles or none: with four or five numbers the extra ones are checked but not used.
    // Without a full set the thing is turned to zero angles and does not keep its old orientation.
    const tsVector3 angles{read >= 6 ? v[3] : 0.0f, read >= 6 ? v[4] : 0.0f, read >= 6 ? v[5] : 0.0f};
    tsMatrix_BuildRotate34(&orientation, &angles);
    vornSector* sector = nullptr;
    // Takes the first sector that contains the point. The search comes before the thing is
    // touched, so a refused position leaves the player where he was.
    for (uint32_t i = 0; i < world->sectorCount && !sector; ++i)
        if (vornIntersect_PointInSector(&position, 0.0f, &world->sectors[i])) sector = &world->sectors[i];
    if (!sector) return vornConsole_Print("Position not in world"), 0;
    // The order matters: the thing is detached and taken out of its old sector first, then moved,
    // and enters the sector found above only when its new position stands.
    vornThing_Detach(thing);
    vornThing_LeaveSector(thing);
    vornThing_SetPosOrient(thing, &position, &orientation);
    vornThing_EnterSector(thing, sector, 0, 1);
    return 1;
}

int vornDevCmd_Activate(vornConsoleCommand*, const char* args)
{
    vornThing* thing = LocalThing();
    if (!thing) return vornConsole_Print("No world"), 0;
    int bin = 0;
    // A bin past the table would read past the bins: 0..199 only.
    if (!ReadInt(args, &bin) || bin < 0 || bin > VORNDEVCMD_MAX_BIN) return 0;
    const vornItemBin* entry = vornInventory_BinAt(bin);
    // The bin needs an entry, a script to receive the message, and to be available to this thing;
    // otherwise nothing is sent.
    if (!entry || !entry->script || !vornInventory_IsAvailable(thing, bin)) return 0;
    vornCog_SendMessage(entry->script, VORNCOG_MSG_ACTIVATE, 0, 0, VORNCOG_KIND_THING, thing->index, 0);
    return 1;
}

int vornDevCmd_Jump(vornConsoleCommand*, const char* args)
{
    vornThing* thing = LocalThing();
    int start = 0;
    // Start n is the world's start n - 1: 0 and below name no start at all.
    if (!thing || !ReadInt(args, &start) || start < 1 || start > VORNPLAYER_MAX) return 0;
    // No result is looked at, so the 1 returned below says only that the number was in range.
    vornPlayerAction_MoveToStart(thing, start - 1);
    return 1;
}

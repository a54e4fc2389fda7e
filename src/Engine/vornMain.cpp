#include "vornMain.h"

#include "vornActor.h"
#include "vornAutomap.h"
#include "vornCamera.h"
#include "vornCogLink.h"
#include "vornCollide.h"
#include "vornConsole.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornItem.h"
#include "vornLink.h"
#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"
#include "vornMusic.h"
#include "vornPathMove.h"
#include "vornPhysics.h"
#include "vornPlayer.h"
#include "vornRender.h"
#include "vornSaveGame.h"
#include "vornSoundMixer.h"
#include "vornStrings.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornValueAnim.h"
#include "vornExplosion.h"
#include "vornWeapon.h"

#include "vornAI.h"
#include "vornAIAlert.h"
#include "vornAIClass.h"
#include "vornCog.h"
#include "vornCogBridge.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornModel.h"
#include "vornParticle.h"
#include "vornPuppet.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornSprite.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdFnames.h"
#include "stdString.h"

#include <cstring>

tHostServices* vornMain_host = nullptr;
int vornMain_endLevelRequest = 0;

namespace
{
int StartSoundCache()
{
    return vornSound_StartupCache();
}

void StopSoundCache()
{
    vornSound_ShutdownCache();
}

// The channels plug themselves into the thing and sound-class modules at start-up.
int StartSoundMixer()
{
    const int ok = vornSoundMixer_Startup();
    vornSoundMixer_Register();
    return ok;
}

void StopSoundMixer()
{
    vornSoundMixer_Unregister();
    vornSoundMixer_Shutdown();
}

int StartCog()
{
    const int ok = vornCog_Startup();
    vornCogLink_Register();
    return ok;
}

void StopCog()
{
    vornCogLink_Unregister();
    vornCog_Shutdown();
}

void StopTimedTask()
{
    vornTimedTask_Shutdown();
}

void StopTemplate()
{
    vornTemplate_Shutdown();
}

// How an engine module joins: one row here, in its place of the start-up order, and one row in each
// per-level table below that it takes part in; the hook tables it needs or serves are filled by the
// engine's one link step (vornLink.cpp), its thing hooks by itself with stdHooks_Swap. A row
// without functions keeps the place of a module that has not joined yet and names it.
const vornMainModule engineModules[] = {
    {"strings", vornStrings_Startup, vornStrings_Shutdown, 1},
    {"timed tasks", vornTimedTask_Startup, StopTimedTask, 1},
    {"world", vornWorld_Startup, vornWorld_Shutdown, 1},
    {"render", vornRender_Startup, vornRender_Shutdown, 1},
    // The overlay map's zoom survives levels; the head-up display opens and closes its settings.
    {"automap", vornAutomap_Startup, vornAutomap_Shutdown, 1},
    {"collision", vornCollide_Startup, vornCollide_Shutdown, 1},
    // Physics moves things through the collision search: its thing hooks go in once that is started.
    {"physics", vornPhysics_Startup, vornPhysics_Shutdown, 1},
    // Path moves put their per-frame step and their keywords into the thing hooks, as physics does.
    {"path moves", vornPathMove_Startup, vornPathMove_Shutdown, 1},
    {"things", vornThing_Startup, vornThing_Shutdown, 1},
    // The players put their step into the thing update and their level set-up into the world's hooks;
    // the controls drive the local player's thing. Both live for the whole run, as the bindings do.
    {"actors", vornActor_Startup, vornActor_Shutdown, 1},
    {"players", vornPlayer_Startup, vornPlayer_Shutdown, 1},
    {"controls", vornControl_Startup, vornControl_Shutdown, 1},
    // The bins join the players' step and the script bridge; items join the thing hooks. The
    // multiplayer values keep their single-play defaults until the network joins.
    {"inventory", vornInventory_Startup, vornInventory_Shutdown, 1},
    {"items", vornItem_Startup, vornItem_Shutdown, 1},
    {"multiplayer", vornMultiplayer_Startup, vornMultiplayer_Shutdown, 1},
    // Shots and blasts put their keywords and per-frame steps into the thing hooks; the fire control
    // joins the players' step.
    {"weapons", vornWeapon_Startup, vornWeapon_Shutdown, 1},
    {"explosions", vornExplosion_Startup, vornExplosion_Shutdown, 1},
    {"message stream", vornNetMsg_Startup, vornNetMsg_Shutdown, 1},
    {"network session", vornNetSession_Startup, vornNetSession_Shutdown, 1},
    {"saved games", vornSaveGame_Startup, vornSaveGame_Shutdown, 1},
    {"scripts", StartCog, StopCog, 1},
    {"ai", vornAI_Startup, vornAI_Shutdown, 1},
    {"sprites", vornSprite_Startup, vornSprite_Shutdown, 1},
    {"particles", vornParticle_Startup, vornParticle_Shutdown, 1},
    {"puppets", vornPuppet_Startup, vornPuppet_Shutdown, 1},
    {"ai classes", vornAIClass_Startup, vornAIClass_Shutdown, 1},
    {"sound classes", vornSoundClass_Startup, vornSoundClass_Shutdown, 1},
    {"materials", vornMaterial_Startup, vornMaterial_Shutdown, 1},
    {"templates", vornTemplate_Startup, StopTemplate, 1},
    {"models", vornModel_Startup, vornModel_Shutdown, 1},
    {"value animations", vornValueAnim_Startup, vornValueAnim_Shutdown, 1},
    // Without a sound device the game plays silent: neither result is counted.
    {"sound cache", StartSoundCache, StopSoundCache, 0},
    {"sound channels", StartSoundMixer, StopSoundMixer, 0},
    {"music", vornMusic_Startup, vornMusic_Shutdown, 0},
};
constexpr int ENGINE_MODULE_COUNT = static_cast<int>(sizeof engineModules / sizeof engineModules[0]);

// The per-level tables. Each runs in its own order, which is not the start-up order.

// The cameras outlive the level: they forget its sectors and things.
void FreeLevel()
{
    vornWorld_FreeCurrent();
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
        if (vornCameraRec* camera = vornCamera_GetSlot(i))
        {
            camera->eyeSector = nullptr;
            camera->primaryFocus = nullptr;
            camera->secondaryFocus = nullptr;
        }
}

// A startup or created handler may create or remove things: each slot is read afresh.
void StartThings()
{
    vornWorld* world = vornWorld_current;
    for (int32_t i = 0; world && world->things && i <= world->highestThing; ++i)
    {
        vornThing* thing = &world->things[i];
        if (thing->type == VORNTHING_FREE) continue;
        if (thing->flags & VORNTHING_HAS_COG) vornCog_ThingMessage(thing, thing, VORNCOG_MSG_CREATED);
        if (thing->type == VORNTHING_ACTOR) vornActor_ScaleForSkill(thing);
    }
}

bool Multiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) != 0;
}

void SendLocalPlayerInfo()
{
    if (!Multiplayer()) return;
    for (int i = 0; i < 2; ++i)
        vornMultiplayer_SendPlayerInfo(vornNetSession_GetLocalId(), vornPlayer_localSlot, VORNNETMSG_TO_EACH);
}

void ReceiveMessages()
{
    if (vornNetSession_IsJoined()) vornNetMsg_ReceiveAll();
}

const vornMainLevelStep levelOpens[] = {
    {"timed tasks", [] { vornTimedTask_Open(); }, 0},
    {"value animations", [] { vornValueAnim_Open(); }, 0},
    {"ai", [] { vornAI_Open(); }, 0},
    {"sound channels", [] { vornSoundMixer_Open(); }, 0},
    {"scripts", [] { vornCog_Open(); }, 0},
    {"controls", [] { vornControl_Open(); }, 0},
    {"ai alerts", [] { vornAIAlert_Open(); }, 0},
    {"render", [] { vornRender_Open(); }, 0},
    {"weapons", vornWeapon_ResetState, 0}, // the local player's weapon state
};

const vornMainLevelStep levelStarts[] = {
    {"clock", vornTime_Reset, 0},
    {"inventory", [] { vornInventory_ResetForLevel(vornPlayer_localThing); }, 0},
    {"scripts", [] { vornCog_Broadcast(VORNCOG_MSG_STARTUP, 0, 0, 0, 0); }, 0},
    {"things", StartThings, 0},
    {"players",
     []
     {
         if (Multiplayer() && vornPlayer_localThing) vornPlayer_Respawn(vornPlayer_localThing);
     },
     0},
    {"network session", SendLocalPlayerInfo, 0}, // in multiplayer: the local player's slot, id and name, twice
    {"saved games", vornSaveGame_LevelStart, 0}, // in single play: the level-start save
    {"clock", vornTime_Reset, 0},
};

const vornMainLevelStep levelCloses[] = {
    {"music", vornMusic_Stop, 0},
    {"render", vornRender_Close, 0},
    {"ai alerts", [] { vornAIAlert_Close(); }, 0},
    {"controls", [] { vornControl_Close(); }, 0},
    {"scripts", vornCog_Close, 0},
    {"sound channels", vornSoundMixer_Close, 0},
    {"world", FreeLevel, 0},
    {"ai", vornAI_Close, 0},
    {"value animations", vornValueAnim_Close, 0},
    {"timed tasks", vornTimedTask_Close, 0},
    {"players", vornPlayer_Close, 0},
};

// The tick; the rows marked 1 run in the reduced tick too (waiting for the host's world state).
const vornMainLevelStep levelTicks[] = {
    {"frame counters",
     []
     {
         ++vornTime_frameCounter;
         vornMain_NextVisFrame();
     },
     0},
    {"music", [] { vornMusic_Update(0); }, 0},
    {"clock", vornTime_Tick, 1},
    {"sound channels", [] { vornSoundMixer_Tick(vornTime_frameSeconds); }, 0},
    {"timed tasks", vornTimedTask_Tick, 0},
    {"message stream", ReceiveMessages, 1}, // every network message received (in a session)
    {"ai",
     []
     {
         if (!(vornMode_block.debugFlags & VORNMODE_DEBUG_NO_AI)) vornAI_Tick();
     },
     0},
    {"value animations", [] { vornValueAnim_Tick(vornTime_frameSeconds); }, 1},
    {"controls", [] { vornControl_Tick(vornTime_frameSeconds, vornTime_frameMs); }, 0},
    {"things", [] { vornThing_TickAll(vornTime_frameSeconds, vornTime_frameMs); }, 1},
    {"scripts", vornCog_Tick, 0},
    {"console", vornConsole_UpdateLog, 1},
    {"network session", [] { vornMultiplayer_Tick(vornTime_frameMs); }, 0}, // the multiplayer rules
    // A pending save or load, when the frame is done with the world.
    {"saved games", [] { vornSaveGame_Process(); }, 0},
};

struct tLevelTable
{
    const char* name;
    const vornMainLevelStep* steps;
    int count;
};

template <size_t N> constexpr tLevelTable Table(const char* name, const vornMainLevelStep (&steps)[N])
{
    return {name, steps, static_cast<int>(N)};
}

const tLevelTable levelTables[VORNMAIN_LEVEL_TABLES] = {
    Table("open", levelOpens),
    Table("close", levelCloses),
    Table("tick", levelTicks),
    Table("start", levelStarts),
};

void RunLevelTable(int table, bool reduced = false)
{
    const tLevelTable& t = levelTables[table];
    for (int i = 0; i < t.count; ++i)
        if (t.steps[i].run && (!reduced || t.steps[i].reduced)) t.steps[i].run();
}

const vornMainModule* modules = engineModules;
int moduleCount = ENGINE_MODULE_COUNT;
vornMainTraceFn trace = nullptr;
bool started = false;
bool worldOpen = false;
char episodeName[VORNWORLD_NAME_SIZE] = "";

void Trace(const char* name, int starting)
{
    if (trace) trace(name, starting);
}

void ResetFrameCounters()
{
    vornTime_frameCounter = 0;
    vornRender_visFrame = 1;
    if (vornWorld_current) vornWorld_ResetVisMarks(vornWorld_current);
}

enum class eOpen
{
    LEVEL,
    SAVED_GAME,
    MULTIPLAYER
};

// The steps the three opens share; they differ in the clock resets and the players' set-up.
int Open(const char* fileName, eOpen kind)
{
    if (worldOpen) vornMain_CloseWorld();
    vornWorld* world = vornWorld_New();
    if (!world) return STD_REPORT(printError, "Could not allocate a world for '%s'.\n", fileName ? fileName : "");
    vornWorld_current = world;
    if (!vornWorld_Load(world, fileName))
    {
        vornWorld_Delete(world);
        return 0;
    }
    if (kind == eOpen::LEVEL) vornTime_Reset();
    if (kind != eOpen::MULTIPLAYER) vornWorld_SetupPlayers(world);
    ResetFrameCounters();

    RunLevelTable(VORNMAIN_LEVEL_OPEN);

    worldOpen = true;
    if (kind == eOpen::MULTIPLAYER)
    {
        vornTime_Reset();
        vornMultiplayer_StartWorld();
    }
    if (kind == eOpen::LEVEL) vornTime_Reset();
    vornMode_block.engineMode = VORNMODE_ENGINE_PLAYING;
    return 1;
}

} // namespace

int vornMain_Startup(tHostServices* host)
{
    vornMain_host = host ? host : stdCore_host;
    int ok = 1;
    for (int i = 0; i < moduleCount; ++i)
    {
        const vornMainModule& module = modules[i];
        if (!module.startup) continue; // a module still to come
        Trace(module.name, 1);
        if (!module.startup() && module.counted) ok = 0;
    }
    vornLink_Install();
    vornWeapon_SetDefaults();
    vornMode_Clear();
    vornMain_endLevelRequest = 0;
    worldOpen = false;
    started = ok != 0;
    return ok;
}

void vornMain_Shutdown()
{
    // A level or static world still loaded goes first, while the caches that own its resources run.
    vornMain_CloseWorld();
    vornWorld_Delete(vornWorld_current);
    vornMain_FreeStaticWorld();
    vornLink_Remove();
    for (int i = moduleCount - 1; i >= 0; --i)
    {
        const vornMainModule& module = modules[i];
        if (!module.startup) continue;
        Trace(module.name, 0);
        if (module.shutdown) module.shutdown();
    }
    worldOpen = false;
    started = false;
}

int vornMain_IsStarted()
{
    return started ? 1 : 0;
}

int vornMain_GetModuleCount()
{
    return moduleCount;
}

const vornMainModule* vornMain_GetModule(int index)
{
    return index >= 0 && index < moduleCount ? &modules[index] : nullptr;
}

void vornMain_SetModules(const vornMainModule* table, int count)
{
    if (table && count >= 0)
    {
        modules = table;
        moduleCount = count;
    }
    else
    {
        modules = engineModules;
        moduleCount = ENGINE_MODULE_COUNT;
    }
}

void vornMain_ListEmptyRows(std::vector<std::string>* out)
{
    if (!out) return;
    for (int i = 0; i < moduleCount; ++i)
        if (!modules[i].startup) out->push_back(std::string("start-up.") + modules[i].name);
    for (const tLevelTable& t : levelTables)
        for (int i = 0; i < t.count; ++i)
            if (!t.steps[i].run) out->push_back(std::string(t.name) + "." + t.steps[i].name);
}

void vornMain_SetTrace(vornMainTraceFn fn)
{
    trace = fn;
}

int vornMain_LoadStaticWorld(const char* fileName)
{
    vornMain_FreeStaticWorld();
    vornWorld* world = vornWorld_New();
    if (!world) return STD_REPORT(printError, "Could not allocate the static world.\n");
    world->flags |= VORNWORLD_STATIC;
    vornWorld_static = world;
    if (vornWorld_Load(world, fileName)) return 1;
    vornWorld_Delete(world);
    return 0;
}

void vornMain_FreeStaticWorld()
{
    vornWorld_Delete(vornWorld_static);
    vornWorld_static = nullptr;
}

int vornMain_OpenWorld(const char* fileName)
{
    return Open(fileName, eOpen::LEVEL);
}

int vornMain_OpenWorldForLoad(const char* fileName)
{
    return Open(fileName, eOpen::SAVED_GAME);
}

int vornMain_OpenWorldMultiplayer(const char* fileName)
{
    return Open(fileName, eOpen::MULTIPLAYER);
}

void vornMain_StartLevel()
{
    RunLevelTable(VORNMAIN_LEVEL_START);
}

void vornMain_CloseWorld()
{
    if (!worldOpen) return;
    RunLevelTable(VORNMAIN_LEVEL_CLOSE);
    vornMode_block.engineMode = VORNMODE_ENGINE_NONE;
    vornMode_block.submodeFlags = 0;
    worldOpen = false;
}

int vornMain_IsWorldOpen()
{
    return worldOpen ? 1 : 0;
}

int vornMain_Tick()
{
    const bool reduced = (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) != 0;
    RunLevelTable(VORNMAIN_LEVEL_TICK, reduced);
    return reduced ? 1 : 0;
}

void vornMain_DrawFrame()
{
    if (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) return;
    vornMain_NextVisFrame();
    vornCamera_Update(vornCamera_current);
    vornCamera_ApplyCurrent();
}

void vornMain_NextVisFrame()
{
    vornRender_NextVisFrame();
}

void vornMain_RequestEndLevel()
{
    vornMain_endLevelRequest = 1;
}

void vornMain_SetLevelEnded()
{
    vornMode_block.engineMode = VORNMODE_ENGINE_LEAVE;
}

void vornMain_SetEpisodeName(const char* name)
{
    stdString_SafeCopy(episodeName, name ? name : "", sizeof episodeName);
    vornWorld_SetEpisodeName(episodeName);
}

const char* vornMain_GetEpisodeName()
{
    return episodeName;
}

void vornMain_AutoSaveName(char* out, int size, const char* worldFile)
{
    if (!out || size <= 0) return;
    stdString_SafeCopy(out, "_OZAUTO_", static_cast<size_t>(size));
    const size_t used = std::strlen(out);
    stdString_SafeCopy(out + used, worldFile ? worldFile : "", static_cast<size_t>(size) - used);
    stdFnames_ChangeExtension(out, static_cast<size_t>(size), "ozs");
}

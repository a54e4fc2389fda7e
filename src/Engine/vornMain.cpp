#include "vornMain.h"

#include "vornActor.h"
#include "vornCamera.h"
#include "vornCogLink.h"
#include "vornCollide.h"
#include "vornConsole.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornItem.h"
#include "vornMultiplayer.h"
#include "vornMusic.h"
#include "vornPathMove.h"
#include "vornPhysics.h"
#include "vornPlayer.h"
#include "vornRender.h"
#include "vornSoundMixer.h"
#include "vornStrings.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornValueAnim.h"
#include "vornExplosion.h"
#include "vornWeapon.h"

#include "vornCog.h"
#include "vornAI.h"
#include "vornAIAlert.h"
#include "vornAIClass.h"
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

// The channels hear from the current camera.
int SoundView(vornSoundView* view)
{
    const vornCameraRec* camera = vornCamera_current;
    if (!camera || !view) return 0;
    view->position = camera->position;
    view->orientation = camera->matrix;
    view->sector = camera->eyeSector;
    view->kind = camera->kind;
    return 1;
}

// The channels plug themselves into the thing and sound-class modules at start-up; a sound heard on
// the local player or a path-moving thing raises a noise alert; the network joins its hooks when it lands.
int StartSoundMixer()
{
    const int ok = vornSoundMixer_Startup();
    vornSoundMixer_Register();
    vornSoundMixerHooks hooks{};
    hooks.getCamera = SoundView;
    hooks.aiAlert = vornAIAlert_SoundNoise;
    vornSoundMixer_SetHooks(&hooks);
    return ok;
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

uint32_t GameTimeMs()
{
    return vornTime_gameTimeMs;
}

uint32_t FrameCounter()
{
    return vornTime_frameCounter;
}

tsPuppet* Mixer(const vornThing* thing)
{
    return thing->render.puppet;
}

int32_t PlaySubmode(vornThing* thing, int32_t submode)
{
    return vornPuppet_PlaySubmode(thing, submode, nullptr);
}

int32_t PlayKeyframe(vornThing* thing, tsKeyframe* keyframe, int32_t low, int32_t high, int32_t flags)
{
    return vornPuppet_PlayKeyframe(Mixer(thing), keyframe, low, high, static_cast<uint32_t>(flags), nullptr);
}

int StopTrack(vornThing* thing, int32_t track, float fadeSeconds)
{
    return vornPuppet_StopTrack(Mixer(thing), track, fadeSeconds);
}

void SetArmedMode(vornThing* thing, int32_t mode)
{
    vornPuppet_SetArmedMode(thing, mode);
}

int32_t MajorMode(const vornThing* thing)
{
    return thing->puppet ? thing->puppet->currentMode : -1;
}

int32_t TrackKeyframe(const vornThing* thing, int32_t track)
{
    const tsPuppet* mixer = Mixer(thing);
    if (!mixer || track < 0 || track >= TSPUPPET_MAX_TRACKS || !mixer->tracks[track].flags) return -1;
    return vornPuppet_GetKeyframeIndex(mixer->tracks[track].keyframe);
}

void InstallPuppetBridge(bool on)
{
    vornCogBridgeHooks bridge = *vornCogBridge_GetHooks();
    bridge.puppetPlaySubmode = on ? PlaySubmode : nullptr;
    bridge.puppetPlayKeyframe = on ? PlayKeyframe : nullptr;
    bridge.puppetStopTrack = on ? StopTrack : nullptr;
    bridge.puppetSetArmedMode = on ? SetArmedMode : nullptr;
    bridge.puppetMajorMode = on ? MajorMode : nullptr;
    bridge.puppetTrackKeyframe = on ? TrackKeyframe : nullptr;
    vornCogBridge_SetHooks(&bridge);
}

// The puppets sit in the world layer: they read the engine clock through their hooks, and the script
// verbs reach them through the script bridge.
int StartPuppets()
{
    const int ok = vornPuppet_Startup();
    vornPuppetHooks hooks = *vornPuppet_GetHooks();
    hooks.gameTimeMs = GameTimeMs;
    hooks.frameCounter = FrameCounter;
    vornPuppet_SetHooks(&hooks);
    InstallPuppetBridge(true);
    return ok;
}

void StopPuppets()
{
    InstallPuppetBridge(false);
    vornPuppet_Shutdown();
    vornPuppet_SetHooks(nullptr);
}

void StopTimedTask()
{
    vornTimedTask_Shutdown();
}

void StopTemplate()
{
    vornTemplate_Shutdown();
}

// The engine's start-up order. Modules that are not part of the engine yet keep their place here as a
// marked line each; they join the table when they land.
const vornMainModule engineModules[] = {
    {"strings", vornStrings_Startup, vornStrings_Shutdown, 1},
    {"timed tasks", vornTimedTask_Startup, StopTimedTask, 1},
    {"world", vornWorld_Startup, vornWorld_Shutdown, 1},
    {"render", vornRender_Startup, vornRender_Shutdown, 1},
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
    // multiplayer values keep their single-play defaults until the network lands.
    {"inventory", vornInventory_Startup, vornInventory_Shutdown, 1},
    {"items", vornItem_Startup, vornItem_Shutdown, 1},
    {"multiplayer", vornMultiplayer_Startup, vornMultiplayer_Shutdown, 1},
    // Shots and blasts put their keywords and per-frame steps into the thing hooks; the fire control
    // joins the players' step.
    {"weapons", vornWeapon_Startup, vornWeapon_Shutdown, 1},
    {"explosions", vornExplosion_Startup, vornExplosion_Shutdown, 1},
    // NOT YET: {"message stream", vornNetMsg_Startup, vornNetMsg_Shutdown, 1},
    // NOT YET: {"network session", vornNetSession_Startup, vornNetSession_Shutdown, 1},
    {"scripts", StartCog, StopCog, 1},
    {"ai", vornAI_Startup, vornAI_Shutdown, 1},
    {"sprites", vornSprite_Startup, vornSprite_Shutdown, 1},
    {"particles", vornParticle_Startup, vornParticle_Shutdown, 1},
    {"puppets", StartPuppets, StopPuppets, 1},
    {"ai classes", vornAIClass_Startup, vornAIClass_Shutdown, 1},
    {"sound classes", vornSoundClass_Startup, vornSoundClass_Shutdown, 1},
    {"materials", vornMaterial_Startup, vornMaterial_Shutdown, 1},
    {"templates", vornTemplate_Startup, StopTemplate, 1},
    {"models", vornModel_Startup, vornModel_Shutdown, 1},
    {"value animations", vornValueAnim_Startup, vornValueAnim_Shutdown, 1},
    // Without a sound device the game plays silent: neither result is counted.
    {"sound cache", StartSoundCache, StopSoundCache, 0},
    {"sound channels", StartSoundMixer, vornSoundMixer_Shutdown, 0},
    {"music", vornMusic_Startup, vornMusic_Shutdown, 0},
};
constexpr int ENGINE_MODULE_COUNT = static_cast<int>(sizeof engineModules / sizeof engineModules[0]);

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

    vornTimedTask_Open();
    vornValueAnim_Open();
    vornAI_Open();
    vornSoundMixer_Open();
    vornCog_Open();
    vornControl_Open();
    vornAIAlert_Open();
    vornRender_Open();
    vornWeapon_ResetState();

    worldOpen = true;
    if (kind == eOpen::MULTIPLAYER)
    {
        vornTime_Reset();
        // NOT YET: the multiplayer world start (vornMultiplayer_StartWorld).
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
        Trace(module.name, 1);
        const int result = module.startup ? module.startup() : 0;
        if (!result && module.counted) ok = 0;
    }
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
    for (int i = moduleCount - 1; i >= 0; --i)
    {
        const vornMainModule& module = modules[i];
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
    vornTime_Reset();
    vornInventory_ResetForLevel(vornPlayer_localThing);
    vornCog_Broadcast(VORNCOG_MSG_STARTUP, 0, 0, 0, 0);
    vornWorld* world = vornWorld_current;
    for (int32_t i = 0; world && world->things && i <= world->highestThing; ++i)
    {
        // A startup or created handler may create or remove things: each slot is read afresh.
        vornThing* thing = &world->things[i];
        if (thing->type == VORNTHING_FREE) continue;
        if (thing->flags & VORNTHING_HAS_COG) vornCog_ThingMessage(thing, thing, VORNCOG_MSG_CREATED);
        if (thing->type == VORNTHING_ACTOR) vornActor_ScaleForSkill(thing);
    }
    if (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER)
    {
        if (vornPlayer_localThing) vornPlayer_Respawn(vornPlayer_localThing);
        // NOT YET: send the local player's slot, id and name to all players twice
        // (vornMultiplayer_SendPlayerInfo).
    }
    else if (world)
    {
        char name[128];
        vornMain_AutoSaveName(name, sizeof name, world->fileName);
        // NOT YET: the level-start save (vornSaveGame_Save(name, overwrite)).
    }
    vornTime_Reset();
}

void vornMain_CloseWorld()
{
    if (!worldOpen) return;
    vornMusic_Stop();
    vornRender_Close();
    vornAIAlert_Close();
    vornControl_Close();
    vornCog_Close();
    vornSoundMixer_Close();
    vornWorld_FreeCurrent();
    // The cameras outlive the level: they forget its sectors and things.
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
        if (vornCameraRec* camera = vornCamera_GetSlot(i))
        {
            camera->eyeSector = nullptr;
            camera->primaryFocus = nullptr;
            camera->secondaryFocus = nullptr;
        }
    vornAI_Close();
    vornValueAnim_Close();
    vornTimedTask_Close();
    vornPlayer_Close();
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
    if (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE)
    {
        vornTime_Tick();
        // NOT YET: receive every network message (vornNetMsg_ReceiveAll).
        vornValueAnim_Tick(vornTime_frameSeconds);
        vornThing_TickAll(vornTime_frameSeconds, vornTime_frameMs);
        vornConsole_UpdateLog();
        return 1;
    }
    ++vornTime_frameCounter;
    vornMain_NextVisFrame();
    vornMusic_Update(0);
    vornTime_Tick();
    vornSoundMixer_Tick(vornTime_frameSeconds);
    vornTimedTask_Tick();
    // NOT YET: when a network session is open, receive every network message (vornNetMsg_ReceiveAll).
    if (!(vornMode_block.debugFlags & VORNMODE_DEBUG_NO_AI))
        vornAI_Tick();
    vornValueAnim_Tick(vornTime_frameSeconds);
    vornControl_Tick(vornTime_frameSeconds, vornTime_frameMs);
    vornThing_TickAll(vornTime_frameSeconds, vornTime_frameMs);
    vornCog_Tick();
    vornConsole_UpdateLog();
    // NOT YET: the multiplayer rules (vornMultiplayer_Tick).
    // NOT YET: a pending save or load (vornSaveGame_Process).
    return 0;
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

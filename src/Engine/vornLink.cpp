/*
 * Joins engine modules that must not call each other directly, by filling constant tables of
 * function pointers and handing each table to the module that calls through it. Where a function
 * already fits its slot it goes in as it is; otherwise a small adapter here reshapes the
 * arguments, supplies fixed ones or turns a pointer into an id. The adapters keep no state of
 * their own and read the engine's shared state, such as the mode block, the player slots and the
 * current camera, at the moment of the call. vornLink_Install hands the tables over and
 * vornLink_Remove replaces them with null in the opposite order. A separate list pairs table
 * descriptions with getters of the live copies, so that empty slots can be found at run time.
 */
#include "vornLink.h"

#include "vornActor.h"
#include "vornAutomap.h"
#include "vornCamera.h"
#include "vornCogLink.h"
#include "vornCollide.h"
#include "vornConsole.h"
#include "vornDevCmd.h"
#include "vornMultiplayer.h"
#include "vornInventory.h"
#include "vornItem.h"
#include "vornMain.h"
#include "vornPathMove.h"
#include "vornPlayer.h"
#include "vornPlayerAction.h"
#include "vornPlayerControl.h"
#include "vornRender.h"
#include "vornSaveGame.h"
#include "vornSoundMixer.h"
#include "vornTime.h"
#include "vornValueAnim.h"
#include "vornWeapon.h"

#include "vornNetMsg.h"
#include "vornNetSession.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"

#include "vornAI.h"
#include "vornAIAlert.h"
#include "vornCog.h"
#include "vornCogBridge.h"
#include "vornCogTypes.h"

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornSoundClass.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsModel3.h"
#include "tsThing.h"

namespace
{
int IsMultiplayer()
{
    // Read afresh at each call, because the flag changes while the hooks stay installed:
    // vornMain_CloseWorld clears all the submode flags. The channels and the sound classes both
    // ask through this function.
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0;
}

// The render driver hands the eye sector's tint and an explosion's flash to the local player's view.
void SectorTint(const tsVector3* tint)
{
    // A null tint passes nothing on; it does not reset the tint to zero.
    if (tint) vornPlayer_SetSectorTint(tint->x, tint->y, tint->z);
}

void Flash(int red, int green, int blue)
{
    vornPlayer_AddFlash(red, green, blue);
}

// Designated initialisers must follow the order of the struct's members. A slot that is left out
// still compiles and is simply null, which is why vornLink_ListEmptySlots exists.
const vornRenderHooks RENDER = {
    .setSectorTint = SectorTint,
    .addFlash = Flash,
    .aiSighted = vornAI_Sighted,
};

int32_t ThingIndex(const vornThing* thing)
{
    // The index is read only from a thing that passes the validity test; -1 stands for no thing.
    return vornThing_IsValid(thing) ? static_cast<int32_t>(thing->index) : -1;
}

void Broadcast(int message, vornThing* thing)
{
    const int32_t index = ThingIndex(thing);
    // The same kind and index fill both pairs of arguments, so the thing is both parties of the
    // message. An invalid thing does not stop the broadcast: it goes out with -1 in both places.
    vornCog_Broadcast(message, VORNCOG_KIND_THING, index, VORNCOG_KIND_THING, index);
}

// The respawn stops, at once, the track the puppet state keeps (the death's keyframe).
void StopTrack(vornThing* thing)
{
    vornPuppetState* state = thing ? thing->puppet : nullptr;
    // A negative spareTrack means that no track is being kept, so there is nothing to stop.
    if (!state || state->spareTrack < 0) return;
    // Two different objects take part: the thing's puppet state remembers the track number, while
    // the puppet in its render part plays the track. The fade of 0 seconds is what makes the stop
    // immediate.
    vornPuppet_StopTrack(thing->render.puppet, state->spareTrack, 0.0f);
    // The number is forgotten once used. Otherwise a second call would stop whatever had been
    // started on that track since.
    state->spareTrack = -1;
}

void StopSounds(vornThing* thing)
{
    vornSoundMixer_StopThingSounds(thing, nullptr);
}

// Every machine hears that a player has finished dying.
void SendFinishedDying(vornThing* thing)
{
    vornNetThing_SendDeath(thing, nullptr, VORNNETTHING_DEATH_FINISHED, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}

// The lambdas in these tables capture nothing, which is what lets them convert to plain function
// pointers; one that captured a variable would not fit its slot.
const vornPlayerHooks PLAYER = {
    .weaponControlTick = vornWeapon_PlayerTick,
    .weaponDeactivate = vornWeapon_DeactivateCurrent,
    .inventoryTickRepeats = vornInventory_TickRepeats,
    .inventoryResetBins = vornInventory_ResetBins,
    .binsKilled = vornInventory_NotifyKilled,
    .multiplayerDied = vornMultiplayer_PlayerDied,
    .loadGame = [](const char* file) { return vornSaveGame_Load(file, 0, 0); },
    .sendDeath = SendFinishedDying,
    .sendState = vornNetThing_SendStateToAll,
    .broadcast = Broadcast,
    .stopTrack = StopTrack,
    .stopSounds = StopSounds,
};

// A collision sound is the sound class's mode played at the impact's volume.
void PlayModeVolume(vornThing* thing, int mode, float volume)
{
    vornSoundClass_PlayModeVolume(thing, mode, volume);
}

const vornCollideHooks COLLIDE = {
    .playModeVolume = PlayModeVolume,
    .aiSendEvent = vornAI_CollideEvent,
};

const vornPlayerControlHooks PLAYER_CONTROL = {
    .mapToggle = vornAutomap_Toggle,
    .mapZoomIn = vornAutomap_ZoomIn,
    .mapZoomOut = vornAutomap_ZoomOut,
    .showMessage = vornConsole_ShowMessage,
    .playAlert = [] { vornConsole_PlayAlert(); },
};

// What the weapons, items and inventory send while a sync mode (the network, a save being written) is on.
int SyncMode()
{
    // The mode is reduced to 0 or 1, so the modules learn that some sync mode is on but not which.
    // The weapon, item, inventory and script bridge tables all share this answer.
    return vornNetMsg_syncMode != 0 ? 1 : 0;
}

void SendFire(vornThing* thing, vornThing* templ, const tsVector3* direction, const tsVector3* firePoint,
              vornSound* sound, int submode, float scale, uint32_t scaleFlags, float late, vornThing* projectile)
{
    vornNetThing_SendFire(thing, templ, direction, firePoint, sound, submode, scale, scaleFlags, late, projectile);
}

const vornWeaponNetHooks WEAPON_NET = {
    .syncMode = SyncMode,
    .sendFire = SendFire,
};

void RequestTake(vornThing* item, vornThing* taker, int channelMask)
{
    // The slot carries the mask as a signed int and the message takes it unsigned. The cast keeps
    // the bits: -1 becomes 0xFFFFFFFF, every channel bit set.
    vornNetThing_RequestTakeItem(item, taker, static_cast<uint32_t>(channelMask));
}

void SendPositionToAll(vornThing* thing)
{
    vornNetThing_SendPosition(thing, VORNNETMSG_TO_ALL, 1);
}

const vornItemNetHooks ITEM_NET = {
    .syncMode = SyncMode,
    .requestTake = RequestTake,
    .sendState = vornNetThing_SendStateToAll,
    .sendPosition = SendPositionToAll,
};

// A dropped backpack is made where it lies.
void SendCreateHere(vornThing* thing)
{
    // The message places the new thing by sector and position, so a thing that is in no sector is
    // not sent.
    if (!thing || !thing->sector) return;
    tsVector3 angles;
    // The message takes angles, while the thing keeps an orientation, so it is converted first.
    vornNetThing_Angles(&thing->orientation, &angles);
    vornNetThing_SendCreate(thing->templ, thing, nullptr, thing->sector, &thing->position, &angles,
                            VORNNETMSG_ALL_CHANNELS, 1);
}

// The host's scripts change what a player driven by another machine carries: that machine is told.
void SendBinToOwner(vornThing* thing, int bin)
{
    const vornPlayerInfo* player = thing ? thing->actor.player : nullptr;
    // Only the host sends, and only for a thing that has a player with a network id. An id of 0
    // means that no machine is behind the player, the same value netIdOfSlot gives for a slot out
    // of range.
    if (!vornMultiplayer_IsHost() || !player || !player->netId) return;
    // Addressed to the owner's id alone; the other machines are not told of the bin.
    vornNetWorld_SendInventoryBin(thing, bin, player->netId, VORNNETMSG_NETWORK);
}

const vornInventoryNetHooks INVENTORY_NET = {
    .syncMode = SyncMode,
    .sendCreate = SendCreateHere,
    .sendState = vornNetThing_SendStateToAll,
    .sendBin = SendBinToOwner,
};

// The channels hear from the current camera.
int SoundView(vornSoundView* view)
{
    const vornCameraRec* camera = vornCamera_current;
    // On 0 the view is left untouched, so its contents mean something only after a 1.
    if (!camera || !view) return 0;
    view->position = camera->position;
    view->orientation = camera->matrix;
    // This can be null even though 1 is returned: cameras outlive a level, and closing the level
    // clears their eyeSector.
    view->sector = camera->eyeSector;
    view->kind = camera->kind;
    return 1;
}

// A looping channel as message 10: on a thing or at a point its distance range, followed by its volume
// (message 43); everywhere its volume and pan.
void SendSound(const vornSoundChannel* c)
{
    // The message has two number fields whose meaning depends on these flags. A channel on a thing
    // with distances 2 and 10 sends 2 and 10; one heard everywhere at volume 0.5 and pan 0 sends
    // 0.5 and 0. The flags travel in the same message, so the receiver can tell the two cases
    // apart.
    const bool placed = (c->flags & (VORNSOUNDMIXER_ON_THING | VORNSOUNDMIXER_AT_POSITION)) != 0;
    if (!vornNetThing_SendSound(c->thing, &c->position, c->sound, placed ? c->minDistance : c->volume,
                                placed ? c->maxDistance : c->pan, c->flags, c->handle, VORNNETMSG_TO_ALL,
                                VORNNETMSG_ALL_CHANNELS))
        return;
    // Both number fields went to the distances, so a placed sound still owes its volume. It
    // follows only when the sound message itself was sent, since without that it would refer to a
    // sound nobody was told of.
    if (placed) vornNetThing_SendSoundVolume(c, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}

const vornSoundMixerHooks SOUND_MIXER = {
    .getCamera = SoundView,
    .aiAlert = vornAIAlert_SoundNoise,
    .isMultiplayer = IsMultiplayer,
    .localPlayerSlot = [] { return vornPlayer_localSlot; },
    .sendSound = SendSound,
};

const vornSoundClassPlayer SOUND_CLASS_PLAYER = {
    .playAtPos = vornSoundMixer_PlayAtPos,
    .playOnThing = vornSoundMixer_PlayOnThing,
    .findPlaying = vornSoundMixer_FindPlaying,
    .stopThingSounds = vornSoundMixer_StopThingSounds,
};

// Time and frame number are handed over as functions rather than values, so the puppets see the
// current numbers, also after the clock and counters are reset for a new level.
const vornPuppetHooks PUPPET = {
    .gameTimeMs = [] { return vornTime_gameTimeMs; },
    .frameCounter = [] { return vornTime_frameCounter; },
    .aiActorFlags = vornAI_PuppetModeWord,
    .aiFire = vornAI_PuppetFire,
    .jump = vornPlayerAction_Jump,
};

// The script verbs reach the puppets (in the world layer, below the scripts) through the bridge.
tsPuppet* Mixer(const vornThing* thing)
{
    // The thing must not be null here. The result may be, for a thing without a puppet, and
    // TrackKeyframe tests for that.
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

// Unlike StopTrack above, this takes the track and the fade from the caller and leaves the puppet
// state's spareTrack as it is.
int PuppetStopTrack(vornThing* thing, int32_t track, float fadeSeconds)
{
    return vornPuppet_StopTrack(Mixer(thing), track, fadeSeconds);
}

void SetArmedMode(vornThing* thing, int32_t mode)
{
    vornPuppet_SetArmedMode(thing, mode);
}

int32_t MajorMode(const vornThing* thing)
{
    // A thing without puppet state answers -1 instead of a mode.
    return thing->puppet ? thing->puppet->currentMode : -1;
}

int32_t TrackKeyframe(const vornThing* thing, int32_t track)
{
    const tsPuppet* mixer = Mixer(thing);
    // The order matters: the puppet is tested before its tracks are reached, and the range before
    // the array is indexed. A track whose flags are all zero counts as empty, so its keyframe is
    // not looked at.
    if (!mixer || track < 0 || track >= TSPUPPET_MAX_TRACKS || !mixer->tracks[track].flags) return -1;
    return vornPuppet_GetKeyframeIndex(mixer->tracks[track].keyframe);
}

void HideNode(vornThing* thing, int32_t node)
{
    tsThing& drawable = thing->render;
    // The hidden array is indexed by model node, hence the bound: with 12 nodes, 0 to 11 are
    // accepted, while -1 and 12 are ignored without any report. Things that are not models are
    // ignored as well. The mark is only ever set here, not cleared.
    if (drawable.kind == TS_THING_MODEL && drawable.model && drawable.hidden && node >= 0 &&
        node < drawable.model->nodeCount)
        drawable.hidden[node] = 1;
}

int IsLocalPlayer(const vornThing* thing)
{
    // The thing is tested first because the world's localPlayer may itself be null; a null thing
    // would then compare equal and pass for the local player.
    return thing && vornWorld_current && vornWorld_current->localPlayer == thing ? 1 : 0;
}

int32_t PathCurrentFrame(const vornThing* thing)
{
    // Read straight from the thing without a test, so the caller must pass one that exists; the
    // same holds for the goal frame.
    return thing->path.currentFrame;
}

int32_t PathGoalFrame(const vornThing* thing)
{
    return thing->path.goalFrame;
}

// The script verbs know an animation by its id, -1 for none.
int32_t AnimId(const vornValueAnimSlot* slot)
{
    // The animation adapters below all return through here, so an animation that got no slot
    // reaches the script as -1 and the slot pointer itself stays inside the engine.
    return slot ? static_cast<int32_t>(slot->id) : -1;
}

int32_t AnimThingLight(vornThing* thing, float target, float seconds, int loop)
{
    return AnimId(vornValueAnim_ThingLight(thing, target, seconds, loop));
}

int32_t AnimSectorLight(vornSector* sector, float target, float seconds, int loop)
{
    return AnimId(vornValueAnim_SectorLight(sector, target, seconds, loop));
}

// A surface ramp that swings (the verb "surfacelightanim") is a looping one.
int32_t AnimSurfaceLight(vornSurface* surface, float target, float seconds, int loop)
{
    vornValueAnimSlot* slot = vornValueAnim_SurfaceLight(surface, target, seconds);
    // The surface call takes no loop argument, unlike those for things and sectors, so the flag is
    // added to the slot afterwards. The slot has to be tested before that, as it may be null.
    if (slot && loop) slot->flags |= VORNVALUEANIM_LOOP;
    return AnimId(slot);
}

int32_t AnimSlideSurface(vornSurface* surface, const tsVector3* direction)
{
    return AnimId(vornValueAnim_SlideSurface(surface, direction));
}

int32_t AnimSlideSky(int32_t which, float u, float v)
{
    // The two speeds are packed into a local vector, whose address is good only until this
    // function returns.
    const tsVector2 speed{u, v};
    return AnimId(vornValueAnim_SlideSky(which, &speed));
}

vornCogInstance* BinCog(vornThing* thing, int32_t bin)
{
    // A bin that is not found gives null, so the caller must be ready for a bin without a script.
    const vornItemBin* def = vornInventory_GetBin(thing, bin);
    return def ? def->script : nullptr;
}

// What the script verbs reach of the engine.
constexpr vornCogBridgeHooks BRIDGE = {
    .syncMode = SyncMode,
    .send = vornNetThing_SendFromScript,
    .pathMoveSteps = vornPathMove_SkipToFrame,
    .pathMoveStraight = vornPathMove_MoveToFrame,
    .pathRotatePivot = vornPathMove_RotatePivot,
    .pathRotate = vornPathMove_Rotate,
    .pathStop = vornPathMove_Stop,
    .pathPause = vornPathMove_Pause,
    .pathResume = vornPathMove_Resume,
    .pathCurrentFrame = PathCurrentFrame,
    .pathGoalFrame = PathGoalFrame,
    .animThingLight = AnimThingLight,
    .animSectorLight = AnimSectorLight,
    .animSurfaceLight = AnimSurfaceLight,
    .animSlideSurface = AnimSlideSurface,
    .animSlideSky = AnimSlideSky,
    .puppetPlaySubmode = PlaySubmode,
    .puppetPlayKeyframe = PlayKeyframe,
    .puppetStopTrack = PuppetStopTrack,
    .puppetSetArmedMode = SetArmedMode,
    .puppetMajorMode = MajorMode,
    .puppetTrackKeyframe = TrackKeyframe,
    .hideNode = HideNode,
    .invGetAmount = [](vornThing* thing, int32_t bin) { return vornInventory_GetAmount(thing, bin); },
    .invSetAmount = [](vornThing* thing, int32_t bin, float amount) { vornInventory_SetAmount(thing, bin, amount); },
    .invChangeAmount = vornInventory_ChangeAmount,
    .invGetMin = [](vornThing* thing, int32_t bin) { return vornInventory_GetMin(thing, bin); },
    .invGetMax = [](vornThing* thing, int32_t bin) { return vornInventory_GetMax(thing, bin); },
    .invGetBinCog = BinCog,
    .invGetCurWeapon = [](vornThing* thing) { return vornInventory_GetCurWeapon(thing); },
    .invSetCurWeapon = vornInventory_SetCurWeapon,
    .itemTaken = [](vornThing* item, vornThing* taker) { vornItem_Taken(item, taker, 0); },
    .isLocalPlayer = IsLocalPlayer,
    .updateCamera = [] { vornCamera_Update(vornCamera_current); },
    .engineFrame = [] { return vornRender_visFrame; },
};

// The AI's instincts fire through the weapons module and kill through the actors' death routine.
vornThing* AIFire(vornThing* thing, vornThing* templ, const tsVector3* aim, const tsVector3* firePoint, int submode,
                  float scale, uint32_t scaleFlags)
{
    // The AI's slot has no room for two of the arguments the weapons take. They are filled with
    // null and 0, in the places where SendFire has its sound and its lateness.
    return vornWeapon_FireProjectile(thing, templ, aim, firePoint, nullptr, submode, scale, scaleFlags, 0.0f);
}

constexpr vornAIHooks AI = {
    .fireProjectile = AIFire,
    .killActor = vornActor_Kill,
};

// The console's network commands are the multiplayer rules'; the script and AI dumps their modules'.
const vornDevCmdHooks DEV_CMD = {
    .ping = vornMultiplayer_CommandPing,
    .kick = vornMultiplayer_CommandKick,
    .tick = vornMultiplayer_CommandTick,
    .session = vornMultiplayer_CommandSession,
    .cogStatus = vornCog_CmdStatus,
    .aiStatus = vornAI_CmdStatus,
    .aiList = vornAI_CmdList,
};

// The message stream carries the network channel through the session and asks the players module
// who is who; the multiplayer rules eject.
constexpr vornNetMsgTransport NET_TRANSPORT = {
    .send = vornNetSession_Send,
    .receive = vornNetSession_Receive,
};

// Slot numbers are checked here before the player array is indexed: from 0 up to, but not
// including, VORNPLAYER_MAX. Outside that range the net id is 0 and the slot counts as not in use.
// The synchronising answer comes from the same flag that makes vornMain_Tick run its reduced tick.
const vornNetMsgHooks NET_MSG = {
    .playerOfNetId = vornPlayer_GetIndexOfNetId,
    .netIdOfSlot = [](int slot) { return slot >= 0 && slot < VORNPLAYER_MAX ? vornPlayer_slots[slot].netId : 0; },
    .slotInUse = [](int slot)
    { return slot >= 0 && slot < VORNPLAYER_MAX && (vornPlayer_slots[slot].flags & VORNPLAYER_IN_USE) ? 1 : 0; },
    .playerCount = [] { return vornPlayer_count; },
    .localSlot = [] { return vornPlayer_localSlot; },
    .heard = [](int slot, uint32_t now)
    {
        // A number out of range is dropped; the slot need not be in use for its time to be
        // written.
        if (slot >= 0 && slot < VORNPLAYER_MAX) vornPlayer_slots[slot].lastHeard = now;
    },
    .isHost = vornMultiplayer_IsHost,
    .synchronising = [] { return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) ? 1 : 0; },
    .hostNetId = vornNetSession_GetHostPlayerId,
    .eject = [](int32_t netId) { vornMultiplayer_SendEject(netId); },
    .now = [] { return vornTime_gameTimeMs; },
};

// Every hook table of the engine, with the getter of its live copy.
const stdHookLive TABLES[] = {
    {&vornWorld_hookTable, stdHooks_Live<vornWorld_GetHooks>},
    {&vornRender_hookTable, stdHooks_Live<vornRender_GetHooks>},
    {&vornPlayer_hookTable, stdHooks_Live<vornPlayer_GetHooks>},
    {&vornCollide_hookTable, stdHooks_Live<vornCollide_GetHooks>},
    {&vornPlayerControl_hookTable, stdHooks_Live<vornPlayerControl_GetHooks>},
    {&vornSoundMixer_hookTable, stdHooks_Live<vornSoundMixer_GetHooks>},
    {&vornSoundClass_playerTable, stdHooks_Live<vornSoundClass_GetPlayer>},
    {&vornPuppet_hookTable, stdHooks_Live<vornPuppet_GetHooks>},
    {&vornCog_hookTable, stdHooks_Live<vornCog_GetHooks>},
    {&vornCogBridge_hookTable, stdHooks_Live<vornCogBridge_GetHooks>},
    {&vornWeapon_netHookTable, stdHooks_Live<vornWeapon_GetNetHooks>},
    {&vornItem_netHookTable, stdHooks_Live<vornItem_GetNetHooks>},
    {&vornInventory_netHookTable, stdHooks_Live<vornInventory_GetNetHooks>},
    {&vornDevCmd_hookTable, stdHooks_Live<vornDevCmd_GetHooks>},
    {&vornAI_hookTable, stdHooks_Live<vornAI_GetHooks>},
    {&vornNetMsg_hookTable, stdHooks_Live<vornNetMsg_GetHooks>},
    {&vornNetMsg_transportTable, stdHooks_Live<vornNetMsg_GetTransport>},
};
} // namespace

// A new table needs its line here, its null in vornLink_Remove and its row in TABLES; without the
// row its empty slots go unreported. The tables have static storage, so the addresses handed out
// stay good for the whole run.
void vornLink_Install()
{
    vornRender_SetHooks(&RENDER);
    vornPlayer_SetHooks(&PLAYER);
    vornCollide_SetHooks(&COLLIDE);
    vornPlayerControl_SetHooks(&PLAYER_CONTROL);
    vornSoundMixer_SetHooks(&SOUND_MIXER);
    vornSoundClass_SetPlayer(&SOUND_CLASS_PLAYER);
    // A single function rather than a table, so it has no row in TABLES and
    // vornLink_ListEmptySlots cannot tell when it is not set.
    vornSoundClass_SetMultiplayerQuery(IsMultiplayer);
    vornPuppet_SetHooks(&PUPPET);
    // The script module's table is the one not filled in this file: it comes ready from
    // vornCogLink.
    vornCog_SetHooks(vornCogLink_Hooks());
    vornWeapon_SetNetHooks(&WEAPON_NET);
    vornItem_SetNetHooks(&ITEM_NET);
    vornInventory_SetNetHooks(&INVENTORY_NET);
    vornAI_SetHooks(&AI);
    vornCogBridge_SetHooks(&BRIDGE);
    vornDevCmd_SetHooks(&DEV_CMD);
    vornNetMsg_SetHooks(&NET_MSG);
    // The transport goes in after the stream's hooks and comes out before them, so the link step
    // never leaves the stream with a transport but without hooks.
    vornNetMsg_SetTransport(&NET_TRANSPORT);
}

// vornMain_Shutdown calls this before the modules' own shutdown functions, so those can no longer
// count on reaching another module through these tables.
void vornLink_Remove()
{
    vornNetMsg_SetTransport(nullptr);
    vornNetMsg_SetHooks(nullptr);
    vornDevCmd_SetHooks(nullptr);
    vornCogBridge_SetHooks(nullptr);
    vornAI_SetHooks(nullptr);
    vornInventory_SetNetHooks(nullptr);
    vornItem_SetNetHooks(nullptr);
    vornWeapon_SetNetHooks(nullptr);
    vornCog_SetHooks(nullptr);
    vornPuppet_SetHooks(nullptr);
    vornSoundClass_SetMultiplayerQuery(nullptr);
    vornSoundClass_SetPlayer(nullptr);
    vornSoundMixer_SetHooks(nullptr);
    vornPlayerControl_SetHooks(nullptr);
    vornCollide_SetHooks(nullptr);
    vornPlayer_SetHooks(nullptr);
    vornRender_SetHooks(nullptr);
}

const vornCogBridgeHooks* vornLink_GetBridge()
{
    // This is the very table that vornLink_Install hands over. It is constant, so it can be used
    // without installing anything, and it is unchanged by vornLink_Remove.
    return &BRIDGE;
}

void vornLink_ListEmptySlots(std::vector<std::string>* out)
{
    // The live copies are examined, not the constants above, so slots also count as empty before
    // the install or after the removal. The world's table is in the list although vornLink_Install
    // does not fill it: its slots depend on the modules that join it themselves.
    if (out) stdHooks_ListEmpty(TABLES, out);
}

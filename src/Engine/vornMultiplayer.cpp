/*
 * Runs the rules of a network game on top of the session and message modules: hosting, joining,
 * the player table, scores, limits, chat, ping and ejection. A level begins with
 * vornMultiplayer_StartWorld, after which vornMultiplayer_Tick sends what changed, acts on a due
 * end timer and, on the host, sends settings and feeds a joining machine. A join starts in
 * vornMultiplayer_HandleJoinRequest, proceeds in timed steps through surfaces, sectors, things and
 * removed ids, and ends when the host attaches the slot and sends its player information. The host
 * owns the table, and clients copy it from settings messages. Both sides share the end timer and
 * the heartbeat task.
 */
#include "vornMultiplayer.h"

#include "vornConsole.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornPlayer.h"
#include "vornSoundMixer.h"
#include "vornStrings.h"
#include "vornTimedTask.h"
#include "vornTime.h"

#include "vornNetMsg.h"
#include "vornNetSession.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"

#include "vornCodec.h"
#include "vornCog.h"
#include "vornCogTypes.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdComm.h"

#include "stdBytes.h"
#include "stdFmt.h"
#include "stdRandom.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <cstring>
#include <iterator>

int vornMultiplayer_host;
// On a client these are the host's flags, taken over whole with each accepted settings message.
uint32_t vornMultiplayer_gameFlags;
int32_t vornMultiplayer_maxPlayers;
// A request, not a send: TickRules clears it and sends the settings once, so several score changes
// within one frame cost one message.
int vornMultiplayer_settingsResend;
// Indexed by the clamped team number, so entry 0 collects the players of team 0.
int32_t vornMultiplayer_teamScores[VORNMULTIPLAYER_TEAMS_COUNT + 1];
// Compared with the game clock itself, not with the time since the level began.
uint32_t vornMultiplayer_timeLimitMs;
int32_t vornMultiplayer_scoreLimit;
int vornMultiplayer_on;
// 0 on a client until its first accepted settings message, so code that compares ids with it has
// to rule out 0 first.
int32_t vornMultiplayer_hostId;
// Milliseconds between heartbeats. A new value takes effect when InstallHeartbeat sets the task
// again.
uint32_t vornMultiplayer_updatePeriod;
int vornMultiplayer_levelOver;

namespace
{
constexpr int NAME_FIELD = 16;      // narrowed names in message 32
constexpr int WIDE_NAME_FIELD = 16; // wide names in messages 33 and 34
constexpr int CHAT_FIELD = 128;     // text length with its NUL
constexpr int SECOND_NAME_FIELD = 32;
constexpr int LEVEL_FIELD = 32;
constexpr int SCRIPT_MSG_JOIN = 37;
constexpr int SCRIPT_MSG_LEAVE = 38;

enum : int
{
    END_NONE = 0,
    END_LEVEL = 1,
    END_LEAVE = 2,
};

// The numbers do not give the order of the transfer: it runs surfaces, sectors, things, removed,
// as the transitions in TransferStep set it.
enum : int
{
    PHASE_SECTORS = 1,
    PHASE_SURFACES = 2,
    PHASE_THINGS = 3,
    PHASE_REMOVED = 4,
};

// The rules as they stood when the game was hosted. vornMultiplayer_StartWorld puts them back for
// each level, because SendLimitChat clears the time limit flag during play.
uint32_t savedGameFlags = 0;
int32_t savedScoreLimit = 0;
uint32_t savedTimeLimit = 0;
uint32_t settingsTime = 0;
// The pending end and its due time belong together: endTime means nothing while endReason is
// END_NONE. While an end is pending the host cancels a running join and turns new ones away.
int endReason = END_NONE;
uint32_t endTime = 0;
// The stamp of the latest ping. A reply that carries another stamp is dropped, so an answer to an
// earlier ping prints nothing once a new one is sent.
uint32_t lastPing = 0;
uint32_t lastRefresh = 0;
// Taken once in vornMultiplayer_StartWorld. Every join request is compared with this value, not
// with a checksum of the world as play has since changed it.
uint32_t worldChecksum = 0;
void (*joinHook)() = nullptr;

// One join runs at a time. The fields from here to stepTime describe it, and joiningSlot is held
// for the newcomer by this flag alone, because the slot gets its network id only in the last step.
bool joinInProgress = false;
int32_t joiner = 0;
// When each slot's machine was last answered a repeated join request (its player information again):
// a machine that asks again and again is answered once per VORNMULTIPLAYER_JOIN_REPEAT_MS.
uint32_t infoAnsweredAt[VORNPLAYER_MAX];
// Tells a slot that was never answered from one answered at game time 0.
bool infoAnswered[VORNPLAYER_MAX];
int joiningSlot = 0;
int phase = PHASE_SURFACES;
// Position inside the current phase. It starts again at 0 with every change of phase.
int32_t transferIndex = 0;
// Milliseconds left over from the last frame, always less than one transfer step.
uint32_t stepTime = 0;
// Network ids of things removed since the level started. A joiner loads the level with those
// things still in it, so the last phase has to tell it to remove them.
int32_t removed[VORNMULTIPLAYER_REMOVED_MAX];
int removedCount = 0;

// Game time, used for silence, pings and the end timer. SystemMs serves the settings refresh
// instead.
uint32_t Now()
{
    return vornTime_gameTimeMs;
}

// Gives 0 when there is no host table or it has no clock. The refresh in Heartbeat then sees a
// difference of 0 as long as lastRefresh is still 0, and does not fire.
uint32_t SystemMs()
{
    return vornMain_host && vornMain_host->getTimeMs ? vornMain_host->getTimeMs() : 0;
}

// True on a client from its start until the host's player information for its own id arrives.
// Until then arrivals and departures are not announced and no position is sent.
bool Synchronising()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) != 0;
}

// The count is clamped because a loop over the slots must stay inside the table whatever the
// player module holds.
int PlayerCount()
{
    return std::clamp(vornPlayer_count, 0, VORNPLAYER_MAX);
}

// The slot is not checked here: the caller must pass an index inside the table.
bool InUse(int slot)
{
    return (vornPlayer_slots[slot].flags & VORNPLAYER_IN_USE) != 0;
}

// The one source of the host's identity: the transport's word, not a payload's.
bool FromHost(const vornNetMsg* msg)
{
    const int32_t hostPlayer = vornNetSession_GetHostPlayerId();
    return msg->sender != 0 && msg->sender == hostPlayer;
}

// Takes a finished text. Names are put in by ShowNamed and ShowNamed2.
void Show(const char16_t* text)
{
    vornConsole_ShowMessage(text);
}

// An engine text with a player's name put in ("%s_HAS_LEFT_THE_GAME" and its kind).
void ShowNamed(const char* key, const char16_t* name)
{
    // When the key has no text the format falls back to "%s", so the name alone is shown. Longer
    // results have to fit the 128 units of the buffer.
    const char16_t* format = vornStrings_Get(key);
    char16_t text[128];
    stdFmt_Format(text, sizeof text / sizeof text[0], format ? format : u"%s", name ? name : u"");
    Show(text);
}

void ShowNamed2(const char* key, const char16_t* a, const char16_t* b)
{
    const char16_t* format = vornStrings_Get(key);
    char16_t text[128];
    stdFmt_Format(text, sizeof text / sizeof text[0], format ? format : u"%s %s", a ? a : u"", b ? b : u"");
    Show(text);
}

void Broadcast(int message, int slot)
{
    const vornThing* thing = vornPlayer_slots[slot].thing;
    // A slot without a thing is reported to the scripts as thing -1, and the slot number goes
    // along as the last argument.
    const int32_t index = thing ? static_cast<int32_t>(thing->index) : -1;
    vornCog_Broadcast(message, VORNCOG_KIND_THING, index, VORNCOG_KIND_THING, slot);
}

void SendLocalState()
{
    if (vornPlayer_localThing) vornNetThing_SendState(vornPlayer_localThing, VORNNETMSG_TO_EACH, VORNNETMSG_ALL_CHANNELS);
}

// A player that left, was ejected or fell silent.
void PlayerGone(int slot)
{
    // Lookups give a negative slot when nothing matches, and callers pass that straight in, so it
    // is turned away here. A slot not in use is skipped too, which keeps a departure from being
    // announced for an empty slot.
    if (slot < 0 || slot >= VORNPLAYER_MAX || !InUse(slot)) return;
    vornPlayerInfo& p = vornPlayer_slots[slot];
    ShowNamed("%s_HAS_LEFT_THE_GAME", p.name);
    vornConsole_PlayAlert();
    // The id is tested for 0 first because vornMultiplayer_hostId is also 0 before the first
    // settings; without that test a slot with no id would pass for the host. When the host goes,
    // the level ends after a delay, so that the message can be read.
    if (p.netId && p.netId == vornMultiplayer_hostId)
    {
        Show(vornStrings_Get("SERVER_LEFT_GAME"));
        vornConsole_PlayAlert();
        vornMultiplayer_SetEndTimer(Now() + VORNMULTIPLAYER_END_DELAY_MS, END_LEAVE);
    }
    // Sounds are stopped and the name is shown while the slot still holds its thing and name;
    // freeing the slot comes after both.
    if (p.thing) vornSoundMixer_StopThingSounds(p.thing, nullptr);
    vornPlayer_FreeSlot(slot);
    if (vornMultiplayer_host) Broadcast(SCRIPT_MSG_LEAVE, slot);
}

void PlayerAppeared(int slot)
{
    ShowNamed("%s_HAS_JOINED_THE_GAME", vornPlayer_slots[slot].name);
    // Without a fresh time the slot would keep the value of an earlier use, and the next heartbeat
    // could count the newcomer as silent.
    vornPlayer_slots[slot].lastHeard = Now();
    if (vornMultiplayer_host) Broadcast(SCRIPT_MSG_JOIN, slot);
    if (joinHook) joinHook();
    // The newcomer's machine learns the state of this machine's own player at once instead of
    // waiting for a change to be sent.
    SendLocalState();
}

// Heartbeat, timed task 2.
int Heartbeat(uint32_t, const uint32_t*)
{
    const uint32_t now = Now();
    if (vornWorld_current && vornPlayer_localThing && !Synchronising())
        vornNetThing_SendPosition(vornPlayer_localThing, VORNNETMSG_TO_EACH, 0);
    if (vornMultiplayer_host)
    {
        // Starts at 1 because slot 0 is the host's own, attached in vornMultiplayer_StartWorld. A
        // slot is dropped when strictly more than the silence time has passed since it was last
        // heard.
        for (int i = 1; i < PlayerCount(); ++i)
        {
            vornPlayerInfo& p = vornPlayer_slots[i];
            if (!InUse(i) || p.lastHeard + VORNMULTIPLAYER_SILENCE_MS >= now) continue;
            const int32_t id = p.netId;
            // A slot in use without a network id has no machine to send an eject to, so it is only
            // cleared.
            if (id) vornMultiplayer_SendEject(id);
            PlayerGone(i);
        }
        // The refresh runs on system time. The unsigned difference stays right when the clock
        // wraps: from 4294967290 to 4 it gives 10.
        const uint32_t real = SystemMs();
        if (real - lastRefresh > VORNMULTIPLAYER_REFRESH_MS)
        {
            lastRefresh = real;
            // Unrequested settings go out unreliably, so this repetition is what brings a machine
            // that lost one up to date.
            vornMultiplayer_settingsResend = 1;
        }
    }
    else if (InUse(0) && vornPlayer_slots[0].lastHeard + VORNMULTIPLAYER_SILENCE_MS < now)
    {
        vornPlayer_slots[0].lastHeard = now;
        PlayerGone(0);
    }
    return 1;
}

// Setting the task again replaces its period, which is how vornMultiplayer_CommandTick applies a
// new rate.
void InstallHeartbeat()
{
    vornTimedTask_Set(VORNMULTIPLAYER_HEARTBEAT_TASK, Heartbeat, vornMultiplayer_updatePeriod, 1);
}

// Ends the level by limit: the text is narrowed for the chat message, shown here, then sent with
// slot -1, which receivers accept from the host alone and print without a speaker's name.
void SendLimitChat(const char* key)
{
    const char16_t* text = vornStrings_Get(key);
    char narrow[VORNMULTIPLAYER_CHAT_MAX + 1] = {};
    stdString_WideToChar(narrow, text ? text : u"", VORNMULTIPLAYER_CHAT_MAX);
    vornConsole_Print(narrow);
    vornConsole_PlayAlert();
    vornMultiplayer_SendChat(narrow, -1, -1);
    // TickRules checks the time limit every tick, so with the flag still set the text would go out
    // again on each one. The next level gets the flag back from savedGameFlags.
    vornMultiplayer_gameFlags &= ~VORNMULTIPLAYER_TIME_LIMIT;
    vornMultiplayer_levelOver = 1;
}

// Returns the transfer to its resting state. Used after a completed join, after a cancelled one
// and when a level starts, so it sends nothing itself.
void FinishJoin()
{
    joinInProgress = false;
    joiner = 0;
    phase = PHASE_SURFACES;
    transferIndex = 0;
}

// Tells the joiner before FinishJoin clears its id. With no join running this only resets the
// state, so it can be called at any time.
void CancelJoin()
{
    if (joinInProgress && joiner) vornMultiplayer_SendJoinStatus(joiner, VORNMULTIPLAYER_JOIN_CANCEL, 0.0f);
    FinishJoin();
}

// Weapons and explosions are left out, as are debris and particles with a lifetime, which are
// about to go anyway. Debris or particles with lifetime 0 stay in the world and are sent.
bool WorthSending(const vornThing& t)
{
    if (t.type == VORNTHING_FREE || t.type == VORNTHING_WEAPON || t.type == VORNTHING_EXPLOSION) return false;
    if ((t.type == VORNTHING_DEBRIS || t.type == VORNTHING_PARTICLE) && t.lifetimeMs) return false;
    return true;
}

// One element of the world to the joiner; false when the phase has nothing more.
bool TransferStep()
{
    vornWorld* world = vornWorld_current;
    if (!world) return false;
    switch (phase)
    {
    case PHASE_SURFACES:
        // Only surfaces marked as changed are sent, since the joiner has loaded the same level
        // itself. Unmarked ones are passed over within the same step.
        for (; transferIndex < static_cast<int32_t>(world->surfaceCount); ++transferIndex)
            if (world->surfaces[transferIndex].flags & VORNSURFACE_CHANGED)
            {
                // The index moves on here because the return skips the loop's own increment;
                // otherwise the same surface would be sent at every step.
                vornNetWorld_SendSurface(&world->surfaces[transferIndex++], joiner, VORNNETMSG_NETWORK);
                return true;
            }
        // Moving on to the next phase uses up a step of its own, in which nothing is sent.
        phase = PHASE_SECTORS;
        transferIndex = 0;
        return true;
    case PHASE_SECTORS:
        for (; transferIndex < static_cast<int32_t>(world->sectorCount); ++transferIndex)
            if (world->sectors[transferIndex].flags & VORNSECTOR_CHANGED)
            {
                vornNetWorld_SendSector(&world->sectors[transferIndex++], joiner, VORNNETMSG_NETWORK);
                return true;
            }
        phase = PHASE_THINGS;
        transferIndex = 0;
        return true;
    case PHASE_THINGS:
        // highestThing is the last index in use, not a count, so the comparison includes it.
        for (; world->things && transferIndex <= world->highestThing; ++transferIndex)
        {
            vornThing* t = &world->things[transferIndex];
            if (!WorthSending(*t)) continue;
            ++transferIndex;
            // Ids from the limit up get a full description, and lower ones only their state. The
            // cast turns a negative id into a large number, so it counts as being above the limit.
            if (static_cast<uint32_t>(t->netId) >= VORNTHING_WORLD_ID_LIMIT)
                vornNetThing_SendFull(t, joiner, VORNNETMSG_NETWORK);
            else
                vornNetThing_SendState(t, joiner, VORNNETMSG_NETWORK);
            vornNetThing_SendPosition(t, joiner, 0);
            return true;
        }
        phase = PHASE_REMOVED;
        transferIndex = 0;
        return true;
    default:
        // The last removal and the end of the join share one step. With three removed ids, the
        // first two steps return early and the third sends its id and goes on to attach the
        // player; with none, the first step does so.
        if (transferIndex < removedCount)
        {
            vornNetThing_SendRemove(removed[transferIndex++], joiner);
            if (transferIndex < removedCount) return true;
        }
        // The list is done: the joiner takes its place.
        if ((vornMultiplayer_gameFlags & VORNMULTIPLAYER_TEAMS) && (vornMultiplayer_gameFlags & VORNMULTIPLAYER_AUTO_TEAMS))
            vornPlayer_slots[joiningSlot].team = (joiningSlot & 1) + 1;
        // The host takes the newcomer into its own table itself: player information (33) is never
        // taken from a client, so no client can write itself or anyone else into the table.
        const int32_t to = joiner;
        // The order below matters: the slot is attached first so that the settings already show
        // the newcomer, and the player information goes last because it ends the joiner's wait.
        // Settings that arrive during that wait fill the joiner's table without announcing
        // everyone already in the game.
        const int slot = joiningSlot;
        vornPlayer_AttachSlot(slot, to);
        vornMultiplayer_SendSettings(to, 1);
        vornMultiplayer_SendPlayerInfo(to, slot, to);
        FinishJoin();
        PlayerAppeared(slot);
        // The machines already in the game learn of the new slot from the next settings.
        vornMultiplayer_settingsResend = 1;
        return false;
    }
}

void TransferTick(uint32_t frameMs)
{
    if (!joinInProgress) return;
    // A level about to end takes in nobody, and the joiner is told instead of being left waiting.
    if (endReason != END_NONE)
    {
        CancelJoin();
        return;
    }
    // Time is carried over so that the rate does not depend on the frame length. With a step of 50
    // ms, 30 ms left over and a frame of 90 make 120: two steps now and 20 ms kept.
    const uint32_t total = stepTime + frameMs;
    uint32_t steps = total / VORNMULTIPLAYER_JOIN_STEP_MS;
    stepTime = total % VORNMULTIPLAYER_JOIN_STEP_MS;
    // Each step sends at most one element (or finds its phase done).
    while (steps-- && joinInProgress)
        TransferStep();
}

// Keeps a team number usable as an index into the team scores, whether it comes from a slot or
// from a message.
int32_t ClampTeam(int32_t team)
{
    return std::clamp(team, 0, VORNMULTIPLAYER_MAX_TEAM);
}

// Called by the thing module through its hook, so that removals are noted without it knowing about
// network games.
void RecordRemoved(vornThing* thing)
{
    if (thing) vornMultiplayer_NoteRemovedThing(thing->netId);
}

void SwapThingHooks(bool on)
{
    // Works on a copy of the whole table, so the hooks that belong to other modules go back
    // unchanged.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.recordRemoved, RecordRemoved, on);
    stdHooks_Swap(hooks.things.isHost, vornMultiplayer_IsHost, on);
    vornWorld_SetHooks(&hooks);
}

// Puts every rule back to its value outside a network game. The hook from
// vornMultiplayer_SetJoinHook is kept.
void Reset()
{
    vornMultiplayer_host = 0;
    vornMultiplayer_gameFlags = 0;
    vornMultiplayer_maxPlayers = 1;
    vornMultiplayer_settingsResend = 0;
    for (int32_t& score : vornMultiplayer_teamScores)
        score = 0;
    vornMultiplayer_timeLimitMs = 0;
    vornMultiplayer_scoreLimit = 0;
    vornMultiplayer_on = 0;
    vornMultiplayer_hostId = 0;
    vornMultiplayer_updatePeriod = VORNMULTIPLAYER_DEFAULT_PERIOD;
    vornMultiplayer_levelOver = 0;
    savedGameFlags = 0;
    savedScoreLimit = 0;
    savedTimeLimit = 0;
    endReason = END_NONE;
    endTime = 0;
    removedCount = 0;
    FinishJoin();
}
} // namespace

int vornMultiplayer_Startup()
{
    Reset();
    SwapThingHooks(true);
    return 1;
}

void vornMultiplayer_Shutdown()
{
    // vornMultiplayer_on must be read before Reset, which clears it.
    SwapThingHooks(false);
    // A game still on when the engine stops leaves no channel or receiving switched on behind it.
    if (vornMultiplayer_on)
    {
        vornNetMsg_syncMode &= ~VORNNETMSG_NETWORK;
        vornNetMsg_receiveEnabled &= ~VORNNETMSG_RECEIVING;
    }
    Reset();
}

// Ties message numbers to their handlers. The join status is sent from here but gets no handler in
// this function.
void vornMultiplayer_Register()
{
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_CHAT, vornMultiplayer_HandleChat);
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_SETTINGS, vornMultiplayer_HandleSettings);
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_PLAYER_INFO, vornMultiplayer_HandlePlayerInfo);
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_JOIN_REQUEST, vornMultiplayer_HandleJoinRequest);
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_PING, vornMultiplayer_HandlePing);
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_PING_REPLY, vornMultiplayer_HandlePingReply);
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_EJECT, vornMultiplayer_HandleEject);
}

int vornMultiplayer_IsMultiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0;
}

int vornMultiplayer_IsHost()
{
    return vornMultiplayer_host ? 1 : 0;
}

// Depends on the submode flag that vornMultiplayer_StartWorld sets, so it is 0 between
// vornMultiplayer_InitClient and the level's start unless the flag was already set.
int vornMultiplayer_IsClient()
{
    return vornMultiplayer_IsMultiplayer() && !vornMultiplayer_host ? 1 : 0;
}

int vornMultiplayer_IsTeamGame()
{
    return (vornMultiplayer_gameFlags & VORNMULTIPLAYER_TEAMS) ? 1 : 0;
}

void vornMultiplayer_RequestSettingsSend()
{
    vornMultiplayer_settingsResend = 1;
}

// Creates the session, or updates it when this machine is already in one, as when the host moves
// on to another level. Returns 0 on success; on any other result none of the game's rules here
// have changed.
int vornMultiplayer_Host(const char16_t* name, const char16_t* password, const char* levelFolder,
                         const char* levelFile, int32_t maxPlayers, uint32_t sessionFlags, uint32_t gameFlags,
                         uint32_t updatePeriod, int32_t userValue)
{
    tCommSession session{};
    stdWide_SafeCopy(session.name, name ? name : u"", STDCOMM_TEXT);
    stdWide_SafeCopy(session.password, password ? password : u"", STDCOMM_TEXT);
    stdString_SafeCopy(session.levelFolder, levelFolder ? levelFolder : "", STDCOMM_TEXT);
    stdString_SafeCopy(session.levelFile, levelFile ? levelFile : "", STDCOMM_TEXT);
    session.maxPlayers = maxPlayers;
    session.sessionFlags = sessionFlags;
    // The flags and the update period travel in the session's user fields, where a machine can see
    // them before it joins.
    session.user2 = static_cast<int32_t>(gameFlags);
    session.user4 = static_cast<int32_t>(updatePeriod);
    session.user3High = userValue;
    const int result = vornNetSession_IsJoined() ? vornNetSession_UpdateSession(&session)
                                                  : vornNetSession_HostSession(&session);
    std::memset(session.password, 0, sizeof session.password);
    if (result != 0) return result;
    vornMultiplayer_gameFlags = savedGameFlags = gameFlags;
    vornMultiplayer_hostId = vornNetSession_GetLocalId();
    for (int32_t& score : vornMultiplayer_teamScores)
        score = 0;
    vornMultiplayer_host = 1;
    vornMultiplayer_on = 1;
    // The limits are not parameters: the caller must have set vornMultiplayer_scoreLimit and
    // vornMultiplayer_timeLimitMs before this call, or a level starts with the old values.
    savedScoreLimit = vornMultiplayer_scoreLimit;
    savedTimeLimit = vornMultiplayer_timeLimitMs;
    vornMultiplayer_updatePeriod = updatePeriod;
    vornMultiplayer_maxPlayers = maxPlayers;
    InstallHeartbeat();
    return 0;
}

// Prepares a client before its level opens. The heartbeat is not set here;
// vornMultiplayer_HandlePlayerInfo does that once the host has accepted this machine.
void vornMultiplayer_InitClient(uint32_t updatePeriod)
{
    vornMultiplayer_on = 1;
    vornMultiplayer_host = 0;
    vornMultiplayer_hostId = 0;
    vornMultiplayer_gameFlags = 0;
    settingsTime = 0;
    // The same range that vornMultiplayer_CommandTick allows: 50 becomes 100 and 1000 becomes 300.
    vornMultiplayer_updatePeriod = std::clamp<uint32_t>(updatePeriod, 100, 300);
}

// Run for each level once its world is loaded, since it walks the things and takes the checksum.
// It clears what belonged to the last level: the pending end, the removed ids, the repeat times
// and the join.
int vornMultiplayer_StartWorld()
{
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    vornNetMsg_syncMode |= VORNNETMSG_NETWORK;
    vornNetMsg_receiveEnabled |= VORNNETMSG_RECEIVING;
    endReason = END_NONE;
    vornMultiplayer_levelOver = 0;
    removedCount = 0;
    std::fill(std::begin(infoAnswered), std::end(infoAnswered), false);
    vornWorld* world = vornWorld_current;
    for (int32_t i = 0; world && world->things && i <= world->highestThing; ++i)
    {
        vornThing* t = &world->things[i];
        if (t->type == VORNTHING_FREE) continue;
        // The level's own actors are freed on host and client alike. On a client the remaining
        // things are marked remote, because the host decides about them.
        if (t->type == VORNTHING_ACTOR)
            vornThing_FreeNow(t);
        else if (!vornMultiplayer_host)
            t->flags |= VORNTHING_REMOTE;
    }
    // The session id goes into the checksum here and in vornMultiplayer_SendJoinRequest. Both
    // sides must build it the same way or no join could match.
    worldChecksum = world ? vornWorld_Checksum(world, vornNetSession_GetSessionId()) : 0;
    FinishJoin();
    vornNetMsg_ClearPending();
    vornNetWorld_SetSync(1);
    if (vornMultiplayer_host)
    {
        vornMultiplayer_gameFlags = savedGameFlags;
        vornMultiplayer_scoreLimit = savedScoreLimit;
        vornMultiplayer_timeLimitMs = savedTimeLimit;
        for (int i = 0; i < VORNPLAYER_MAX; ++i)
        {
            vornPlayer_ResetSlot(i);
            vornPlayer_FreeSlot(i);
        }
        for (int32_t& score : vornMultiplayer_teamScores)
            score = 0;
        // The host always takes slot 0. Heartbeat, the automatic teams and a ping without a name
        // all count on that.
        vornPlayer_AttachSlot(0, vornNetSession_GetLocalId());
        vornPlayer_SetLocal(0);
        vornPlayer_InitEffects();
        vornPlayer_slots[0].lastHeard = Now();
        // Slot 0 goes to team 1, in line with the rule for joiners: an even slot gets team 1, an
        // odd one team 2.
        if (vornMultiplayer_gameFlags & VORNMULTIPLAYER_AUTO_TEAMS) vornPlayer_slots[0].team = 1;
    }
    else
    {
        vornMultiplayer_on = 1;
        // A client only empties its table. Its own slot is chosen by the host and arrives with the
        // player information.
        for (int i = 0; i < VORNPLAYER_MAX; ++i)
        {
            vornPlayer_ResetSlot(i);
            vornPlayer_FreeSlot(i);
        }
        for (int32_t& score : vornMultiplayer_teamScores)
            score = 0;
    }
    vornNetSession_Drain();
    return 1;
}

// Stops sending and receiving and removes the heartbeat before the session is left, so that no
// later heartbeat works on a closed connection.
void vornMultiplayer_Leave()
{
    vornNetMsg_syncMode &= ~VORNNETMSG_NETWORK;
    vornNetMsg_receiveEnabled &= ~VORNNETMSG_RECEIVING;
    vornNetWorld_SetSync(0);
    vornMultiplayer_on = 0;
    vornMultiplayer_host = 0;
    vornTimedTask_Set(VORNMULTIPLAYER_HEARTBEAT_TASK, nullptr, 0, 0);
    vornNetSession_LeaveSession();
    vornNetSession_CloseConnection();
}

namespace
{
// Declared ahead because vornMultiplayer_Tick calls it. The rules are a function of their own so
// that their early returns still reach the flush.
void TickRules(uint32_t frameMs);
}

void vornMultiplayer_Tick(uint32_t frameMs)
{
    if (!vornMultiplayer_on) return;
    TickRules(frameMs);
    // What the frame sent leaves together.
    vornNetSession_Flush();
}

namespace
{
void TickRules(uint32_t frameMs)
{
    // Changes are sent before the end timer is looked at, so the last tick of a level still passes
    // on what happened in it.
    vornThing_SendSync();
    vornSurface_SyncChanged();
    vornSector_SyncChanged();
    vornInventory_SendChangedRemoteBins();
    if (endReason != END_NONE && Now() > endTime)
    {
        const int reason = endReason;
        // Cleared before acting, so the end is requested once and not again on every later tick.
        // END_LEVEL goes on to the next level, any other reason back to the menu.
        endReason = END_NONE;
        if (reason == END_LEVEL)
            vornMain_RequestEndLevel();
        else
            vornMain_SetLevelEnded();
        return;
    }
    // From here on the work is the host's alone: settings, time limit and the transfer to a
    // joiner.
    if (!vornMultiplayer_host) return;
    if (vornMultiplayer_settingsResend)
    {
        vornMultiplayer_settingsResend = 0;
        vornMultiplayer_SendSettings(VORNNETMSG_TO_EACH, 0);
    }
    if ((vornMultiplayer_gameFlags & VORNMULTIPLAYER_TIME_LIMIT) && Now() > vornMultiplayer_timeLimitMs)
        SendLimitChat("MULTI_TIMELIMIT");
    TransferTick(frameMs);
}
} // namespace

// Cancels a join still running, then reports the results when the session came from a lobby. It
// does not leave the session.
void vornMultiplayer_EndLevel()
{
    if (vornMultiplayer_host)
    {
        CancelJoin();
        if (vornNetSession_GetLobbyResult())
        {
            // Flags take 4 bytes, the team scores 20 and the count 2. Each player takes 76: 64 for
            // 32 wide characters, 8 for four 16-bit numbers and 4 for the score.
            uint8_t block[4 + 20 + 2 + VORNPLAYER_MAX * 76];
            tByteWriter w = stdBytes_Writer(block, sizeof block);
            stdBytes_WriteU32(&w, vornMultiplayer_gameFlags);
            for (int32_t score : vornMultiplayer_teamScores)
                stdBytes_WriteI32(&w, score);
            // Counted first, because the number stands ahead of the players' blocks and free slots
            // write no block.
            uint16_t inUse = 0;
            for (int i = 0; i < PlayerCount(); ++i)
                inUse += InUse(i) ? 1 : 0;
            stdBytes_WriteU16(&w, inUse);
            for (int i = 0; i < PlayerCount(); ++i)
            {
                if (!InUse(i)) continue;
                const vornPlayerInfo& p = vornPlayer_slots[i];
                stdBytes_WriteWideText(&w, p.secondName, 32);
                stdBytes_WriteU16(&w, static_cast<uint16_t>(p.kills));
                stdBytes_WriteU16(&w, static_cast<uint16_t>(p.killed));
                stdBytes_WriteU16(&w, static_cast<uint16_t>(p.suicides));
                stdBytes_WriteU16(&w, static_cast<uint16_t>(p.team));
                stdBytes_WriteI32(&w, p.score);
            }
            if (stdBytes_WriterOk(&w)) stdComm_SendLobbyProperties(block, static_cast<uint32_t>(stdBytes_WriterSize(&w)));
        }
    }
    vornNetSession_Drain();
}

// Writes flags, host id, slot count and one block per slot, with the team scores last in a team
// game. vornMultiplayer_HandleSettings reads the same order, so the two must change together.
int vornMultiplayer_SendSettings(int32_t target, int reliable)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_SETTINGS);
    stdBytes_WriteU32(&w, vornMultiplayer_gameFlags);
    stdBytes_WriteI32(&w, vornMultiplayer_hostId);
    const int n = PlayerCount();
    stdBytes_WriteI16(&w, static_cast<int16_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        stdBytes_WriteU32(&w, p.flags);
        // A slot without the network flag is 4 bytes of flags and nothing more. A full one is 33:
        // flags 4, id 4, name 16, team 1 and four 16-bit numbers.
        if (!(p.flags & VORNPLAYER_NETWORK)) continue;
        stdBytes_WriteI32(&w, p.netId);
        char name[NAME_FIELD] = {};
        stdString_WideToChar(name, p.name, NAME_FIELD - 1);
        name[NAME_FIELD - 1] = 0;
        stdBytes_WriteBytes(&w, name, NAME_FIELD);
        stdBytes_WriteU8(&w, static_cast<uint8_t>(ClampTeam(p.team)));
        stdBytes_WriteI16(&w, static_cast<int16_t>(p.kills));
        stdBytes_WriteI16(&w, static_cast<int16_t>(p.killed));
        stdBytes_WriteI16(&w, static_cast<int16_t>(p.suicides));
        stdBytes_WriteI16(&w, static_cast<int16_t>(p.score));
    }
    if (vornMultiplayer_gameFlags & VORNMULTIPLAYER_TEAMS)
        for (int32_t score : vornMultiplayer_teamScores)
            stdBytes_WriteI16(&w, static_cast<int16_t>(score));
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_NETWORK, reliable);
}

int vornMultiplayer_HandleSettings(vornNetMsg* msg)
{
    // The settings and the player table are the host's alone: never taken on the host, never from
    // anyone but the host's player, and only when the whole table reads.
    if (vornMultiplayer_host || !FromHost(msg)) return 1;
    // The message is read into these blocks first, so one that turns out short or malformed leaves
    // the real table as it was.
    struct tBlock
    {
        uint32_t flags;
        int32_t netId;
        char name[NAME_FIELD];
        int32_t team, kills, killed, suicides, score;
    };
    tBlock blocks[VORNPLAYER_MAX] = {};
    tByteReader r = vornNetMsg_Reader(msg);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const int32_t hostId = stdBytes_ReadI32(&r);
    const int16_t n = stdBytes_ReadI16(&r);
    // The count must be checked before the loop, since it decides how far blocks is written.
    if (!stdBytes_ReaderOk(&r) || n < 0 || n > VORNPLAYER_MAX) return 1;
    bool namesOk = true; // a name that does not end inside its field refuses the whole table
    for (int i = 0; i < n; ++i)
    {
        tBlock& b = blocks[i];
        b.flags = stdBytes_ReadU32(&r);
        if (!(b.flags & VORNPLAYER_NETWORK)) continue;
        b.netId = stdBytes_ReadI32(&r);
        // The read stands first in the condition on purpose: with namesOk first, one bad name
        // would keep later names from being read, and the reader would lose its place.
        namesOk = vornCodec_ReadName(&r, b.name) && namesOk;
        b.team = ClampTeam(stdBytes_ReadU8(&r));
        b.kills = stdBytes_ReadI16(&r);
        b.killed = stdBytes_ReadI16(&r);
        b.suicides = stdBytes_ReadI16(&r);
        b.score = stdBytes_ReadI16(&r);
    }
    int32_t teamScores[VORNMULTIPLAYER_TEAMS_COUNT + 1] = {};
    if (flags & VORNMULTIPLAYER_TEAMS)
        for (int32_t& score : teamScores)
            score = stdBytes_ReadI16(&r);
    if (!vornNetMsg_ReadAll(&r) || !namesOk) return 1;

    vornMultiplayer_gameFlags = flags;
    vornMultiplayer_hostId = hostId;
    settingsTime = SystemMs();
    vornPlayer_count = n;
    const bool sync = Synchronising();
    for (int i = 0; i < n; ++i)
    {
        const tBlock& b = blocks[i];
        vornPlayerInfo& p = vornPlayer_slots[i];
        // Taken before the flags are overwritten, because the change from free to used is what
        // tells an arrival.
        const bool had = (p.flags & VORNPLAYER_IN_USE) != 0;
        // The slot's own bookkeeping (whether this level has a thing for it) stays this machine's.
        p.flags = (b.flags & ~VORNPLAYER_HAS_THING) | (p.flags & VORNPLAYER_HAS_THING);
        if (!(b.flags & VORNPLAYER_NETWORK)) continue;
        p.netId = b.netId;
        for (int k = 0; k < NAME_FIELD; ++k)
            p.name[k] = static_cast<unsigned char>(b.name[k]);
        // An arrival needs the slot newly in use; a departure is a slot that was in use here and
        // now has no id. The name is copied beforehand because both messages show it.
        if ((b.flags & VORNPLAYER_IN_USE) && !had && !sync)
            PlayerAppeared(i);
        else if (!b.netId && had && !sync)
        {
            ShowNamed("%s_HAS_LEFT_THE_GAME", p.name);
            vornConsole_PlayAlert();
            if (p.thing) vornSoundMixer_StopThingSounds(p.thing, nullptr);
            vornPlayer_FreeSlot(i);
        }
        p.team = b.team;
        p.kills = b.kills;
        p.killed = b.killed;
        p.suicides = b.suicides;
        p.score = b.score;
    }
    if (flags & VORNMULTIPLAYER_TEAMS) std::copy(std::begin(teamScores), std::end(teamScores), vornMultiplayer_teamScores);
    return 1;
}

// The slot must lie inside the table, else nothing is sent and the result is 0. The message names
// the slot, its owner's id and the name.
int vornMultiplayer_SendPlayerInfo(int32_t netId, int slot, int32_t target)
{
    if (slot < 0 || slot >= VORNPLAYER_MAX) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_PLAYER_INFO);
    stdBytes_WriteI32(&w, slot);
    stdBytes_WriteI32(&w, netId);
    stdBytes_WriteWideText(&w, vornPlayer_slots[slot].name, WIDE_NAME_FIELD);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_NETWORK, 1);
}

// Does two jobs. With this machine's own id while it waits for the world, the message completes
// the join; otherwise it gives a slot its name and, if the slot was free, its player.
int vornMultiplayer_HandlePlayerInfo(vornNetMsg* msg)
{
    if (vornMultiplayer_host || !FromHost(msg)) return 1;
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t slot = stdBytes_ReadI32(&r);
    const int32_t netId = stdBytes_ReadI32(&r);
    char16_t name[WIDE_NAME_FIELD];
    stdBytes_ReadWideText(&r, name, WIDE_NAME_FIELD, WIDE_NAME_FIELD);
    if (!vornNetMsg_ReadAll(&r) || slot < 0 || slot >= VORNPLAYER_MAX || !netId) return 1;
    vornPlayerInfo& p = vornPlayer_slots[slot];
    if (netId == vornNetSession_GetLocalId() && Synchronising())
    {
        const uint32_t now = Now();
        // Loading and the transfer may have taken longer than the silence time, so every slot
        // starts afresh and the first heartbeat does not take the host for gone.
        for (vornPlayerInfo& other : vornPlayer_slots)
            other.lastHeard = now;
        vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_AWAIT_STATE;
        vornThing_RebuildFreeList();
        // The local player is set only after the slot is attached, and the check for a taken start
        // below needs vornPlayer_localThing from that.
        vornPlayer_AttachSlot(slot, netId);
        vornPlayer_SetLocal(slot);
        vornPlayer_InitEffects();
        // The slot's player stands on the slot's own start, which the host's player may have drawn for
        // itself: a joiner never starts inside another player, it takes a free start instead.
        if (vornPlayer_StartTaken(slot, vornPlayer_localThing)) vornPlayer_Respawn(vornPlayer_localThing);
        InstallHeartbeat();
        vornNetMsg_StopReceive();
        return 1;
    }
    stdWide_SafeCopy(p.name, name, WIDE_NAME_FIELD);
    if (netId != vornNetSession_GetLocalId() && !(p.flags & VORNPLAYER_IN_USE))
    {
        vornPlayer_AttachSlot(slot, netId);
        // Written again after attaching, so that the announcement shows the name from the message
        // whatever attaching did to the slot.
        stdWide_SafeCopy(p.name, name, WIDE_NAME_FIELD);
        PlayerAppeared(slot);
    }
    return 1;
}

// The length counts the closing NUL: "hello" is sent as 6. A longer text is cut to
// VORNMULTIPLAYER_CHAT_MAX characters, and null is sent as an empty text.
int vornMultiplayer_SendChat(const char* text, int32_t recipient, int32_t senderSlot)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    char cut[VORNMULTIPLAYER_CHAT_MAX + 1];
    stdString_SafeCopy(cut, text ? text : "", sizeof cut);
    const int32_t length = static_cast<int32_t>(std::strlen(cut)) + 1;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_CHAT);
    stdBytes_WriteI32(&w, recipient);
    stdBytes_WriteI32(&w, senderSlot);
    stdBytes_WriteI32(&w, length);
    stdBytes_WriteBytes(&w, cut, static_cast<size_t>(length));
    return vornNetMsg_SendWritten(msg, &w, VORNNETMSG_TO_EACH, VORNNETMSG_NETWORK, 1);
}

int vornMultiplayer_HandleChat(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    stdBytes_ReadI32(&r); // the recipient is carried, not used here
    const int32_t senderSlot = stdBytes_ReadI32(&r);
    const int32_t length = stdBytes_ReadI32(&r);
    // The stated length must equal the bytes that are left, so a message with too few or too many
    // is dropped before any text is read.
    if (!stdBytes_ReaderOk(&r) || length < 1 || length > CHAT_FIELD || static_cast<size_t>(length) != stdBytes_Remaining(&r))
        return 1;
    char text[CHAT_FIELD + 1] = {};
    stdBytes_ReadBytes(&r, text, static_cast<size_t>(length));
    text[VORNMULTIPLAYER_CHAT_MAX] = 0; // the NUL forced, the text cut to 127
    // Who speaks is the machine the transport names: a payload's slot can neither borrow another
    // player's name nor reach outside the table. A text without a speaker is the host's alone.
    const int slot = vornPlayer_GetIndexOfNetId(msg->sender);
    char line[256];
    if (senderSlot < 0 && FromHost(msg))
        stdString_Format(line, sizeof line, "%s", text);
    else if (slot >= 0 && slot < VORNPLAYER_MAX)
        stdString_Format(line, sizeof line, "%S says '%s'", vornPlayer_slots[slot].name, text);
    else
        return 1;
    vornConsole_Print(line);
    vornConsole_PlayAlert();
    return 1;
}

// The stamp is this machine's game time and comes back unchanged, so the two clocks never need to
// agree.
int vornMultiplayer_SendPing(int32_t target)
{
    lastPing = Now();
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_PING);
    stdBytes_WriteU32(&w, lastPing);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_NETWORK, 0);
}

int vornMultiplayer_HandlePing(vornNetMsg* msg)
{
    if (msg->length != 4) return 1;
    // The received message itself is turned round: the same 4 bytes go back under the reply's
    // number.
    msg->id = VORNMULTIPLAYER_MSG_PING_REPLY;
    vornNetMsg_Send(msg, msg->sender, VORNNETMSG_NETWORK, 0);
    return 1;
}

int vornMultiplayer_HandlePingReply(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const uint32_t time = stdBytes_ReadU32(&r);
    if (!vornNetMsg_ReadAll(&r) || time != lastPing) return 1;
    const int slot = vornPlayer_GetIndexOfNetId(msg->sender);
    char line[128];
    // A reply from a machine without a slot still prints its time, with an empty name.
    stdString_Format(line, sizeof line, "Ping time to %S is %d msec", slot >= 0 ? vornPlayer_slots[slot].name : u"",
                     static_cast<int32_t>(Now() - time));
    vornConsole_Print(line);
    return 1;
}

// Sent to the ejected machine itself and changes nothing here: the callers clear the slot with
// PlayerGone.
int vornMultiplayer_SendEject(int32_t netId)
{
    if (!vornMultiplayer_host) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_EJECT);
    stdBytes_WriteI32(&w, netId);
    return vornNetMsg_SendWritten(msg, &w, netId, VORNNETMSG_NETWORK, 1);
}

// Returns 0 when the message is refused and 1 when it was acted on. An id other than this
// machine's own is treated as that player's departure.
int vornMultiplayer_HandleEject(vornNetMsg* msg)
{
    if (!FromHost(msg)) return 0;
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t netId = stdBytes_ReadI32(&r);
    if (!vornNetMsg_ReadAll(&r) || !netId) return 0;
    if (netId != vornNetSession_GetLocalId())
    {
        PlayerGone(vornPlayer_GetIndexOfNetId(netId));
        return 1;
    }
    // With a leave already pending, a repeated eject shows no second message.
    if (endReason != END_LEAVE)
    {
        Show(vornStrings_Get("MULTI_EJECTED"));
        vornConsole_PlayAlert();
        vornMultiplayer_SetEndTimer(Now() + VORNMULTIPLAYER_END_DELAY_MS, END_LEAVE);
    }
    return 1;
}

// The join is cancelled first because a joiner has no slot yet: the lookup would not find it and
// the transfer would run on.
void vornMultiplayer_PlayerLeft(int32_t netId)
{
    if (joinInProgress && joiner == netId) CancelJoin();
    PlayerGone(vornPlayer_GetIndexOfNetId(netId));
}

// Reached when the connection to the host is gone. A known host slot goes through PlayerGone,
// which shows the message and sets the timer; before the settings named a host, the same is done
// here.
void vornMultiplayer_HostLost()
{
    if (vornMultiplayer_host || !vornMultiplayer_on) return;
    const int slot = vornMultiplayer_hostId ? vornPlayer_GetIndexOfNetId(vornMultiplayer_hostId) : -1;
    if (slot >= 0)
        PlayerGone(slot);
    else if (endReason != END_LEAVE)
    {
        Show(vornStrings_Get("SERVER_LEFT_GAME"));
        vornConsole_PlayAlert();
        vornMultiplayer_SetEndTimer(Now() + VORNMULTIPLAYER_END_DELAY_MS, END_LEAVE);
    }
}

// Counts the death, then credits another player who caused it or adds a suicide for the victim.
// Any death without a player as killer, such as a fall, counts as a suicide and so costs a point.
void vornMultiplayer_PlayerDied(vornPlayerInfo* victim, vornThing* victimThing, vornThing* killerThing)
{
    if (!victim) return;
    ++victim->killed;
    const int killerSlot = killerThing ? vornPlayer_GetIndexOfThing(killerThing) : -1;
    if (killerThing && killerThing != victimThing && killerSlot >= 0)
    {
        ShowNamed2("%s_WAS_KILLED_BY_%s", victim->name, vornPlayer_slots[killerSlot].name);
        ++vornPlayer_slots[killerSlot].kills;
    }
    else
    {
        if (killerThing && killerThing == victimThing)
        {
            // Scales the random number to 0 up to 4: 20000 gives about 2.44 and picks the third
            // text. 32767 gives 4, which the last branch takes as the fourth.
            const float x = static_cast<float>(stdRandom_Next()) * (1.0f / 32767.0f) * 4.0f;
            static const char* const SUICIDES[] = {"%s_COMMITTED_SUICIDE0", "%s_COMMITTED_SUICIDE1",
                                                   "%s_COMMITTED_SUICIDE2", "%s_COMMITTED_SUICIDE3"};
            ShowNamed(SUICIDES[x < 1.0f ? 0 : x < 2.0f ? 1 : x < 3.0f ? 2 : 3], victim->name);
        }
        else
            ShowNamed("%s_DIED", victim->name);
        ++victim->suicides;
    }
    vornMultiplayer_UpdateScores();
}

void vornMultiplayer_UpdateScores()
{
    // When the scripts keep the score, the totals are left alone and only the limit is checked.
    if (!(vornMultiplayer_gameFlags & VORNMULTIPLAYER_SCRIPT_SCORES))
    {
        // Totals are built anew from each player's own numbers, so calling this twice changes
        // nothing. A player with 5 kills and 2 suicides scores 3.
        for (int32_t& score : vornMultiplayer_teamScores)
            score = 0;
        for (int i = 0; i < PlayerCount(); ++i)
        {
            vornPlayerInfo& p = vornPlayer_slots[i];
            p.score = p.kills - p.suicides;
            if (vornMultiplayer_gameFlags & VORNMULTIPLAYER_TEAMS) vornMultiplayer_teamScores[ClampTeam(p.team)] += p.score;
        }
    }
    vornMultiplayer_settingsResend = 1;
    if (!vornMultiplayer_host || !(vornMultiplayer_gameFlags & VORNMULTIPLAYER_SCORE_LIMIT)) return;
    bool reached = false;
    if (vornMultiplayer_gameFlags & VORNMULTIPLAYER_TEAMS)
    {
        for (int32_t score : vornMultiplayer_teamScores)
            reached = reached || score >= vornMultiplayer_scoreLimit;
    }
    else
        for (int i = 0; i < PlayerCount(); ++i)
            reached = reached || vornPlayer_slots[i].score >= vornMultiplayer_scoreLimit;
    if (reached) SendLimitChat("MULTI_SCORELIMIT");
}

// With a leave due at 9000, another leave at 12000 is ignored and one at 7000 takes its place. A
// different reason replaces the pending one whatever its time.
void vornMultiplayer_SetEndTimer(uint32_t timeMs, int reason)
{
    if (endReason == END_NONE || reason != endReason || timeMs < endTime)
    {
        endReason = reason;
        endTime = timeMs;
    }
}

// One function is held; a later call replaces it and null removes it. It runs each time
// PlayerAppeared announces a player.
void vornMultiplayer_SetJoinHook(void (*fn)())
{
    joinHook = fn;
}

// Sent unreliably, so the caller has to ask again until an answer comes. The host allows for that
// and answers repeats without starting a second join.
int vornMultiplayer_SendJoinRequest(int32_t hostId)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_JOIN_REQUEST);
    stdBytes_WriteText(&w, vornWorld_current ? vornWorld_current->fileName : "", LEVEL_FIELD);
    stdBytes_WriteWideText(&w, vornPlayer_GetName(0), WIDE_NAME_FIELD);
    stdBytes_WriteWideText(&w, vornPlayer_GetName(1), SECOND_NAME_FIELD);
    stdBytes_WriteU32(&w, vornWorld_current ? vornWorld_Checksum(vornWorld_current, vornNetSession_GetSessionId()) : 0);
    return vornNetMsg_SendWritten(msg, &w, hostId, VORNNETMSG_NETWORK, 0);
}

// The progress only informs the joiner. From here it is 0.25 when accepted, 0.5 when asked again
// during the transfer and 0 with every refusal.
int vornMultiplayer_SendJoinStatus(int32_t target, int32_t status, float progress)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNMULTIPLAYER_MSG_JOIN_STATUS);
    stdBytes_WriteI32(&w, status);
    stdBytes_WriteF32(&w, progress);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_NETWORK, 0);
}

// Goes from the cheapest refusal to the most specific: level, existing slot, pending end, other
// join, free slot, transport, checksum. Only a request that passes them all starts the transfer,
// which TransferTick then carries on.
int vornMultiplayer_HandleJoinRequest(vornNetMsg* msg)
{
    if (!vornMultiplayer_host || !msg->sender) return 1;
    const int32_t sender = msg->sender;
    // Every field is read before anything is compared: the level name must end inside its field (a
    // name cut to the field would otherwise match a level whose name only begins with it); the
    // player's names have their NUL forced inside theirs.
    tByteReader r = vornNetMsg_Reader(msg);
    char level[LEVEL_FIELD];
    char16_t name[WIDE_NAME_FIELD];
    char16_t second[SECOND_NAME_FIELD];
    const bool levelOk = vornCodec_ReadName(&r, level);
    stdBytes_ReadWideText(&r, name, WIDE_NAME_FIELD, WIDE_NAME_FIELD);
    stdBytes_ReadWideText(&r, second, SECOND_NAME_FIELD, SECOND_NAME_FIELD);
    const uint32_t checksum = stdBytes_ReadU32(&r);
    if (!vornNetMsg_ReadAll(&r) || !levelOk) return 1;
    // The comma drops the send's own result, so the handler returns 1 whether or not the status
    // could be sent.
    if (!vornWorld_current || !stdString_SameBlind(level, vornWorld_current->fileName))
        return vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_WRONG_LEVEL, 0.0f), 1;
    // A sender that already has a slot has finished joining and must have missed its player
    // information, so that is sent again instead of a new join.
    const int owned = vornPlayer_GetIndexOfNetId(sender);
    if (owned >= 0 && owned < VORNPLAYER_MAX)
    {
        const uint32_t now = vornTime_gameTimeMs;
        if (infoAnswered[owned] && now - infoAnsweredAt[owned] < VORNMULTIPLAYER_JOIN_REPEAT_MS) return 1;
        infoAnswered[owned] = true;
        infoAnsweredAt[owned] = now;
        return vornMultiplayer_SendPlayerInfo(sender, owned, sender), 1;
    }
    vornNetSession_SendPlayerList(sender);
    if (endReason != END_NONE) return vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_CANCEL, 0.0f), 1;
    if (joinInProgress)
    {
        if (sender == joiner)
            vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_OK, 0.5f);
        else
            vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_BUSY, 0.0f);
        return 1;
    }
    int slot = -1;
    // A slot is free for a joiner when the level has a thing for it and no machine owns it.
    for (int i = 0; i < PlayerCount() && slot < 0; ++i)
        if ((vornPlayer_slots[i].flags & VORNPLAYER_HAS_THING) && !vornPlayer_slots[i].netId) slot = i;
    if (slot < 0) return vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_FULL, 0.0f), 1;
    stdComm_EnumPlayers(0);
    bool known = false;
    // The sender must also appear in the transport's fresh player list. One that does not is
    // dropped without an answer.
    for (int i = 0; i < stdComm_playerCount && !known; ++i)
        known = stdComm_players[i].id == sender;
    if (!known) return 1;
    vornPlayer_ResetSlot(slot);
    stdWide_SafeCopy(vornPlayer_slots[slot].name, name, WIDE_NAME_FIELD);
    stdWide_SafeCopy(vornPlayer_slots[slot].secondName, second, VORNPLAYER_NAME_SIZE);
    if (checksum != worldChecksum) return vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_CHECKSUM, 0.0f), 1;
    vornMultiplayer_SendJoinStatus(sender, VORNMULTIPLAYER_JOIN_OK, 0.25f);
    // Sent early so that the joiner knows the rules and the players during the transfer. The
    // reliable copy follows when the join completes.
    vornMultiplayer_SendSettings(sender, 0);
    joinInProgress = true;
    joiner = sender;
    joiningSlot = slot;
    phase = PHASE_SURFACES;
    transferIndex = 0;
    stepTime = 0;
    return 1;
}

// Ids beyond VORNMULTIPLAYER_REMOVED_MAX are not kept. The list is emptied when a level starts.
void vornMultiplayer_NoteRemovedThing(int32_t netId)
{
    if (removedCount < VORNMULTIPLAYER_REMOVED_MAX) removed[removedCount++] = netId;
}

int vornMultiplayer_IsJoinInProgress()
{
    return joinInProgress ? 1 : 0;
}

void vornMultiplayer_CommandPing(const char* name)
{
    // Without a name the ping goes to slot 0, the host's.
    int slot = 0;
    if (name && *name)
    {
        char16_t wide[VORNPLAYER_NAME_SIZE];
        stdString_CharToWide(wide, name, VORNPLAYER_NAME_SIZE - 1);
        wide[VORNPLAYER_NAME_SIZE - 1] = 0;
        slot = vornPlayer_GetIndexOfName(wide);
        if (slot < 0)
        {
            char line[128];
            stdString_Format(line, sizeof line, "Player %s not found", name);
            vornConsole_Print(line);
            return;
        }
    }
    vornMultiplayer_SendPing(vornPlayer_slots[slot].netId);
}

void vornMultiplayer_CommandKick(const char* name)
{
    if (!vornMultiplayer_host || !name) return;
    char16_t wide[VORNPLAYER_NAME_SIZE];
    stdString_CharToWide(wide, name, VORNPLAYER_NAME_SIZE - 1);
    wide[VORNPLAYER_NAME_SIZE - 1] = 0;
    for (int i = 0; i < PlayerCount(); ++i)
    {
        if (!InUse(i) || stdWide_Compare(vornPlayer_slots[i].name, wide) != 0) continue;
        char line[128];
        stdString_Format(line, sizeof line, "Kicked %S", vornPlayer_slots[i].name);
        vornConsole_Print(line);
        // The id is copied before PlayerGone frees the slot. The loop goes on afterwards, so every
        // player with this name is ejected.
        const int32_t id = vornPlayer_slots[i].netId;
        vornMultiplayer_SendEject(id);
        PlayerGone(i);
    }
}

void vornMultiplayer_CommandTick(const char* args)
{
    // No argument, 0 and text that is not a number all give 0, which shows the current rate
    // instead of changing it.
    const int value = args ? std::atoi(args) : 0;
    char line[64];
    if (!value)
    {
        stdString_Format(line, sizeof line, "Current tick rate is %d msec", static_cast<int32_t>(vornMultiplayer_updatePeriod));
        vornConsole_Print(line);
        return;
    }
    if (value < 100 || value > 300)
    {
        vornConsole_Print("New tick is out of range");
        return;
    }
    vornMultiplayer_updatePeriod = static_cast<uint32_t>(value);
    InstallHeartbeat();
}

void vornMultiplayer_CommandSession()
{
    // The list is fetched anew from the transport, so it can show machines that have no slot yet;
    // their names are left empty.
    stdComm_EnumPlayers(0);
    char line[128];
    stdString_Format(line, sizeof line, "%d players in session", stdComm_playerCount);
    vornConsole_Print(line);
    for (int i = 0; i < stdComm_playerCount; ++i)
    {
        const int slot = vornPlayer_GetIndexOfNetId(stdComm_players[i].id);
        stdString_Format(line, sizeof line, "Player %x (%S) is in the session", static_cast<uint32_t>(stdComm_players[i].id),
                         slot >= 0 ? vornPlayer_slots[slot].name : u"");
        vornConsole_Print(line);
    }
}

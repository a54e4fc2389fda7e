/*
 * Turns the state of players and armed actors (blades, weapon meshes, view models, characters,
 * teams, the end of a level) into messages and applies the ones that arrive. Senders write their
 * fields into one shared buffer, and the handler registered for that id at start-up reads them
 * back in the same order, so the two sides must change together. Handlers check the fields before
 * they touch the game; they return 0 for a refusal and 1 for a message that was applied or
 * deliberately ignored. Character and team changes go through the host, which runs the handler on
 * its own wishes directly. Saved games reuse the senders with the save channel alone, in an order
 * the handlers depend on.
 */
#include "ozNetMsg.h"

#include "vornCodec.h"

#include "ozCog.h"
#include "ozDevConsole.h"
#include "ozEpisode.h"
#include "ozGameState.h"
#include "ozHud.h"
#include "ozPlayer.h"
#include "ozRes.h"
#include "ozSaber.h"

#include "vornModel.h"
#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornPlayer.h"
#include "vornPuppet.h"
#include "vornResource.h"
#include "vornSaveGame.h"
#include "vornSoundClass.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "tsMaterial.h"
#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsThing.h"

#include "stdConffile.h"
#include "stdString.h"

#include "platFile.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
// Replaced as a whole by ozNetMsg_SetHooks. Each hook may be null, so its users test it before the
// call.
ozNetMsgHooks hooks{};

constexpr int32_t EVERYONE = VORNNETMSG_TO_EACH;
// Stands for "no index" inside messages too: a thing without a model or a track without a keyframe
// travels as -1, and the handlers compare against the same value.
constexpr int32_t NONE = -1;
constexpr size_t NAME = OZNETMSG_NAME_SIZE;
// Indexed by team number, so the order matters: team 3 gives qvV0.3do. Entry 0 is the fallback for
// a team outside the array in a character request.
constexpr const char* TEAM_MODELS[] = {"qv.3do", "qvX0.3do", "qvU0.3do", "qvV0.3do", "qvT0.3do"};

bool IsBody(const vornThing* thing)
{
    return thing && (thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER);
}

// A thing in use at a place of the current world's array.
vornThing* ThingAt(int32_t index)
{
    vornThing* thing = vornThing_GetByIndex(index);
    return thing && thing->type != VORNTHING_FREE ? thing : nullptr;
}

// Messages name a thing in one of two ways: saber state, view keyframes and the target use the
// place in the array, while saber info, weapon mesh and character use the netId. The lookup has to
// match what the sender wrote.
vornThing* ThingById(int32_t id)
{
    vornThing* thing = vornThing_GetById(id);
    return thing && thing->type != VORNTHING_FREE ? thing : nullptr;
}

// Floats come from a message as raw values, and a NaN or an infinity would spread through every
// later calculation with them. Handlers test theirs with this before storing any.
bool Finite(float a)
{
    return std::isfinite(a);
}

// In a multiplayer game, whether the sender is the host (it holds slot 0). A save replays its own
// records, and single play has no other machine: both are trusted as the host.
bool FromHost(const vornNetMsg* msg)
{
    if (!vornMultiplayer_IsMultiplayer()) return true;
    const vornNetMsgHooks* net = vornNetMsg_GetHooks();
    // Without the hook no sender can be matched to a slot, so in a multiplayer game the answer is
    // then no, and messages reserved to the host are refused.
    return net->playerOfNetId && net->playerOfNetId(msg->sender) == 0;
}

// Pointers mean nothing on another machine, so a model travels as its index and SetWeaponMesh or
// the view model handler looks it up again. A drawable of another kind, or one without a model,
// gives -1.
int32_t ModelIndex(const tsThing& drawable)
{
    return drawable.kind == TS_THING_MODEL && drawable.model ? vornModel_GetIndex(drawable.model) : NONE;
}

const char* MaterialName(const tsFace& face)
{
    return face.material ? face.material->name : "";
}

const char* ModelName(const vornThing* thing)
{
    return thing->render.kind == TS_THING_MODEL && thing->render.model ? thing->render.model->name : "";
}

// The place of a record in one of the two arrays, or -1 (a record of neither array is never sent).
int32_t IndexIn(const ozPlayerInfo* rec, const ozPlayerInfo* base, int32_t count)
{
    // Compares addresses one by one, so a record of the other array simply finds no match. A null
    // record skips the loop and also ends at -1, which lets SendPovStateTo take a missing local
    // record.
    for (int32_t i = 0; rec && i < count; ++i)
        if (&base[i] == rec) return i;
    return NONE;
}

// The weapon mesh a hand holds, shown on its own (no owner: it is drawn at the hand's joint).
void SetWeaponMesh(ozPlayerInfo* rec, int32_t modelIndex)
{
    // An index of -1 leaves the present mesh as it is. An index unknown here does the same,
    // because the model is looked up before the old entry is freed.
    if (modelIndex == NONE) return;
    tsModel3* model = vornModel_GetByIndex(modelIndex);
    if (!model) return;
    // The old entry is released before the init overwrites it; after the init nothing would lead
    // to what it held.
    tsThing_FreeEntry(&rec->weaponMesh);
    tsThing_Init(&rec->weaponMesh, nullptr);
    tsThing_SetModel(&rec->weaponMesh, model);
}

// A record and a thing made each other's: each first forgets whom it was linked to before, so no
// thing is left pointing at a record that now serves another.
void LinkRecord(ozPlayerInfo* rec, vornThing* thing)
{
    // The old thing is cleared only if it still points back at this record. It may have been given
    // another record since, and that link must survive. Linking the same pair again passes both
    // tests by and just writes the same values.
    if (vornThing* old = rec->owner; old && old != thing && vornThing_IsValid(old) && old->gameData == rec)
    {
        old->gameData = nullptr;
        old->flags &= ~VORNTHING_GAME_DRAW;
    }
    // Must run before gameData is overwritten below, since the thing's former record is found
    // through the thing.
    if (ozPlayerInfo* other = ozSaber_GetRecord(thing); other && other != rec) other->owner = nullptr;
    rec->owner = thing;
    thing->gameData = rec;
    thing->flags |= VORNTHING_GAME_DRAW;
}

// The names of a character as they are applied: the blade rebuilt with the default sizes and sparks.
void ApplyCharacter(vornThing* thing, tsModel3* model, const ozNetMsgCharacter& c)
{
    // An empty or unloadable sound class keeps the one the thing has; the model is replaced in
    // every case, so callers pass a loaded one.
    vornThing_SetModel(thing, model);
    if (c.soundClass[0])
        if (vornSoundClass* sounds = vornSoundClass_Load(c.soundClass)) vornSoundClass_SetForThing(thing, sounds);
    ozSaber_Setup(thing, c.sideMaterial, c.tipMaterial, OZPLAYER_SABER_BASE_WIDTH, OZPLAYER_SABER_TIP_WIDTH,
                  OZPLAYER_SABER_LENGTH, vornTemplate_GetByName(OZPLAYER_SPARKS_WALL),
                  vornTemplate_GetByName(OZPLAYER_SPARKS_BLOOD), vornTemplate_GetByName(OZPLAYER_SPARKS_SABER));
}

// A character message in the shared buffer; 0 when it did not fit.
int BuildCharacter(uint16_t id, int32_t netId, const ozNetMsgCharacter& c)
{
    // Overwrites whatever the shared buffer held. A handler that was itself given this buffer must
    // have copied out all it needs before coming here.
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, id);
    stdBytes_WriteI32(&w, netId);
    // The order model, sound class, side, tip is the order in which ozNetMsg_HandleCharacter reads
    // the names; swapping two would still parse, but apply the wrong names.
    for (const char* name : {c.model, c.soundClass, c.sideMaterial, c.tipMaterial})
        stdBytes_WriteText(&w, name, NAME);
    return vornNetMsg_End(msg, &w);
}

// Taking the array by reference fixes its size at NAME, so a buffer of another size does not
// compile. A null source becomes the empty name.
void Copy(char (&dest)[NAME], const char* source)
{
    stdString_SafeCopy(dest, source ? source : "", NAME);
}

// The level ends in ten seconds; a player who joins before then hears of it too.
bool endPending;
// On the game clock in milliseconds. It is meaningful only while endPending is set.
uint32_t endAtMs;

// Every call starts the countdown afresh from the present game time. Host and clients both come
// through here, the host after sending and the clients on receipt, so each machine counts on its
// own clock.
void EndLevelSoon()
{
    endPending = true;
    endAtMs = vornTime_gameTimeMs + OZNETMSG_END_DELAY_MS;
    vornMultiplayer_SetEndTimer(endAtMs, OZNETMSG_END_REASON);
}

bool EndIsPending()
{
    // The signed difference keeps the test right when the 32-bit clock wraps: with endAtMs at 256
    // and the clock at 4294967040 the difference is 512, still ahead, where a plain comparison
    // would call it past. The flag alone is not enough, as it stays set after the time has run
    // out.
    return endPending && static_cast<int32_t>(endAtMs - vornTime_gameTimeMs) > 0;
}

int SendEndLevelRepeated()
{
    const ozEpisodeEntry* entry = ozEpisode_GetCurrent(&ozEpisode_current);
    // The message carries the entry's level number, not its place in the episode; the receiver
    // seeks by that number. Without a current entry it is 0.
    const int32_t level = entry ? entry->level : 0;
    int sent = 1;
    for (int i = 0; i < OZNETMSG_END_REPEATS; ++i)
    {
        vornNetMsg* msg = &vornNetMsg_buffer;
        tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_END_LEVEL);
        stdBytes_WriteI32(&w, level);
        // The send stands left of the && so that a failed round does not stop the later ones. The
        // result is 1 only if each round succeeded.
        sent = vornNetMsg_SendWritten(msg, &w, EVERYONE, VORNNETMSG_ALL_CHANNELS, 1) && sent;
    }
    return sent;
}

// The target marker and the waggle exist only in saved games.
void SaveTarget()
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    const vornThing* target = ozHud_GetTarget();
    int colours[3];
    ozHud_GetTargetColors(colours);
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_TARGET);
    stdBytes_WriteI16(&w, target ? 1 : 0);
    // Written as -1 without a target, which the handler tells apart from index 0, a valid place in
    // the array.
    stdBytes_WriteI16(&w, static_cast<int16_t>(target ? static_cast<int32_t>(target->index) : NONE));
    for (int c : colours)
        stdBytes_WriteI16(&w, static_cast<int16_t>(c));
    vornNetMsg_SendWritten(msg, &w, EVERYONE, VORNNETMSG_SAVE, 1);
}

void SaveWaggle()
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_WAGGLE);
    stdBytes_WriteF32(&w, ozPlayer_waggle.vector.x);
    stdBytes_WriteF32(&w, ozPlayer_waggle.vector.y);
    stdBytes_WriteF32(&w, ozPlayer_waggle.vector.z);
    stdBytes_WriteF32(&w, ozPlayer_waggle.speed);
    vornNetMsg_SendWritten(msg, &w, EVERYONE, VORNNETMSG_SAVE, 1);
}

int HandleJoinProgress(vornNetMsg* msg)
{
    // Without a hook the message counts as handled, so a join status arriving while no screen
    // listens is not an error.
    return hooks.joinProgress ? hooks.joinProgress(msg) : 1;
}
} // namespace

void ozNetMsg_SetHooks(const ozNetMsgHooks* h)
{
    // Null puts back the empty table, which switches all hooks off at once.
    hooks = h ? *h : ozNetMsgHooks{};
}

const ozNetMsgHooks* ozNetMsg_GetHooks()
{
    return &hooks;
}

int ozNetMsg_IsSafeName(const char* field, int size, int allowEmpty)
{
    // The search for the terminator comes first because the string functions below read until they
    // find one; a field filled to its last byte would send them past its end.
    if (!field || size <= 0 || !std::memchr(field, 0, static_cast<size_t>(size))) return 0;
    if (!field[0]) return allowEmpty ? 1 : 0;
    // A plain file name: the loaders put it into their own folders, so it may name no folder itself.
    return platFile_IsSafeName(field) && !std::strpbrk(field, "/\\") ? 1 : 0;
}

int ozNetMsg_Startup()
{
    // Request and character share one handler, which tells them apart by the message id. An id
    // left out of this table would have no handler from here.
    const struct
    {
        uint16_t id;
        vornNetMsgHandler handler;
    } HANDLERS[] = {
        {OZNETMSG_SABER_STATE, ozNetMsg_HandleSaberState},
        {OZNETMSG_SABER_INFO, ozNetMsg_HandleSaberInfo},
        {OZNETMSG_WEAPON_MESH, ozNetMsg_HandleWeaponMesh},
        {OZNETMSG_POV_STATE, ozNetMsg_HandlePovState},
        {OZNETMSG_POV_KEYFRAME, ozNetMsg_HandlePovKeyframe},
        {OZNETMSG_TARGET, ozNetMsg_HandleTarget},
        {OZNETMSG_WAGGLE, ozNetMsg_HandleWaggle},
        {OZNETMSG_TEXT, ozNetMsg_HandleText},
        {OZNETMSG_END_LEVEL, ozNetMsg_HandleEndLevel},
        {OZNETMSG_CHARACTER_REQUEST, ozNetMsg_HandleCharacter},
        {OZNETMSG_CHARACTER, ozNetMsg_HandleCharacter},
        {OZNETMSG_TEAM, ozNetMsg_HandleTeamChange},
    };
    for (const auto& h : HANDLERS)
        vornNetMsg_SetHandler(h.id, h.handler);
    // The join screen's handler: the one place message 36 is handled.
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_JOIN_STATUS, HandleJoinProgress);
    // Clears a level end left over from an earlier run, which could otherwise be announced to the
    // first player who joins.
    endPending = false;
    return 1;
}

void ozNetMsg_Shutdown() {}

// --- senders ------------------------------------------------------------------------------------------

int ozNetMsg_SendSaberFlags(vornThing* thing)
{
    const ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_SABER_STATE);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(thing->index));
    stdBytes_WriteF32(&w, rec->damage);
    stdBytes_WriteF32(&w, rec->range);
    stdBytes_WriteF32(&w, rec->extra);
    return vornNetMsg_SendWritten(msg, &w, EVERYONE, VORNNETMSG_ALL_CHANNELS, 0);
}

namespace
{
// The channels decide the use: the public sender passes all of them, ozNetMsg_SaveGameState only
// the save channel. Both write the same bytes, so one handler serves network and save.
int SendSaberInfoTo(vornThing* thing, uint32_t channels)
{
    const ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec) return 0;
    const bool player = thing->type == VORNTHING_PLAYER;
    // The thing's type picks the array, and the kind written below tells the receiver which one
    // was meant. Place 2 of the player records and place 2 of the armed actors are different
    // records.
    const int32_t index = player ? IndexIn(rec, ozPlayer_records, OZPLAYER_MAX_RECORDS)
                                 : IndexIn(rec, ozPlayer_armed, OZPLAYER_MAX_ARMED);
    if (index == NONE) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_SABER_INFO);
    stdBytes_WriteI16(&w, player ? OZNETMSG_RECORD_PLAYER : OZNETMSG_RECORD_ARMED);
    stdBytes_WriteI16(&w, static_cast<int16_t>(index));
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, ModelIndex(rec->weaponMesh));
    stdBytes_WriteI16(&w, static_cast<int16_t>(rec->twinkleMin));
    stdBytes_WriteI16(&w, static_cast<int16_t>(rec->twinkleMax));
    stdBytes_WriteF32(&w, rec->fullLength);
    // The base width doubles as the sign of a blade. With one, five fields follow each other: two
    // widths, two material names and the present length; without one, a single zero stands in
    // their place and the reader goes straight on to the templates.
    if (ozSaber_HasBlade(rec))
    {
        stdBytes_WriteF32(&w, rec->bladeBeam.baseWidth);
        stdBytes_WriteF32(&w, rec->bladeBeam.tipWidth);
        stdBytes_WriteText(&w, MaterialName(rec->bladeBeam.bodyFace), NAME);
        stdBytes_WriteText(&w, MaterialName(rec->bladeBeam.capFace), NAME);
        stdBytes_WriteF32(&w, ozSaber_GetLength(rec));
    }
    else
        stdBytes_WriteF32(&w, 0.0f);
    for (const vornThing* templ : {rec->wallSparks, rec->bloodSparks, rec->saberSparks})
        stdBytes_WriteI32(&w, vornCodec_TemplateIndex(templ));
    for (int flags : rec->superFlags)
        stdBytes_WriteI16(&w, static_cast<int16_t>(flags));
    return vornNetMsg_SendWritten(msg, &w, EVERYONE, channels, 1);
}

// The character the thing shows now.
int SendCharacterTo(vornThing* thing, uint32_t channels)
{
    const ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!thing || !vornThing_IsValid(thing)) return 0;
    ozNetMsgCharacter c{};
    Copy(c.model, ModelName(thing));
    Copy(c.soundClass, thing->soundClass ? thing->soundClass->name : "");
    // A thing without a record or a blade still has a character: both material names then stay
    // empty, which the handler accepts.
    if (rec && ozSaber_HasBlade(rec))
    {
        Copy(c.sideMaterial, MaterialName(rec->bladeBeam.bodyFace));
        Copy(c.tipMaterial, MaterialName(rec->bladeBeam.capFace));
    }
    if (!BuildCharacter(OZNETMSG_CHARACTER, static_cast<int32_t>(thing->netId), c)) return 0;
    return vornNetMsg_Send(&vornNetMsg_buffer, EVERYONE, channels, 1);
}

int SendPovStateTo(ozPlayerInfo* rec, uint32_t channels)
{
    const int32_t index = IndexIn(rec, ozPlayer_records, OZPLAYER_MAX_RECORDS);
    if (index == NONE) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_POV_STATE);
    stdBytes_WriteI32(&w, index);
    stdBytes_WriteI32(&w, ModelIndex(rec->povModel));
    // No mixer means no track bytes at all, and the receiver notices this by nothing being left to
    // read. Fields added after the tracks would break that test.
    if (const tsPuppet* mixer = rec->povMixer)
        for (const tsPuppetTrack& t : mixer->tracks)
        {
            // The flags go first and alone: an unused track costs just four zero bytes, and the
            // reader knows from them whether a track body follows.
            stdBytes_WriteU32(&w, t.flags);
            if (t.flags)
                vornCodec_WriteTrack(&w, t, t.keyframe ? vornPuppet_GetKeyframeIndex(t.keyframe) : NONE);
        }
    return vornNetMsg_SendWritten(msg, &w, EVERYONE, channels, 1);
}
} // namespace

int ozNetMsg_SendSaberInfo(vornThing* thing)
{
    return SendSaberInfoTo(thing, VORNNETMSG_ALL_CHANNELS);
}

int ozNetMsg_SendPovState(ozPlayerInfo* rec)
{
    return SendPovStateTo(rec, VORNNETMSG_ALL_CHANNELS);
}

int ozNetMsg_SendText(int number, int player)
{
    // A negative player number keeps this target and reaches everyone. A number from 0 up must
    // name a slot in use with a nonzero net id, or nothing is sent.
    int32_t target = EVERYONE;
    if (player >= 0)
    {
        if (player >= vornPlayer_count || player >= VORNPLAYER_MAX) return 0;
        const vornPlayerInfo& slot = vornPlayer_slots[player];
        if (!(slot.flags & VORNPLAYER_IN_USE) || !slot.netId) return 0;
        target = slot.netId;
    }
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_TEXT);
    // Only the number travels; each receiver looks the text up in its own table.
    stdBytes_WriteI32(&w, number);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_ALL_CHANNELS, 1);
}

int ozNetMsg_SendEndLevel()
{
    // The countdown starts even when a send failed, so the host's level ends regardless of the
    // result returned here.
    const int sent = SendEndLevelRepeated();
    EndLevelSoon();
    return sent;
}

int ozNetMsg_RequestCharacter(vornThing* thing, const char* model, const char* soundClass, const char* sideMaterial,
                              const char* tipMaterial)
{
    if (!thing || !vornThing_IsValid(thing)) return 0;
    ozNetMsgCharacter c{};
    Copy(c.model, model);
    Copy(c.soundClass, soundClass);
    Copy(c.sideMaterial, sideMaterial);
    Copy(c.tipMaterial, tipMaterial);
    vornNetMsg* msg = &vornNetMsg_buffer;
    if (!BuildCharacter(OZNETMSG_CHARACTER_REQUEST, static_cast<int32_t>(thing->netId), c)) return 0;
    // A client changes nothing here. Its thing takes the new look only when the host's answer
    // comes back as a character message.
    if (!vornMultiplayer_IsHost()) return vornNetMsg_Send(msg, vornMultiplayer_hostId, VORNNETMSG_ALL_CHANNELS, 1);
    // The host decides at once, as if the request had come to it.
    msg->sender = vornMultiplayer_hostId;
    return ozNetMsg_HandleCharacter(msg);
}

int ozNetMsg_SendGameCharacter()
{
    ozNetMsgCharacter c{};
    vornThing* thing = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    // The hook fills in the four names; without a local player, without a hook, or when the hook
    // returns 0, no request is made.
    if (!thing || !hooks.gameCharacter || !hooks.gameCharacter(&c)) return 0;
    return ozNetMsg_RequestCharacter(thing, c.model, c.soundClass, c.sideMaterial, c.tipMaterial);
}

int ozNetMsg_SendCharacter(vornThing* thing)
{
    return SendCharacterTo(thing, VORNNETMSG_ALL_CHANNELS);
}

// A short form of the saber info for a change of mesh or twinkles. It links nothing, so the
// receiver's thing must have its record already.
int ozNetMsg_SendWeaponMesh(vornThing* thing)
{
    const ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_WEAPON_MESH);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, ModelIndex(rec->weaponMesh));
    stdBytes_WriteI16(&w, static_cast<int16_t>(rec->twinkleMin));
    stdBytes_WriteI16(&w, static_cast<int16_t>(rec->twinkleMax));
    return vornNetMsg_SendWritten(msg, &w, EVERYONE, VORNNETMSG_ALL_CHANNELS, 1);
}

int ozNetMsg_SendTeamChange(int team)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, OZNETMSG_TEAM);
    stdBytes_WriteI16(&w, static_cast<int16_t>(vornPlayer_localSlot));
    stdBytes_WriteI16(&w, static_cast<int16_t>(team));
    // The message is finished here rather than by a combined write-and-send, because on the host
    // it is never sent: the handler reads it straight from the buffer.
    if (!vornNetMsg_End(msg, &w)) return 0;
    if (vornMultiplayer_IsHost())
    {
        msg->sender = vornMultiplayer_hostId;
        return ozNetMsg_HandleTeamChange(msg);
    }
    return vornNetMsg_Send(msg, vornMultiplayer_hostId, VORNNETMSG_ALL_CHANNELS, 1);
}

void ozNetMsg_SendChat(const char* text, int destination, int sender)
{
    vornMultiplayer_SendChat(text, destination, sender);
}

// --- handlers -----------------------------------------------------------------------------------------

int ozNetMsg_HandleSaberState(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const uint16_t index = stdBytes_ReadU16(&r);
    const float damage = stdBytes_ReadF32(&r);
    const float range = stdBytes_ReadF32(&r);
    const float extra = stdBytes_ReadF32(&r);
    vornThing* thing = ThingAt(index);
    // All values are tested before the sweep is switched on, so a refused message leaves the blade
    // as it was.
    if (!vornNetMsg_ReadAll(&r) || !IsBody(thing) || !ozSaber_GetRecord(thing) || !Finite(damage) || !Finite(range) ||
        !Finite(extra))
        return 0;
    ozSaber_EnableSweep(thing, damage, range, extra);
    return 1;
}

int ozNetMsg_HandleSaberInfo(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t kind = stdBytes_ReadI16(&r);
    const int16_t index = stdBytes_ReadI16(&r);
    const int32_t netId = stdBytes_ReadI32(&r);
    const int32_t meshIndex = stdBytes_ReadI32(&r);
    const int16_t twinkleMin = stdBytes_ReadI16(&r);
    const int16_t twinkleMax = stdBytes_ReadI16(&r);
    const float fullLength = stdBytes_ReadF32(&r);
    const float baseWidth = stdBytes_ReadF32(&r);
    // Mirrors the sender's choice: a base width of zero means the four other blade fields are
    // absent, and reading them anyway would take the template indices for widths and names.
    const bool blade = baseWidth != 0.0f;
    float tipWidth = 0.0f, length = 0.0f;
    char side[NAME] = {}, tip[NAME] = {};
    bool names = true;
    if (blade)
    {
        tipWidth = stdBytes_ReadF32(&r);
        names = vornCodec_ReadName(&r, side) && vornCodec_ReadName(&r, tip);
        length = stdBytes_ReadF32(&r);
    }
    int32_t templates[3];
    for (int32_t& t : templates)
        t = stdBytes_ReadI32(&r);
    int16_t superFlags[3];
    for (int16_t& f : superFlags)
        f = stdBytes_ReadI16(&r);
    if (!vornNetMsg_ReadAll(&r) || !names) return 0;
    // An unknown kind gets capacity 0, so the range test below refuses every index: even index 0
    // fails, since 0 >= 0.
    const int32_t capacity = kind == OZNETMSG_RECORD_PLAYER ? OZPLAYER_MAX_RECORDS
                             : kind == OZNETMSG_RECORD_ARMED ? OZPLAYER_MAX_ARMED
                                                             : 0;
    vornThing* thing = ThingById(netId);
    if (index < 0 || index >= capacity || !thing || (!IsBody(thing) && thing->type != VORNTHING_CORPSE)) return 0;
    // A player's record is that player's alone, and an actor's record is never a player's: no message
    // moves one player's blade onto another thing.
    static_assert(OZPLAYER_MAX_RECORDS <= VORNPLAYER_MAX);
    const vornPlayerInfo* owner = thing->actor.player;
    // For a player record, index 2 is accepted only for the thing whose player is slot 2. An armed
    // record needs a thing with no player at all. The assertion above keeps the index inside the
    // slot array.
    if (kind == OZNETMSG_RECORD_PLAYER ? owner != &vornPlayer_slots[index] : owner != nullptr) return 0;
    if (!Finite(fullLength) || !Finite(baseWidth) || !Finite(tipWidth) || !Finite(length)) return 0;
    // With a blade both material names are required, unlike in a character message, where they may
    // be empty.
    if (blade && (!ozNetMsg_IsSafeName(side, NAME, 0) || !ozNetMsg_IsSafeName(tip, NAME, 0))) return 0;

    ozPlayerInfo* rec = kind == OZNETMSG_RECORD_PLAYER ? &ozPlayer_records[index] : &ozPlayer_armed[index];
    // Comes after the last refusal and before the blade setup: the setup is given the thing, not
    // the record, so the thing must already lead to this one.
    LinkRecord(rec, thing);
    // The records in use are counted from the front: a record linked here counts, so the local
    // player's record is found again after a saved game was loaded.
    int& count = kind == OZNETMSG_RECORD_PLAYER ? ozPlayer_recordCount : ozPlayer_armedCount;
    // Only ever raises the count: with 2 in use, index 3 makes it 4, while index 0 leaves it at 2.
    if (count <= index) count = index + 1;
    SetWeaponMesh(rec, meshIndex);
    rec->twinkleMin = twinkleMin;
    rec->twinkleMax = twinkleMax;
    rec->fullLength = fullLength;
    if (blade)
    {
        ozSaber_Setup(thing, side, tip, baseWidth, tipWidth, fullLength, nullptr, nullptr, nullptr);
        // The setup receives the full length; the present length is put in afterwards, so a blade
        // that was partly extended stays so.
        rec->bladeBeam.length = length;
    }
    // Set after the setup, which was given null for all three; the other way round could lose
    // them.
    rec->wallSparks = vornTemplate_GetByIndex(templates[0]);
    rec->bloodSparks = vornTemplate_GetByIndex(templates[1]);
    rec->saberSparks = vornTemplate_GetByIndex(templates[2]);
    for (int i = 0; i < 3; ++i)
        rec->superFlags[i] = superFlags[i];
    return 1;
}

int ozNetMsg_HandlePovState(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t index = stdBytes_ReadI32(&r);
    const int32_t modelIndex = stdBytes_ReadI32(&r);
    // The four tracks follow only when the sender's model had a mixer.
    tsPuppetTrack tracks[TSPUPPET_MAX_TRACKS]{};
    int32_t keyframes[TSPUPPET_MAX_TRACKS]{};
    const bool withTracks = stdBytes_ReaderOk(&r) && stdBytes_Remaining(&r) > 0;
    for (int i = 0; withTracks && i < TSPUPPET_MAX_TRACKS; ++i)
    {
        tracks[i].flags = stdBytes_ReadU32(&r);
        if (tracks[i].flags && !vornCodec_ReadTrack(&r, &tracks[i], &keyframes[i])) return 0;
    }
    if (!vornNetMsg_ReadAll(&r) || index < 0 || index >= vornPlayer_count || index >= OZPLAYER_MAX_RECORDS) return 0;
    tsModel3* model = modelIndex == NONE ? nullptr : vornModel_GetByIndex(modelIndex);
    // An index of -1 or a model this machine lacks is not a fault of the message: it is accepted
    // and the present view model stays.
    if (!model) return 1;
    ozPlayerInfo* rec = &ozPlayer_records[index];
    ozPlayer_SetPovModel(rec, model);
    // The mixer is looked at only after the model is set, since it belongs to the record that the
    // call has just changed.
    if (!withTracks || !rec->povMixer) return 1;
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
    {
        tsPuppetTrack& t = rec->povMixer->tracks[i];
        // A used track whose keyframe this machine does not have stays free.
        tsKeyframe* keyframe = tracks[i].flags ? vornPuppet_GetKeyframeByIndex(keyframes[i]) : nullptr;
        // The track's numbers come from the message, but its keyframe pointer must be this
        // machine's own, so it is filled in from the index.
        t = keyframe ? tracks[i] : tsPuppetTrack{};
        t.keyframe = keyframe;
    }
    return 1;
}

int ozNetMsg_HandlePovKeyframe(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const uint16_t index = stdBytes_ReadU16(&r);
    const uint16_t keyframeIndex = stdBytes_ReadU16(&r);
    const int16_t priority = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    vornThing* thing = ThingAt(index);
    const ozPlayerInfo* rec = IsBody(thing) ? ozSaber_GetRecord(thing) : nullptr;
    tsKeyframe* keyframe = vornPuppet_GetKeyframeByIndex(keyframeIndex);
    if (!vornNetMsg_ReadAll(&r) || !rec || !rec->povMixer || !keyframe) return 0;
    // One priority travels and the second value is derived from it: 3 gives 3 and 5. The sum is
    // done in int, so even 32767 does not overflow.
    vornPuppet_PlayKeyframe(rec->povMixer, keyframe, priority, priority + 2, flags, nullptr);
    return 1;
}

int ozNetMsg_HandleTarget(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t on = stdBytes_ReadI16(&r);
    const int16_t index = stdBytes_ReadI16(&r);
    int16_t colours[3];
    for (int16_t& c : colours)
        c = stdBytes_ReadI16(&r);
    if (!vornNetMsg_ReadAll(&r)) return 0;
    vornThing* thing = index == NONE ? nullptr : ThingAt(index);
    // -1 is a valid "no target", but any other index must find a thing in use, or the whole
    // message is refused before the colours change.
    if (index != NONE && !thing) return 0;
    for (int16_t c : colours)
        if (c < 0 || c > 255) return 0;
    ozHud_SetTargetColors(colours[0], colours[1], colours[2]);
    // The marker needs both the switch and a thing; every other accepted combination takes the
    // marker away.
    if (on && thing)
        ozHud_SetTarget(thing);
    else
        ozHud_EndTarget();
    return 1;
}

int ozNetMsg_HandleWaggle(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    tsVector3 vector;
    vector.x = stdBytes_ReadF32(&r);
    vector.y = stdBytes_ReadF32(&r);
    vector.z = stdBytes_ReadF32(&r);
    const float speed = stdBytes_ReadF32(&r);
    if (!vornNetMsg_ReadAll(&r) || !Finite(vector.x) || !Finite(vector.y) || !Finite(vector.z) || !Finite(speed))
        return 0;
    ozPlayer_waggle.vector = vector;
    ozPlayer_waggle.speed = speed;
    return 1;
}

int ozNetMsg_HandleText(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t number = stdBytes_ReadI32(&r);
    if (!vornNetMsg_ReadAll(&r)) return 0;
    ozDevConsole_AddMessage(ozCog_GetText(number));
    return 1;
}

int ozNetMsg_HandleEndLevel(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t level = stdBytes_ReadI32(&r);
    // Only the host ends the level for everyone.
    if (!vornNetMsg_ReadAll(&r) || !FromHost(msg)) return 0;
    // Moves the episode to the level the host named before the countdown starts, so both agree on
    // where the level's end leads from.
    ozEpisode_SeekLevel(&ozEpisode_current, level);
    EndLevelSoon();
    return 1;
}

int ozNetMsg_HandleCharacter(vornNetMsg* msg)
{
    // Kept in a local because the message may be the shared buffer itself, when the host handles
    // its own request. The answer built below overwrites it, so the id, the netId and the names
    // are all read out beforehand.
    const bool request = msg->id == OZNETMSG_CHARACTER_REQUEST;
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t netId = stdBytes_ReadI32(&r);
    ozNetMsgCharacter c{};
    const bool terminated =
        vornCodec_ReadName(&r, c.model) && vornCodec_ReadName(&r, c.soundClass) && vornCodec_ReadName(&r, c.sideMaterial) && vornCodec_ReadName(&r, c.tipMaterial);
    if (!vornNetMsg_ReadAll(&r) || !terminated) return 0;
    // Requests are the host's to decide; a character is taken from the host alone.
    if (request && !vornMultiplayer_IsHost()) return 1;
    if (!request && !FromHost(msg)) return 0;
    // Every name reaches a loader that joins it to a folder of its own.
    if (!ozNetMsg_IsSafeName(c.model, NAME, 1) || !ozNetMsg_IsSafeName(c.soundClass, NAME, 1) ||
        !ozNetMsg_IsSafeName(c.sideMaterial, NAME, 1) || !ozNetMsg_IsSafeName(c.tipMaterial, NAME, 1))
        return 0;
    vornThing* thing = ThingById(netId);
    if (!IsBody(thing) || !thing->actor.player || !ozSaber_GetRecord(thing)) return 0;
    // Only a request is subject to the game's rules; a character message already holds the host's
    // decision and is applied as it stands.
    if (request)
    {
        if (vornMultiplayer_gameFlags & OZNETMSG_NO_CHARACTERS) return 1;
        if (vornMultiplayer_gameFlags & OZNETMSG_TEAM_MODELS)
        {
            const int32_t team = thing->actor.player->team;
            // Team 2 gives qvU0.3do; team 7 or -1 falls back to qv.3do. The requested model and
            // sound class are dropped, but the requested blade materials are kept.
            Copy(c.model, TEAM_MODELS[team >= 0 && team < static_cast<int32_t>(std::size(TEAM_MODELS)) ? team : 0]);
            Copy(c.soundClass, OZNETMSG_TEAM_SOUND);
        }
    }
    tsModel3* model = c.model[0] ? vornModel_Load(c.model, 1) : nullptr;
    // Without a model nothing is applied and, on the host, nothing is announced, so the machines
    // keep the old look together.
    if (!model) return 1;
    ApplyCharacter(thing, model, c);
    // Sends the names after the team rule has replaced them, so the others show what the host
    // shows. The test for a request also stops an endless echo: a received character is never sent
    // on.
    if (request && BuildCharacter(OZNETMSG_CHARACTER, netId, c))
        vornNetMsg_Send(&vornNetMsg_buffer, EVERYONE, VORNNETMSG_ALL_CHANNELS, 1);
    return 1;
}

int ozNetMsg_HandleWeaponMesh(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t netId = stdBytes_ReadI32(&r);
    const int32_t modelIndex = stdBytes_ReadI32(&r);
    const int16_t twinkleMin = stdBytes_ReadI16(&r);
    const int16_t twinkleMax = stdBytes_ReadI16(&r);
    vornThing* thing = ThingById(netId);
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!vornNetMsg_ReadAll(&r) || !rec) return 0;
    // A mesh index of -1 or an unknown one keeps the old mesh, while the twinkle values below are
    // taken over all the same.
    SetWeaponMesh(rec, modelIndex);
    rec->twinkleMin = twinkleMin;
    rec->twinkleMax = twinkleMax;
    return 1;
}

int ozNetMsg_HandleTeamChange(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t player = stdBytes_ReadI16(&r);
    const int16_t team = stdBytes_ReadI16(&r);
    if (!vornNetMsg_ReadAll(&r) || !vornMultiplayer_IsHost()) return 0;
    // The team later indexes TEAM_MODELS without another test, so the highest team allowed must
    // not exceed 4, the array's last place. Team 0 is refused.
    if (player < 0 || player >= vornPlayer_count || player >= VORNPLAYER_MAX || team < 1 ||
        team > VORNMULTIPLAYER_MAX_TEAM)
        return 0;
    // A machine changes its own player's team, never another's (the host may change any).
    const vornNetMsgHooks* net = vornNetMsg_GetHooks();
    // A sender without a slot gives -1, which can never equal the player, already known to be 0 or
    // more.
    const int senderSlot = net->playerOfNetId ? net->playerOfNetId(msg->sender) : -1;
    if (msg->sender != vornMultiplayer_hostId && senderSlot != player) return 0;
    // Both flags must be set. With only one of them the message is accepted but no team changes.
    if ((vornMultiplayer_gameFlags & (OZNETMSG_TEAM_PLAY | OZNETMSG_TEAM_MODELS)) !=
        (OZNETMSG_TEAM_PLAY | OZNETMSG_TEAM_MODELS))
        return 1;
    vornPlayerInfo& p = vornPlayer_slots[player];
    // The team is stored even when the player has no thing or the model fails to load; only the
    // new look depends on those. The settings are requested afterwards in either case.
    p.team = team;
    if (vornThing* thing = p.thing; thing && vornThing_IsValid(thing) && thing->type != VORNTHING_FREE)
        if (tsModel3* model = vornModel_Load(TEAM_MODELS[team], 1))
        {
            vornThing_SetModel(thing, model);
            // Rebuilds the shared buffer, which may be the very message being handled; nothing is
            // read from it after this point.
            ozNetMsg_SendCharacter(thing);
        }
    vornMultiplayer_RequestSettingsSend();
    return 1;
}

// --- saved games and joins ----------------------------------------------------------------------------

void ozNetMsg_SaveGameState()
{
    if (vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr)
    {
        // Has to come before the character: on loading, this one links a record to the thing, and
        // the character handler refuses a thing that has none.
        SendSaberInfoTo(local, VORNNETMSG_SAVE);
        SendCharacterTo(local, VORNNETMSG_SAVE);
        // The character rebuilds the blade with the default sizes: the blade as it is follows it.
        SendSaberInfoTo(local, VORNNETMSG_SAVE);
    }
    // Outside the test for a local player, as a missing record just sends nothing.
    SendPovStateTo(ozPlayer_GetLocalRecord(), VORNNETMSG_SAVE);
    SaveWaggle();
    for (int i = 0; i < ozPlayer_armedCount && i < OZPLAYER_MAX_ARMED; ++i)
    {
        ozPlayerInfo& rec = ozPlayer_armed[i];
        // A record whose actor is gone (or whose slot serves another thing now) has nothing to keep.
        vornThing* owner = rec.owner;
        if (owner && vornThing_IsValid(owner) && owner->type != VORNTHING_FREE && owner->gameData == &rec)
            SendSaberInfoTo(owner, VORNNETMSG_SAVE);
    }
    SaveTarget();
}

void ozNetMsg_LoadResetPlayers()
{
    const int state = ozGameState_GetState();
    // Only these two states free the records before a load. The saber info in the save then links
    // them to the loaded things again.
    if (state == OZGAMESTATE_PLAY || state == OZGAMESTATE_ESCMENU) ozPlayer_FreeRecords();
}

void ozNetMsg_LoadDone() {}

int ozNetMsg_WriteSaveData()
{
    // Name field first, then four bytes for the entry; ozNetMsg_ReadSaveData takes the same layout
    // apart.
    uint8_t block[OZNETMSG_EPISODE_SIZE + 4];
    tByteWriter w = stdBytes_Writer(block, sizeof block);
    stdBytes_WriteText(&w, ozRes_episodeName, OZNETMSG_EPISODE_SIZE);
    stdBytes_WriteI32(&w, ozEpisode_current.current);
    return stdBytes_WriterOk(&w) && stdConffile_Write(block, sizeof block) ? 1 : 0;
}

int ozNetMsg_ReadSaveData(tByteReader* r)
{
    char name[OZNETMSG_EPISODE_SIZE];
    const bool read = stdBytes_ReadBytes(r, name, sizeof name) != 0;
    const int32_t entry = stdBytes_ReadI32(r);
    // The name must end inside its field and be a plain folder name.
    if (!read || !stdBytes_ReaderOk(r) || !ozNetMsg_IsSafeName(name, sizeof name, 1)) return 0;
    // A save belongs to the episode it was made in, and that episode is the one mounted when it loads:
    // the saved-game state mounts the header's episode before the load, and a load in a running level
    // keeps the level's. A save naming another episode, a missing one or none is refused here, before
    // anything is mounted, so a refused load leaves the episode as it was; mounting the other one
    // would run the level under an episode whose end leads elsewhere.
    if (!name[0] || std::strcmp(name, ozRes_episodeName) != 0) return 0;
    // The entry must be one of the episode's (an episode without entries has only entry 0).
    const int count = ozEpisode_current.entries ? ozEpisode_current.count : 0;
    // With 5 entries, 0 to 4 pass and 5 is refused.
    if (count > 0 ? entry < 0 || entry >= count : entry != 0) return 0;
    if (count > 0) ozEpisode_current.current = entry;
    return 1;
}

void ozNetMsg_OnPlayerJoined()
{
    vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    // Without a local player there is nothing to tell the newcomer about.
    if (!local) return;
    // Only the host repeats the announcement, as receivers accept it from nobody else. Its own
    // countdown restarts too, just as theirs does on receipt, so the newcomer gets the full delay
    // and the others wait along.
    if (vornMultiplayer_IsHost() && EndIsPending())
    {
        SendEndLevelRepeated();
        EndLevelSoon();
    }
    // Sent to everyone, not just the newcomer. The saber info goes first for the same reason as in
    // a save: it links the record that the character handler asks for.
    ozNetMsg_SendSaberInfo(local);
    ozNetMsg_SendCharacter(local);
}

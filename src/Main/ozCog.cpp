/*
 * Adds the game's own verbs to the script language and holds the string table and message buffer
 * they use. The bridge unpacks a script's arguments into vornCogArgs by each verb's type string,
 * and the handler then acts on things, player records or the display. Changes that other machines
 * need go out by marking the thing or through a net hook. The string verbs work in sequence on one
 * shared buffer: clear, append pieces, output. Startup registers the verbs before it loads the
 * strings.
 */
#include "ozCog.h"

#include "ozDevConsole.h"
#include "ozGameState.h"
#include "ozHud.h"
#include "ozPlayer.h"
#include "ozSaber.h"
#include "ozStrings.h"

#include "vornCog.h"
#include "vornCogBridge.h"
#include "vornCogParse.h"
#include "vornCogVM.h"

#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornPuppet.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMaterial.h"
#include "tsModel3.h"

#include "stdFloat.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"

#include <cstdio>

namespace
{
// Its address is handed to ozStrings at start-up, so a reload replaces the contents and never the
// object.
tStrTable strings;
// A member may be null, which means that nothing is sent; each use tests its hook first.
ozCogNetHooks net{};
// One message for all scripts, with room for the terminator. Output does not empty it, so a script
// has to clear it before building the next.
char16_t text[OZCOG_TEXT_SIZE + 1];

bool Synced(const vornCogInstance* self)
{
    return vornCogBridge_SyncAllowed(self) != 0;
}

// The message stream is on (a session, or a save being recorded), whatever the instance.
bool StreamActive()
{
    const vornCogBridgeHooks* bridge = vornCogBridge_GetHooks();
    return bridge->syncMode && bridge->syncMode();
}

bool IsBody(const vornThing* t)
{
    return t && (t->type == VORNTHING_ACTOR || t->type == VORNTHING_PLAYER);
}

bool IsPlayer(const vornThing* t)
{
    return t && t->type == VORNTHING_PLAYER;
}

// A player argument: a thing index names that thing's player slot; negative values stand as they are.
int PlayerArg(int32_t value)
{
    return value >= 0 ? vornPlayer_GetIndexOfThingId(value) : value;
}

bool SlotInUse(int slot)
{
    // Checked against both the count in use and the array's size before the slot is read.
    return slot >= 0 && slot < vornPlayer_count && slot < VORNPLAYER_MAX &&
           (vornPlayer_slots[slot].flags & VORNPLAYER_IN_USE);
}

bool IsMultiplayer()
{
    return vornMultiplayer_IsMultiplayer() != 0;
}

// Flags --------------------------------------------------------------------------------------------

template <bool Set> void Flags(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    if (!thing || !bits) return;
    const uint32_t before = thing->gameFlags;
    thing->gameFlags = Set ? before | bits : before & ~bits;
    // Only a real change is marked for sending: setting 0x4 on flags 0x5 leaves them as they were
    // and sends nothing.
    if (thing->gameFlags != before) vornCogBridge_MarkThing(self, thing, OZCOG_SYNC_STATE);
}

void GetFlags(vornCogInstance* self, const vornCogArgs& a)
{
    // A missing thing reads as no flags; a value is pushed either way, so the script gets its
    // result.
    vornCogVM_PushInt(self, a.thing(0) ? static_cast<int32_t>(a.thing(0)->gameFlags) : 0);
}

// A single-player game ends the level directly. In a session only the host acts, through the hook;
// the call does nothing on the other machines.
void EndLevel(vornCogInstance*, const vornCogArgs& a)
{
    const int success = a.i[0] != 0;
    if (!IsMultiplayer())
        ozGameState_EndLevel(success);
    else if (vornMultiplayer_IsHost() && net.sendEndLevel)
        net.sendEndLevel(success);
}

// Where a text goes: -3 everyone (shown here too), -1 or the local player here only, another player
// that player alone.
void PrintUniString(vornCogInstance* self, const vornCogArgs& a)
{
    const int destination = PlayerArg(a.i[0]);
    const int number = a.i[1];
    // The local cases are tested before the remote one, so a message to the local player's own
    // slot never goes through the net hook.
    if (destination == OZCOG_DEST_EVERYONE)
    {
        ozDevConsole_AddMessage(ozCog_GetText(number));
        // The number is sent rather than the text.
        if (Synced(self) && net.sendText) net.sendText(-1, number);
    }
    else if (destination == OZCOG_DEST_LOCAL || destination == vornPlayer_localSlot)
        ozDevConsole_AddMessage(ozCog_GetText(number));
    else if (destination >= 0 && Synced(self) && SlotInUse(destination) && net.sendText)
        net.sendText(destination, number);
}

// The first-person weapon and the weapon mesh --------------------------------------------------------

ozPlayerInfo* BodyRecord(const vornThing* thing)
{
    // The record of an actor or a player; null for other things, which makes the first-person
    // verbs below do nothing on them.
    return IsBody(thing) ? ozSaber_GetRecord(thing) : nullptr;
}

void SetPovModel(vornCogInstance*, const vornCogArgs& a)
{
    if (ozPlayerInfo* rec = BodyRecord(a.thing(0)); rec && a.model(1)) ozPlayer_SetPovModel(rec, a.model(1));
}

void PlayPovKey(vornCogInstance* self, const vornCogArgs& a)
{
    ozPlayerInfo* rec = BodyRecord(a.thing(0));
    // Stays -1 when there is no record, mixer or keyframe, and is pushed all the same as the
    // verb's result.
    int32_t track = -1;
    // The script gives one number for two arguments: 3 is passed on as 3 and 5.
    if (rec && rec->povMixer && a.keyframe(1))
        track = vornPuppet_PlayKeyframe(rec->povMixer, a.keyframe(1), a.i[2], a.i[2] + 2, static_cast<uint32_t>(a.i[3]),
                                        nullptr);
    vornCogVM_PushInt(self, track);
}

void StopPovKey(vornCogInstance*, const vornCogArgs& a)
{
    ozPlayerInfo* rec = BodyRecord(a.thing(0));
    const int32_t track = a.i[1];
    // The track comes from the script, so it is checked before it reaches the mixer; the -1 of a
    // failed PlayPovKey is ignored here.
    if (rec && rec->povMixer && track >= 0 && track < 4) vornPuppet_StopTrack(rec->povMixer, track, a.f[2]);
}

void SetWeaponMesh(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    tsModel3* model = a.model(1);
    // Accepts only a model with exactly one geoset holding one mesh; with any other the old weapon
    // mesh stays.
    if (!rec || !model || model->geosetCount != 1 || model->geosets[0].meshCount != 1) return;
    // The old entry is freed before Init sets it up anew, and the model goes in last, since Init
    // prepares the entry that receives it.
    tsThing_FreeEntry(&rec->weaponMesh);
    tsThing_Init(&rec->weaponMesh, thing);
    tsThing_SetModel(&rec->weaponMesh, model);
    if (Synced(self) && net.sendWeaponMesh) net.sendWeaponMesh(thing);
}

// The blade ----------------------------------------------------------------------------------------

void EnableSaber(vornCogInstance*, const vornCogArgs& a)
{
    // Scripts switch the sweep on for players only; the saber instincts of AI actors call
    // ozSaber_EnableSweep themselves.
    vornThing* thing = a.thing(0);
    if (!IsPlayer(thing)) return;
    ozSaber_EnableSweep(thing, a.f[1], a.f[2], a.f[3]);
    if (StreamActive() && net.sendSaberState) net.sendSaberState(thing);
}

void DisableSaber(vornCogInstance*, const vornCogArgs& a)
{
    if (IsPlayer(a.thing(0))) ozSaber_DisableSweep(a.thing(0));
}

// Nine arguments, more than the bridge's table carries: popped here, last first.
int SetSaberInfo(vornCogInstance* self)
{
    // All nine come off the stack before the first test, so an early return leaves it balanced.
    // The order is the reverse of the type string "tmmfffTTT" given at registration; a change to
    // one needs the same change to the other.
    vornThing* saberSparks = vornCogVM_PopTemplate(self);
    vornThing* bloodSparks = vornCogVM_PopTemplate(self);
    vornThing* wallSparks = vornCogVM_PopTemplate(self);
    const float length = vornCogVM_PopFloat(self);
    const float tipWidth = vornCogVM_PopFloat(self);
    const float baseWidth = vornCogVM_PopFloat(self);
    const tsMaterial* tip = vornCogVM_PopMaterial(self);
    const tsMaterial* side = vornCogVM_PopMaterial(self);
    vornThing* thing = vornCogVM_PopThing(self);
    // A blade without both its materials would be invisible and still strike: the verb does nothing.
    if (!ozSaber_GetRecord(thing) || !side || !tip) return 1;
    // The materials are passed by name, in the order side, tip.
    ozSaber_Setup(thing, side->name, tip->name, baseWidth, tipWidth, length, wallSparks,
                  bloodSparks, saberSparks);
    if (!Synced(self)) return 1;
    if (net.sendCharacter) net.sendCharacter(thing);
    if (net.sendSaberInfo) net.sendSaberInfo(thing);
    return 1;
}

void SetPersuasionInfo(vornCogInstance* self, const vornCogArgs& a)
{
    ozPlayerInfo* rec = ozSaber_GetRecord(a.thing(0));
    if (!rec) return;
    rec->twinkleMin = a.i[1];
    rec->twinkleMax = a.i[2];
    // The new range goes out through the same hook as a changed weapon mesh.
    if (Synced(self) && net.sendWeaponMesh) net.sendWeaponMesh(a.thing(0));
}

// The local player ---------------------------------------------------------------------------------

void SetForceSpeed(vornCogInstance*, const vornCogArgs& a)
{
    // Takes no thing: the speed goes to this machine's local player, and without one the call does
    // nothing.
    if (vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr) local->forceSpeed = a.f[0];
}

void SetInvis(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    // Any positive value selects mode 1; zero or less restores the thing's own base mode, so the
    // earlier mode need not be remembered.
    thing->render.geometryMode = a.i[1] > 0 ? 1 : thing->render.baseGeometryMode;
    vornCogBridge_MarkThing(self, thing, OZCOG_SYNC_STATE);
}

void SetInvulnerable(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    // Positive sets the flag, zero or less clears it; the thing is marked in both cases, even if
    // nothing changed.
    if (a.i[1] > 0)
        thing->actor.typeFlags |= OZCOG_TYPE_INVULNERABLE;
    else
        thing->actor.typeFlags &= ~OZCOG_TYPE_INVULNERABLE;
    vornCogBridge_MarkThing(self, thing, OZCOG_SYNC_STATE);
}

void SetWaggle(vornCogInstance*, const vornCogArgs& a)
{
    // A vector with a component that is not finite is refused before it reaches the player's
    // motion.
    if (IsPlayer(a.thing(0)) && a.finite(1)) ozPlayer_SetWaggle(a.thing(0), &a.v[1], a.f[2]);
}

// Bits 0 to 2 of the argument pick the flags to write, and higher bits are ignored: 5 writes flags
// 0 and 2 and leaves flag 1 alone. Set and clear are the same code with Value 1 or 0.
template <int Value> void SuperFlags(vornCogInstance*, const vornCogArgs& a)
{
    ozPlayerInfo* rec = ozPlayer_GetLocalRecord();
    if (!rec) return;
    for (int k = 0; k < 3; ++k)
        if (a.i[0] & (1 << k)) rec->superFlags[k] = Value;
}

void GetSuperFlags(vornCogInstance* self, const vornCogArgs&)
{
    vornCogVM_PushInt(self, static_cast<int32_t>(ozPlayer_GetSuperFlags()));
}

// Texts ----------------------------------------------------------------------------------------------

void StringClear(vornCogInstance*, const vornCogArgs&)
{
    // Ending the text at its first character is enough, since appending measures the length up to
    // the terminator.
    text[0] = 0;
}

void ConcatSpace(vornCogInstance*, const vornCogArgs&)
{
    ozCog_AppendText(u" ");
}

void ConcatUniString(vornCogInstance*, const vornCogArgs& a)
{
    // A number without a text is harmless here if the lookup yields null, which ozCog_AppendText
    // refuses.
    ozCog_AppendText(ozCog_GetText(a.i[0]));
}

// A narrow text from a script, widened (at most a piece's length).
void Widen(char16_t* out, const char* in)
{
    stdString_CharToWide(out, in, OZCOG_PIECE_SIZE - 1);
    // Written by hand so that a text filling the whole piece is terminated too.
    out[OZCOG_PIECE_SIZE - 1] = 0;
}

void ConcatAsciiString(vornCogInstance*, const vornCogArgs& a)
{
    if (!a.s[0]) return;
    char16_t piece[OZCOG_PIECE_SIZE];
    Widen(piece, a.s[0]);
    ozCog_AppendText(piece);
}

void ConcatPlayerName(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!IsPlayer(thing)) return;
    const int slot = vornPlayer_GetIndexOfThingId(static_cast<int32_t>(thing->index));
    // The slot is an array index below, so a thing without a valid slot adds no name.
    if (slot < 0 || slot >= VORNPLAYER_MAX) return;
    char16_t name[VORNPLAYER_NAME_SIZE + 1];
    stdWide_SafeCopy(name, vornPlayer_slots[slot].name, VORNPLAYER_NAME_SIZE);
    ozCog_AppendText(name);
}

// A number formatted into a piece. The format may come from the script: the type-checked formatter
// prints a conversion that does not match the one argument (a string, a second number, %n) as the
// text it is, so a script's format never reads what was not passed.
template <typename T> void ConcatFormatted(const char16_t* fallback, const char* format, T value)
{
    // The format is copied to a wide buffer first, from the script's narrow text or, when there is
    // none, from the fallback.
    char16_t wideFormat[OZCOG_PIECE_SIZE];
    if (format)
        Widen(wideFormat, format);
    else
        stdWide_SafeCopy(wideFormat, fallback, OZCOG_PIECE_SIZE);
    char16_t piece[OZCOG_PIECE_SIZE];
    stdFmt_Format(piece, OZCOG_PIECE_SIZE, wideFormat, value);
    ozCog_AppendText(piece);
}

void ConcatInt(vornCogInstance*, const vornCogArgs& a)
{
    ConcatFormatted<int32_t>(u"%d", nullptr, a.i[0]);
}

void ConcatFormattedInt(vornCogInstance*, const vornCogArgs& a)
{
    // A null format from the script falls back to "%d", which gives the same text as ConcatInt.
    ConcatFormatted<int32_t>(u"%d", a.s[1], a.i[0]);
}

void ConcatFlex(vornCogInstance*, const vornCogArgs& a)
{
    // Passed as a double, the type in which the formatter is given all its fractions here.
    ConcatFormatted<double>(u"%f", nullptr, static_cast<double>(a.f[0]));
}

void ConcatFormattedFlex(vornCogInstance*, const vornCogArgs& a)
{
    ConcatFormatted<double>(u"%f", a.s[1], static_cast<double>(a.f[0]));
}

void ConcatVector(vornCogInstance*, const vornCogArgs& a)
{
    // A bad vector leaves a visible marker in the message instead of a gap.
    if (!a.vectorOk[0])
    {
        ozCog_AppendText(u"<Bad Vector>");
        return;
    }
    char16_t piece[OZCOG_PIECE_SIZE];
    const tsVector3& v = a.v[0];
    stdFmt_Format(piece, OZCOG_PIECE_SIZE, u"<%f %f %f>", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    ozCog_AppendText(piece);
}

// Sends the finished message by the same destination rules as PrintUniString. The buffer keeps its
// text, so one message can go to several destinations in turn.
void StringOutput(vornCogInstance* self, const vornCogArgs& a)
{
    const int destination = PlayerArg(a.i[0]);
    const int sender = PlayerArg(a.i[1]);
    char narrow[OZCOG_SEND_SIZE];
    // Other machines get a narrow copy, cut to the send size; the local console shows the full
    // wide text.
    stdString_WideToChar(narrow, text, OZCOG_SEND_SIZE - 1);
    narrow[OZCOG_SEND_SIZE - 1] = 0;
    if (destination == OZCOG_DEST_EVERYONE)
    {
        ozDevConsole_AddMessage(text);
        if (Synced(self) && net.sendChat) net.sendChat(narrow, -1, sender);
    }
    else if (destination == OZCOG_DEST_LOCAL || destination == vornPlayer_localSlot)
        ozDevConsole_AddMessage(text);
    else if (destination >= 0 && Synced(self) && SlotInUse(destination) && net.sendChat)
        net.sendChat(narrow, destination, sender);
}

void GetSaberCam(vornCogInstance* self, const vornCogArgs&)
{
    vornCogVM_PushInt(self, ozPlayer_options.saberCam);
}

void GetChoice(vornCogInstance* self, const vornCogArgs&)
{
    const int32_t side = truncToInt(static_cast<double>(vornPlayer_GetBinAmount(OZCOG_BIN_SIDE)));
    // The amount is cut towards zero, 2.9 giving 2; one that has no integer value, such as a NaN,
    // reads as 0.
    vornCogVM_PushInt(self, side == STDFLOAT_INDEFINITE ? 0 : side);
}

// The target marker of the head-up display.
void SetTarget(vornCogInstance*, const vornCogArgs& a)
{
    ozHud_SetTarget(a.thing(0));
}

void EndTarget(vornCogInstance*, const vornCogArgs&)
{
    ozHud_EndTarget();
}

// The script names the circles from the outside in.
void SetTargetColors(vornCogInstance*, const vornCogArgs& a)
{
    ozHud_SetTargetColors(a.i[2], a.i[1], a.i[0]);
}

// In registration order (which fixes the symbol ids): "ozgetlocalplayer", these, "ozsetsaberinfo",
// then the rest.
constexpr vornCogVerbEntry VERBS[] = {
    {"ozsetflags", "ti", Flags<true>},
    {"ozgetflags", "t", GetFlags},
    {"ozclearflags", "ti", Flags<false>},
    {"ozendlevel", "i", EndLevel},
    {"ozprintunistring", "ii", PrintUniString},
    {"ozsetpovmodel", "tM", SetPovModel},
    {"ozplaypovkey", "tkii", PlayPovKey},
    {"ozstoppovkey", "tif", StopPovKey},
    {"ozsetweaponmesh", "tM", SetWeaponMesh},
    {"ozenablesaber", "tfff", EnableSaber},
    {"ozdisablesaber", "t", DisableSaber},
};
// Arguments are numbered by their letter in the type string, a vector taking one place: in "tvf"
// the vector is argument 1 and the number argument 2. A handler's indices have to match its string
// here.
constexpr vornCogVerbEntry MORE_VERBS[] = {
    {"ozsetpersuasioninfo", "tii", SetPersuasionInfo},
    {"ozsetforcespeed", "f", SetForceSpeed},
    {"ozsetinvis", "ti", SetInvis},
    {"ozsetinvulnerable", "ti", SetInvulnerable},
    {"ozsetwaggle", "tvf", SetWaggle},
    {"ozsetsuperflags", "i", SuperFlags<1>},
    {"ozclearsuperflags", "i", SuperFlags<0>},
    {"ozgetsuperflags", "", GetSuperFlags},
    {"ozsettarget", "t", SetTarget},
    {"ozendtarget", "", EndTarget},
    {"ozsettargetcolors", "iii", SetTargetColors},
    {"ozstringclear", "", StringClear},
    {"ozstringconcatspace", "", ConcatSpace},
    {"ozstringconcatunistring", "i", ConcatUniString},
    {"ozstringconcatasciistring", "s", ConcatAsciiString},
    {"ozstringconcatplayername", "t", ConcatPlayerName},
    {"ozstringconcatint", "i", ConcatInt},
    {"ozstringconcatformattedint", "is", ConcatFormattedInt},
    {"ozstringconcatflex", "f", ConcatFlex},
    {"ozstringconcatformattedflex", "fs", ConcatFormattedFlex},
    {"ozstringconcatvector", "v", ConcatVector},
    {"ozstringoutput", "ii", StringOutput},
    {"ozgetsabercam", "", GetSaberCam},
    {"ozgetchoice", "", GetChoice},
};
// The 2 stands for the verbs registered outside the tables, "ozgetlocalplayer" and
// "ozsetsaberinfo": 11 + 24 + 2 = 37.
static_assert(std::size(VERBS) + std::size(MORE_VERBS) + 2 == OZCOG_VERB_COUNT);

// "ozgetlocalplayer" is a second name of the script core's own handler.
void RegisterLocalPlayer(vornCogSymbolTable* table)
{
    // Follows the core's symbol to its verb and registers that handler again with the same
    // arguments. The core's verbs therefore have to be in the table already; if the name is
    // missing or is no verb, the second name is not added.
    const vornCogSymbol* core = vornCogParse_FindSymbol(table, "getlocalplayerthing");
    if (!core || core->value.type != VORNCOG_TYPE_VERB) return;
    if (const vornCogVerb* verb = vornCog_FindVerb(core->value.data0); verb && verb->handler)
        vornCog_RegisterVerb(table, verb->handler, "ozgetlocalplayer", verb->args);
}
} // namespace

void ozCog_SetNetHooks(const ozCogNetHooks* hooks)
{
    // The hooks are copied, so the caller's structure may go away afterwards; null clears every
    // hook and stops the sending.
    net = hooks ? *hooks : ozCogNetHooks{};
}

const ozCogNetHooks* ozCog_GetNetHooks()
{
    // Points at the copy kept here and is never null, though its members may be.
    return &net;
}

int ozCog_Startup()
{
    // Without a symbol table no verbs are added, but the strings are still loaded for other users
    // of ozCog_GetText.
    if (vornCogSymbolTable* table = vornCog_globalTable)
    {
        RegisterLocalPlayer(table);
        vornCogBridge_Register<VERBS>(table);
        vornCog_RegisterVerb(table, SetSaberInfo, "ozsetsaberinfo", "tmmfffTTT");
        vornCogBridge_Register<MORE_VERBS>(table);
    }
    text[0] = 0;
    ozCog_LoadStrings();
    ozStrings_SetScriptTable(&strings);
    // Start-up succeeds even when the strings did not load: lookups then fall through to the
    // game's own table.
    return 1;
}

void ozCog_Shutdown()
{
    // Withdrawn first, so that ozStrings no longer holds the table when it is freed.
    ozStrings_SetScriptTable(nullptr);
    stdStrTable_Free(&strings);
    strings = tStrTable{};
}

int ozCog_LoadStrings()
{
    stdStrTable_Free(&strings);
    // Reset after the free, so that loading starts from an empty table and a failed load leaves no
    // stale pointers.
    strings = tStrTable{};
    return stdStrTable_Load(&strings, OZCOG_STRINGS_FILE);
}

const tStrTable* ozCog_GetStrings()
{
    return &strings;
}

const char16_t* ozCog_GetText(int number)
{
    char key[32];
    // Numbers are padded to five digits: 42 becomes "COG_00042". The longest int still fits the 32
    // bytes.
    std::snprintf(key, sizeof key, "COG_%05d", number);
    if (const char16_t* found = stdStrTable_GetString(&strings, key)) return found;
    // A number missing from the script strings is looked up under the same key in the game's
    // strings.
    return ozStrings_GetText(key);
}

const char16_t* ozCog_GetTextBuffer()
{
    return text;
}

// Appends the whole piece or nothing: one that does not fit returns 0 and leaves the message as it
// was, and a shorter one may still fit later. The piece must not point into the message buffer,
// whose terminator the copy overwrites first.
int ozCog_AppendText(const char16_t* piece)
{
    if (!piece) return 0;
    const size_t have = stdWide_Len(text);
    const size_t add = stdWide_Len(piece);
    if (have + add > static_cast<size_t>(OZCOG_TEXT_SIZE)) return 0;
    // Runs up to and including add, so the piece's terminator is copied with it.
    for (size_t i = 0; i <= add; ++i)
        text[have + i] = piece[i];
    return 1;
}

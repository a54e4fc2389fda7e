/*
 * Keeps the player's profile on disk and, while a level runs, the game's own records for players
 * and armed actors. A checked name gives the folder and the profile path; reading and writing then
 * go through the shared stdConffile line buffer in one fixed line order, with the engine hooks
 * supplying the weapon and binding parts. The name, difficulty, options and seen cutscenes live in
 * globals that a read overwrites and a write puts out. The level half ties records to things in
 * both directions, and the drawing code finds them through those ties. Records must be linked
 * before the weapon view can draw, because the local record is looked up below the linked count.
 */
#include "ozPlayer.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdString.h"
#include "stdWide.h"

#include "platFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>

char16_t ozPlayer_name[OZPLAYER_NAME_SIZE];
int ozPlayer_difficulty = 1;
ozPlayerOptions ozPlayer_options = OZPLAYER_DEFAULT_OPTIONS;
ozSeenCutscene ozPlayer_seen[OZPLAYER_MAX_SEEN];
// Entries of ozPlayer_seen below this count are in use; it stays between 0 and OZPLAYER_MAX_SEEN.
int ozPlayer_numSeen;

namespace
{
// A copy of the caller's table. Slots may be null, so they are tested before each call.
ozPlayerEngineHooks engine;

constexpr char FIRST_CUTSCENE[] = "01-02a.smk";
constexpr int FIRST_CUTSCENE_DISC = 1;

// Ties a key in the profile to the int member it sets, so that reading and writing can share one
// table.
struct tOption
{
    const char* key;
    int ozPlayerOptions::*field;
};
// The order here is the order of lines in the profile. Reading stops at the first key that does
// not match, so a key inserted in the middle makes an older profile lose the options after it.
const tOption OPTIONS[] = {
    {"fullsubtitles", &ozPlayerOptions::fullSubtitles},
    {"disablecutscenes", &ozPlayerOptions::disableCutscenes},
    {"rotateoverlaymap", &ozPlayerOptions::rotateOverlayMap},
    {"drawstatus", &ozPlayerOptions::drawStatus},
    {"crosshair", &ozPlayerOptions::crosshair},
    {"sabercam", &ozPlayerOptions::saberCam},
};

// Decides which characters may stand in a name that becomes a folder and a file name. Separators,
// wildcards and the dot are refused, so a name like ".." cannot lead out of the player folder.
bool AllowedChar(char16_t c)
{
    // The range test comes first because strchr also finds the terminator: a zero character would
    // otherwise count as found in the list.
    if (c >= 0x20 && c <= 0x7E) return !std::strchr("\\/:*?\"<.>|", static_cast<char>(c));
    struct Range
    {
        char16_t first, last;
    };
    static const Range LATIN[] = {{0xA1, 0xA1}, {0xBF, 0xC4}, {0xC7, 0xC8}, {0xCA, 0xCA}, {0xCD, 0xCD},
                                  {0xD1, 0xD2}, {0xD4, 0xD6}, {0xDA, 0xDA}, {0xDC, 0xDC}, {0xDF, 0xE4},
                                  {0xE7, 0xEF}, {0xF1, 0xF6}, {0xF9, 0xFC}};
    for (const Range& r : LATIN)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool IsBlank(char16_t c)
{
    // The answer for characters above ASCII depends on the C locale in force.
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// "folder" + separator + "rest" in the user folder.
bool UserPath(char* path, size_t size, const char* relative)
{
    // A result that fills the buffer to its last character is refused, since it cannot be told
    // from one that was cut: with a size of 128, 126 characters pass and 127 do not.
    const char* user = platFile_UserFolder();
    if (!user) return false;
    return stdString_Format(path, size, "%s/%s", user, relative) > 0 && std::strlen(path) + 1 < size;
}

// Every format ends in "%d". The words before the number are matched by the format; the number itself
// saturates at the ends of int, so "diff 99999999999" is the largest difficulty, never what the low
// bits of the number happen to be.
bool ParseInt(const char* line, const char* format, int* value)
{
    if (!line) return false;
    std::string words(format);
    if (!words.ends_with("%d")) return false;
    // "diff %d" becomes "diff %n", which stores how many characters were matched and converts
    // nothing. For the line "diff 2" that gives 5, and strtoll reads the 2 from there. If the
    // words differ, the %n is not reached and the -1 stays.
    words.replace(words.size() - 2, 2, "%n");
    int at = -1;
    std::sscanf(line, words.c_str(), &at);
    if (at < 0) return false;
    char* end = nullptr;
    const long long n = std::strtoll(line + at, &end, 10);
    // No digits were taken, so the words matched but no number follows. Text after a number is
    // ignored.
    if (end == line + at) return false;
    *value = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
    return true;
}

// The option lines in table order; the first line missing or not parsing ends the block (its line is
// used up, and the options from it on keep their values).
int ReadOptionBlock()
{
    for (const tOption& option : OPTIONS)
    {
        if (!stdConffile_ReadLine()) return 0;
        char format[40];
        stdString_Format(format, sizeof format, "%s %%d", option.key);
        int value;
        if (!ParseInt(stdConffile_line, format, &value)) return 0;
        ozPlayer_options.*option.field = value;
    }
    return 1;
}
} // namespace

// Null puts back an empty table, after which the functions here run without the engine's part.
void ozPlayer_SetEngineHooks(const ozPlayerEngineHooks* hooks)
{
    engine = hooks ? *hooks : ozPlayerEngineHooks{};
}

// Out-of-range values are pulled to the nearest end, so 5 becomes 2, and the engine is told the
// value actually kept.
void ozPlayer_SetDifficulty(int difficulty)
{
    ozPlayer_difficulty = std::clamp(difficulty, 0, 2);
    if (engine.setDifficulty) engine.setDifficulty(ozPlayer_difficulty);
}

const ozPlayerEngineHooks* ozPlayer_GetEngineHooks()
{
    return &engine;
}

void ozPlayer_ResetOptions()
{
    ozPlayer_options = OZPLAYER_DEFAULT_OPTIONS;
}

// Accepts 1 to OZPLAYER_NAME_SIZE - 1 allowed characters, the last of them not blank: "Ann" and "
// Ann" pass, "Ann " does not.
int ozPlayer_IsValidName(const char16_t* name)
{
    if (!name || !name[0]) return 0;
    const size_t length = stdWide_Len(name);
    // Longer names would be cut when narrowed into the 32-byte fields and paths: two players could
    // then share one folder.
    if (length >= OZPLAYER_NAME_SIZE) return 0;
    bool allBlank = true;
    for (size_t i = 0; i < length; ++i)
    {
        if (!AllowedChar(name[i])) return 0;
        if (!IsBlank(name[i])) allBlank = false;
    }
    return !allBlank && !IsBlank(name[length - 1]);
}

int ozPlayer_IsValidNameAscii(const char* name)
{
    if (!name) return 0;
    char16_t wide[64];
    size_t i = 0;
    for (; i < 63 && name[i]; ++i)
        wide[i] = static_cast<unsigned char>(name[i]);
    wide[i] = 0;
    // A name longer than the widened part is refused too, not judged by its first 63 characters.
    if (name[i]) return 0;
    return ozPlayer_IsValidName(wide);
}

// The buffer must hold OZPLAYER_NAME_SIZE bytes. A null name gives an empty string, and characters
// above 255 become '?', though a name that passed the validity check has none.
void ozPlayer_NarrowName(char* out, const char16_t* name)
{
    int i = 0;
    for (; name && name[i] && i < OZPLAYER_NAME_SIZE - 1; ++i)
        out[i] = name[i] > 255 ? '?' : static_cast<char>(name[i]);
    out[i] = 0;
}

int ozPlayer_GetPlayerRoot(char* path, size_t size)
{
    return UserPath(path, size, "player");
}

// The name is checked before it goes into the path, so a separator or dot in it never reaches the
// file system. It returns 0 for a bad name, a missing user folder or a path that is too long.
int ozPlayer_GetPlayerFolder(const char16_t* name, char* path, size_t size)
{
    if (!ozPlayer_IsValidName(name)) return 0;
    char narrow[OZPLAYER_NAME_SIZE], relative[OZPLAYER_PATH_SIZE];
    ozPlayer_NarrowName(narrow, name);
    stdString_Format(relative, sizeof relative, "player/%s", narrow);
    return UserPath(path, size, relative);
}

// The name serves as both folder and file: "Ann" gives "player/Ann/Ann.plr" in the user folder.
int ozPlayer_GetProfilePath(const char16_t* name, char* path, size_t size)
{
    if (!ozPlayer_IsValidName(name)) return 0;
    char narrow[OZPLAYER_NAME_SIZE], relative[OZPLAYER_PATH_SIZE];
    ozPlayer_NarrowName(narrow, name);
    stdString_Format(relative, sizeof relative, "player/%s/%s.plr", narrow, narrow);
    return UserPath(path, size, relative);
}

int ozPlayer_WriteOptions()
{
    for (const tOption& option : OPTIONS)
        if (!stdConffile_Printf("%s %d\n", option.key, ozPlayer_options.*option.field)) return 0;
    return 1;
}

int ozPlayer_ReadOptions()
{
    return ReadOptionBlock();
}

int ozPlayer_WriteCutsceneList()
{
    if (!stdConffile_Printf("numCutscenes %d\n", ozPlayer_numSeen)) return 0;
    for (int i = 0; i < ozPlayer_numSeen; ++i)
        if (!stdConffile_Printf("%s %d\n", ozPlayer_seen[i].fileName, ozPlayer_seen[i].disc)) return 0;
    return 1;
}

// Expects the count line first and then one line per entry, the file name followed by the disc
// number, as in "01-02a.smk 1". It reads from the current position, so the lines before it must
// have been consumed already.
int ozPlayer_ReadCutsceneList()
{
    if (!stdConffile_ReadArgs()) return 0;
    const tConffileArgs& args = stdConffile_args;
    int count;
    if (args.count < 2 || std::strcmp(args.args[0].key, "numcutscenes") != 0 ||
        !ParseInt(args.args[1].key, "%d", &count))
        return 0;
    // A damaged count never reads past the list or the file: at most 32 entries, each on a line of
    // its own that must be there.
    count = std::clamp(count, 0, OZPLAYER_MAX_SEEN);
    ozPlayer_numSeen = count;
    for (int i = 0; i < count; ++i)
    {
        int disc;
        if (!stdConffile_ReadArgs() || args.count < 2 || !ParseInt(args.args[1].key, "%d", &disc)) return 0;
        stdString_SafeCopy(ozPlayer_seen[i].fileName, args.args[0].key, sizeof ozPlayer_seen[i].fileName);
        ozPlayer_seen[i].disc = disc;
    }
    return 1;
}

// Loads a profile into the globals, in the order ozPlayer_WritePlayerFile puts the parts out; a
// part added to one must be added at the same place in the other. Returns 0 when there is no
// usable profile.
int ozPlayer_ReadPlayerFile(const char16_t* name)
{
    if (!ozPlayer_IsValidName(name)) return 0;
    // The caller may pass the current name itself.
    char16_t copy[OZPLAYER_NAME_SIZE];
    stdWide_SafeCopy(copy, name, OZPLAYER_NAME_SIZE);
    stdWide_SafeCopy(ozPlayer_name, copy, OZPLAYER_NAME_SIZE);
    name = ozPlayer_name;
    // The name is taken over before the file is tried, so it stays changed even when the profile
    // cannot be opened.
    if (engine.setPlayerName) engine.setPlayerName(ozPlayer_name);
    char path[OZPLAYER_PATH_SIZE];
    if (!ozPlayer_GetProfilePath(name, path, sizeof path) || !stdConffile_Open(path)) return 0;
    int version = 0;
    const bool versionOk = stdConffile_ReadLine() && ParseInt(stdConffile_line, "version %d", &version) &&
                           version == OZPLAYER_FILE_VERSION;
    // The second read runs only after a matching version and leaves the "diff" line in
    // stdConffile_line for the parse below. On failure the difficulty and bindings go to their
    // defaults, while the options and the seen list stay as they were in memory.
    if (!versionOk || !stdConffile_ReadLine())
    {
        stdConffile_Close();
        ozPlayer_difficulty = 1;
        if (engine.setDefaultBindings) engine.setDefaultBindings();
        if (engine.setDifficulty) engine.setDifficulty(ozPlayer_difficulty);
        return 0;
    }
    int difficulty;
    // A line that does not parse keeps the difficulty already in memory; the clamp below then
    // covers both cases.
    if (ParseInt(stdConffile_line, "diff %d", &difficulty)) ozPlayer_difficulty = difficulty;
    ozPlayer_difficulty = std::clamp(ozPlayer_difficulty, 0, 2);
    if (engine.setDifficulty) engine.setDifficulty(ozPlayer_difficulty);
    // The result is not checked: a short option block does not stop the rest of the profile from
    // being read.
    ozPlayer_ReadOptions();
    if (engine.readWeaponConfig) engine.readWeaponConfig();
    // Without its flags line the block gives no bindings at all: a player left with no keys must be
    // told, and plays with the default ones.
    if (engine.readBindings && !engine.readBindings())
    {
        stdCore_host->printWarning("Player file '%s' has no control bindings; using the default controls.\n",
                                   path);
        if (engine.setDefaultBindings) engine.setDefaultBindings();
    }
    ozPlayer_ReadCutsceneList();
    stdConffile_Close();
    return 1;
}

int ozPlayer_WritePlayerFile(const char16_t* name)
{
    // The profile is written beside itself and put in place only when every line went out, the last
    // buffered ones at the close included: a full disk or a crash half way leaves the old profile,
    // never a cut or empty one.
    char path[OZPLAYER_PATH_SIZE], temporary[OZPLAYER_PATH_SIZE + 8];
    if (!ozPlayer_GetProfilePath(name, path, sizeof path)) return 0;
    stdString_Format(temporary, sizeof temporary, "%s.tmp", path);
    if (!stdConffile_OpenWrite(temporary)) return 0;
    // Each later part is written only if all before it succeeded, so the first failure skips
    // straight to the close.
    bool written = stdConffile_Printf("version %d\n", OZPLAYER_FILE_VERSION) &&
                   stdConffile_Printf("diff %d\n", ozPlayer_difficulty);
    written = written && ozPlayer_WriteOptions();
    written = written && (!engine.writeWeaponConfig || engine.writeWeaponConfig());
    written = written && (!engine.writeBindings || engine.writeBindings());
    written = written && ozPlayer_WriteCutsceneList();
    // The close stands first in the expression so that it runs even after a failed write; the
    // other way round, the short circuit would leave the file open.
    written = stdConffile_CloseWrite() && written;
    if (written && stdFileUtil_Rename(temporary, path)) return 1;
    stdFileUtil_DelFile(temporary);
    STD_REPORT(printWarning, "Cannot write the player file '%s'.\n", path);
    return 0;
}

// Sets every part to its starting state and writes the first profile. It returns 0 only when no
// folder path can be made from the name; a failed write is reported by ozPlayer_WritePlayerFile
// but does not change the result.
int ozPlayer_CreatePlayer(const char16_t* name)
{
    char folder[OZPLAYER_PATH_SIZE];
    if (!ozPlayer_GetPlayerFolder(name, folder, sizeof folder)) return 0;
    char root[OZPLAYER_PATH_SIZE];
    // The parent has to exist before the player's own folder can be made in it.
    if (ozPlayer_GetPlayerRoot(root, sizeof root)) stdFileUtil_MkDir(root);
    stdFileUtil_MkDir(folder);
    if (engine.setDefaultBindings) engine.setDefaultBindings();
    if (engine.bindForceKeys) engine.bindForceKeys();
    if (engine.clearRankAndSide) engine.clearRankAndSide();
    if (engine.setDefaultWeapons) engine.setDefaultWeapons();
    ozPlayer_ResetOptions();
    stdWide_SafeCopy(ozPlayer_name, name, OZPLAYER_NAME_SIZE);
    if (engine.setPlayerName) engine.setPlayerName(ozPlayer_name);
    ozPlayer_numSeen = 0;
    // This call reads the profile first. When there is none yet, that read ends at the failed
    // open, before any of the defaults set above could be replaced.
    ozPlayer_AddSeenCutscene(FIRST_CUTSCENE_DISC, FIRST_CUTSCENE);
    ozPlayer_WritePlayerFile(name);
    return 1;
}

// Reads the profile again before adding, so changes in memory that were not written give way to
// the file's values. Returns 1 when the cutscene is listed, newly or from before, and 0 when the
// list is full.
int ozPlayer_AddSeenCutscene(int disc, const char* fileName)
{
    // Reading the profile also loads the bindings, so open controls are closed around the work and
    // opened again only if they were open at the start.
    const bool reopen = engine.controlIsOpen && engine.controlIsOpen();
    if (reopen && engine.controlClose) engine.controlClose();
    ozPlayer_ReadPlayerFile(ozPlayer_name);
    int result = 0;
    bool listed = false;
    for (int i = 0; i < ozPlayer_numSeen; ++i)
        if (std::strcmp(ozPlayer_seen[i].fileName, fileName) == 0) listed = true;
    if (listed)
        result = 1;
    else if (ozPlayer_numSeen < OZPLAYER_MAX_SEEN)
    {
        ozSeenCutscene& entry = ozPlayer_seen[ozPlayer_numSeen++];
        stdString_SafeCopy(entry.fileName, fileName, sizeof entry.fileName);
        entry.disc = disc;
        ozPlayer_WritePlayerFile(ozPlayer_name);
        result = 1;
    }
    if (reopen && engine.controlOpen) engine.controlOpen();
    return result;
}

// The game records of the running level -------------------------------------------------------------

#include "vornCamera.h"
#include "vornPlayer.h"
#include "vornPuppet.h"
#include "vornSector.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsColormap.h"
#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsRender.h"

#include "stdMath.h"
#include "stdRandom.h"

#include <cmath>

// Indexed by player slot: record i belongs to the thing in vornPlayer_slots[i].
ozPlayerInfo ozPlayer_records[OZPLAYER_MAX_RECORDS];
int ozPlayer_recordCount;
// Filled from the front in the order of the world's things, so the index has no tie to a thing's
// own index.
ozPlayerInfo ozPlayer_armed[OZPLAYER_MAX_ARMED];
int ozPlayer_armedCount;
// One state is enough, as only the local player's weapon view uses it.
ozPlayerWaggle ozPlayer_waggle;

namespace
{
// Sets both directions at once: the record's owner, and the thing's gameData with its draw flag. A
// slot without a thing gets a null owner, which later code takes as an unused record.
void Link(ozPlayerInfo* rec, vornThing* thing)
{
    rec->owner = thing;
    if (!thing) return;
    thing->gameData = rec;
    thing->flags |= VORNTHING_GAME_DRAW;
}

int PlayerCount()
{
    // The engine's count is limited to the array, so the loops over ozPlayer_records stay inside
    // it.
    return std::clamp(vornPlayer_count, 0, OZPLAYER_MAX_RECORDS);
}

void LinkPlayers()
{
    ozPlayer_recordCount = PlayerCount();
    for (int i = 0; i < ozPlayer_recordCount; ++i)
        Link(&ozPlayer_records[i], vornPlayer_slots[i].thing);
}

// A record taken off its thing: the thing forgets it too, when it is still the same live thing.
void Unlink(ozPlayerInfo& rec)
{
    vornThing* thing = rec.owner;
    if (thing && vornThing_IsValid(thing) && thing->gameData == &rec)
    {
        thing->gameData = nullptr;
        thing->flags &= ~VORNTHING_GAME_DRAW;
    }
}

// The blade and both models are released and the thing is unlinked while the record still holds
// its pointers; clearing it earlier would lose the owner that Unlink needs.
void FreeRecord(ozPlayerInfo& rec)
{
    ozSaber_FreeBlade(&rec);
    // The weapon view's model and the weapon mesh hold render data of their own.
    tsThing_FreeEntry(&rec.povModel);
    tsThing_FreeEntry(&rec.weaponMesh);
    Unlink(rec);
    rec = ozPlayerInfo{};
}

// Times kept on a schedule: the next one a period on, or a period from now when the schedule fell
// behind (it starts at 0, and a long game would otherwise run it every frame until it caught up).
uint32_t NextTime(uint32_t scheduled, uint32_t period, uint32_t now)
{
    const uint32_t next = scheduled + period;
    // The signed difference keeps the comparison right when the millisecond counter wraps. With a
    // period of 1000, a schedule of 5000 at time 5200 gives 6000; a schedule of 0 at time 5000 has
    // fallen behind and also gives 6000, one period from now.
    return static_cast<int32_t>(next - now) > 0 ? next : now + period;
}

// A random index below count: random(0..1) x count, cut, and never count itself.
int RandomBelow(int count)
{
    // -1 stands for nothing to choose from, and callers test for it before indexing.
    if (count <= 0) return -1;
    const int n = static_cast<int>(stdRandom_NextFloat() * static_cast<float>(count));
    return std::min(n, count - 1);
}
} // namespace

// Rebuilds the ties for the current world. Armed actors beyond OZPLAYER_MAX_ARMED get no record
// here.
void ozPlayer_LinkRecords()
{
    LinkPlayers();
    ozPlayer_armedCount = 0;
    vornWorld* world = vornWorld_current;
    if (!world || !world->things) return;
    // highestThing is an index in use, not a count, hence the <=.
    for (int32_t i = 0; i <= world->highestThing && ozPlayer_armedCount < OZPLAYER_MAX_ARMED; ++i)
    {
        vornThing* thing = &world->things[i];
        if (thing->type != VORNTHING_ACTOR || !(thing->actor.typeFlags & OZSABER_TYPE_ARMED)) continue;
        ozPlayerInfo* rec = &ozPlayer_armed[ozPlayer_armedCount++];
        Link(rec, thing);
        // With a null model the draw hook skips the weapon mesh until one is set again.
        rec->weaponMesh.model = nullptr;
    }
}

void ozPlayer_OpenLevel()
{
    ozPlayer_LinkRecords();
    tsMatrix_Identity34(&ozPlayer_waggle.rotation);
}

// Links the players itself, so it does not rely on ozPlayer_LinkRecords having run. The three
// spark templates are looked up once and shared by all the blades.
void ozPlayer_SetupDefaultSabers()
{
    LinkPlayers();
    vornThing* wall = vornTemplate_GetByName(OZPLAYER_SPARKS_WALL);
    vornThing* blood = vornTemplate_GetByName(OZPLAYER_SPARKS_BLOOD);
    vornThing* saber = vornTemplate_GetByName(OZPLAYER_SPARKS_SABER);
    for (int i = 0; i < ozPlayer_recordCount; ++i)
    {
        ozPlayerInfo& rec = ozPlayer_records[i];
        rec.twinkleMin = OZPLAYER_TWINKLE_MIN;
        rec.twinkleMax = OZPLAYER_TWINKLE_MAX;
        for (int& flags : rec.superFlags)
            flags = 0;
        if (rec.owner)
            ozSaber_Setup(rec.owner, OZPLAYER_SABER_SIDE, OZPLAYER_SABER_TIP, OZPLAYER_SABER_BASE_WIDTH,
                          OZPLAYER_SABER_TIP_WIDTH, OZPLAYER_SABER_LENGTH, wall, blood, saber);
    }
}

// Walks the whole arrays rather than the counts, so records left from an earlier, larger count are
// released too.
void ozPlayer_FreeRecords()
{
    for (ozPlayerInfo& rec : ozPlayer_records)
        FreeRecord(rec);
    for (ozPlayerInfo& rec : ozPlayer_armed)
        FreeRecord(rec);
    ozPlayer_recordCount = 0;
    ozPlayer_armedCount = 0;
}

// Returns null unless the local slot is within the linked records and has a thing, so callers need
// only one test.
ozPlayerInfo* ozPlayer_GetLocalRecord()
{
    const int slot = vornPlayer_localSlot;
    if (slot < 0 || slot >= ozPlayer_recordCount) return nullptr;
    return ozPlayer_records[slot].owner ? &ozPlayer_records[slot] : nullptr;
}

// Packs the three flags into bits 0 to 2, with any nonzero value counting as set: {1, 0, 1} gives
// 5. Without a local record the result is 0.
uint32_t ozPlayer_GetSuperFlags()
{
    const ozPlayerInfo* rec = ozPlayer_GetLocalRecord();
    uint32_t bits = 0;
    for (int k = 0; rec && k < 3; ++k)
        if (rec->superFlags[k]) bits |= 1u << k;
    return bits;
}

// The first-person weapon view ----------------------------------------------------------------------

void ozPlayer_SetPovModel(ozPlayerInfo* rec, tsModel3* model)
{
    if (!rec || !model) return;
    tsThing& pov = rec->povModel;
    // Setting the model already shown changes nothing, so its mixer and the tracks running on it
    // carry on.
    if (pov.kind == TS_THING_MODEL && pov.model == model) return;
    tsThing_FreeEntry(&pov);
    tsThing_Init(&pov, rec->owner);
    tsThing_SetModel(&pov, model);
    rec->povMixer = tsPuppet_New(&pov);
}

void ozPlayer_SetWaggle(vornThing* thing, const tsVector3* vector, float speed)
{
    const ozPlayerInfo* rec = ozPlayer_GetLocalRecord();
    // Only the local player's own thing may change the waggle; calls for other things are ignored.
    if (!thing || !vector || !rec || rec->owner != thing) return;
    ozPlayer_waggle.vector = *vector;
    ozPlayer_waggle.speed = speed;
}

// Turns the distance moved into a swing of the weapon. The phase advances with distance, not time,
// and the swing scales with the share of top speed reached, so a slow walk sways less than a run.
void ozPlayer_StepWaggle(const vornThing* owner)
{
    ozPlayerWaggle& w = ozPlayer_waggle;
    const float d = std::min(std::fabs(owner->moveDistance), OZPLAYER_WAGGLE_MAX_STEP);
    const float m = d * w.speed;
    // A phase that stopped being a number would stay one for good: it starts again from 0.
    w.phase = m == 0.0f || !std::isfinite(w.phase + m) ? 0.0f : w.phase + m;
    float s = 0.0f, c = 0.0f;
    stdMath_SinCos(w.phase, &s, &c);
    // The negative absolute value keeps the x swing on one side and makes it peak twice for each
    // full sway of y and z. At phase 0 and half of top speed the angles are -0.5 times vector.x, 0
    // and 0.
    const float cNeg = -std::fabs(c);
    // A thing that may not move has no speed to measure against.
    const float maxVelocity = owner->physics.maxVelocity;
    const float speed = tsVector_Length(owner->physics.velocity);
    const float r = maxVelocity > 0.0f && std::isfinite(maxVelocity) ? speed / maxVelocity : 0.0f;
    w.angles = {cNeg * r * w.vector.x, s * r * w.vector.y, s * r * w.vector.z};
    tsMatrix_BuildRotate34(&w.rotation, &w.angles);
}

void ozPlayer_DrawWeaponView()
{
    ozPlayerInfo* rec = ozPlayer_GetLocalRecord();
    if (!rec) return;
    tsThing& pov = rec->povModel;
    if (pov.kind != TS_THING_MODEL || !pov.model) return;
    // The mixer advances before the camera is tested, so weapon tracks keep running while another
    // view is shown.
    if (rec->povMixer) tsPuppet_Update(rec->povMixer, vornTime_frameSeconds);
    vornCameraRec* camera = vornCamera_current;
    const vornWorld* world = vornWorld_current;
    vornThing* owner = rec->owner;
    // The weapon shows only in a first-person camera that is focused on the local player.
    if (!camera || !world || !owner || camera->kind >= OZPLAYER_FIRST_PERSON_CAMERAS ||
        camera->primaryFocus != world->localPlayer)
        return;
    ozPlayer_StepWaggle(owner);
    // These modes are chosen before the blade and weapon are drawn, and this function does not set
    // them back.
    tsRender_SetDepthMode(0);
    tsRender_SetSortMode(2);
    tsRender_SetSpanBufferMode(0);
    if (const vornSector* sector = camera->eyeSector)
    {
        // The sum is clamped because the extra light can push it out of range: 0.7 plus 0.5 is
        // used as 1.0.
        tsCamera_SetAmbientLight(&camera->renderCamera,
                                 std::clamp(sector->ambientLight + sector->extraLight, 0.0f, 1.0f));
        if (sector->colormap) tsColormap_SetCurrent(sector->colormap);
    }
    // A copy, so the camera's own matrix stays untouched. The eye offset is taken back out and the
    // waggle applied once, and blade and weapon both use the result, so they move together.
    tsMatrix34 m = camera->matrix;
    const tsVector3 back = tsVector_Scale(owner->actor.eyeOffset, -1.0f);
    tsMatrix_PreTranslate34(&m, &back);
    tsMatrix_MultiplyRight34(&m, &ozPlayer_waggle.rotation);
    if (owner->gameFlags & OZSABER_LIT) ozSaber_DrawPovBlade(&m);
    tsThing_Draw(&pov, &m);
    tsCache_Flush();
}

namespace
{
bool LocalSeesPersuaded()
{
    const vornPlayerInfo* local = vornPlayer_local;
    return local && (local->inventory[OZPLAYER_BIN_SEE_PERSUADED].flags & 0x2);
}

int JointOf(const vornThing* thing, int which)
{
    // -1 is refused by ThingJoint, so a thing without an animClass simply has no joint.
    return thing->animClass ? thing->animClass->joints[which] : -1;
}

// A joint of the thing's own model, as built for this frame's drawing.
bool ThingJoint(vornThing* thing, int node, tsMatrix34* out)
{
    tsThing& drawable = thing->render;
    if (node < 0 || drawable.kind != TS_THING_MODEL || !drawable.model || node >= drawable.model->nodeCount)
        return false;
    // The orientation is kept without a position, so the place is filled in on a copy before the
    // joint is computed.
    tsMatrix34 placement = thing->orientation;
    placement.pos = thing->position;
    return tsModel3_GetJointMatrix(&drawable, &placement, node, out) != 0;
}
} // namespace

// Creates small things at random vertices of the model, in bursts: one timer starts a burst, a
// second spaces the twinkles inside it, and twinklesLeft ends it.
void ozPlayer_Twinkle(vornThing* thing, ozPlayerInfo* rec)
{
    const uint32_t now = vornTime_gameTimeMs;
    // The signed difference keeps this test right when the millisecond clock wraps.
    if (static_cast<int32_t>(now - rec->nextBurstMs) > 0)
    {
        rec->twinkling = 1;
        const int most = rec->twinkleMax;
        const int n = static_cast<int>(stdRandom_NextFloat() * static_cast<float>(most));
        rec->twinklesLeft = n > rec->twinkleMin ? static_cast<int>(stdRandom_NextFloat() * static_cast<float>(most))
                                                : rec->twinkleMin;
        rec->nextBurstMs = NextTime(rec->nextBurstMs, OZPLAYER_TWINKLE_PERIOD_MS, now);
    }
    if (!rec->twinkling || static_cast<int32_t>(now - rec->nextTwinkleMs) <= 0) return;
    // The timer moves on before the model is looked at. A try that finds no mesh or vertex
    // therefore uses up its step but none of the burst's twinkles, and the next step tries another
    // node.
    rec->nextTwinkleMs = NextTime(rec->nextTwinkleMs, OZPLAYER_TWINKLE_STEP_MS, now);
    const tsModel3* model = thing->render.kind == TS_THING_MODEL ? thing->render.model : nullptr;
    if (!model || model->geosetCount <= 0) return;
    const int node = RandomBelow(model->nodeCount);
    if (node < 0) return;
    const int geoset = std::clamp(model->defaultGeoset, 0, model->geosetCount - 1);
    const tsGeoset& set = model->geosets[geoset];
    const int meshIndex = model->nodes[node].mesh;
    // The chosen node may have no mesh of its own, and its index is checked against this geoset
    // before use.
    if (meshIndex < 0 || meshIndex >= set.meshCount) return;
    const tsMesh& mesh = set.meshes[meshIndex];
    const int vertex = RandomBelow(mesh.vertexCount);
    if (vertex < 0 || !mesh.vertices) return;
    tsMatrix34 joint;
    if (!ThingJoint(thing, node, &joint)) return;
    tsVector3 at;
    tsMatrix_TransformPoint34(&at, &mesh.vertices[vertex], &joint);
    if (vornThing* templ = vornTemplate_GetByName(OZPLAYER_TWINKLE_TEMPLATE))
    {
        tsMatrix34 orientation = joint;
        // The place is passed separately in at, so the matrix handed over carries only the
        // rotation.
        orientation.pos = {0.0f, 0.0f, 0.0f};
        vornThing_CreateFromTemplate(templ, &at, &orientation, thing->sector, nullptr);
    }
    if (--rec->twinklesLeft <= 0) rec->twinkling = 0;
}

// Draws what the game adds to a thing: the weapon mesh in the hand and the lit blade in one or
// both hands. Things without a record or an animClass are left alone.
void ozPlayer_DrawThingHook(vornThing* thing)
{
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec || !thing->animClass) return;
    tsThing& drawable = thing->render;
    if (thing->gameFlags & OZSABER_PERSUASION)
    {
        // A viewer who cannot see the persuaded thing gets only the twinkles; the return also
        // keeps its weapon and blade from being drawn.
        if (!LocalSeesPersuaded())
        {
            ozPlayer_Twinkle(thing, rec);
            return;
        }
        // For a viewer who can see it, the model is drawn here in its base mode. The old mode is
        // put back and the orientation's position zeroed again afterwards, so neither change
        // outlasts this call.
        const int32_t mode = drawable.geometryMode;
        drawable.geometryMode = drawable.baseGeometryMode;
        thing->orientation.pos = thing->position;
        tsThing_Draw(&drawable, &thing->orientation);
        thing->orientation.pos = {0.0f, 0.0f, 0.0f};
        drawable.geometryMode = mode;
    }
    else if (drawable.geometryMode <= 0)
        return;
    tsMatrix34 hand;
    // Without a weapon-hand joint nothing more is drawn, the second blade included.
    if (!ThingJoint(thing, JointOf(thing, OZSABER_JOINT_WEAPON_HAND), &hand)) return;
    if (rec->weaponMesh.kind == TS_THING_MODEL && rec->weaponMesh.model) tsThing_Draw(&rec->weaponMesh, &hand);
    if (!(thing->gameFlags & OZSABER_LIT) || !ozSaber_HasBlade(rec)) return;
    tsThing_Draw(&rec->blade, &hand);
    tsMatrix34 second;
    // The second hand reuses the same blade at another joint, so both blades have the same length
    // and materials.
    if ((thing->gameFlags & OZSABER_SECOND_BLADE) &&
        ThingJoint(thing, JointOf(thing, OZSABER_JOINT_SECOND_HAND), &second))
        tsThing_Draw(&rec->blade, &second);
}

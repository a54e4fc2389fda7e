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
ozPlayerOptions ozPlayer_options = {0, 0, 1, 1, 0, 0};
ozSeenCutscene ozPlayer_seen[OZPLAYER_MAX_SEEN];
int ozPlayer_numSeen;

namespace
{
ozPlayerEngineHooks engine;

constexpr char FIRST_CUTSCENE[] = "01-02a.smk";
constexpr int FIRST_CUTSCENE_DISC = 1;

struct tOption
{
    const char* key;
    int ozPlayerOptions::*field;
};
const tOption OPTIONS[] = {
    {"fullsubtitles", &ozPlayerOptions::fullSubtitles},
    {"disablecutscenes", &ozPlayerOptions::disableCutscenes},
    {"rotateoverlaymap", &ozPlayerOptions::rotateOverlayMap},
    {"drawstatus", &ozPlayerOptions::drawStatus},
    {"crosshair", &ozPlayerOptions::crosshair},
    {"sabercam", &ozPlayerOptions::saberCam},
};

bool AllowedChar(char16_t c)
{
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
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// "folder" + separator + "rest" in the user folder.
bool UserPath(char* path, size_t size, const char* relative)
{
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
    words.replace(words.size() - 2, 2, "%n");
    int at = -1;
    std::sscanf(line, words.c_str(), &at);
    if (at < 0) return false;
    char* end = nullptr;
    const long long n = std::strtoll(line + at, &end, 10);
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

void ozPlayer_SetEngineHooks(const ozPlayerEngineHooks* hooks)
{
    engine = hooks ? *hooks : ozPlayerEngineHooks{};
}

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
    ozPlayer_options = {0, 0, 1, 1, 0, 0};
}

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

int ozPlayer_GetPlayerFolder(const char16_t* name, char* path, size_t size)
{
    if (!ozPlayer_IsValidName(name)) return 0;
    char narrow[OZPLAYER_NAME_SIZE], relative[OZPLAYER_PATH_SIZE];
    ozPlayer_NarrowName(narrow, name);
    stdString_Format(relative, sizeof relative, "player/%s", narrow);
    return UserPath(path, size, relative);
}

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

int ozPlayer_ReadPlayerFile(const char16_t* name)
{
    if (!ozPlayer_IsValidName(name)) return 0;
    // The caller may pass the current name itself.
    char16_t copy[OZPLAYER_NAME_SIZE];
    stdWide_SafeCopy(copy, name, OZPLAYER_NAME_SIZE);
    stdWide_SafeCopy(ozPlayer_name, copy, OZPLAYER_NAME_SIZE);
    name = ozPlayer_name;
    char path[OZPLAYER_PATH_SIZE];
    if (!ozPlayer_GetProfilePath(name, path, sizeof path) || !stdConffile_Open(path)) return 0;
    int version = 0;
    const bool versionOk = stdConffile_ReadLine() && ParseInt(stdConffile_line, "version %d", &version) &&
                           version == OZPLAYER_FILE_VERSION;
    if (!versionOk || !stdConffile_ReadLine())
    {
        stdConffile_Close();
        ozPlayer_difficulty = 1;
        if (engine.setDefaultBindings) engine.setDefaultBindings();
        if (engine.setDifficulty) engine.setDifficulty(ozPlayer_difficulty);
        return 0;
    }
    int difficulty;
    if (ParseInt(stdConffile_line, "diff %d", &difficulty)) ozPlayer_difficulty = difficulty;
    ozPlayer_difficulty = std::clamp(ozPlayer_difficulty, 0, 2);
    if (engine.setDifficulty) engine.setDifficulty(ozPlayer_difficulty);
    ReadOptionBlock();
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

void ozPlayer_WritePlayerFile(const char16_t* name)
{
    // The profile is written beside itself and put in place only when every line went out: a full
    // disk or a crash half way leaves the old profile, never a cut one.
    char path[OZPLAYER_PATH_SIZE], temporary[OZPLAYER_PATH_SIZE + 8];
    if (!ozPlayer_GetProfilePath(name, path, sizeof path)) return;
    stdString_Format(temporary, sizeof temporary, "%s.tmp", path);
    if (!stdConffile_OpenWrite(temporary)) return;
    bool written = stdConffile_Printf("version %d\n", OZPLAYER_FILE_VERSION) &&
                   stdConffile_Printf("diff %d\n", ozPlayer_difficulty);
    written = written && ozPlayer_WriteOptions();
    written = written && (!engine.writeWeaponConfig || engine.writeWeaponConfig());
    written = written && (!engine.writeBindings || engine.writeBindings());
    written = written && ozPlayer_WriteCutsceneList();
    stdConffile_CloseWrite();
    if (!written || !stdFileUtil_Rename(temporary, path))
    {
        stdFileUtil_DelFile(temporary);
        STD_REPORT(printWarning, "Cannot write the player file '%s'.\n", path);
    }
}

int ozPlayer_CreatePlayer(const char16_t* name)
{
    char folder[OZPLAYER_PATH_SIZE];
    if (!ozPlayer_GetPlayerFolder(name, folder, sizeof folder)) return 0;
    char root[OZPLAYER_PATH_SIZE];
    if (ozPlayer_GetPlayerRoot(root, sizeof root)) stdFileUtil_MkDir(root);
    stdFileUtil_MkDir(folder);
    if (engine.setDefaultBindings) engine.setDefaultBindings();
    if (engine.bindForceKeys) engine.bindForceKeys();
    if (engine.clearRankAndSide) engine.clearRankAndSide();
    if (engine.setDefaultWeapons) engine.setDefaultWeapons();
    ozPlayer_ResetOptions();
    stdWide_SafeCopy(ozPlayer_name, name, OZPLAYER_NAME_SIZE);
    ozPlayer_numSeen = 0;
    ozPlayer_AddSeenCutscene(FIRST_CUTSCENE_DISC, FIRST_CUTSCENE);
    ozPlayer_WritePlayerFile(name);
    return 1;
}

int ozPlayer_AddSeenCutscene(int disc, const char* fileName)
{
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

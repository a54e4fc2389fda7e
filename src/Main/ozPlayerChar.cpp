#include "ozPlayerChar.h"

#include "ozPlayer.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdFloat.h"
#include "stdString.h"
#include "stdWide.h"

#include "vornPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int BIN_FIRST_SAVED = OZPLAYER_BIN_RANK; // the file holds bins 20..34 in order
constexpr int BIN_LAST_SAVED = OZPLAYER_BIN_DARK_TOP;
constexpr float STEP = 6.25f; // a power level's weight in the alignment: 16 levels make 100
constexpr float ALIGNMENT_LIMIT = 100.0f;
constexpr float SINGLE_PLAYER_LEAN = 20.0f;

struct tCharacter
{
    char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
    char model[OZPLAYER_CHAR_FIELD_SIZE];
    char soundClass[OZPLAYER_CHAR_FIELD_SIZE];
    char sideMat[OZPLAYER_CHAR_FIELD_SIZE];
    char tipMat[OZPLAYER_CHAR_FIELD_SIZE];
    int chosen;
};
tCharacter current;

// The four names of a character: the file's key, the field of the current character and the entry's.
using tField = char[OZPLAYER_CHAR_FIELD_SIZE];
const struct
{
    const char* key;
    tField tCharacter::*field;
    tField ozPlayerCharacterEntry::*entryField;
} NAME_LINES[] = {
    {"model", &tCharacter::model, &ozPlayerCharacterEntry::model},
    {"soundclass", &tCharacter::soundClass, &ozPlayerCharacterEntry::soundClass},
    {"sidemat", &tCharacter::sideMat, &ozPlayerCharacterEntry::sideMat},
    {"tipmat", &tCharacter::tipMat, &ozPlayerCharacterEntry::tipMat},
};

float Get(int bin)
{
    return vornPlayer_GetBinAmount(bin);
}

void Set(int bin, float amount)
{
    vornPlayer_SetBinAmount(bin, amount);
}

void SetOpen(int bin, int on)
{
    vornPlayer_SetBinNew(bin, on);
}

// The slot flags word of a bin of the local player (the available flag has no setter of its own).
uint32_t* SlotFlags(int bin)
{
    vornPlayerInfo* local = vornPlayer_GetLocalSlot();
    if (!local || bin < 0 || bin >= VORNPLAYER_BINS) return nullptr;
    return &local->inventory[bin].flags;
}

// What a bin holds for counting stars: a whole number, nothing for a negative or unreadable amount.
int Held(int bin)
{
    return std::max(0, ozPlayer_GetBinInt(bin));
}

// The words of a line as the data-file reader hands them over (lower case), a blank in `words`
// standing for any run of white space, even none; then a number. The end of the number, or null.
const char* Number(const char* line, const char* words, double* value)
{
    if (!line) return nullptr;
    const char* p = line;
    for (const char* w = words; *w; ++w)
    {
        if (*w == ' ')
        {
            while (std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            continue;
        }
        if (*p != *w) return nullptr;
        ++p;
    }
    char* end = nullptr;
    const double number = std::strtod(p, &end);
    if (end == p) return nullptr;
    *value = number;
    return end;
}

// A saved amount, clamped to what its bin can hold and made whole; NaN is no amount.
bool ReadAmount(const char* line, const char* words, float low, float high, float* amount)
{
    double value = 0.0;
    if (!Number(line, words, &value) || std::isnan(value)) return false;
    *amount = std::trunc(static_cast<float>(std::clamp(value, static_cast<double>(low), static_cast<double>(high))));
    return true;
}

float MaxOfBin(int bin)
{
    if (bin == OZPLAYER_BIN_RANK) return static_cast<float>(OZPLAYER_MAX_RANK);
    return static_cast<float>(OZPLAYER_MAX_POWER_LEVEL);
}

// "bin: N value: V": both must be there; the bin number itself is not used.
bool ReadBinLine(float high, float* amount)
{
    double bin = 0.0;
    const char* rest = Number(stdConffile_line, "bin: ", &bin);
    return rest && ReadAmount(rest, " value: ", 0.0f, high, amount);
}

template <size_t N> void CopyNarrow(char (&out)[N], const char* text)
{
    stdString_SafeCopy(out, text ? text : "", N);
}

bool AllInRange(int first, int last, bool (*test)(float))
{
    for (int bin = first; bin <= last; ++bin)
        if (!test(Get(bin))) return false;
    return true;
}

bool Full(float amount)
{
    return amount >= static_cast<float>(OZPLAYER_MAX_POWER_LEVEL);
}

bool Empty(float amount)
{
    return amount <= 0.0f;
}

void SetOpenRange(int first, int last, int on)
{
    for (int bin = first; bin <= last; ++bin)
        SetOpen(bin, on);
}

float SumOf(int first, int last)
{
    float sum = 0.0f;
    for (int bin = first; bin <= last; ++bin)
        sum += Get(bin);
    return sum;
}
} // namespace

int ozPlayer_GetBinInt(int bin)
{
    return truncToInt(Get(bin));
}

void ozPlayer_SetCharacter(const char16_t* name, const char* model, const char* soundClass, const char* sideMat,
                           const char* tipMat)
{
    stdWide_SafeCopy(current.name, name ? name : u"", OZPLAYER_CHAR_FIELD_SIZE);
    CopyNarrow(current.model, model);
    CopyNarrow(current.soundClass, soundClass);
    CopyNarrow(current.sideMat, sideMat);
    CopyNarrow(current.tipMat, tipMat);
    current.chosen = 1;
}

void ozPlayer_SetCharacterName(const char16_t* name)
{
    stdWide_SafeCopy(current.name, name ? name : u"", OZPLAYER_CHAR_FIELD_SIZE);
}

int ozPlayer_GetCharacter(char16_t* outName, char* outModel, char* outSoundClass, char* outSideMat, char* outTipMat)
{
    if (outName) stdWide_SafeCopy(outName, current.name, OZPLAYER_CHAR_FIELD_SIZE);
    if (current.chosen)
    {
        char* outs[] = {outModel, outSoundClass, outSideMat, outTipMat};
        for (size_t i = 0; i < std::size(NAME_LINES); ++i)
            if (outs[i]) stdString_SafeCopy(outs[i], current.*NAME_LINES[i].field, OZPLAYER_CHAR_FIELD_SIZE);
    }
    return current.chosen;
}

void ozPlayer_ClearCharacter()
{
    current = {};
}

int ozPlayer_GetCharacterPath(const char16_t* playerName, const char16_t* characterName, char* path, size_t size)
{
    char folder[OZPLAYER_PATH_SIZE], narrow[OZPLAYER_NAME_SIZE];
    if (!ozPlayer_IsValidName(characterName) || !ozPlayer_GetPlayerFolder(playerName, folder, sizeof folder))
        return 0;
    ozPlayer_NarrowName(narrow, characterName);
    const int written = stdString_Format(path, size, "%s/%s.mpc", folder, narrow);
    return written > 0 && std::strlen(path) + 1 < size;
}

int ozPlayer_ReadCharacterFile(ozPlayerCharacterEntry* entry, const char16_t* playerName,
                               const char16_t* characterName, int withPowers)
{
    // The caller may pass the current name itself.
    char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
    stdWide_SafeCopy(name, characterName ? characterName : u"", OZPLAYER_CHAR_FIELD_SIZE);
    stdWide_SafeCopy(current.name, name, OZPLAYER_CHAR_FIELD_SIZE);
    if (entry) stdWide_SafeCopy(entry->name, name, OZPLAYER_CHAR_FIELD_SIZE);
    char path[OZPLAYER_PATH_SIZE];
    if (!ozPlayer_GetCharacterPath(playerName, name, path, sizeof path) || !stdConffile_Open(path)) return 0;
    double version = 0.0;
    bool ok = stdConffile_ReadLine() && Number(stdConffile_line, "version ", &version) &&
              version == OZPLAYER_CHAR_FILE_VERSION;
    for (const auto& line : NAME_LINES)
    {
        if (!ok) break;
        // One token, no wider than its field. A token ending in a backslash names no file, and written
        // back it would join its line to the next: the file is refused.
        char format[32];
        stdString_Format(format, sizeof format, "%s: %%31s", line.key);
        char word[OZPLAYER_CHAR_FIELD_SIZE] = {};
        ok = stdConffile_ReadLine() && std::sscanf(stdConffile_line, format, word) == 1 &&
             word[std::strlen(word) - 1] != '\\';
        if (ok) CopyNarrow(current.*line.field, word);
    }
    if (!ok)
    {
        stdConffile_Close();
        return 0;
    }
    if (entry)
        for (const auto& line : NAME_LINES)
            CopyNarrow(entry->*line.entryField, current.*line.field);
    if (withPowers) ozPlayer_ReadForcePowers();
    if (entry) entry->rank = ozPlayer_GetForceRank();
    stdConffile_Close();
    current.chosen = 1;
    return 1;
}

int ozPlayer_ReadForcePowers()
{
    // The heading line.
    if (!stdConffile_ReadLine()) return 0;
    for (int bin = BIN_FIRST_SAVED; bin <= BIN_LAST_SAVED; ++bin)
    {
        float amount = 0.0f;
        if (!stdConffile_ReadLine() || !ReadBinLine(MaxOfBin(bin), &amount)) return 0;
        Set(bin, amount);
        SetOpen(bin, 1);
    }
    float stars = 0.0f;
    if (!stdConffile_ReadLine() ||
        !ReadAmount(stdConffile_line, "spendable stars: ", 0.0f, static_cast<float>(OZPLAYER_MAX_STARS), &stars))
        return 0;
    Set(OZPLAYER_BIN_STARS, stars);
    return 1;
}

int ozPlayer_WriteForcePowers()
{
    if (!stdConffile_Printf("\nforcepowers:\n")) return 0;
    for (int bin = BIN_FIRST_SAVED; bin <= BIN_LAST_SAVED; ++bin)
        if (!stdConffile_Printf("bin: %d value: %f\n", bin, static_cast<double>(Get(bin)))) return 0;
    return stdConffile_Printf("spendable stars: %f\n", static_cast<double>(Get(OZPLAYER_BIN_STARS)));
}

int ozPlayer_WriteCharacterFile(const char16_t* playerName, const char16_t* characterName)
{
    // Written beside itself and renamed into place only whole: a full disk leaves the old character.
    char path[OZPLAYER_PATH_SIZE], temporary[OZPLAYER_PATH_SIZE + 8];
    if (!ozPlayer_GetCharacterPath(playerName, characterName, path, sizeof path)) return 0;
    stdString_Format(temporary, sizeof temporary, "%s.tmp", path);
    if (!stdConffile_OpenWrite(temporary)) return 0;
    bool written = stdConffile_Printf("version %d\n", OZPLAYER_CHAR_FILE_VERSION);
    for (const auto& line : NAME_LINES)
        written = written && stdConffile_Printf("%s: %s\n", line.key, current.*line.field);
    written = written && ozPlayer_WriteForcePowers();
    written = stdConffile_CloseWrite() && written;
    if (written && stdFileUtil_Rename(temporary, path)) return 1;
    stdFileUtil_DelFile(temporary);
    STD_REPORT(printWarning, "Cannot write the character file '%s'.\n", path);
    return 0;
}

void ozPlayer_LoadNetCharacter()
{
    ozPlayerCharacterEntry entry{};
    ozPlayer_ReadCharacterFile(&entry, ozPlayer_name, current.name, 1);
    ozPlayer_RefreshPowerAvailability();
    ozPlayer_ComputeAlignment(1);
}

int ozPlayer_GetForceRank()
{
    return ozPlayer_GetBinInt(OZPLAYER_BIN_RANK);
}

void ozPlayer_SetForceRank(int rank)
{
    Set(OZPLAYER_BIN_RANK, static_cast<float>(rank));
}

int ozPlayer_GetAlignmentSide()
{
    return ozPlayer_GetBinInt(OZPLAYER_BIN_SIDE);
}

void ozPlayer_SetAlignmentSide(int side)
{
    Set(OZPLAYER_BIN_SIDE, static_cast<float>(side));
}

float ozPlayer_ComputeAlignment(int characterForm)
{
    const int side = ozPlayer_GetAlignmentSide();
    if (side == OZPLAYER_SIDE_LIGHT) return ALIGNMENT_LIMIT;
    if (side == OZPLAYER_SIDE_DARK) return -ALIGNMENT_LIMIT;
    float a = 0.0f;
    for (int bin = OZPLAYER_BIN_FIRST_DARK; bin < OZPLAYER_BIN_DARK_TOP; ++bin)
        a = a - STEP * Get(bin);
    for (int bin = OZPLAYER_BIN_FIRST_LIGHT; bin < OZPLAYER_BIN_LIGHT_TOP; ++bin)
        a = a + STEP * Get(bin);
    if (!characterForm)
    {
        const float of = Get(OZPLAYER_BIN_DARK_OF);
        if (of > 0.0f)
            a = a - 100.0f * Get(OZPLAYER_BIN_DARK_COUNT) / of + SINGLE_PLAYER_LEAN;
        else
            a = a + SINGLE_PLAYER_LEAN;
    }
    // Script-made amounts may be NaN: such an alignment leans nowhere rather than poisoning the meter.
    if (std::isnan(a)) a = 0.0f;
    a = std::clamp(a, -ALIGNMENT_LIMIT, ALIGNMENT_LIMIT);
    Set(OZPLAYER_BIN_ALIGNMENT, a);
    return a;
}

float ozPlayer_SumAlignment()
{
    return STEP * SumOf(OZPLAYER_BIN_FIRST_LIGHT, OZPLAYER_BIN_LIGHT_TOP - 1) -
           STEP * SumOf(OZPLAYER_BIN_FIRST_DARK, OZPLAYER_BIN_DARK_TOP - 1);
}

int ozPlayer_GetCommittedPath()
{
    const auto some = [](float amount) { return amount > 0.0f; };
    bool dark = false, light = false;
    for (int i = 0; i < 4; ++i)
    {
        dark = dark || some(Get(OZPLAYER_BIN_FIRST_DARK + i));
        light = light || some(Get(OZPLAYER_BIN_FIRST_LIGHT + i));
    }
    if (dark && !light && ozPlayer_ComputeAlignment(0) < 0.0f) return OZPLAYER_SIDE_DARK;
    if (light && !dark && ozPlayer_ComputeAlignment(0) > 0.0f) return OZPLAYER_SIDE_LIGHT;
    return OZPLAYER_SIDE_NONE;
}

void ozPlayer_RefreshPowerAvailability()
{
    for (int bin = OZPLAYER_BIN_FIRST_POWER; bin <= OZPLAYER_BIN_DARK_TOP; ++bin)
    {
        uint32_t* flags = SlotFlags(bin);
        if (!flags) return;
        const bool usable = Get(bin) > 0.0f && (*flags & OZPLAYER_POWER_OPEN);
        *flags = usable ? (*flags | OZPLAYER_POWER_AVAILABLE) : (*flags & ~OZPLAYER_POWER_AVAILABLE);
    }
}

void ozPlayer_OpenPowersForRank(int rank)
{
    SetOpenRange(OZPLAYER_BIN_FIRST_POWER, OZPLAYER_BIN_DARK_TOP, 0);
    if (rank >= 1) SetOpenRange(OZPLAYER_BIN_FIRST_POWER, OZPLAYER_BIN_FIRST_LIGHT - 1, 1);
    // Ranks 4 to 7 open one light and one dark power each; the top powers are never opened here.
    for (int step = 0; step < 4; ++step)
        if (rank >= 4 + step)
        {
            SetOpen(OZPLAYER_BIN_FIRST_LIGHT + step, 1);
            SetOpen(OZPLAYER_BIN_FIRST_DARK + step, 1);
        }
}

void ozPlayer_ClearPowers()
{
    for (int bin = OZPLAYER_BIN_FIRST_POWER; bin <= OZPLAYER_BIN_DARK_TOP; ++bin)
        Set(bin, 0.0f);
}

void ozPlayer_BalanceStars()
{
    // Taken back from the spare stars first, then from the strongest dark and light powers down to
    // the neutral ones.
    static constexpr int TAKE_ORDER[] = {17, 33, 28, 32, 27, 31, 26, 30, 25, 24, 23, 22, 21};
    // A rank beyond the ranks (a script's) is held to them, so the target stays a count of stars.
    const long long target = 3LL * std::clamp(ozPlayer_GetForceRank(), 0, OZPLAYER_MAX_RANK);
    long long total = 0;
    for (int bin : TAKE_ORDER)
        total += Held(bin);
    if (total < target)
    {
        Set(OZPLAYER_BIN_STARS, static_cast<float>(target - total));
        return;
    }
    // Taken a bin at a time rather than a star at a time: the same stars go, however many there are.
    long long excess = total - target;
    for (int bin : TAKE_ORDER)
    {
        if (excess <= 0) break;
        const int held = Held(bin);
        if (held <= 0) continue;
        const long long take = std::min<long long>(excess, held);
        Set(bin, static_cast<float>(held - take));
        excess -= take;
    }
}

int ozPlayer_GrantTopPower()
{
    if (ozPlayer_GetForceRank() != OZPLAYER_MAX_RANK) return 0;
    const int light = OZPLAYER_BIN_FIRST_LIGHT, dark = OZPLAYER_BIN_FIRST_DARK;
    const bool lightFull = AllInRange(light, light + 3, Full), darkFull = AllInRange(dark, dark + 3, Full);
    const bool noLight = AllInRange(light, light + 3, Empty), noDark = AllInRange(dark, dark + 3, Empty);
    const bool noNeutral = AllInRange(OZPLAYER_BIN_FIRST_POWER, OZPLAYER_BIN_FIRST_POWER + 3, Empty);
    int granted = OZPLAYER_SIDE_NONE;
    if (lightFull && noDark && noNeutral)
        granted = OZPLAYER_SIDE_LIGHT;
    else if (darkFull && noLight && noNeutral)
        granted = OZPLAYER_SIDE_DARK;
    const float top = static_cast<float>(OZPLAYER_MAX_POWER_LEVEL);
    Set(OZPLAYER_BIN_LIGHT_TOP, granted == OZPLAYER_SIDE_LIGHT ? top : 0.0f);
    SetOpen(OZPLAYER_BIN_LIGHT_TOP, granted == OZPLAYER_SIDE_LIGHT);
    Set(OZPLAYER_BIN_DARK_TOP, granted == OZPLAYER_SIDE_DARK ? top : 0.0f);
    SetOpen(OZPLAYER_BIN_DARK_TOP, granted == OZPLAYER_SIDE_DARK);
    return granted;
}

void ozPlayer_CloseOppositePowers(int rank)
{
    if (rank < 7) return;
    const float s = ozPlayer_SumAlignment();
    const int light = OZPLAYER_BIN_FIRST_LIGHT, dark = OZPLAYER_BIN_FIRST_DARK;
    SetOpenRange(dark, dark + 3, s <= 0.0f);
    SetOpenRange(light, light + 3, s >= 0.0f);
}

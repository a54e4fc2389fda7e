#pragma once
// The player module's characters and force ranks, kept in a file of their own beside ozPlayer.cpp
// (the functions are the player module's and carry its prefix). A player may own any number of
// multiplayer characters: text files "player\NAME\CHARACTER.mpc" in the player's folder naming the
// model, sound class and saber materials shown in a multiplayer game and the force powers bought for
// it. Beside the files: the current character, and the arithmetic on the local player's force bins
// (rank, spare stars, the powers a rank opens, the top powers and the light/dark alignment).
//
// A character file comes from the player's folder, where anything may have been put: every value read
// is clamped to what the rules give it (rank 0..8, power levels 0..4, spare stars 0..24), every name
// is read to its field's width, and a file is written beside itself and renamed into place only when
// every line went out.

#include "ozPlayer.h" // the rank and side bins

#include <cstddef>
#include <cstdint>

constexpr int OZPLAYER_CHAR_FIELD_SIZE = 32; // 31 characters and a terminator
constexpr int OZPLAYER_CHAR_FILE_VERSION = 1;

// The force bins of the local player.
constexpr int OZPLAYER_BIN_EARNED = 16;      // stars earned in the last level
constexpr int OZPLAYER_BIN_STARS = 17;       // spare stars
constexpr int OZPLAYER_BIN_FIRST_POWER = 21; // 21..24 neutral, 25..28 light, 29 light top
constexpr int OZPLAYER_BIN_FIRST_LIGHT = 25;
constexpr int OZPLAYER_BIN_LIGHT_TOP = 29;
constexpr int OZPLAYER_BIN_FIRST_DARK = 30; // 30..33 dark, 34 dark top
constexpr int OZPLAYER_BIN_DARK_TOP = 34;
constexpr int OZPLAYER_BIN_DARK_COUNT = 72; // 100 x bin 72 / bin 73 lowers the single-player alignment
constexpr int OZPLAYER_BIN_DARK_OF = 73;
constexpr int OZPLAYER_BIN_ALIGNMENT = 75;

constexpr int OZPLAYER_MAX_RANK = 8;
constexpr int OZPLAYER_MAX_POWER_LEVEL = 4;
constexpr int OZPLAYER_MAX_STARS = 3 * OZPLAYER_MAX_RANK; // every star a top rank can hold

// Slot flags of the power bins.
constexpr uint32_t OZPLAYER_POWER_AVAILABLE = 0x4;
constexpr uint32_t OZPLAYER_POWER_OPEN = 0x8;

// The sides of bin 18 and of the committed path.
constexpr int OZPLAYER_SIDE_NONE = 0;
constexpr int OZPLAYER_SIDE_LIGHT = 1;
constexpr int OZPLAYER_SIDE_DARK = 2;

// One character of the character list.
struct ozPlayerCharacterEntry
{
    char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
    char model[OZPLAYER_CHAR_FIELD_SIZE];
    char soundClass[OZPLAYER_CHAR_FIELD_SIZE];
    char unused[OZPLAYER_CHAR_FIELD_SIZE];
    char sideMat[OZPLAYER_CHAR_FIELD_SIZE];
    char tipMat[OZPLAYER_CHAR_FIELD_SIZE];
    int rank;
};
static_assert(sizeof(ozPlayerCharacterEntry) == 228);

// The current character.
void ozPlayer_SetCharacter(const char16_t* name, const char* model, const char* soundClass, const char* sideMat,
                           const char* tipMat);
void ozPlayer_SetCharacterName(const char16_t* name);
// Copies the name always and the four names when a character is chosen (each output 32 wide); the
// chosen flag.
int ozPlayer_GetCharacter(char16_t* outName, char* outModel, char* outSoundClass, char* outSideMat, char* outTipMat);
// Forgets the current character (the program's start).
void ozPlayer_ClearCharacter();

// "<user>/player/PLAYER/CHARACTER.mpc"; 0 when a name fails the name rule or the path does not fit.
int ozPlayer_GetCharacterPath(const char16_t* playerName, const char16_t* characterName, char* path, size_t size);
int ozPlayer_ReadCharacterFile(ozPlayerCharacterEntry* entry, const char16_t* playerName,
                               const char16_t* characterName, int withPowers);
int ozPlayer_WriteCharacterFile(const char16_t* playerName, const char16_t* characterName);
// The force-power block alone, on the open output or input file.
int ozPlayer_WriteForcePowers();
int ozPlayer_ReadForcePowers();
// Before a multiplayer level: the current character's powers into the bins.
void ozPlayer_LoadNetCharacter();

int ozPlayer_GetForceRank();
void ozPlayer_SetForceRank(int rank);
int ozPlayer_GetAlignmentSide();
void ozPlayer_SetAlignmentSide(int side);

// characterForm 0: the single-player alignment; non-zero: a multiplayer character's.
float ozPlayer_ComputeAlignment(int characterForm);
float ozPlayer_SumAlignment();
int ozPlayer_GetCommittedPath();
void ozPlayer_RefreshPowerAvailability();
void ozPlayer_OpenPowersForRank(int rank);
void ozPlayer_ClearPowers();
void ozPlayer_BalanceStars();
int ozPlayer_GrantTopPower();
void ozPlayer_CloseOppositePowers(int rank);

// A bin's amount as a whole number, through the checked conversion (a NaN or an amount beyond an int
// gives INT32_MIN, which every caller treats as nothing held).
int ozPlayer_GetBinInt(int bin);

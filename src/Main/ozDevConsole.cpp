/*
 * Joins the game to the engine's console: it registers commands, keeps a table of hidden ones and
 * shows short message lines on the display. A line typed in the terminal goes to the engine's
 * commands alone, while a chat line is tried against the hidden table first. Messages live in one
 * array; adding or changing one marks its slot, and the screen catches up later. Each frame has to
 * call ozDevConsole_DrawMessages, which expires lines, redraws the strip and erases old copies,
 * before ozDevConsole_BlitMessages, which copies the lines and switches the page that both use.
 */
#include "ozDevConsole.h"

#include "ozEpisode.h"
#include "ozGame.h"
#include "ozGameState.h"
#include "ozCommandLine.h"
#include "ozMain.h"
#include "ozPlayer.h"
#include "ozStrings.h"

#include "vornConsole.h"
#include "vornDevCmd.h"
#include "vornInventory.h"
#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBitmap.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdFmt.h"
#include "stdHashTable.h"
#include "stdString.h"
#include "stdWide.h"

#include "tsCanvas.h"

#include "platConsole.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace
{
ozDevConsoleHooks hooks;
bool started;
bool terminalWindow; // the terminal stands in for the console window
std::deque<std::string> list;

ozDevConsoleLine lines[OZDEVCONSOLE_MAX_LINES];
int lineCount;
// Set when the strip no longer matches the lines' text or order; ozDevConsole_DrawMessages redraws
// the marked rows and clears it.
bool changed;
bool messagesOpen;
tFont* font;
// The lines' text, drawn once when it changes and copied, colour-keyed, to the display each frame
// that needs it: one row of the message font's height per line, filled with the font's transparent
// colour.
tVBuffer* strip;
// The two pages of a double-buffered display take turns; each remembers where every slot's line was
// last copied to it, so that the copy can be erased when the line goes or moves.
int page;
int lastX[OZDEVCONSOLE_MAX_LINES][2];
int lastWidth[OZDEVCONSOLE_MAX_LINES][2];

uint32_t Now()
{
    // Without a host the time stands at 0: lines with a positive expiry stay, while those whose
    // expiry was set to 0 still go at the next Compact.
    return stdCore_host ? stdCore_host->getTimeMs() : 0;
}

// Each byte becomes one character. The unsigned cast keeps a high byte from being sign-extended:
// 0xE9 gives 0x00E9, not 0xFFE9. Null gives an empty string, and text too long for the buffer is
// cut to leave room for the terminator.
void Widen(char16_t* out, const char* text)
{
    int n = 0;
    for (; text && text[n] && n < OZDEVCONSOLE_TEXT_SIZE - 1; ++n)
        out[n] = static_cast<unsigned char>(text[n]);
    out[n] = u'\0';
}

void MarkRedraw(ozDevConsoleLine& line)
{
    // The count is 2 because each of the two pages needs the change once. Element 0 counts the
    // erasures still to do and element 1 the copies. From 2 and 2, the first frame leaves 1 and 1
    // and the second 0 and 0, after which the slot is settled.
    line.redraw[0] = line.redraw[1] = 2;
}

// Drops the lines whose time has come (a line exactly at its expiry among them) and closes the gaps.
void Compact()
{
    const uint32_t now = Now();
    int kept = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        if (lines[i].expiry <= now)
        {
            // A dropped slot is marked even though it may end up past lineCount: the erase pass
            // runs over all slots and takes the old text off both pages.
            MarkRedraw(lines[i]);
            continue;
        }
        // Example: of lines A, B and C, B has expired. C moves to slot 1, slots 1 and 2 are both
        // marked, and lineCount becomes 2. The new slot needs C drawn in its strip row, and the
        // slot C left needs its old copy erased.
        if (kept != i)
        {
            lines[kept] = lines[i];
            MarkRedraw(lines[kept]);
            MarkRedraw(lines[i]);
            changed = true;
        }
        ++kept;
    }
    lineCount = kept;
}

int LineHeight()
{
    if (!font || !font->strip || !font->strip->frames || !font->strip->frames[0]) return 0;
    return static_cast<int>(font->strip->frames[0]->format.height);
}

int Transparent()
{
    return font && font->strip ? font->strip->colorKey : 0;
}

// A rectangle cut to the buffer (a fill is not clipped for us); false when nothing of it is left.
bool Inside(const tVBuffer* buffer, tRect* r)
{
    // The right and bottom edges are taken before x and y are clamped, so that the cut part comes
    // off the size. With x -10 and width 30 the right edge is 20, and the result is x 0 and width
    // 20. A width of 0, as for a slot never copied to a page, gives false.
    const int right = std::min(r->x + r->width, static_cast<int>(buffer->format.width));
    const int bottom = std::min(r->y + r->height, static_cast<int>(buffer->format.height));
    r->x = std::max(r->x, 0);
    r->y = std::max(r->y, 0);
    r->width = right - r->x;
    r->height = bottom - r->y;
    return r->width > 0 && r->height > 0;
}

int Version(vornConsoleCommand*, const char*)
{
    vornConsole_Printf("Oriel Zenith v%d.%d%c %s %s\n", ozProgramVersion.major, ozProgramVersion.minor,
                       ozProgramVersion.release, __DATE__, __TIME__);
    return 1;
}

int Team(vornConsoleCommand*, const char* args)
{
    // A team game: both team flags of the multiplayer game.
    constexpr uint32_t TEAM_GAME = VORNMULTIPLAYER_TEAMS | VORNMULTIPLAYER_AUTO_TEAMS;
    // Outside a team game the command counts as handled and does nothing. A team outside 1 to 4
    // returns 0, and so does text that is no number, since strtol turns it into 0.
    if (!args || !vornMultiplayer_IsMultiplayer() || (vornMultiplayer_gameFlags & TEAM_GAME) != TEAM_GAME) return 1;
    const int team = static_cast<int>(std::strtol(args, nullptr, 10));
    if (team < 1 || team > 4) return 0;
    if (hooks.sendTeamChange) hooks.sendTeamChange(team);
    return 1;
}

// Turning the last of the two timing lines off takes its message line away too: a pinned line stays.
void StatsLineChanged()
{
    if (!ozCommandLine_options.frameRate && !ozCommandLine_options.dispStats) ozDevConsole_RemoveMessage(OZDEVCONSOLE_STATS_ID);
}

int FrameRate(vornConsoleCommand*, const char*)
{
    ozCommandLine_options.frameRate = !ozCommandLine_options.frameRate;
    StatsLineChanged();
    return 1;
}

int DispStats(vornConsoleCommand*, const char*)
{
    ozCommandLine_options.dispStats = !ozCommandLine_options.dispStats;
    StatsLineChanged();
    return 1;
}

int Kill(vornConsoleCommand*, const char*)
{
    if (hooks.damageLocalPlayer) hooks.damageLocalPlayer(200.0f, 1);
    return 1;
}

int EndLevel(vornConsoleCommand*, const char*)
{
    // Only the host of a multiplayer game can end the level this way; for others the command is
    // accepted without effect.
    if (vornMultiplayer_IsMultiplayer() && vornMultiplayer_IsHost() && hooks.sendEndLevel) hooks.sendEndLevel(1);
    return 1;
}

// The hidden commands. Their words live in the program only XORed with one byte, so that reading the
// program's strings does not give them away; a byte with its top bit set never turns a letter into the
// terminator.
constexpr unsigned char HIDDEN_KEY = 0xA5;
constexpr int HIDDEN_WORD_SIZE = VORNCONSOLE_NAME_SIZE;

struct HiddenWord
{
    char bytes[HIDDEN_WORD_SIZE];
};

// Runs at compile time only. The loop stops one byte short of the buffer and the rest stays zero,
// so the result is always terminated. The lookup cuts and converts the typed word in the same way,
// and the two have to stay in step or no word would be found.
consteval HiddenWord Hide(const char* word)
{
    HiddenWord hidden{};
    for (int i = 0; i < HIDDEN_WORD_SIZE - 1 && word[i]; ++i)
        hidden.bytes[i] = static_cast<char>(static_cast<unsigned char>(word[i]) ^ HIDDEN_KEY);
    return hidden;
}

// Force powers and their ranks in the local player's bins.
constexpr int BIN_MANA = 14;
constexpr int BIN_HEALTH_PACK = 60;
constexpr int FIRST_POWER = 21;
constexpr int FIRST_DARK_POWER = 30;
constexpr int LAST_POWER = 34;
constexpr int LIGHT_ONLY_FIRST = 25; // 25..29: the powers of the light path alone
constexpr int MASTER_RANK = 2;
constexpr float MANA_PER_RANK = 50.0f;
constexpr int MAX_LEVEL = 4;
constexpr uint32_t WHOLE_MAP = 0x42;
// The position in the array gives the bin: entry 8, with 500, goes to bin 3 + 8 = 11. Weapons
// loops over the array's size, so a longer table would reach bins past 15.
constexpr float WEAPONS[] = {1, 100, 1, 1, 1, 100, 1, 1, 500, 500, 100, 100, 100}; // bins 3..15
constexpr int FIRST_WEAPON_BIN = 3;
constexpr int FIRST_ITEM_BIN = 40;
constexpr int LAST_ITEM_BIN = 51;

// The level LevelUp last gave. Startup sets it to 0, so the first use gives level 1.
float levelCounter;
tHashTable* hiddenTable;

vornThing* LocalPlayer()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

void ShowText(const char* key)
{
    vornConsole_ShowMessage(ozStrings_GetText(key));
}

// The rank bin stands for the force rank until the characters' rank setter joins.
void SetRank(vornThing* player, int rank)
{
    vornInventory_SetAmount(player, OZPLAYER_BIN_RANK, static_cast<float>(rank));
    // Mana follows the rank: rank 2 gives 100 and rank 8 gives 400.
    vornInventory_SetAmount(player, BIN_MANA, static_cast<float>(rank) * MANA_PER_RANK);
}

// Bins first..last made available (or not) and, when available, set to 1.
void Powers(vornThing* player, int first, int last, bool on)
{
    for (int bin = first; bin <= last; ++bin)
    {
        // Turning a power off changes its availability alone; the amount in the bin stays.
        vornInventory_SetAvailable(player, bin, on ? 1 : 0);
        if (on) vornInventory_SetAmount(player, bin, 1.0f);
    }
}

// Every hidden command does nothing in a multiplayer game; the rest need the local player.
template <void (*Effect)(vornThing* player)>
int OnPlayer(vornConsoleCommand*, const char*)
{
    if (vornMultiplayer_IsMultiplayer()) return 1;
    vornThing* player = LocalPlayer();
    if (!player) return 0;
    Effect(player);
    return 1;
}

// The same multiplayer guard for handlers that already have the console's signature; the command
// record and arguments pass through unchanged.
template <vornConsoleHandler Engine>
int Single(vornConsoleCommand* command, const char* args)
{
    return vornMultiplayer_IsMultiplayer() ? 1 : Engine(command, args);
}

int Warp(vornConsoleCommand* command, const char* args)
{
    float position[3];
    // The numbers are read only to check that there are three; the engine's command gets the
    // original text. An argument of "1 2" yields two numbers and is refused.
    if (!args || std::sscanf(args, "%f %f %f", &position[0], &position[1], &position[2]) != 3) return 0;
    return vornDevCmd_Warp(command, args);
}

int FinishLevel(vornConsoleCommand*, const char*)
{
    return ozGameState_EndLevel(1);
}

void Weapons(vornThing* player)
{
    for (int i = 0; i < static_cast<int>(std::size(WEAPONS)); ++i)
        vornInventory_SetAmount(player, FIRST_WEAPON_BIN + i, WEAPONS[i]);
    ShowText("GAME_ALLWEAPONS");
}

void Items(vornThing* player)
{
    for (int bin = FIRST_ITEM_BIN; bin <= LAST_ITEM_BIN; ++bin)
    {
        vornInventory_SetAvailable(player, bin, 1);
        vornInventory_SetAmount(player, bin, bin == FIRST_ITEM_BIN ? 9.0f : 1.0f);
    }
    ShowText("GAME_ALLITEMS");
}

void LightPath(vornThing* player)
{
    // The result is powers 21 to 29 available and 30 to 34 not. DarkPath leaves 21 to 24 and 30 to
    // 34 available and takes 25 to 29 away, so bins 21 to 24 belong to both paths.
    SetRank(player, MASTER_RANK);
    Powers(player, FIRST_POWER, FIRST_DARK_POWER - 1, true);
    Powers(player, FIRST_DARK_POWER, LAST_POWER, false);
    ShowText("GAME_LIGHTMASTER");
}

void DarkPath(vornThing* player)
{
    SetRank(player, MASTER_RANK);
    Powers(player, FIRST_POWER, LIGHT_ONLY_FIRST - 1, true);
    Powers(player, FIRST_DARK_POWER, LAST_POWER, true);
    Powers(player, LIGHT_ONLY_FIRST, FIRST_DARK_POWER - 1, false);
    ShowText("GAME_DARKMASTER");
}

void BothPaths(vornThing* player)
{
    SetRank(player, MASTER_RANK);
    Powers(player, FIRST_POWER, LAST_POWER, true);
    ShowText("GAME_UBERORIEL");
}

void LevelUp(vornThing* player)
{
    levelCounter += 1.0f;
    // The level runs 1, 2, 3, 4 and then 1 again. Level 3 sets rank 6, 300 mana and an amount of 3
    // in each power bin. The bins' availability is not touched here.
    if (levelCounter > static_cast<float>(MAX_LEVEL)) levelCounter = 1.0f;
    SetRank(player, 2 * static_cast<int>(levelCounter));
    for (int bin = FIRST_POWER; bin <= LAST_POWER; ++bin)
        vornInventory_SetAmount(player, bin, levelCounter);
    ShowText("GAME_LEVELUP");
}

void Heal(vornThing* player)
{
    player->actor.health = player->actor.maxHealth;
    vornInventory_SetAmount(player, BIN_HEALTH_PACK, 200.0f);
    ShowText("GAME_HEAL");
}

int WholeMap(vornConsoleCommand*, const char*)
{
    if (vornMultiplayer_IsMultiplayer()) return 1;
    // Each use flips both bits, so a second use restores the map flags. No player is involved,
    // which is why this handler checks for multiplayer itself instead of going through OnPlayer.
    vornMode_block.mapModeFlags ^= WHOLE_MAP;
    ShowText("GAME_ALLMAP");
    return 1;
}

void Mana(vornThing* player)
{
    vornInventory_SetAmount(player, BIN_MANA, 400.0f);
    ShowText("GAME_MANA");
}

// Only a level the episode has: an unknown number would start the current entry over.
int JumpToLevel(vornConsoleCommand*, const char* args)
{
    if (vornMultiplayer_IsMultiplayer()) return 1;
    int level = 0;
    if (!args || std::sscanf(args, "%d", &level) != 1 || !ozEpisode_current.entries) return 0;
    for (int i = 0; i < ozEpisode_current.count; ++i)
        if (ozEpisode_current.entries[i].level == level) return ozGameState_JumpToLevel(level) ? 1 : 0;
    return 0;
}

struct Hidden
{
    HiddenWord word;
    vornConsoleCommand record;
};
// A handler receives its own record, so one function can serve several entries:
// vornDevCmd_ToggleFlag appears three times with a different text and number. The number of
// entries has to match OZDEVCONSOLE_HIDDEN_COUNT: too many do not compile, and too few leave blank
// records to be registered.
std::array<Hidden, OZDEVCONSOLE_HIDDEN_COUNT> hidden = {{
    {Hide("nobrains"), {"Disable AI", Single<vornDevCmd_ToggleFlag>, 0}},
    {Hide("wings"), {"", Single<vornDevCmd_Fly>, 0}},
    {Hide("ironskin"), {"Invul", Single<vornDevCmd_ToggleFlag>, 5}},
    {Hide("blink"), {"", Single<Warp>, 0}},
    {Hide("useitem"), {"", Single<vornDevCmd_Activate>, 0}},
    {Hide("treacle"), {"Slowmo", Single<vornDevCmd_ToggleFlag>, 7}},
    {Hide("tostart"), {"", Single<vornDevCmd_Jump>, 0}},
    {Hide("finish"), {"", Single<FinishLevel>, 0}},
    {Hide("arsenal"), {"", OnPlayer<Weapons>, 0}},
    {Hide("pockets"), {"", OnPlayer<Items>, 0}},
    {Hide("dawn"), {"", OnPlayer<LightPath>, 0}},
    {Hide("dusk"), {"", OnPlayer<DarkPath>, 0}},
    {Hide("twilight"), {"", OnPlayer<BothPaths>, 0}},
    {Hide("ascend"), {"", OnPlayer<LevelUp>, 0}},
    {Hide("mend"), {"", OnPlayer<Heal>, 0}},
    {Hide("cartograph"), {"", WholeMap, 0}},
    {Hide("wellspring"), {"", OnPlayer<Mana>, 0}},
    {Hide("golevel"), {"", JumpToLevel, 0}},
}};

void RegisterHidden()
{
    hiddenTable = stdHashTable_New(OZDEVCONSOLE_HIDDEN_TABLE);
    if (!hiddenTable) return;
    // The table hands back addresses of records inside the static array, so they stay valid for as
    // long as the table is used.
    for (Hidden& h : hidden)
        stdHashTable_Add(hiddenTable, h.word.bytes, &h.record);
}
} // namespace

void ozDevConsole_SetHooks(const ozDevConsoleHooks* table)
{
    // The hooks are copied, so the caller need not keep its table. Null puts back an empty one,
    // and the commands here test a hook before calling it.
    hooks = table ? *table : ozDevConsoleHooks{};
}

const ozDevConsoleHooks* ozDevConsole_GetHooks()
{
    return &hooks;
}

int ozDevConsole_Startup()
{
    terminalWindow = ozCommandLine_options.devMode && ozCommandLine_options.windowGUI;
    list.clear();
    // On failure started is not set and nothing further is registered.
    if (!vornConsole_Startup(VORNCONSOLE_GAME_COMMANDS)) return 0;
    vornConsole_OpenLog(VORNCONSOLE_GAME_LOG_LINES);
    vornConsole_RegisterCommand(Version, "version", 0);
    vornConsole_RegisterCommand(Team, "team", 0);
    vornConsole_RegisterCommand(FrameRate, "framerate", 0);
    vornConsole_RegisterCommand(DispStats, "dispstats", 0);
    vornConsole_RegisterCommand(Kill, "kill", 0);
    vornConsole_RegisterCommand(EndLevel, "endlevel", 0);
    RegisterHidden();
    levelCounter = 0.0f;
    ozDevConsole_ClearMessages();
    started = true;
    return 1;
}

void ozDevConsole_Shutdown()
{
    if (!started) return;
    if (hiddenTable) stdHashTable_Free(hiddenTable);
    hiddenTable = nullptr;
    vornConsole_CloseLog();
    vornConsole_Shutdown();
    terminalWindow = false;
    list.clear();
    started = false;
}

void ozDevConsole_Idle()
{
    if (!terminalWindow) return;
    char line[OZDEVCONSOLE_INPUT_SIZE + 1];
    while (platConsole_ReadLine(line, sizeof line))
        ozDevConsole_RunTyped(line);
}

int ozDevConsole_RunHiddenCommand(const char* line)
{
    if (!line || !hiddenTable) return 0;
    char text[OZDEVCONSOLE_TEXT_SIZE];
    // The work is done on a copy because the line is lower-cased and cut in place. The argument is
    // therefore lower-cased too.
    stdString_SafeCopy(text, line, sizeof text);
    for (char* c = text; *c; ++c)
        *c = stdString_LowerChar(*c);
    constexpr const char* WORD_SEPARATORS = ", \t\n\r";
    char* word = text + std::strspn(text, WORD_SEPARATORS);
    const size_t length = std::strcspn(word, WORD_SEPARATORS);
    if (!length) return 0;
    // The argument starts after the single separator that ends the word. For "golevel 3" the word
    // has 7 characters and rest points at "3"; for "golevel" alone word[length] is the terminator
    // and rest is null, which avoids stepping past the end of the text.
    char* rest = word[length] ? word + length + 1 : nullptr;
    char key[HIDDEN_WORD_SIZE] = {};
    for (size_t i = 0; i < length && i < HIDDEN_WORD_SIZE - 1; ++i)
        key[i] = static_cast<char>(static_cast<unsigned char>(word[i]) ^ HIDDEN_KEY);
    auto* record = static_cast<vornConsoleCommand*>(stdHashTable_Find(hiddenTable, key));
    if (!record) return 0;
    // The argument: the next piece of the line up to a line end.
    const char* args = nullptr;
    if (rest)
    {
        rest += std::strspn(rest, "\n\r");
        rest[std::strcspn(rest, "\n\r")] = '\0';
        // Nothing but line ends after the word counts as no argument, and the handler gets null.
        if (*rest) args = rest;
    }
    // The handler's own result is dropped: 1 means that the word was known, so
    // ozDevConsole_RunChatLine does not pass a failed hidden command on to the engine.
    record->handler(record, args);
    return 1;
}

int ozDevConsole_RunChatLine(const char* line)
{
    return ozDevConsole_RunHiddenCommand(line) ? 1 : vornConsole_Exec(line);
}

int ozDevConsole_RunTyped(const char* line)
{
    if (!line) return 0;
    char text[OZDEVCONSOLE_INPUT_SIZE + 1];
    stdString_SafeCopy(text, line, sizeof text);
    const size_t length = std::strlen(text);
    // One carriage return left at the end of the line is removed, so that it reaches neither the
    // echo nor the command.
    if (length && text[length - 1] == '\r') text[length - 1] = '\0';
    vornConsole_Print(stdFmt_String(">%s", text).c_str());
    return vornConsole_Exec(text);
}

int ozDevConsole_GetListCount()
{
    return static_cast<int>(list.size());
}

const char* ozDevConsole_GetListLine(int index)
{
    // The pointer refers to the stored string and is good only until that line is pushed out or
    // the list is cleared.
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].c_str() : nullptr;
}

void ozDevConsole_Print(const char* text)
{
    if (!text) return;
    char16_t wide[OZDEVCONSOLE_TEXT_SIZE];
    Widen(wide, text);
    ozDevConsole_AddMessage(wide);
    // The message line above is made in either case; the list and the terminal take the text only
    // when the terminal is in use. They get it whole, while the message line is cut to its buffer.
    if (!terminalWindow) return;
    list.emplace_back(text);
    if (list.size() > OZDEVCONSOLE_LIST_LINES) list.pop_front();
    std::string out = text;
    if (out.empty() || out.back() != '\n') out += '\n';
    platConsole_Print(out.c_str());
}

int ozDevConsole_AddMessage(const char16_t* text)
{
    if (lineCount == OZDEVCONSOLE_MAX_LINES)
    {
        // Room for the new line: the oldest plain line goes (the first line when every line is pinned).
        int victim = 0;
        for (int i = 0; i < lineCount; ++i)
            if (lines[i].expiry != OZDEVCONSOLE_PINNED)
            {
                victim = i;
                break;
            }
        // An expiry of 0 is never later than the current time, so the Compact that follows removes
        // the victim. This guarantees a free slot at lineCount below.
        lines[victim].expiry = 0;
    }
    Compact();
    ozDevConsoleLine& line = lines[lineCount];
    // The old width is carried over the reset; ozDevConsole_DrawMessages measures the new text
    // when it draws the row.
    const int width = line.width;
    line = ozDevConsoleLine{};
    line.width = width;
    stdWide_SafeCopy(line.text, text ? text : u"", OZDEVCONSOLE_TEXT_SIZE);
    line.expiry = Now() + OZDEVCONSOLE_SHOW_MS;
    MarkRedraw(line);
    changed = true;
    // The index holds only until a later Compact moves the lines, so ozDevConsole_SetMessage uses
    // it at once.
    return lineCount++;
}

void ozDevConsole_SetMessage(int id, const char16_t* text)
{
    if (!text) text = u"";
    for (int i = 0; i < lineCount; ++i)
        if (lines[i].id == id)
        {
            // Unchanged text marks nothing, so a caller may set the same message every frame
            // without causing a redraw. The line keeps its slot and its expiry.
            if (stdWide_Compare(lines[i].text, text) != 0)
            {
                stdWide_SafeCopy(lines[i].text, text, OZDEVCONSOLE_TEXT_SIZE);
                MarkRedraw(lines[i]);
                changed = true;
            }
            return;
        }
    const int index = ozDevConsole_AddMessage(text);
    lines[index].id = id;
    lines[index].expiry = OZDEVCONSOLE_PINNED;
}

void ozDevConsole_SetMessageAscii(int id, const char* text)
{
    char16_t wide[OZDEVCONSOLE_TEXT_SIZE];
    Widen(wide, text);
    ozDevConsole_SetMessage(id, wide);
}

void ozDevConsole_RemoveMessage(int id)
{
    for (int i = 0; i < lineCount; ++i)
        if (lines[i].id == id)
        {
            // The line is only made to expire. It still counts and can be read until the next
            // Compact takes it out and marks its slot for erasing.
            lines[i].expiry = 0;
            return;
        }
}

int ozDevConsole_GetLineCount()
{
    return lineCount;
}

const ozDevConsoleLine* ozDevConsole_GetLine(int index)
{
    return index >= 0 && index < lineCount ? &lines[index] : nullptr;
}

void ozDevConsole_ClearMessages()
{
    for (ozDevConsoleLine& line : lines)
        line = ozDevConsoleLine{};
    lineCount = 0;
    changed = false;
}

int ozDevConsole_OpenMessages()
{
    if (messagesOpen) return 0;
    // Lines added before the messages are opened are discarded.
    lineCount = 0;
    // The head-up display's message font; the display's depth picks the 8-bit or the 16-bit one.
    const tVBuffer* screen = ozGame_GetDrawBuffer();
    const bool eightBit = !screen || screen->format.colorFormat.bitsPerPixel <= 8;
    font = stdFont_Load(eightBit ? "ui\\sft\\msgFont.sft" : "ui\\sft\\msgFont16.sft", 0, 0);
    const int height = LineHeight();
    // Without a screen or a font there is no strip. Opening still succeeds, and the strip drawing
    // and the copying are skipped because both check for it.
    if (screen && height > 0)
    {
        tVideoFormat format = screen->format;
        format.height = OZDEVCONSOLE_MAX_LINES * height;
        strip = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
        if (strip)
        {
            stdDisplay_VBufferFill(strip, Transparent(), nullptr);
            stdDisplay_VBufferSetColorKey(strip, Transparent());
        }
    }
    page = 0;
    for (int slot = 0; slot < OZDEVCONSOLE_MAX_LINES; ++slot)
        lastX[slot][0] = lastX[slot][1] = lastWidth[slot][0] = lastWidth[slot][1] = 0;
    messagesOpen = true;
    return 1;
}

void ozDevConsole_CloseMessages()
{
    if (strip) stdDisplay_VBufferFree(strip);
    strip = nullptr;
    if (font) stdFont_Free(font);
    font = nullptr;
    messagesOpen = false;
}

void ozDevConsole_DrawMessages()
{
    Compact();
    const int height = LineHeight();
    if (strip && changed && height > 0)
    {
        const int stripWidth = static_cast<int>(strip->format.width);
        for (int i = 0; i < lineCount; ++i)
        {
            ozDevConsoleLine& line = lines[i];
            // Element 1 is still set from the marking, since the loop below has not yet counted
            // this frame. Rows that did not change keep what the strip already holds.
            if (!line.redraw[1]) continue;
            // The whole row: a line moved up from below leaves nothing of the row's last text behind.
            tRect row{0, i * height, stripWidth, height};
            stdDisplay_VBufferFill(strip, Transparent(), &row);
            line.width = stdFont_Draw(strip, font, 0, i * height, stripWidth, line.text, 0);
        }
    }
    changed = false;
    tVBuffer* screen = ozGame_GetDrawBuffer();
    const tsCanvas* view = ozGame_GetCanvas();
    // All slots are visited, not just those in use, because a line that went leaves its old copy
    // in a slot past lineCount.
    for (int slot = 0; slot < OZDEVCONSOLE_MAX_LINES; ++slot)
    {
        ozDevConsoleLine& line = lines[slot];
        if (!line.redraw[0]) continue;
        // The last copy on this page goes, unless the world drawn over it this frame covers it.
        const int y = 4 + slot * height;
        const bool covered = view && y >= view->y1 && lastX[slot][page] >= view->x1;
        tRect last{lastX[slot][page], y, lastWidth[slot][page], height};
        if (screen && height > 0 && !covered && Inside(screen, &last))
            stdDisplay_VBufferFill(screen, OZGAME_FILL_COLOR, &last);
        // The copies owed are set from the erasures before this frame's erasure is counted off.
        // The page just erased therefore gets its copy in ozDevConsole_BlitMessages.
        line.redraw[1] = line.redraw[0];
        --line.redraw[0];
    }
}

void ozDevConsole_BlitMessages()
{
    tVBuffer* screen = ozGame_GetDrawBuffer();
    const int height = LineHeight();
    if (!messagesOpen || !strip || !screen || height <= 0) return;
    const int modeWidth = static_cast<int>(screen->format.width);
    const tsCanvas* view = ozGame_GetCanvas();
    const int viewTop = view ? view->y1 : 0;
    for (int i = 0; i < lineCount; ++i)
    {
        ozDevConsoleLine& line = lines[i];
        // With a row height of 12 and a view starting at 40, slot 2 spans 28 to 40 and counts as
        // beside the view; slot 3 starts at 40 and is copied every frame.
        const int y = 4 + i * height;
        // A line over the 3-D view is drawn again every frame, as the view is; one beside it only
        // until both pages show its change.
        if (y + height <= viewTop && !line.redraw[1]) continue;
        // Centres the line: a width of 200 on a 640 screen gives x 220. A line wider than the
        // screen starts at 0 instead of at a negative x.
        const int x = (modeWidth - line.width) / 2 > 0 ? (modeWidth - line.width) / 2 : 0;
        const tRect row{0, i * height, line.width, height};
        stdDisplay_VBufferCopy(screen, strip, x, y, &row, STDDISPLAY_COPY_KEYED);
        // The place is stored for this page alone, since the other page may still show the line
        // elsewhere. The next erase on this page relies on it.
        lastX[i][page] = x;
        lastWidth[i][page] = line.width;
        if (line.redraw[1] > 0) --line.redraw[1];
    }
    // The page switches only when the copying ran; the early return above leaves it as it is.
    page ^= 1;
}

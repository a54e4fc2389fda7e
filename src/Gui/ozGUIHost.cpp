/*
 * Lets the player set up a multiplayer game and hands the choices back as a record. ozGUIHost_Show
 * fills the text buffers and check boxes from the kept settings, lists episodes and levels, and
 * loops until there is a playable choice or the player leaves; Fill then clamps the input and
 * stores it both in the record and in the kept settings. Those settings live in
 * ozMain_hostSettings and keptName, which ozGUIHost_Startup reads from the registry and
 * ozGUIHost_Shutdown writes back. Choosing another episode rebuilds the level list through the
 * game services, so the two lists have to stay in step.
 */
#include "ozGUIHost.h"

#include "ozGUI.h"
#include "ozGUISingle.h"
#include "ozMain.h"
#include "ozPlayer.h"

#include "stdComm.h"
#include "stdFmt.h"
#include "stdRegistry.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr int BM_LEFT = 33;
constexpr int BM_RIGHT = 34;
constexpr int LEVEL_LIST_CAPACITY = 10;
constexpr int EPISODE_TYPE_MULTI = 14;
constexpr int RANK_TEXT_SIZE = 128;
// The capacities count characters without the terminator; the buffers below are one longer.
constexpr int NAME_CAPACITY = 16;
constexpr int NUMBER_CAPACITY = 4;
constexpr int PLAYERS_CAPACITY = 3;
constexpr int PERIOD_CAPACITY = 32;
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

int RankButton(tMenuElement* e, tMenuScreen* screen, int, int, int);
int EpisodeChosen(tMenuElement* e, tMenuScreen* screen, int a, int b, int c);

// Positions in hostElements. No check ties the two together, so an element added to one has to be
// added at the same place in the other.
enum : int
{
    H_HINT,
    H_TITLE,
    H_NAME_LABEL,
    H_NAME,
    H_PLAYERS_LABEL,
    H_PLAYERS,
    H_SCORE_CHECK,
    H_SCORE,
    H_TIME_CHECK,
    H_TIME,
    H_TEAMS,
    H_SINGLE_LEVEL,
    H_RANK_LABEL,
    H_RANK,
    H_RANK_DOWN,
    H_RANK_UP,
    H_PASSWORD_LABEL,
    H_PASSWORD,
    H_EPISODE_LABEL,
    H_EPISODES,
    H_LEVEL_LABEL,
    H_LEVELS,
    H_ADVANCED,
    H_OK,
    H_CANCEL,
};

char16_t nameBuffer[NAME_CAPACITY + 1];
char16_t playersBuffer[PLAYERS_CAPACITY + 1];
char16_t scoreBuffer[NUMBER_CAPACITY + 1];
char16_t timeBuffer[NUMBER_CAPACITY + 1];
char16_t passwordBuffer[NAME_CAPACITY + 1];
char16_t periodBuffer[PERIOD_CAPACITY + 1];
char16_t rankText[RANK_TEXT_SIZE];
// The name of the last game accepted here, offered again next time. While it is empty, a default
// name is built from the player's name.
char16_t keptName[OZGUIHOST_NAME_SIZE];

constexpr tMenuElement Label(const char* key, tRect rect)
{
    return {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = rect, .visible = 1, .textKey = key};
}
// The box edits the caller's buffer in place, and its value field carries the capacity rather than
// a number being shown.
constexpr tMenuElement Box(char16_t* buffer, int capacity, tRect rect)
{
    return {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = buffer, .value = capacity, .rect = rect, .visible = 1};
}
constexpr tMenuElement Check(const char* key, const char* hint, tRect rect)
{
    return {.kind = STDMENU_CHECKBOX, .font = 0, .rect = rect, .visible = 1, .textKey = key, .hintKey = hint};
}
constexpr tMenuElement Button(int id, const char* key, tRect rect, const char* hint = nullptr)
{
    return {.kind = STDMENU_TEXTBUTTON, .id = id, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = rect, .visible = 1,
            .textKey = key, .hintKey = hint};
}

tMenuElement hostElements[] = {
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 6, .value = OZGUI_ALIGN_BOTH, .rect = {20, 20, 600, 40}, .visible = 1,
     .textKey = "GUI_MULTIPLAYER"},
    Label("GUI_GAMENAME", {20, 80, 270, 40}),
    Box(nameBuffer, NAME_CAPACITY, {20, 125, 270, 20}),
    Label("GUI_MAXPLAYERS", {20, 155, 200, 40}),
    Box(playersBuffer, PLAYERS_CAPACITY, {225, 160, 65, 20}),
    Check("GUI_SCORELIMIT", "GUI_SCORELIMIT_HINT", {20, 190, 200, 40}),
    Box(scoreBuffer, NUMBER_CAPACITY, {225, 195, 65, 20}),
    Check("GUI_TIMELIMIT", "GUI_TIMELIMIT_HINT", {20, 225, 200, 40}),
    Box(timeBuffer, NUMBER_CAPACITY, {225, 230, 65, 20}),
    Check("GUI_TEAMMODE", "GUI_TEAMMODE_HINT", {20, 260, 200, 40}),
    Check("GUI_SINGLELEVEL", "GUI_SINGLELEVEL_HINT", {20, 295, 200, 40}),
    Label("GUI_MAXSTARS", {310, 80, 150, 40}),
    {.kind = STDMENU_TEXT, .font = 0, .text = rankText, .value = OZGUI_ALIGN_MIDDLE, .rect = {375, 120, 120, 30},
     .visible = 1},
    {.kind = STDMENU_PICBUTTON, .id = 1, .value = BM_LEFT, .rect = {310, 120, 30, 30}, .visible = 1,
     .activate = RankButton},
    {.kind = STDMENU_PICBUTTON, .id = 2, .value = BM_RIGHT, .rect = {340, 120, 30, 30}, .visible = 1,
     .activate = RankButton},
    Label("GUINET_PASSWORD", {20, 340, 270, 40}),
    Box(passwordBuffer, NAME_CAPACITY, {20, 380, 270, 20}),
    Label("GUI_CHOOSEEPISODE", {310, 150, 240, 20}),
    {.kind = STDMENU_LISTBOX, .id = 0, .font = 0, .rect = {310, 175, 320, 80}, .visible = 1,
     .activate = EpisodeChosen, .pictures = ARROWS},
    Label("GUI_CHOOSELEVEL", {310, 265, 260, 20}),
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {310, 290, 320, 110}, .visible = 1, .pictures = ARROWS},
    Button(OZGUIHOST_ADVANCED, "GUI_ADVANCED", {220, 430, 200, 40}, "GUI_ADVANCED_HINT"),
    Button(1, "GUI_OK", {420, 430, 200, 40}),
    Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.kind = STDMENU_END},
};

enum : int
{
    A_HINT,
    A_TITLE,
    A_LABEL,
    A_PERIOD,
    A_OK,
    A_CANCEL,
};
tMenuElement advancedElements[] = {
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 6, .value = OZGUI_ALIGN_BOTH, .rect = {20, 20, 600, 40}, .visible = 1,
     .textKey = "GUI_MULTIPLAYER"},
    Label("GUI_TICKRATE", {70, 230, 200, 40}),
    Box(periodBuffer, PERIOD_CAPACITY, {280, 240, 50, 20}),
    Button(1, "GUI_OK", {420, 430, 200, 40}),
    Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.kind = STDMENU_END},
};

tMenuScreen hostScreen, advancedScreen;
tMenuList episodeList, levelList;

void SetRankText()
{
    ozGUIHost_RankText(ozMain_hostSettings.maxRank, rankText, RANK_TEXT_SIZE);
}

// The extra one makes room for the terminator, matching how the buffers are declared.
void SetNumber(char16_t* buffer, int capacity, int value)
{
    stdFmt_Format(buffer, static_cast<size_t>(capacity + 1), u"%d", value);
}

// The levels of the chosen episode, or the one row that says it has none.
void ListLevels()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    // A row's data is a pointer to its episode. A row without text ends the list and carries none,
    // so the text is tested before the data is used.
    const tMenuListItem* item = stdMenu_ListGetItem(&episodeList, hostElements[H_EPISODES].value);
    const auto* episode = item && item->text ? reinterpret_cast<const ozGUIEpisode*>(item->data) : nullptr;
    // The tests run left to right: both services must exist, and the episode is mounted before it
    // is loaded. A failure at any point falls through to the row saying there are no levels.
    if (episode && services->mountEpisode && services->loadEpisode && services->mountEpisode(episode->name) &&
        services->loadEpisode())
    {
        ozGUISingle_ListLevels(&levelList, &hostElements[H_LEVELS], 0, episode->name);
        return;
    }
    ozGUISingle_FreeLevels(&levelList);
    // The data of 0 makes ChosenLevel answer null for this row, which keeps ozGUIHost_Show from
    // accepting it. The entry without text after it ends the list.
    stdMenu_ListAddText(&levelList, ozGUI_GetText("GUI_NO_LEVELS_IN_EPISODE"), 0);
    stdMenu_ListAddText(&levelList, nullptr, 0);
    stdMenu_ListAttach(&hostElements[H_LEVELS], &levelList);
    // The old selection could lie beyond the single row that is left.
    hostElements[H_LEVELS].value = 0;
}

int EpisodeChosen(tMenuElement* e, tMenuScreen* screen, int, int, int)
{
    ListLevels();
    // The list is rebuilt in any case, but drawn only when there is a screen and an open display.
    if (screen && ozGUI_IsDisplayOpen()) stdMenu_RedrawElement(&hostElements[H_LEVELS], screen, 1);
    (void)e;
    return 0;
}

// The left arrow has id 1 and lowers the rank; the other raises it, and both stop at the ends of
// the range. The kept setting is changed at once, unlike the text boxes, which are read only when
// the game is accepted.
int RankButton(tMenuElement* e, tMenuScreen* screen, int, int, int)
{
    int& rank = ozMain_hostSettings.maxRank;
    rank = std::clamp(rank + (e->id == 1 ? -1 : 1), 0, OZGUIHOST_MAX_RANK);
    SetRankText();
    stdMenu_RedrawElement(&hostElements[H_RANK], screen, 1);
    return 0;
}

void RunAdvanced()
{
    SetNumber(periodBuffer, PERIOD_CAPACITY, ozMain_hostSettings.tickRate);
    // Leaving by anything but OK keeps the old period and session flags.
    if (stdMenu_RunScreen(&advancedScreen) != 1) return;
    ozMain_hostSettings.sessionFlags = 0;
    // An empty or unreadable box counts as 0 and is then brought into the allowed range.
    ozMain_hostSettings.tickRate =
        std::clamp(ozGUIHost_ReadNumber(periodBuffer), OZGUIHOST_MIN_PERIOD, OZGUIHOST_MAX_PERIOD);
}

// The chosen level's file; null while the level list holds only its "no levels" row.
const char* ChosenLevel()
{
    const tMenuListItem* item = stdMenu_ListGetItem(&levelList, hostElements[H_LEVELS].value);
    return item && item->text ? reinterpret_cast<const char*>(item->data) : nullptr;
}

// The pointer belongs to the list's row, so it must be used before the lists are freed.
const ozGUIEpisode* ChosenEpisode()
{
    const tMenuListItem* item = stdMenu_ListGetItem(&episodeList, hostElements[H_EPISODES].value);
    return item && item->text ? reinterpret_cast<const ozGUIEpisode*>(item->data) : nullptr;
}

// Turns the screen's contents into the record. Each clamped number also goes into the kept
// settings, so the next visit starts from what was really used rather than from what was typed.
void Fill(ozGUIHostSettings* record, const ozGUIEpisode* episode, const char* level)
{
    tOzHostSettings& kept = ozMain_hostSettings;
    uint32_t flags = 0;
    stdWide_SafeCopy(record->gameName, nameBuffer, OZGUIHOST_NAME_SIZE);
    // The session name carries its fields separated by ':': a colon of the user's would split it.
    for (char16_t& c : record->gameName)
        if (c == u':') c = u'-';
    // Copied after the colons are replaced, so the remembered name is the one the session gets.
    stdWide_SafeCopy(keptName, record->gameName, OZGUIHOST_NAME_SIZE);
    stdString_SafeCopy(record->episode, episode->name, sizeof record->episode);
    stdString_SafeCopy(record->levelFile, level, sizeof record->levelFile);
    kept.maxPlayers = std::clamp(ozGUIHost_ReadNumber(playersBuffer), OZGUIHOST_MIN_PLAYERS, OZGUIHOST_MAX_PLAYERS);
    record->maxPlayers = kept.maxPlayers;
    record->maxRank = kept.maxRank;
    // Clamped in minutes before the multiplication, so a huge typed number cannot overflow the
    // product.
    kept.timeLimit = std::clamp(ozGUIHost_ReadNumber(timeBuffer), OZGUIHOST_MIN_MINUTES, OZGUIHOST_MAX_MINUTES) *
                     OZGUIHOST_MINUTE_MS;
    record->timeLimit = kept.timeLimit;
    // The limit's value is stored even when its box is not ticked; the flag alone says whether it
    // applies, and the number is still there when the limit is switched on later.
    if (hostElements[H_TIME_CHECK].value) flags |= OZGUIHOST_FLAG_TIME_LIMIT;
    kept.scoreLimit = std::clamp(ozGUIHost_ReadNumber(scoreBuffer), 0, OZGUIHOST_MAX_SCORE);
    record->scoreLimit = kept.scoreLimit;
    if (hostElements[H_SCORE_CHECK].value) flags |= OZGUIHOST_FLAG_SCORE_LIMIT;
    if (hostElements[H_SINGLE_LEVEL].value) flags |= OZGUIHOST_FLAG_SINGLE_LEVEL;
    if (hostElements[H_TEAMS].value) flags |= OZGUIHOST_FLAG_TEAMS;
    stdWide_SafeCopy(record->password, passwordBuffer, OZGUIHOST_NAME_SIZE);
    record->updatePeriod = kept.tickRate;
    record->sessionFlags = kept.sessionFlags;
    record->gameFlags = flags;
    kept.gameFlags = static_cast<int>(flags);
}
} // namespace

// Skips leading spaces, takes one optional sign and reads digits up to the first other character:
// "  12a" gives 12, "-5" gives -5, and null, empty or non-numeric text gives 0.
int ozGUIHost_ReadNumber(const char16_t* text)
{
    if (!text) return 0;
    while (*text == u' ')
        ++text;
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') ++text;
    long long n = 0;
    // The sum is held at INT_MAX + 1, so a long row of digits cannot overflow it. The one extra
    // lets a negative number still reach INT_MIN; the final clamp takes it off a positive one.
    for (; *text >= u'0' && *text <= u'9'; ++text)
        n = std::min<long long>(n * 10 + (*text - u'0'), static_cast<long long>(INT_MAX) + 1);
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

// Stored values may hold anything, so each is forced into the range the screen itself allows. It
// has to run after all of them have been read.
void ozGUIHost_ClampKept()
{
    tOzHostSettings& kept = ozMain_hostSettings;
    kept.maxRank = std::clamp(kept.maxRank, 0, OZGUIHOST_MAX_RANK);
    kept.maxPlayers = std::clamp(kept.maxPlayers, OZGUIHOST_MIN_PLAYERS, OZGUIHOST_MAX_PLAYERS);
    kept.scoreLimit = std::clamp(kept.scoreLimit, 0, OZGUIHOST_MAX_SCORE);
    kept.timeLimit = std::clamp(kept.timeLimit, OZGUIHOST_MIN_MINUTES * OZGUIHOST_MINUTE_MS,
                                OZGUIHOST_MAX_MINUTES * OZGUIHOST_MINUTE_MS);
    kept.tickRate = std::clamp(kept.tickRate, OZGUIHOST_MIN_PERIOD, OZGUIHOST_MAX_PERIOD);
    // Keeps only the flags that have a check box on the screen.
    kept.gameFlags &= static_cast<int>(OZGUIHOST_FLAG_TEAMS | OZGUIHOST_FLAG_TIME_LIMIT | OZGUIHOST_FLAG_SCORE_LIMIT |
                                       OZGUIHOST_FLAG_SINGLE_LEVEL);
    // The session wrapper's own bits are never the host's to keep: a stored "no joining" would make
    // every game hosted from here refuse its players.
    kept.sessionFlags &= ~static_cast<int>(STDCOMM_FLAG_0x04 | STDCOMM_FLAG_NO_JOIN | STDCOMM_FLAGS_HOSTED);
    // The name came in as raw bytes and may lack a terminator.
    keptName[OZGUIHOST_NAME_SIZE - 1] = 0;
}

// Rank 3 looks up the key "RANK_3_L". The GUI_RANK text serves as the format, so a translation has
// to accept the number first and the rank's text second.
void ozGUIHost_RankText(int rank, char16_t* out, int size)
{
    char key[32];
    stdString_Format(key, sizeof key, "RANK_%d_L", rank);
    stdFmt_Format(out, static_cast<size_t>(size), ozGUI_GetText("GUI_RANK"), rank, ozGUI_GetText(key));
}

void ozGUIHost_DefaultGameName(char16_t* out, int size)
{
    if (keptName[0])
        stdWide_SafeCopy(out, keptName, static_cast<size_t>(size));
    else
        stdFmt_Format(out, static_cast<size_t>(size), ozGUI_GetText("GUI_DEFAULT_GAME_NAME"), ozPlayer_name);
}

const char16_t* ozGUIHost_GetKeptName()
{
    return keptName;
}

void ozGUIHost_Startup()
{
    ozGUI_InitScreen(&hostScreen, hostElements, H_HINT);
    ozGUI_LocaliseScreen(&hostScreen, ozGUI_bitmaps[OZGUI_BM_MULTI]);
    stdMenu_SetEnterElement(&hostScreen, &hostElements[H_OK]);
    stdMenu_SetEscapeElement(&hostScreen, &hostElements[H_CANCEL]);
    ozGUI_InitScreen(&advancedScreen, advancedElements, A_HINT);
    ozGUI_LocaliseScreen(&advancedScreen, ozGUI_bitmaps[OZGUI_BM_SETUP]);
    stdMenu_SetEnterElement(&advancedScreen, &advancedElements[A_OK]);
    stdMenu_SetEscapeElement(&advancedScreen, &advancedElements[A_CANCEL]);
    tOzHostSettings& kept = ozMain_hostSettings;
    // The values already in the settings are passed as defaults, for entries the registry does not
    // have.
    kept.maxRank = stdRegistry_ReadInt("maxRank", kept.maxRank);
    kept.sessionFlags = stdRegistry_ReadInt("sessionFlags", kept.sessionFlags);
    kept.gameFlags = stdRegistry_ReadInt("gameFlags", kept.gameFlags);
    kept.timeLimit = stdRegistry_ReadInt("timeLimit", kept.timeLimit);
    kept.scoreLimit = stdRegistry_ReadInt("scoreLimit", kept.scoreLimit);
    kept.maxPlayers = stdRegistry_ReadInt("maxPlayers", kept.maxPlayers);
    kept.tickRate = stdRegistry_ReadInt("tickRate", kept.tickRate);
    // Left empty if no name is stored, which makes ozGUIHost_DefaultGameName build one.
    keptName[0] = 0;
    uint8_t bytes[OZGUIHOST_NAME_SIZE * 2] = {};
    // Each character is stored as two bytes, low byte first: 0x41 and 0x00 make u'A'.
    // ozGUIHost_Shutdown writes them in the same order.
    if (stdRegistry_ReadBinary("gameName", bytes, sizeof bytes))
        for (int i = 0; i < OZGUIHOST_NAME_SIZE; ++i)
            keptName[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    ozGUIHost_ClampKept();
}

void ozGUIHost_Shutdown()
{
    const tOzHostSettings& kept = ozMain_hostSettings;
    stdRegistry_WriteInt("maxRank", kept.maxRank);
    stdRegistry_WriteInt("sessionFlags", kept.sessionFlags);
    stdRegistry_WriteInt("gameFlags", kept.gameFlags);
    stdRegistry_WriteInt("timeLimit", kept.timeLimit);
    stdRegistry_WriteInt("scoreLimit", kept.scoreLimit);
    stdRegistry_WriteInt("maxPlayers", kept.maxPlayers);
    stdRegistry_WriteInt("tickRate", kept.tickRate);
    // Split by hand so the stored form does not depend on the machine's byte order.
    uint8_t bytes[OZGUIHOST_NAME_SIZE * 2];
    for (int i = 0; i < OZGUIHOST_NAME_SIZE; ++i)
    {
        bytes[2 * i] = static_cast<uint8_t>(keptName[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(keptName[i] >> 8);
    }
    stdRegistry_WriteBinary("gameName", bytes, sizeof bytes);
}

tMenuScreen* ozGUIHost_GetScreen()
{
    return &hostScreen;
}

tMenuScreen* ozGUIHost_GetAdvancedScreen()
{
    return &advancedScreen;
}

int ozGUIHost_Show(ozGUIHostSettings* record, const char16_t* startName)
{
    const tOzHostSettings& kept = ozMain_hostSettings;
    const uint32_t flags = static_cast<uint32_t>(kept.gameFlags);
    hostElements[H_SCORE_CHECK].value = (flags & OZGUIHOST_FLAG_SCORE_LIMIT) ? 1 : 0;
    hostElements[H_TIME_CHECK].value = (flags & OZGUIHOST_FLAG_TIME_LIMIT) ? 1 : 0;
    hostElements[H_TEAMS].value = (flags & 0x1) ? 1 : 0;
    hostElements[H_SINGLE_LEVEL].value = (flags & OZGUIHOST_FLAG_SINGLE_LEVEL) ? 1 : 0;
    // A name from the caller goes before the kept one, and the kept one before the default.
    if (startName && startName[0])
        stdWide_SafeCopy(nameBuffer, startName, NAME_CAPACITY + 1);
    else
        ozGUIHost_DefaultGameName(nameBuffer, NAME_CAPACITY + 1);
    SetNumber(playersBuffer, PLAYERS_CAPACITY, kept.maxPlayers);
    SetNumber(scoreBuffer, NUMBER_CAPACITY, kept.scoreLimit);
    SetNumber(timeBuffer, NUMBER_CAPACITY, kept.timeLimit / OZGUIHOST_MINUTE_MS);
    // The password is not kept between visits.
    passwordBuffer[0] = 0;
    SetRankText();
    stdMenu_ListNew(&episodeList, LEVEL_LIST_CAPACITY, 0);
    stdMenu_ListNew(&levelList, LEVEL_LIST_CAPACITY, 1);
    // Must come before ListLevels, which reads the selected episode row.
    ozGUISingle_ListEpisodes(&episodeList, &hostElements[H_EPISODES], EPISODE_TYPE_MULTI);
    ListLevels();
    int result;
    for (;;)
    {
        result = stdMenu_RunScreen(&hostScreen);
        // The boxes were filled before the loop, so what the player typed is still there after the
        // advanced page.
        if (result == OZGUIHOST_ADVANCED)
        {
            RunAdvanced();
            continue;
        }
        // Cancel, or a forced end of the menu, leaves without filling the record.
        if (result != 1) break;
        const ozGUIEpisode* episode = ChosenEpisode();
        const char* level = ChosenLevel();
        // Without a level to play there is nothing to host: the screen stays.
        if (!episode || !level)
        {
            ozGUI_Beep();
            continue;
        }
        // Runs while the lists still exist, because episode and level point into their rows.
        // Without a record the result is still 1, but the boxes are not stored.
        if (record) Fill(record, episode, level);
        break;
    }
    // The level rows' contents are released before the list that holds them.
    ozGUISingle_FreeLevels(&levelList);
    stdMenu_ListFree(&levelList);
    stdMenu_ListFree(&episodeList);
    return result;
}

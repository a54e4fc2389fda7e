/*
 * Shows the multiplayer scores: a team table first when the game flags ask for teams, then a
 * player table of one or two pages. ozGUIScore_Keep copies slots, team scores and flags while they
 * still exist; ozGUIScore_Show reads that copy, or the live data without one, and drops it at the
 * end. Each table is sorted, written into static text buffers the screen elements point to, and
 * run by RunConfirmed until it is accepted or quit. Countdown, the idle hook of both screens, can
 * accept in the player's place.
 */
#include "ozGUIScore.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"

#include "stdCore.h"
#include "stdFmt.h"
#include "stdWide.h"

#include "vornMultiplayer.h"
#include "vornPlayer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <iterator>

namespace
{
constexpr int TEXT_SIZE = 32;
constexpr int COLUMNS = 5;
// Both bits are required for a row in the player table. The team table asks only for the network
// bit.
constexpr uint32_t TAKING_PART = VORNPLAYER_HAS_THING | VORNPLAYER_NETWORK;

void Countdown(tMenuScreen* screen);

// Indexes into the player screen's elements. 2 to 6 are the column headings, set by plain number.
// The cells follow column by column, so row k of a column stands at P_FIRST_ROW + column *
// OZGUISCORE_ROWS + k.
enum : int
{
    P_TITLE,
    P_LEVEL,
    P_FIRST_ROW = 7,
    P_PAGE = P_FIRST_ROW + COLUMNS * OZGUISCORE_ROWS,
    P_COUNTDOWN,
    P_QUIT,
    P_OK,
    P_END
};
// Indexes into the team screen's elements, with the headings at 2 and 3. Names have places 4 to 8
// and scores 9 to 13, five each, so a larger OZGUISCORE_TEAMS needs these numbers moved.
enum : int
{
    T_TITLE,
    T_LEVEL,
    T_FIRST_NAME = 4,
    T_FIRST_SCORE = 9,
    T_COUNTDOWN = 14,
    T_QUIT,
    T_OK,
    T_END
};

constexpr tMenuElement Text(int font, tRect rect, const char* key = nullptr)
{
    return {.kind = STDMENU_TEXT, .font = font, .value = OZGUI_ALIGN_MIDDLE, .rect = rect, .visible = 1, .textKey = key};
}

// The titles stand centred over the table, clear of the screen's frame; the table's own texts start
// at their columns.
constexpr tMenuElement Title(int font, tRect rect, const char* key = nullptr)
{
    tMenuElement e = Text(font, rect, key);
    e.value = OZGUI_ALIGN_BOTH;
    return e;
}

std::array<tMenuElement, P_END + 1> PlayerElements()
{
    std::array<tMenuElement, P_END + 1> e{};
    e[P_TITLE] = Title(2, {90, 20, 460, 30}, "GUI_MULTIPLAYER_SCORE");
    e[P_LEVEL] = Title(2, {0, 50, 640, 30});
    e[2] = Text(2, {20, 90, 200, 30}, "GUI_NAME");
    e[3] = Text(2, {220, 90, 90, 30}, "GUI_SCORE");
    e[4] = Text(2, {310, 90, 90, 30}, "GUI_KILLS");
    e[5] = Text(2, {400, 90, 90, 30}, "GUI_DEATHS");
    e[6] = Text(2, {490, 90, 90, 30}, "GUI_SUICIDES");
    // The same left edges as the headings above. The name column is 200 wide and the others 90, so
    // each ends where the next begins: 20 + 200 = 220, 220 + 90 = 310. Row 3 lies at 120 + 20 * 3
    // = 180.
    const int x[COLUMNS] = {20, 220, 310, 400, 490};
    for (int column = 0; column < COLUMNS; ++column)
        for (int k = 0; k < OZGUISCORE_ROWS; ++k)
            e[static_cast<size_t>(P_FIRST_ROW + column * OZGUISCORE_ROWS + k)] =
                Text(0, {x[column], 120 + 20 * k, column ? 90 : 200, 20});
    e[P_PAGE] = Text(2, {550, 20, 90, 30});
    e[P_COUNTDOWN] = Text(0, {245, 440, 150, 40});
    // The ids -1 and 1 of the two buttons are the results RunConfirmed tests for.
    e[P_QUIT] = {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 440, 150, 40},
                 .visible = 1, .textKey = "GUI_QUIT"};
    e[P_OK] = {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {490, 440, 150, 40},
               .visible = 1, .textKey = "GUI_OK"};
    e[P_END] = {.kind = STDMENU_END};
    return e;
}

std::array<tMenuElement, T_END + 1> TeamElements()
{
    std::array<tMenuElement, T_END + 1> e{};
    e[T_TITLE] = Title(2, {0, 20, 640, 30}, "GUI_TEAM_SCORE");
    e[T_LEVEL] = Title(0, {0, 50, 640, 30});
    e[2] = Text(2, {150, 90, 210, 30}, "GUI_TEAM");
    e[3] = Text(2, {360, 90, 90, 30}, "GUI_SCORE");
    for (int k = 0; k < OZGUISCORE_TEAMS; ++k)
    {
        e[static_cast<size_t>(T_FIRST_NAME + k)] = Text(0, {150, 120 + 30 * k, 210, 30});
        e[static_cast<size_t>(T_FIRST_SCORE + k)] = Text(0, {360, 120 + 30 * k, 90, 30});
    }
    e[T_COUNTDOWN] = Text(0, {245, 440, 150, 40});
    e[T_QUIT] = {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 440, 150, 40},
                 .visible = 1, .textKey = "GUI_QUIT"};
    e[T_OK] = {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {490, 440, 150, 40},
               .visible = 1, .textKey = "GUI_OK"};
    e[T_END] = {.kind = STDMENU_END};
    return e;
}

// The screens keep pointers into these arrays from Startup on, so they must stay in place for the
// whole run.
std::array<tMenuElement, P_END + 1> playerElements = PlayerElements();
std::array<tMenuElement, T_END + 1> teamElements = TeamElements();
tMenuScreen playerScreen, teamScreen;

bool counting;
uint32_t countdownStart;
// The whole second last drawn; Prepare sets it to -1 so that the first idle call draws.
int lastSecond;
char16_t countdownText[TEXT_SIZE];
// Elements hold pointers to these texts, so they must outlive the functions that fill them. The
// order here is row first, while the elements run column first.
char16_t rowTexts[OZGUISCORE_ROWS][COLUMNS][TEXT_SIZE];
char16_t teamTexts[OZGUISCORE_TEAMS][2][TEXT_SIZE];

// The scores as the level closed: closing the world unbinds every slot from its thing, and leaving the
// session frees the slots, both before the screen opens.
struct Kept
{
    bool valid;
    ozGUIScoreEntry entries[VORNPLAYER_MAX];
    // The entries' name pointers lead into this array, so entries copied out of kept still depend
    // on it.
    char16_t names[VORNPLAYER_MAX][VORNPLAYER_NAME_SIZE];
    int32_t teamScores[OZGUISCORE_TEAMS];
    uint32_t gameFlags;
};
Kept kept;

uint32_t Now()
{
    // Without a clock the time stays 0, so no time ever passes and the countdown does not end a
    // screen.
    return stdCore_host && stdCore_host->getTimeMs ? stdCore_host->getTimeMs() : 0;
}

tMenuElement* CountdownElement(tMenuScreen* screen)
{
    return screen == &teamScreen ? &teamElements[T_COUNTDOWN] : &playerElements[P_COUNTDOWN];
}

void Countdown(tMenuScreen* screen)
{
    if (!counting) return;
    // Unsigned subtraction gives the right distance even when the millisecond clock wraps round
    // between start and now.
    const uint32_t elapsed = Now() - countdownStart;
    // Sets the same result as OK, so a countdown that has run out is an acceptance and not a quit.
    if (elapsed > OZGUISCORE_COUNTDOWN_MS) screen->result = 1;
    const int seconds = static_cast<int>(elapsed / 1000);
    // Idle calls come far more often than once a second; formatting and drawing wait for a new
    // whole second. After 2500 ms seconds is 2, and the text shows the full countdown less 2.
    if (seconds == lastSecond) return;
    lastSecond = seconds;
    stdFmt_Format(countdownText, TEXT_SIZE, u"%d", static_cast<int>(OZGUISCORE_COUNTDOWN_MS / 1000) - seconds);
    tMenuElement* element = CountdownElement(screen);
    element->text = countdownText;
    if (ozGUI_IsDisplayOpen()) stdMenu_RedrawElement(element, screen, 1);
}

void Prepare(tMenuScreen* screen, tMenuElement* level, tMenuElement* quit, tMenuElement* ok, tMenuElement* countdown)
{
    level->text = ozGUI_GetLevelText();
    stdMenu_SetEnterElement(screen, ok);
    stdMenu_SetEscapeElement(screen, quit);
    // Quit is shown only during a countdown, but it is the escape element in either case.
    quit->visible = counting ? 1 : 0;
    // Clears what an earlier screen left, so no old number shows before the first idle call.
    countdownText[0] = 0;
    countdown->text = countdownText;
    lastSecond = -1;
}

// Runs until OK (or the countdown), or Quit answered yes.
int RunConfirmed(tMenuScreen* screen)
{
    for (;;)
    {
        const int result = stdMenu_RunScreen(screen);
        if (result == 1) return 1;
        // An abort of the menu loops quits without asking. Otherwise Quit needs a yes; after a no,
        // or any other result, the screen runs again. The countdown's start is not reset, so time
        // spent on the question counts.
        if (result == -1 && (stdMenu_abortLoops || ozGUIDialog_YesNo(ozGUI_GetText("GUI_ABORT_GAME"),
                                                                     ozGUI_GetText("GUI_CONFIRM_ABORT"))))
            return -1;
    }
}

int TeamOf(const ozGUIScoreEntry& entry)
{
    // A team number outside 0 to VORNMULTIPLAYER_MAX_TEAM counts as team 0, which keeps the result
    // usable as an index in ozGUIScore_SortTeams.
    return entry.team >= 0 && entry.team <= VORNMULTIPLAYER_MAX_TEAM ? entry.team : 0;
}

int CollectPlayers(ozGUIScoreEntry* entries)
{
    // Writes VORNPLAYER_MAX entries, so the caller's array must have that many. Names are not
    // copied: they point into kept or into the live slots, which must last while the entries are
    // in use.
    if (kept.valid)
    {
        std::copy(std::begin(kept.entries), std::end(kept.entries), entries);
        return VORNPLAYER_MAX;
    }
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        entries[i] = {p.name, p.flags, p.team, p.score, p.kills, p.killed, p.suicides};
    }
    return VORNPLAYER_MAX;
}

const int32_t* TeamScores()
{
    return kept.valid ? kept.teamScores : vornMultiplayer_teamScores;
}

int ShowTeams()
{
    countdownStart = Now();
    ozGUI_OpenDisplay(ozGUI_bitmaps[OZGUI_BM_MAIN] ? ozGUI_bitmaps[OZGUI_BM_MAIN]->palette : nullptr);
    Prepare(&teamScreen, &teamElements[T_LEVEL], &teamElements[T_QUIT], &teamElements[T_OK],
            &teamElements[T_COUNTDOWN]);
    ozGUIScoreEntry players[VORNPLAYER_MAX];
    const int count = CollectPlayers(players);
    int order[OZGUISCORE_TEAMS], present[OZGUISCORE_TEAMS];
    ozGUIScore_SortTeams(players, count, TeamScores(), order, present);
    for (int k = 0; k < OZGUISCORE_TEAMS; ++k)
    {
        // Absent teams leave blank rows. They stand at the bottom, because the sort puts present
        // teams first.
        teamTexts[k][0][0] = teamTexts[k][1][0] = 0;
        if (present[k])
        {
            stdWide_SafeCopy(teamTexts[k][0], ozGUI_GetText(ozGUIScore_TeamKey(order[k])), TEXT_SIZE);
            // Scores are stored by team number, so the row has to be turned into a team through
            // order.
            stdFmt_Format(teamTexts[k][1], TEXT_SIZE, u"%d", TeamScores()[order[k]]);
        }
        teamElements[static_cast<size_t>(T_FIRST_NAME + k)].text = teamTexts[k][0];
        teamElements[static_cast<size_t>(T_FIRST_SCORE + k)].text = teamTexts[k][1];
    }
    const int result = RunConfirmed(&teamScreen);
    ozGUI_CloseDisplay();
    return result;
}

void FillRows(const ozGUIScoreEntry* entries, int first, int count)
{
    for (int k = 0; k < OZGUISCORE_ROWS; ++k)
    {
        // count is the end index within entries, not a number of rows. On the second page, with
        // OZGUISCORE_ROWS + 3 players, three rows are filled and the rest are blanked, which
        // removes the first page's texts.
        const int i = first + k;
        for (int column = 0; column < COLUMNS; ++column)
        {
            char16_t* text = rowTexts[k][column];
            text[0] = 0;
            if (i < count)
            {
                const ozGUIScoreEntry& e = entries[i];
                // The leading 0 only holds the place of the name column, so that the column number
                // can index the array.
                const int values[COLUMNS] = {0, e.score, e.kills, e.killed, e.suicides};
                if (column == 0)
                    stdWide_SafeCopy(text, e.name ? e.name : u"", TEXT_SIZE);
                else
                    stdFmt_Format(text, TEXT_SIZE, u"%d", values[column]);
            }
            playerElements[static_cast<size_t>(P_FIRST_ROW + column * OZGUISCORE_ROWS + k)].text = text;
        }
    }
}
} // namespace

const char* ozGUIScore_TeamKey(int team)
{
    switch (team)
    {
    case 1: return "GUI_RED";
    case 2: return "GUI_GOLD";
    case 3: return "GUI_BLUE";
    case 4: return "GUI_GREEN";
    default: return "GUI_NONE";
    }
}

int ozGUIScore_Sort(ozGUIScoreEntry* entries, int count)
{
    auto takesPart = [](const ozGUIScoreEntry& e) { return (e.flags & TAKING_PART) == TAKING_PART; };
    // Those taking part come first, then higher score, more kills, fewer deaths, fewer suicides.
    // With equal scores, 4 kills stand above 3. Entries equal in everything keep their slot order.
    std::stable_sort(entries, entries + count,
                     [&](const ozGUIScoreEntry& a, const ozGUIScoreEntry& b)
                     {
                         if (takesPart(a) != takesPart(b)) return takesPart(a);
                         if (a.score != b.score) return a.score > b.score;
                         if (a.kills != b.kills) return a.kills > b.kills;
                         if (a.killed != b.killed) return a.killed < b.killed;
                         return a.suicides < b.suicides;
                     });
    // After the sort those counted are exactly the first entries, so the caller can show entries 0
    // to n - 1 and ignore the rest.
    return static_cast<int>(std::count_if(entries, entries + count, takesPart));
}

int ozGUIScore_SortTeams(const ozGUIScoreEntry* players, int count, const int32_t* teamScores, int* order,
                         int* present)
{
    int isPresent[OZGUISCORE_TEAMS] = {};
    for (int i = 0; i < count; ++i)
        if (players[i].flags & VORNPLAYER_NETWORK) isPresent[TeamOf(players[i])] = 1;
    // Starts in team order, which the stable sort keeps among equals. If only teams 1 and 3 are
    // present with scores 2 and 7 and the others have 0, order becomes 3, 1, 0, 2, 4 and the
    // return value is 2.
    for (int t = 0; t < OZGUISCORE_TEAMS; ++t)
        order[t] = t;
    std::stable_sort(order, order + OZGUISCORE_TEAMS,
                     [&](int a, int b)
                     {
                         if (isPresent[a] != isPresent[b]) return isPresent[a] > isPresent[b];
                         return teamScores[a] > teamScores[b];
                     });
    int n = 0;
    for (int k = 0; k < OZGUISCORE_TEAMS; ++k)
    {
        // present is given by row, not by team number, to match order.
        present[k] = isPresent[order[k]];
        n += present[k];
    }
    return n;
}

void ozGUIScore_Startup()
{
    for (auto [screen, elements] : {std::pair{&playerScreen, playerElements.data()},
                                    std::pair{&teamScreen, teamElements.data()}})
    {
        ozGUI_InitScreen(screen, elements, -1);
        ozGUI_LocaliseScreen(screen, ozGUI_bitmaps[OZGUI_BM_MAIN]);
        screen->hoverSound = "thermloop01.wav";
        screen->activateSound = "thrmlpu2.wav";
        screen->idle = Countdown;
    }
}

void ozGUIScore_Shutdown()
{
    // Scores kept but not yet shown are dropped.
    kept.valid = false;
}

void ozGUIScore_Keep()
{
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        // The name itself is copied and the entry points to the copy, since the slot may be freed
        // before the scores are shown.
        stdWide_SafeCopy(kept.names[i], p.name, VORNPLAYER_NAME_SIZE);
        kept.entries[i] = {kept.names[i], p.flags, p.team, p.score, p.kills, p.killed, p.suicides};
    }
    for (int k = 0; k < OZGUISCORE_TEAMS; ++k)
        kept.teamScores[k] = vornMultiplayer_teamScores[k];
    kept.gameFlags = vornMultiplayer_gameFlags;
    // From here until the next Show or Shutdown, the readers take the copy in place of the live
    // data.
    kept.valid = true;
}

tMenuScreen* ozGUIScore_GetScreen()
{
    return &playerScreen;
}

tMenuScreen* ozGUIScore_GetTeamScreen()
{
    return &teamScreen;
}

int ozGUIScore_Show(int countdown)
{
    countdownStart = Now();
    counting = countdown != 0;
    countdownText[0] = 0;
    // The flags come from the same source as the scores, so the choice of the team table fits the
    // game that was played.
    const uint32_t flags = kept.valid ? kept.gameFlags : vornMultiplayer_gameFlags;
    // Quitting at the team table skips the player table. The copy is dropped here too, or a later
    // showing would present old scores.
    if ((flags & VORNMULTIPLAYER_TEAMS) && ShowTeams() == -1)
    {
        kept.valid = false;
        return -1;
    }
    ozGUI_OpenDisplay(ozGUI_bitmaps[OZGUI_BM_MAIN] ? ozGUI_bitmaps[OZGUI_BM_MAIN]->palette : nullptr);
    Prepare(&playerScreen, &playerElements[P_LEVEL], &playerElements[P_QUIT], &playerElements[P_OK],
            &playerElements[P_COUNTDOWN]);
    ozGUIScoreEntry entries[VORNPLAYER_MAX];
    const int count = CollectPlayers(entries);
    const int n = ozGUIScore_Sort(entries, count);
    FillRows(entries, 0, n);
    playerElements[P_PAGE].text = n > OZGUISCORE_ROWS ? ozGUI_GetText("GUI_PAGE1") : u"";
    int result = RunConfirmed(&playerScreen);
    // The second page appears only if the first was not quit and has left players over. It ends at
    // 2 * OZGUISCORE_ROWS; players beyond that are not shown.
    if (result != -1 && n > OZGUISCORE_ROWS)
    {
        FillRows(entries, OZGUISCORE_ROWS, std::min(n, 2 * OZGUISCORE_ROWS));
        playerElements[P_PAGE].text = ozGUI_GetText("GUI_PAGE2");
        result = RunConfirmed(&playerScreen);
    }
    ozGUI_CloseDisplay();
    // The copy serves one showing. Without a new Keep the next one reads the live slots.
    kept.valid = false;
    return result;
}

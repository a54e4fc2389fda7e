/*
 * Runs the multiplayer menus, from choosing a provider through joining or hosting a session to
 * starting its level, and the screens that wait for a host. Each step is a blocking
 * stdMenu_RunScreen call, while idle callbacks do the network work and end a screen by setting its
 * result. The address, the password, the session list and the remembered session are shared
 * between the game list's idle step and the join code. ozGUINet_Startup must run before a screen
 * is shown. When no level comes of it, the connection that was opened is closed on the way out.
 */
#include "ozGUINet.h"

#include "ozGUI.h"
#include "ozGUICharacters.h"
#include "ozGUIDialog.h"
#include "ozGUIHost.h"
#include "ozGameState.h"
#include "ozMain.h"
#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "stdBytes.h"
#include "stdComm.h"
#include "stdCore.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"
#include "stdWindow.h"

#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "platFile.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int PROVIDER_CAPACITY = 4;
constexpr int SESSION_CAPACITY = 8;
constexpr int PASSWORD_CAPACITY = 32;
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

int SessionChosen(tMenuElement* e, tMenuScreen* screen, int a, int b, int c);
void RefreshSessions(tMenuScreen* screen);
void WaitHostSettings(tMenuScreen* screen);
void Synchronise(tMenuScreen* screen);

constexpr tMenuElement Title()
{
    return {.kind = STDMENU_TEXT, .font = 6, .value = OZGUI_ALIGN_BOTH, .rect = {20, 20, 600, 40}, .visible = 1,
            .textKey = "GUI_MULTIPLAYER"};
}
constexpr tMenuElement Hint()
{
    return {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1};
}
constexpr tMenuElement Button(int id, const char* key, tRect rect)
{
    return {.kind = STDMENU_TEXTBUTTON, .id = id, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = rect, .visible = 1,
            .textKey = key};
}

// These names index menuElements, so the two must keep the same order. The same holds for the
// three enums and tables below.
enum : int
{
    M_TITLE,
    M_JOIN,
    M_START,
    M_CHARACTERS,
    M_CANCEL,
};
tMenuElement menuElements[] = {
    Title(),
    Button(OZGUINET_JOIN, "GUI_JOINGAME", {80, 80, 200, 40}),
    Button(OZGUINET_START, "GUI_STARTGAME", {360, 80, 200, 40}),
    Button(OZGUINET_CHARACTERS, "GUI_MULTIPLAYER_CHARACTERS", {170, 120, 300, 40}),
    Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.kind = STDMENU_END},
};

enum : int
{
    P_HINT,
    P_TITLE,
    P_LABEL,
    P_LIST,
    P_OK,
    P_CANCEL,
};
tMenuElement providerElements[] = {
    Hint(),
    Title(),
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_MIDDLE, .rect = {170, 130, 470, 40}, .visible = 1,
     .textKey = "GUI_CHOOSEAPROVIDER"},
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {100, 180, 440, 110}, .visible = 1, .pictures = ARROWS,
     .hintKey = "GUI_PROVIDER_HINT"},
    Button(1, "GUI_OK", {420, 430, 200, 40}),
    Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.kind = STDMENU_END},
};

enum : int
{
    G_HINT,
    G_TITLE,
    G_LABEL,
    G_LIST,
    G_PASSWORD_LABEL,
    G_PASSWORD,
    G_LINE1,
    G_LINE2,
    G_LINE3,
    G_OK,
    G_CANCEL,
    G_ADDRESS_LABEL,
    G_ADDRESS,
};
// The text boxes edit these buffers in place, so the idle search and the join read what the player
// has typed so far.
char16_t passwordBuffer[PASSWORD_CAPACITY + 1];
char16_t addressBuffer[OZGUINET_ADDRESS_SIZE];
// The three lines under the list point at these buffers: writing here changes what the next redraw
// shows.
char16_t info[3][OZGUINET_INFO_SIZE];
tMenuElement gameElements[] = {
    Hint(),
    Title(),
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = {170, 130, 450, 20}, .visible = 1,
     .textKey = "GUI_CHOOSEAGAME"},
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {170, 160, 320, 110}, .visible = 1,
     .activate = SessionChosen, .pictures = ARROWS, .hintKey = "GUI_GAMESTOJOIN_HINT"},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = {170, 300, 100, 20},
     .textKey = "GUINET_PASSWORD"},
    {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = passwordBuffer, .value = PASSWORD_CAPACITY,
     .rect = {280, 295, 210, 20}},
    {.kind = STDMENU_TEXT, .font = 1, .text = info[0], .value = OZGUI_ALIGN_MIDDLE, .rect = {50, 330, 540, 20},
     .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .text = info[1], .value = OZGUI_ALIGN_MIDDLE, .rect = {50, 355, 540, 20},
     .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .text = info[2], .value = OZGUI_ALIGN_MIDDLE, .rect = {50, 380, 540, 20},
     .visible = 1},
    Button(1, "GUI_OK", {420, 430, 200, 40}),
    Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    // The session layer is UDP: sessions are asked for at an address (empty: the local network).
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = {170, 85, 100, 20}, .visible = 1,
     .textKey = "GUINET_ADDRESS"},
    {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = addressBuffer, .value = OZGUINET_ADDRESS_SIZE - 1,
     .rect = {280, 85, 210, 20}, .visible = 1},
    {.kind = STDMENU_END},
};

enum : int
{
    W_TITLE,
    W_TEXT,
    W_CANCEL,
};
tMenuElement waitElements[] = {
    Title(),
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 210, 640, 40}, .visible = 1,
     .textKey = "GUI_SYNCHRONIZING"},
    Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    {.kind = STDMENU_END},
};

tMenuScreen menuScreen, providerScreen, gameScreen, waitScreen;
bool started;
// The instance id of the session last selected. Rows can move from one search to the next, so the
// selection follows this id and not the row number.
uint8_t chosenGuid[16];
bool guidKept;
// lastRequest serves both waiting screens, which never run together; RunWaiting sets it to 0
// before each.
uint32_t lastRefresh, lastRequest;
int failedRequests = 0; // join requests in a row that could not be sent
// While false, the next idle step searches without waiting for the refresh interval.
bool refreshedOnce;
bool searching;         // a session search asked and not yet heard out
uint32_t searchStarted; // when it was asked
// The address as it was when last searched. A difference from addressBuffer is what starts a new
// search at once.
char16_t searchedAddress[OZGUINET_ADDRESS_SIZE];
bool addressUnreadable; // the address searched does not read as ADDRESS:PORT
tMenuList sessionList;
// When set, it is called in place of the network search, and its answer is taken as complete
// straight away.
ozGUINetEnumFn sessionSource;

// Gives 0 when there is no clock. Callers compare times by unsigned subtraction, which survives
// the counter's wrap: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms.
uint32_t Now()
{
    return stdCore_host && stdCore_host->getTimeMs ? stdCore_host->getTimeMs() : 0;
}

void Box(const char* title, const char* text)
{
    ozGUIDialog_Ok(ozGUI_GetText(title), ozGUI_GetText(text));
}

// Does nothing unless this very screen is up, so callers can change an element's text at any time,
// for instance from a network message.
void Redraw(tMenuElement* e, tMenuScreen* screen)
{
    if (ozGUI_IsDisplayOpen() && stdMenu_GetCurrentScreen() == screen) stdMenu_RedrawElement(e, screen, 1);
}

const uint8_t* MultiPalette()
{
    return ozGUI_bitmaps[OZGUI_BM_MULTI] ? ozGUI_bitmaps[OZGUI_BM_MULTI]->palette : nullptr;
}

// The provider list and the connection opened on the chosen one; 0 when the user backed out or the
// connection failed (the box has said why).
int ChooseProvider()
{
    tMenuList list;
    stdMenu_ListNew(&list, PROVIDER_CAPACITY, 1);
    // The row chosen is passed to vornNetSession_OpenConnection as the provider's index, so no
    // provider may be skipped or reordered here.
    for (int i = 0; i < stdComm_providerCount && i < STDCOMM_MAX_PROVIDERS; ++i)
        stdMenu_ListAddText(&list, stdComm_providers[i].name, 0);
    // Each list in this code ends with an entry whose text is null.
    stdMenu_ListAddText(&list, nullptr, 0);
    stdMenu_ListAttach(&providerElements[P_LIST], &list);
    providerElements[P_LIST].value = 0;
    int ok = 0;
    if (stdMenu_RunScreen(&providerScreen) == 1 && providerElements[P_LIST].value >= 0)
    {
        const int result = vornNetSession_OpenConnection(providerElements[P_LIST].value);
        if (result == OZGUINET_ERR_UNAVAILABLE)
            Box("GUINET_NETERROR", "GUINET_NOTAVAIL");
        else if (result != 0)
            Box("GUINET_NETERROR", "GUINET_NOCONNECT");
        else
            ok = 1;
    }
    stdMenu_ListFree(&list);
    return ok;
}

// Guards every use of a row as an index into stdComm_sessions: the row is -1 when nothing is
// selected, and the count may have changed since the row was chosen.
bool ValidRow(int row)
{
    return row >= 0 && row < stdComm_sessionCount;
}

// Brings the info lines, the OK button and the password box into line with the row. A row that is
// not valid clears them and forgets the remembered session, so a session that drops out of one
// search is not selected again by itself if it comes back later.
void SessionInfo(int row)
{
    tMenuScreen* screen = &gameScreen;
    if (!ValidRow(row))
    {
        info[0][0] = info[1][0] = info[2][0] = 0;
        gameElements[G_OK].visible = 0;
        gameElements[G_PASSWORD].visible = gameElements[G_PASSWORD_LABEL].visible = 0;
        guidKept = false;
    }
    else
    {
        const tCommSession& s = stdComm_sessions[row];
        // The wide texts' %s takes wide text: the narrow names are widened first.
        char16_t folder[STDCOMM_TEXT] = {}, file[STDCOMM_TEXT] = {};
        stdString_CharToWide(folder, s.levelFolder, STDCOMM_TEXT - 1);
        stdString_CharToWide(file, s.levelFile, STDCOMM_TEXT - 1);
        folder[STDCOMM_TEXT - 1] = file[STDCOMM_TEXT - 1] = 0;
        stdFmt_Format(info[0], OZGUINET_INFO_SIZE, ozGUI_GetText("GUI_LEVEL"), s.name, folder, file);
        char key[32];
        // The rank's name is looked up by number: a user3High of 3 gives the key RANK_3_L.
        stdString_Format(key, sizeof key, "RANK_%d_L", s.user3High);
        stdFmt_Format(info[1], OZGUINET_INFO_SIZE, ozGUI_GetText("GUI_NUM_PLAYERS"), s.currentPlayers, s.maxPlayers,
                      ozGUI_GetText(key), s.user3High);
        info[2][0] = 0;
        // Remembered here so that FillSessions can find the same session again after the next
        // search.
        std::memcpy(chosenGuid, s.instance, sizeof chosenGuid);
        guidKept = true;
        const bool password = (s.sessionFlags & STDCOMM_FLAG_PASSWORD) != 0;
        if (password) stdWide_SafeCat(info[1], ozGUI_GetText("GUINET_GAMEPASSWORD"), OZGUINET_INFO_SIZE);
        gameElements[G_PASSWORD].visible = gameElements[G_PASSWORD_LABEL].visible = password ? 1 : 0;
        if (s.user2 & 0x1) stdWide_SafeCat(info[1], ozGUI_GetText("GUINET_GAMETEAM"), OZGUINET_INFO_SIZE);
        const bool closed = (s.sessionFlags & STDCOMM_FLAG_NO_JOIN) != 0;
        // Comes after the password and team notes because it replaces the whole line: a closed
        // team game shows only that it is closed.
        if (closed) stdWide_SafeCopy(info[1], ozGUI_GetText("GUINET_GAMECLOSED"), OZGUINET_INFO_SIZE);
        gameElements[G_OK].visible = closed ? 0 : 1;
    }
    // The whole screen is redrawn, since elements may have appeared or gone as well as changed
    // their text.
    if (ozGUI_IsDisplayOpen() && stdMenu_GetCurrentScreen() == screen) stdMenu_RedrawScreen(screen);
}

// A double click returns the list's id, which is 1 like the OK button's, so Join takes it as an
// acceptance. A single click returns 0 and only updates the details.
int SessionChosen(tMenuElement* e, tMenuScreen*, int, int, int doubleClick)
{
    if (ValidRow(e->value)) SessionInfo(e->value);
    return doubleClick ? e->id : 0;
}

// The list rebuilt from the sessions found, the remembered session selected wherever it moved.
void FillSessions()
{
    stdMenu_ListClear(&sessionList);
    int found = -1;
    for (int i = 0; i < stdComm_sessionCount; ++i)
    {
        // Row i is session i, which lets the list's value be used directly as an index into
        // stdComm_sessions.
        stdMenu_ListAddText(&sessionList, stdComm_sessions[i].name, i);
        if (guidKept && std::memcmp(stdComm_sessions[i].instance, chosenGuid, sizeof chosenGuid) == 0) found = i;
    }
    // Enabled again on each fill, because an earlier empty search may have left it disabled. The
    // "no games" line is a message and not a session, so the list is disabled while it stands
    // there.
    gameElements[G_LIST].disabled = 0;
    if (stdComm_sessionCount == 0)
    {
        stdMenu_ListAddText(&sessionList, ozGUI_GetText("GUI_NOGAMESTOJOIN"), -1);
        gameElements[G_LIST].disabled = 1;
    }
    stdMenu_ListAddText(&sessionList, nullptr, 0);
    stdMenu_ListAttach(&gameElements[G_LIST], &sessionList);
    gameElements[G_LIST].value = found;
    // Must run before the first line is replaced below: with found at -1 it empties all three
    // lines.
    SessionInfo(found);
    // Nothing found at a typed address: the first line says why, so that a mistyped address is not
    // taken for an empty network.
    if (stdComm_sessionCount == 0 && searchedAddress[0])
    {
        stdWide_SafeCopy(info[0], ozGUI_GetText(addressUnreadable ? "GUINET_BADADDRESS" : "GUINET_NOANSWER"),
                         OZGUINET_INFO_SIZE);
        Redraw(&gameElements[G_LINE1], &gameScreen);
    }
}

// The game list's idle step, with two phases: one call starts a search and returns, and later
// calls poll it until it is over and then fill the list.
void RefreshSessions(tMenuScreen* screen)
{
    if (!stdWindow_active) return;
    const uint32_t now = Now();
    // A search under way is looked at once a step, never waited for: the list stays as it was until the
    // answers are in.
    if (searching)
    {
        // The argument turns true once the search has used up its waiting time. Anything but
        // STDCOMM_SEARCHING ends the search, and the list is filled from what was found.
        if (vornNetSession_PollSessions(now - searchStarted >= vornNetSession_SearchWaitMs()) == STDCOMM_SEARCHING)
            return;
        searching = false;
        // The refresh interval counts from the end of a search, so a slow search is not followed
        // at once by another.
        lastRefresh = now;
        FillSessions();
        Redraw(&gameElements[G_LIST], screen);
        return;
    }
    // A changed address is asked at once; otherwise every five seconds.
    const bool addressChanged = stdWide_Compare(searchedAddress, addressBuffer) != 0;
    if (refreshedOnce && !addressChanged && now - lastRefresh < OZGUINET_REFRESH_MS) return;
    refreshedOnce = true;
    lastRefresh = now;
    // Copied as the search starts. If the player edits the address while it runs, the difference
    // is seen on the first step after it ends, and the new address is searched then.
    stdWide_SafeCopy(searchedAddress, addressBuffer, OZGUINET_ADDRESS_SIZE);
    char address[OZGUINET_ADDRESS_SIZE];
    stdWide_ToUtf8(address, sizeof address, addressBuffer);
    // An address that does not read as one finds nothing (rather than asking the whole network).
    int result = 0;
    addressUnreadable = false;
    if (sessionSource)
        result = sessionSource(passwordBuffer);
    else if (address[0] && !stdComm_SetAddress(address))
    {
        // With the count at 0, FillSessions below shows the empty list together with the bad
        // address message.
        stdComm_sessionCount = 0;
        addressUnreadable = true;
    }
    else
    {
        // Clears any address set by an earlier search, which would otherwise stay in force after
        // the player emptied the box.
        if (!address[0]) stdComm_SetAddress("");
        result = vornNetSession_EnumSessions(1, passwordBuffer);
        if (result == 0)
        {
            searching = true;
            searchStarted = now;
            // Returns before the list is filled, so the old rows stay in view until the answers
            // are in.
            return;
        }
    }
    // A user's cancel leaves without a message; other failures show a box first. In both cases the
    // result of -1 ends the screen, and Join then cleans up.
    if (result == OZGUINET_ERR_USERCANCEL)
    {
        screen->result = -1;
        return;
    }
    if (result != 0)
    {
        Box("GUINET_JOINERROR", "GUINET_NOCONNECT");
        screen->result = -1;
        return;
    }
    FillSessions();
    Redraw(&gameElements[G_LIST], screen);
}

// Readies the list for a new visit. addressBuffer is left alone, so an address typed earlier or
// given by ozGUINet_SetAddress is still there. The list made here must be freed once, by
// LeaveGameList or, after a successful join, by JoinRow.
void ClearGameList()
{
    info[0][0] = info[1][0] = info[2][0] = 0;
    passwordBuffer[0] = 0;
    guidKept = false;
    refreshedOnce = false;
    searching = false;
    searchedAddress[0] = 0;
    stdMenu_ListNew(&sessionList, SESSION_CAPACITY, 1);
    stdMenu_ListAddText(&sessionList, nullptr, 0);
    stdMenu_ListAttach(&gameElements[G_LIST], &sessionList);
    gameElements[G_LIST].value = -1;
    // Nothing is listed yet, so nothing says "no games": the list takes the focus as on the first visit,
    // whatever the last search found.
    gameElements[G_LIST].disabled = 0;
    gameElements[G_OK].visible = 0;
    gameElements[G_PASSWORD].visible = gameElements[G_PASSWORD_LABEL].visible = 0;
}

// The way out when no session has been joined. A search still under way is stopped before its
// connection is closed.
void LeaveGameList()
{
    searching = false;
    vornNetSession_StopEnumSessions();
    vornNetSession_CloseConnection();
    stdMenu_ListFree(&sessionList);
}

// Hosts with the settings and starts the level; 1 when it started. The boxes say why not.
int HostAndStart(const ozGUIHostSettings& record)
{
    const int result = vornMultiplayer_Host(record.gameName, record.password, record.episode, record.levelFile,
                                            record.maxPlayers, static_cast<uint32_t>(record.sessionFlags),
                                            record.gameFlags, static_cast<uint32_t>(record.updatePeriod),
                                            record.maxRank);
    if (result == OZGUINET_ERR_USERCANCEL)
    {
        Box("GUINET_HOSTERROR", "GUINET_USERCANCEL");
        return 0;
    }
    if (result != 0)
    {
        Box("GUINET_HOSTERROR", "GUINET_NOCONNECT");
        return 0;
    }
    // Loaded after hosting has succeeded and before the level starts; both joining paths keep the
    // same order.
    ozPlayer_LoadNetCharacter();
    return ozGameState_StartNetLevel(record.episode, record.levelFile) ? 1 : 0;
}

// vornMultiplayer_Host takes no score or time limit, so both are handed over through these globals
// before it is called.
void HandLimits(const ozGUIHostSettings& record)
{
    vornMultiplayer_scoreLimit = record.scoreLimit;
    vornMultiplayer_timeLimitMs = static_cast<uint32_t>(record.timeLimit);
}

// The entry filled in by the screen is dropped: callers need only know whether the player
// confirmed a character.
int ChooseCharacter(const char* episode, const char* level, int maxRank)
{
    ozPlayerCharacterEntry entry{};
    return ozGUICharacters_Choose(&entry, episode, level, 0, maxRank) == 1;
}

// Backing out of the character choice or failing to host returns to the host screen with a cleared
// record, while the connection stays open. Only leaving the host screen, or the program closing,
// ends the loop without a level.
int Start()
{
    ozGUIHostSettings record{};
    if (!ChooseProvider()) return 0;
    for (;;)
    {
        record = {};
        if (ozGUIHost_Show(&record) != 1) break;
        HandLimits(record);
        if (ChooseCharacter(record.episode, record.levelFile, record.maxRank) && HostAndStart(record)) return 1;
        if (stdMenu_abortLoops) break;
    }
    vornNetSession_CloseConnection();
    return 0;
}

// Joins the chosen session and starts its level; 1 when it started, 0 to list again, -1 back to the menu.
int JoinRow(int row)
{
    // A copy, because the level names and settings are needed again after the character screen and
    // the join have run.
    const tCommSession session = stdComm_sessions[row];
    const char* why = nullptr;
    // Comes before anything uses the level names, which were supplied by the host.
    if (!ozGUINet_CheckSession(&session, &why))
    {
        Box("GUINET_JOINERROR", why);
        return 0;
    }
    if (!ChooseCharacter(session.levelFolder, session.levelFile, session.user3High)) return 0;
    // The row still stands for the session copied above: the list is refilled only by the game
    // screen's idle step, and that screen is not running now.
    const int result = vornNetSession_Join(row, passwordBuffer);
    if (result != 0)
    {
        Box("GUINET_JOINERROR", result == STDCOMM_E_FULL        ? "GUINET_GAMEFULL"
                                : result == STDCOMM_E_PASSWORD ? "GUINET_WRONGPASSWORD"
                                                               : "GUINET_NOGAMECONNECT");
        return 0;
    }
    vornMultiplayer_InitClient(static_cast<uint32_t>(session.user4));
    // Once joined, the list is freed here, because Join returns without calling LeaveGameList for
    // both 1 and -1. The failures above return 0 and keep the list for another try.
    stdMenu_ListFree(&sessionList);
    ozPlayer_LoadNetCharacter();
    if (ozGameState_StartNetLevel(session.levelFolder, session.levelFile)) return 1;
    vornNetSession_CloseConnection();
    return -1;
}

int Join()
{
    if (!ChooseProvider()) return 0;
    ClearGameList();
    for (;;)
    {
        if (stdMenu_RunScreen(&gameScreen) != 1) break;
        passwordBuffer[PASSWORD_CAPACITY - 1] = 0;
        const int row = gameElements[G_LIST].value;
        if (!ValidRow(row)) break;
        // On 0 the loop shows the list again with the password and the remembered session kept. On
        // 1 and -1 JoinRow has already freed what it had to.
        const int joined = JoinRow(row);
        if (joined == 1) return 1;
        if (joined == -1) return 0;
    }
    LeaveGameList();
    return 0;
}

// Idle step for a player who is in the session before its host has set it up. A user3Low of 0
// means the settings are not there yet; ozGUINet_CheckSession later compares that same field with
// the expected version.
void WaitHostSettings(tMenuScreen* screen)
{
    if (!stdComm_inSession) return;
    const uint32_t now = Now();
    if (now - lastRequest < OZGUINET_WAIT_STEP_MS) return;
    lastRequest = now;
    tCommSession session{};
    if (!stdComm_GetSession(&session) || session.user3Low == 0) return;
    screen->result = 1;
}

// Idle step that asks the host for the game state at intervals and receives messages on each call.
// The wait is over when VORNMODE_SUBMODE_AWAIT_STATE has been cleared while messages were
// received.
void Synchronise(tMenuScreen* screen)
{
    if (!stdComm_inSession || !(vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE)) return;
    const uint32_t now = Now();
    if (now - lastRequest >= OZGUINET_WAIT_STEP_MS || lastRequest == 0)
    {
        // 0 is kept to mean that nothing has been sent yet, so a clock reading of 0 is stored as
        // 1. Otherwise the request would go out again on the next step.
        lastRequest = now ? now : 1;
        // A send that fails once (a lost datagram, a host busy loading) is tried again at the next step;
        // only a run of failures ends the wait.
        if (vornMultiplayer_SendJoinRequest(vornNetSession_GetHostPlayerId()))
            failedRequests = 0;
        else if (++failedRequests >= OZGUINET_JOIN_TRIES)
        {
            Box("GUINET_JOINERROR", "GUINET_NOGAMECONNECT");
            // -2 tells a failed join, already explained by a box, from the -1 of the Cancel
            // button.
            screen->result = -2;
            return;
        }
    }
    vornNetMsg_ReceiveAll();
    // A message just received may have made ozGUINet_JoinProgress set -2, and that refusal must
    // not be overwritten with success.
    if (!screen->result && !(vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE)) screen->result = 1;
}

// Both waits share one screen and differ only in text and idle step. The flag must be set before
// the screen runs, because Synchronise and ozGUINet_JoinProgress do nothing without it. With
// lastRequest at 0, Synchronise sends its first request without delay.
int RunWaiting(const char* key, tMenuIdleFn idle)
{
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
    ozGUI_OpenDisplay(MultiPalette());
    waitElements[W_TEXT].text = ozGUI_GetText(key);
    waitScreen.idle = idle;
    lastRequest = 0;
    failedRequests = 0;
    const int result = stdMenu_RunScreen(&waitScreen);
    ozGUI_CloseDisplay();
    return result;
}
} // namespace

// Returns 1 when the session can be joined. The version is tested before the names, so a session
// of another version is reported as that even if its level names are unusable too. The reason is a
// text key for the message box.
int ozGUINet_CheckSession(const tCommSession* session, const char** whyKey)
{
    const char* why = nullptr;
    if (!session)
        why = "GUINET_NOGAMECONNECT";
    else if (session->user3Low != OZGUINET_SESSION_VERSION)
        why = "GUINET_WRONGVERSION";
    else
    {
        // The names were cut and terminated inside their fields by the session layer; here they must be
        // names of our own folders: no path, no "..", nothing empty.
        char episode[STDCOMM_TEXT], level[STDCOMM_TEXT];
        stdString_SafeCopy(episode, session->levelFolder, sizeof episode);
        stdString_SafeCopy(level, session->levelFile, sizeof level);
        // Both kinds of slash are refused, so "one" can pass but "one/two" cannot, nor can an
        // empty name.
        const auto plain = [](const char* name)
        { return name[0] && platFile_IsSafeName(name) && !std::strpbrk(name, "\\/"); };
        if (!plain(episode) || !plain(level)) why = "GUINET_WRONGLEVEL";
    }
    // Written on success as well, as null, so a caller never reads an old reason. Callers that
    // want only the answer may pass null.
    if (whyKey) *whyKey = why;
    return why ? 0 : 1;
}

// Passing null goes back to searching through the session layer.
void ozGUINet_SetSessionSource(ozGUINetEnumFn enumerate)
{
    sessionSource = enumerate;
}

// Takes UTF-8 text, and null empties the box. If the game list is showing, the change is noticed
// by its idle step like one typed by the player.
void ozGUINet_SetAddress(const char* address)
{
    stdWide_FromUtf8(addressBuffer, OZGUINET_ADDRESS_SIZE, address ? address : "");
}

// Each screen is tied to its elements first, then localised and given its keys. The -1 stands for
// a screen with no hint line. The waiting screen gets no idle step here, since RunWaiting sets the
// one it needs.
void ozGUINet_Startup()
{
    ozGUI_InitScreen(&menuScreen, menuElements, -1);
    ozGUI_InitScreen(&providerScreen, providerElements, P_HINT);
    ozGUI_InitScreen(&gameScreen, gameElements, G_HINT);
    ozGUI_InitScreen(&waitScreen, waitElements, -1);
    for (tMenuScreen* screen : {&menuScreen, &providerScreen, &gameScreen, &waitScreen})
        ozGUI_LocaliseScreen(screen, ozGUI_bitmaps[OZGUI_BM_MULTI]);
    stdMenu_SetEscapeElement(&menuScreen, &menuElements[M_CANCEL]);
    stdMenu_SetEnterElement(&providerScreen, &providerElements[P_OK]);
    stdMenu_SetEscapeElement(&providerScreen, &providerElements[P_CANCEL]);
    stdMenu_SetEnterElement(&gameScreen, &gameElements[G_OK]);
    stdMenu_SetEscapeElement(&gameScreen, &gameElements[G_CANCEL]);
    stdMenu_SetEscapeElement(&waitScreen, &waitElements[W_CANCEL]);
    gameScreen.idle = RefreshSessions;
    started = true;
}

void ozGUINet_Shutdown()
{
    started = false;
}

tMenuScreen* ozGUINet_GetMenuScreen()
{
    return &menuScreen;
}
tMenuScreen* ozGUINet_GetProviderScreen()
{
    return &providerScreen;
}
tMenuScreen* ozGUINet_GetGameListScreen()
{
    return &gameScreen;
}
tMenuScreen* ozGUINet_GetWaitScreen()
{
    return &waitScreen;
}

// Returns 1 when a level has been started and -1 otherwise. A join or hosting attempt that comes
// to nothing returns to this menu, as does the characters screen; Cancel leaves it.
int ozGUINet_ShowMultiplayer()
{
    ozGUI_OpenDisplay(MultiPalette());
    int result = -1;
    for (bool leave = false; !leave && !stdMenu_abortLoops;)
    {
        switch (stdMenu_RunScreen(&menuScreen))
        {
        case OZGUINET_JOIN:
            if (Join())
            {
                result = 1;
                leave = true;
            }
            break;
        case OZGUINET_START:
            if (Start())
            {
                result = 1;
                leave = true;
            }
            break;
        case OZGUINET_CHARACTERS:
            ozGUICharacters_Show();
            break;
        default:
            leave = true;
            break;
        }
    }
    ozGUI_CloseDisplay();
    return result;
}

// Carries on from a session set up before the menus were reached: mode 1 hosts, mode 2 joins, and
// any other mode returns -1 with the connection untouched. Returns 1 when a level has started.
int ozGUINet_StartFromLobby()
{
    const int mode = vornNetSession_GetLobbyResult();
    if (mode == 1)
    {
        // The name the command line gave the session is the name the screen offers.
        tCommSession lobby{};
        if (!stdComm_GetSession(&lobby)) lobby.name[0] = 0;
        ozGUIHostSettings record{};
        if (ozGUIHost_Show(&record, lobby.name) == 1)
        {
            HandLimits(record);
            if (ChooseCharacter(record.episode, record.levelFile, record.maxRank) && HostAndStart(record)) return 1;
        }
    }
    else if (mode == 2)
    {
        if (RunWaiting("GUINET_WAITHOSTSETTINGS", WaitHostSettings) == 1)
        {
            tCommSession session{};
            const char* why = nullptr;
            // The session is read afresh, now that the host's settings have arrived. If the
            // reading itself fails, why is still null and the general message is used.
            if (!stdComm_GetSession(&session) || !ozGUINet_CheckSession(&session, &why))
                Box("GUINET_JOINERROR", why ? why : "GUINET_NOGAMECONNECT");
            else if (ChooseCharacter(session.levelFolder, session.levelFile, session.user3High))
            {
                // No vornNetSession_Join here, unlike in JoinRow: the wait could only end with 1
                // while already in a session.
                vornMultiplayer_InitClient(static_cast<uint32_t>(session.user4));
                ozPlayer_LoadNetCharacter();
                if (ozGameState_StartNetLevel(session.levelFolder, session.levelFile)) return 1;
            }
        }
    }
    else
        return -1;
    // Reached from both modes whenever no level was started, whether the player backed out, the
    // check failed or the start did.
    vornNetSession_CloseConnection();
    return -1;
}

// Returns 1 once the state has arrived, -1 when the player cancels, and -2 when the host refuses
// or cannot be reached.
int ozGUINet_ShowSync()
{
    return RunWaiting("GUI_SYNCHRONIZING", Synchronise);
}

// Handles the host's answer to the join request sent by Synchronise. It returns 1 in every case,
// including for messages it ignores because no wait is on, the sender is not the host or the
// content is too short.
int ozGUINet_JoinProgress(vornNetMsg* msg)
{
    if (!msg || !(vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE)) return 1;
    // Only the host reports a join's progress.
    if (stdComm_inSession && msg->sender != vornNetSession_GetHostPlayerId()) return 1;
    // The length comes with the message, so it is capped at the payload's size to keep the reader
    // inside the buffer.
    tByteReader r = stdBytes_Reader(msg->payload, std::min<size_t>(msg->length, sizeof msg->payload));
    const int32_t status = stdBytes_ReadI32(&r);
    if (!stdBytes_ReaderOk(&r)) return 1;
    const char* error = nullptr;
    switch (status)
    {
    // These two only change the text: the wait goes on until the state arrives or the player
    // cancels.
    case VORNMULTIPLAYER_JOIN_OK:
    case VORNMULTIPLAYER_JOIN_BUSY:
        waitElements[W_TEXT].text =
            ozGUI_GetText(status == VORNMULTIPLAYER_JOIN_OK ? "GUINET_JOININGOK" : "GUINET_JOININGBUSY");
        Redraw(&waitElements[W_TEXT], &waitScreen);
        return 1;
    case VORNMULTIPLAYER_JOIN_CANCEL: error = "GUINET_JOINCANCEL"; break;
    case VORNMULTIPLAYER_JOIN_CHECKSUM: error = "GUINET_WRONGCHECKSUM"; break;
    case VORNMULTIPLAYER_JOIN_FULL: error = "GUINET_GAMEFULL"; break;
    case VORNMULTIPLAYER_JOIN_WRONG_LEVEL: error = "GUINET_WRONGLEVEL"; break;
    // An unknown status is ignored and does not end the wait.
    default: return 1;
    }
    Box("GUINET_JOINERROR", error);
    waitScreen.result = -2;
    // Ends the receiving in progress, since the join has been refused. Synchronise then finds the
    // result already set and leaves it.
    vornNetMsg_StopReceive();
    return 1;
}

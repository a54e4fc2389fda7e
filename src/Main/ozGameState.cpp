#include "ozGameState.h"

#include "ozEpisode.h"
#include "ozMain.h"
#include "ozNetMsg.h"
#include "ozPlayer.h"
#include "ozRes.h"
#include "ozStrings.h"
#include "ozWinMain.h"

#include "stdCore.h"
#include "stdFnames.h"
#include "stdString.h"
#include "stdWide.h"
#include "stdWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

uint32_t ozGameState_worldTimeMs;
uint32_t ozGameState_drawTimeMs;

namespace
{
using tEnterFn = void (*)(int newState, int oldState);
using tUpdateFn = void (*)(int state);
using tLeaveFn = void (*)(int oldState, int newState);

struct tStateHandlers
{
    tEnterFn enter;
    tUpdateFn update;
    tLeaveFn leave;
};

tOzGameScreens screens;
tOzGameEngine engine;
tOzPlayDisplay display;

int started;
int current;
int pending;
int requested;
int wasActive;
int displayOpen;
int worldOpen;
int levelRunning;
int busy;
int restarting; // the escape menu's Restart opens the level again from its file
uint32_t lastWorldTick;
int levelSource;
char levelFile[OZGAMESTATE_PATH_SIZE];
char savedLevelName[OZGAMESTATE_PATH_SIZE];
char episodeName[OZGAMESTATE_PATH_SIZE];
char16_t saveDescription[OZGAMESTATE_PATH_SIZE];

// The sequencing's remembered pair and step flag.
ozEpisodeEntry* pairFrom;
ozEpisodeEntry* pairNext;
int stepFlag;

int MenuDepth()
{
    return screens.menuDepth ? screens.menuDepth() : 0;
}

void SetMenuAbort(int abort)
{
    if (screens.setMenuAbort) screens.setMenuAbort(abort);
}

void SetInput(int active)
{
    if (screens.setInputActive) screens.setInputActive(active);
}

void FlushInput()
{
    if (screens.flushInput) screens.flushInput();
}

int IsMultiplayer()
{
    return engine.isMultiplayer ? engine.isMultiplayer() : 0;
}

int IsHost()
{
    return engine.isHost ? engine.isHost() : 0;
}

void OkBox(const char* caption, const char* text)
{
    if (!screens.okBox) return;
    // A missing key comes back in one shared buffer: keep a copy of each.
    const std::u16string captionText = ozStrings_GetText(caption);
    const std::u16string bodyText = ozStrings_GetText(text);
    screens.okBox(captionText.c_str(), bodyText.c_str());
}

// The play frame: the update of the play state, and what a multiplayer level does while the window is
// inactive or the escape menu is up.
void PlayFrame(int state)
{
    if (busy || !levelRunning) return;
    const uint32_t now = stdCore_host->getTimeMs();
    const uint32_t since = now - lastWorldTick;
    const bool ticked = since >= OZGAMESTATE_TICK_MS;
    if (ticked)
    {
        lastWorldTick = since < 2 * OZGAMESTATE_TICK_MS ? lastWorldTick + OZGAMESTATE_TICK_MS : now;
        if (engine.tick && engine.tick()) return;
    }
    if (engine.modeWord && engine.modeWord() == 5)
    {
        ozGameState_RequestMainMenu();
        return;
    }
    // The host tells the peers that the level ends; nothing to send in single play.
    if (engine.takeEndLevelMessage && engine.takeEndLevelMessage() && IsHost() && engine.sendEndLevel)
        engine.sendEndLevel(1);
    if (engine.takeEndLevel && engine.takeEndLevel()) ozGameState_EndLevel(1);
    const uint32_t afterWorld = stdCore_host->getTimeMs();
    ozGameState_worldTimeMs += afterWorld - now;
    // Between steps nothing changed that a picture could show: drawing again would only show the same
    // view twice. The loop sleeps to the next step instead.
    if (!ticked)
        stdWindow_WaitAfterTick(OZGAMESTATE_TICK_MS - since);
    else if (stdWindow_active && state != OZGAMESTATE_ESCMENU && display.drawFrame)
        display.drawFrame();
    ozGameState_drawTimeMs += stdCore_host->getTimeMs() - afterWorld;
}

// Video states ---------------------------------------------------------------------------------------

void AfterVideo(int state)
{
    switch (state)
    {
    case OZGAMESTATE_INTRO:
        ozGameState_Request(OZGAMESTATE_STARTUP);
        break;
    case OZGAMESTATE_VIEWERVIDEO:
        ozGameState_Request(OZGAMESTATE_VIEWER);
        break;
    case OZGAMESTATE_ENDVIDEO:
        ozGameState_Request(OZGAMESTATE_LEVELEND);
        break;
    case OZGAMESTATE_LEVELVIDEO:
        ozGameState_Request(OZGAMESTATE_PLAY);
        break;
    default:
        ozGameState_RequestMainMenu();
        break;
    }
}

void VideoEnter(int state, int)
{
    if (screens.cutsceneStart && screens.cutsceneStart(levelFile)) return;
    ozWinMain_ErrorBox("ERR_CANNOT_LOAD_FILE %s", levelFile);
    // Goes on as after a video that ended. The leave of an episode video advances the episode, so
    // advancing here as well would skip the entry after the video.
    AfterVideo(state);
}

void VideoUpdate(int state)
{
    // Without a player the video is over at once, as a video that ended.
    if (!screens.cutsceneUpdate || screens.cutsceneUpdate()) AfterVideo(state);
}

void VideoLeave(int oldState, int)
{
    if (screens.cutsceneStop) screens.cutsceneStop();
    if (oldState == OZGAMESTATE_ENDVIDEO || oldState == OZGAMESTATE_LEVELVIDEO) ozGameState_Advance(0, 1);
}

// Start-up and menus --------------------------------------------------------------------------------

void StartupEnter(int, int)
{
    if (screens.titleShowVersion) screens.titleShowVersion();
    if (engine.loadStaticWorld) engine.loadStaticWorld("static.ozl");
    if (screens.loadItems)
    {
        char name[OZGAMESTATE_PATH_SIZE];
        std::snprintf(name, sizeof name, "misc\\%s", "items.dat");
        screens.loadItems(name);
    }
}

void StartupUpdate(int)
{
    if (screens.titleClose) screens.titleClose();
    ozGameState_RequestMainMenu();
}

// A multiplayer level was played and its session has not been left yet: every way back to the main
// menu (the score screens, the credits, a failed load) leaves it, so a new game can be hosted or joined.
bool sessionOn = false;

void LeaveSession()
{
    sessionOn = false;
    if (engine.multiplayerLeave) engine.multiplayerLeave();
}

void MainMenuEnter(int, int)
{
    if (sessionOn) LeaveSession();
    if (screens.mainShow) screens.mainShow();
}

void ViewerEnter(int, int)
{
    if (screens.mainShowCutscenes) screens.mainShowCutscenes();
}

// Play ----------------------------------------------------------------------------------------------

// A saved game that cannot be started leaves no episode of its own mounted behind it.
void UnmountFailedSave()
{
    ozRes_MountEpisode("");
    ozEpisode_Free(&ozEpisode_current);
}


// Steps 1 to 4 of leaving a level, shared with the escape menu's leave.
void ClosePlayDisplay()
{
    if (!displayOpen) return;
    ozWinMain_RemoveGameHook();
    if (display.close) display.close();
    displayOpen = 0;
}

void CloseWorld()
{
    if (!worldOpen) return;
    if (engine.levelPlayersFree) engine.levelPlayersFree();
    if (engine.closeWorld) engine.closeWorld();
    worldOpen = 0;
    levelRunning = 0;
}

void CloseLevel(int newState)
{
    // Closing the world clears the engine's mode block: whether this was a multiplayer game is taken
    // before, or the score screen and the session's end would be skipped.
    const bool multiplayer = IsMultiplayer();
    if (multiplayer) sessionOn = true;
    // The score screen shows the level as it ended: its slots are unbound when the world closes.
    if (multiplayer && newState != OZGAMESTATE_ESCMENU && worldOpen && screens.scoreKeep) screens.scoreKeep();
    if (newState == OZGAMESTATE_ESCMENU)
    {
        SetInput(0);
        // Escape and the menu's clicks are input the engine's controls never read: they close for the
        // menu and open again on the way back with their idle count afresh, so that neither the time
        // before the menu nor the time in it runs on into the idle camera.
        if (engine.controlIsOpen && engine.controlIsOpen() && engine.controlClose) engine.controlClose();
        if (engine.pauseSound) engine.pauseSound();
    }
    ClosePlayDisplay();
    if (newState != OZGAMESTATE_ESCMENU) CloseWorld();
    if (multiplayer && newState != OZGAMESTATE_ESCMENU)
    {
        levelRunning = 0;
        if (newState == OZGAMESTATE_MAINMENU)
            LeaveSession();
        else if (engine.multiplayerEndLevel)
            engine.multiplayerEndLevel();
        // The score screen runs a menu loop inside the play state's leave: the play frame stays out.
        busy = 1;
        const int score = screens.scoreShow ? screens.scoreShow() : 1;
        busy = 0;
        if (score == -1)
        {
            LeaveSession();
            ozGameState_RequestMainMenu();
        }
    }
}

void PlayEnter(int, int oldState)
{
    if (oldState == OZGAMESTATE_ESCMENU && !restarting)
    {
        if (engine.controlIsOpen && !engine.controlIsOpen() && engine.controlOpen) engine.controlOpen();
        if (engine.resumeSound) engine.resumeSound();
    }
    else
    {
        restarting = 0;
        const char* shown = levelSource == OZGAMESTATE_SOURCE_SAVE ? savedLevelName : levelFile;
        if (screens.setLevelFile) screens.setLevelFile(shown);
        if (screens.titleShowLoading) screens.titleShowLoading();
        int loaded = 0;
        if (levelSource == OZGAMESTATE_SOURCE_LEVEL)
            loaded = engine.openWorld ? engine.openWorld(levelFile) : 0;
        else if (levelSource == OZGAMESTATE_SOURCE_SAVE)
            loaded = engine.loadSave ? engine.loadSave(levelFile, 0, 1) : 0;
        else
            loaded = engine.openWorldMultiplayer ? engine.openWorldMultiplayer(levelFile) : 0;
        if (screens.titleCloseLoading) screens.titleCloseLoading();
        if (!loaded)
        {
            if (levelSource == OZGAMESTATE_SOURCE_SAVE) UnmountFailedSave();
            if (displayOpen)
            {
                ozWinMain_RemoveGameHook();
                if (display.close) display.close();
                displayOpen = 0;
            }
            ozGameState_RequestMainMenu();
            // A saved game that does not load is most often one the game's data has outgrown: say so,
            // rather than blame a level the player never chose.
            OkBox("ERROR", levelSource == OZGAMESTATE_SOURCE_SAVE ? "ERR_CANNOT_LOAD_SAVE" : "ERR_CANNOT_LOAD_LEVEL");
            return;
        }
        if (IsMultiplayer() && !IsHost())
        {
            busy = 1;
            SetInput(0);
            const int result = screens.netShowSync ? screens.netShowSync() : 1;
            if (result != 1)
            {
                if (engine.closeWorld) engine.closeWorld();
                LeaveSession();
                ozGameState_RequestMainMenu();
                busy = 0;
                return;
            }
            busy = 0;
            SetInput(1);
        }
        if (engine.levelPlayersSetup) engine.levelPlayersSetup();
        worldOpen = 1;
        if (levelSource != OZGAMESTATE_SOURCE_SAVE)
        {
            if (engine.cameraResetForLevel) engine.cameraResetForLevel();
            if (engine.levelPlayersDefaults) engine.levelPlayersDefaults();
            if (engine.startLevel) engine.startLevel();
        }
        // Every machine shows the others the character it chose for this game.
        if (IsMultiplayer()) ozNetMsg_SendGameCharacter();
    }
    if (ozGameState_OpenPlayDisplay())
    {
        SetInput(1);
        FlushInput();
        if (display.drawFrame) display.drawFrame();
        levelRunning = 1;
    }
    else
    {
        ozGameState_RequestMainMenu();
        levelRunning = 1; // the leave that follows clears it
    }
}

void PlayUpdate(int state)
{
    PlayFrame(state);
}

void PlayLeave(int, int newState)
{
    CloseLevel(newState);
}

void EscEnter(int, int)
{
    if (!IsMultiplayer() && engine.pauseTime) engine.pauseTime();
    if (screens.openMenuDisplay) screens.openMenuDisplay();
    if (screens.escShow) screens.escShow();
}

void EscUpdate(int state)
{
    if (IsMultiplayer()) PlayFrame(state);
}

void EscLeave(int, int newState)
{
    if (!IsMultiplayer() && engine.resumeTime) engine.resumeTime();
    if (newState != OZGAMESTATE_PLAY || restarting) CloseLevel(newState == OZGAMESTATE_PLAY ? OZGAMESTATE_NONE : newState);
    if (screens.closeMenuDisplay) screens.closeMenuDisplay();
}

// Episode states ------------------------------------------------------------------------------------

void AdvanceEnter(int, int)
{
    ozGameState_Advance(0, 1);
}

void LevelEndEnter(int, int)
{
    if (ozEpisode_current.type != 1 && levelSource == OZGAMESTATE_SOURCE_NET)
    {
        ozGameState_Advance(0, 1);
        return;
    }
    if (screens.tallyShow && screens.tallyShow() == -1)
    {
        ozGameState_RequestMainMenu();
        return;
    }
    const float earned = engine.getBin ? engine.getBin(16) : 0.0f;
    const float spare = engine.getBin ? engine.getBin(17) : 0.0f;
    if ((earned > 0.0f || spare > 0.0f) && screens.forceShow && screens.forceShow(0) == -1)
    {
        ozGameState_RequestMainMenu();
        return;
    }
    ozGameState_Advance(0, 1);
}

void ChoiceEnter(int, int)
{
    // Without the force-power screen the path stays the light one.
    const int choice = screens.forceShow ? screens.forceShow(1) : 1;
    if (choice == -1)
        ozGameState_RequestMainMenu();
    else
        ozGameState_Advance(0, choice);
}

void CreditsEnter(int, int)
{
    if (!screens.creditsStart || !screens.creditsStart()) ozGameState_RequestMainMenu();
}

void CreditsUpdate(int)
{
    if (!screens.creditsUpdate || screens.creditsUpdate()) ozGameState_RequestMainMenu();
}

void CreditsLeave(int, int)
{
    if (screens.creditsStop) screens.creditsStop();
}

void LoadSaveUpdate(int)
{
    // The save's episode must be one that loads before its level is opened under it.
    ozRes_MountEpisode(episodeName);
    ozEpisode_Free(&ozEpisode_current);
    if (!episodeName[0] || !ozRes_episodeName[0] || !ozEpisode_Load(&ozEpisode_current))
    {
        UnmountFailedSave();
        ozGameState_RequestMainMenu();
        OkBox("ERROR", "ERR_CANNOT_LOAD_SAVE");
        return;
    }
    levelSource = OZGAMESTATE_SOURCE_SAVE;
    ozGameState_RequestPlay();
}

const tStateHandlers HANDLERS[OZGAMESTATE_COUNT] = {
    {nullptr, nullptr, nullptr},                   // none
    {VideoEnter, VideoUpdate, VideoLeave},         // intro
    {StartupEnter, StartupUpdate, nullptr},        // start-up
    {MainMenuEnter, nullptr, nullptr},             // main menu
    {VideoEnter, VideoUpdate, VideoLeave},         // viewer video
    {PlayEnter, PlayUpdate, PlayLeave},            // play
    {EscEnter, EscUpdate, EscLeave},               // escape menu
    {AdvanceEnter, nullptr, nullptr},              // advance
    {VideoEnter, VideoUpdate, VideoLeave},         // end video
    {LevelEndEnter, nullptr, nullptr},             // level end
    {VideoEnter, VideoUpdate, VideoLeave},         // level video
    {ChoiceEnter, nullptr, nullptr},               // choice
    {ViewerEnter, nullptr, nullptr},               // viewer
    {CreditsEnter, CreditsUpdate, CreditsLeave},   // credits
    {nullptr, LoadSaveUpdate, nullptr},            // load save
};

bool VideoExists(const char* name, char* resolved)
{
    char path[OZGAMESTATE_PATH_SIZE];
    const int n = std::snprintf(path, sizeof path, "video%c%s", '\\', name);
    if (n <= 0 || n >= OZGAMESTATE_PATH_SIZE || !stdString_FileExists(path)) return false;
    if (!ozRes_ResolvePath(path, resolved, OZGAMESTATE_PATH_SIZE)) stdString_SafeCopy(resolved, path, OZGAMESTATE_PATH_SIZE);
    return true;
}
} // namespace

void ozGameState_SetScreens(const tOzGameScreens* table)
{
    screens = table ? *table : tOzGameScreens{};
}

const tOzGameScreens* ozGameState_GetScreens()
{
    return &screens;
}

void ozGameState_SetEngine(const tOzGameEngine* table)
{
    engine = table ? *table : tOzGameEngine{};
}

const tOzGameEngine* ozGameState_GetEngine()
{
    return &engine;
}

void ozGameState_SetPlayDisplay(const tOzPlayDisplay* table)
{
    display = table ? *table : tOzPlayDisplay{};
}

const tOzPlayDisplay* ozGameState_GetPlayDisplay()
{
    return &display;
}

int ozGameState_Startup()
{
    started = 1;
    current = OZGAMESTATE_NONE;
    pending = 0;
    requested = OZGAMESTATE_NONE;
    wasActive = 0;
    displayOpen = worldOpen = levelRunning = busy = restarting = 0;
    sessionOn = false;
    pairFrom = pairNext = nullptr;
    stepFlag = 0;
    // The world's steps keep no phase from an earlier start: the first one runs at once.
    lastWorldTick = 0;
    return 1;
}

void ozGameState_Shutdown()
{
    // The program may end with a level open (a termination signal in play): it is closed as leaving
    // it closes it, without the screens that leaving would show.
    ClosePlayDisplay();
    CloseWorld();
    started = 0;
    ozEpisode_Free(&ozEpisode_current);
    pairFrom = pairNext = nullptr;
}

int ozGameState_GetState()
{
    return current;
}

int ozGameState_SwitchPending()
{
    return pending;
}

int ozGameState_RequestedState()
{
    return requested;
}

void ozGameState_Request(int state)
{
    if (state < 0 || state >= OZGAMESTATE_COUNT) return;
    if (MenuDepth() > 0) SetMenuAbort(1);
    pending = 1;
    requested = state;
}

void ozGameState_RequestMainMenu()
{
    ozGameState_Request(OZGAMESTATE_MAINMENU);
}

void ozGameState_RequestPlay()
{
    ozGameState_Request(OZGAMESTATE_PLAY);
}

void ozGameState_RequestCutsceneViewer()
{
    ozGameState_Request(OZGAMESTATE_VIEWER);
}

void ozGameState_RequestCredits()
{
    ozGameState_Request(OZGAMESTATE_CREDITS);
}

void ozGameState_RequestEscapeMenu()
{
    if (!pending) ozGameState_Request(OZGAMESTATE_ESCMENU);
}

void ozGameState_RequestFirstState(const char* videoName)
{
    const bool lobby = ozMain_lobbyLaunch && ozMain_lobbyLaunch();
    if (!lobby && !ozPlayer_options.disableCutscenes && videoName && VideoExists(videoName, levelFile))
        ozGameState_Request(OZGAMESTATE_INTRO);
    else
        ozGameState_Request(OZGAMESTATE_STARTUP);
}

void ozGameState_Tick()
{
    if (stdWindow_active)
    {
        if (!wasActive)
        {
            if (current == OZGAMESTATE_INTRO || current == OZGAMESTATE_VIEWERVIDEO || current == OZGAMESTATE_ENDVIDEO ||
                current == OZGAMESTATE_LEVELVIDEO)
            {
                if (screens.cutsceneDrawPaused) screens.cutsceneDrawPaused();
            }
            else if (current == OZGAMESTATE_PLAY)
            {
                SetInput(1);
                if (display.redraw) display.redraw();
            }
            FlushInput();
            wasActive = 1;
        }
        if (pending && MenuDepth() == 0)
        {
            SetMenuAbort(0);
            const int old = current;
            if (HANDLERS[old].leave) HANDLERS[old].leave(old, requested);
            // A leave handler may have replaced the request.
            const int next = requested;
            pending = 0;
            current = next;
            if (HANDLERS[next].enter) HANDLERS[next].enter(next, old);
        }
        if (!pending && HANDLERS[current].update) HANDLERS[current].update(current);
    }
    else
    {
        if (wasActive) SetInput(0);
        if (levelRunning && IsMultiplayer() && !busy) PlayFrame(current);
        wasActive = 0;
    }
}

int ozGameState_OpenPlayDisplay()
{
    if (displayOpen) return 0;
    const uint8_t* palette = engine.worldPalette ? engine.worldPalette() : nullptr;
    if (!display.open || !display.open(palette))
    {
        if (!IsMultiplayer())
        {
            // The box runs a menu loop inside the play state: the play frame stays out meanwhile, and
            // the controls let go of the input for the box.
            busy = 1;
            if (engine.controlClose) engine.controlClose();
            OkBox("ERR_CHANGING_VIDEO_MODE", "ERR_CHANGING_VIDEO_DESC");
            if (engine.controlOpen) engine.controlOpen();
            busy = 0;
        }
        if (display.restoreLastGood) display.restoreLastGood();
        if (screens.applyDisplayMode) screens.applyDisplayMode();
        if (!display.open || !display.open(palette))
        {
            if (engine.controlIsOpen && engine.controlIsOpen() && engine.controlClose) engine.controlClose();
            ozGameState_RequestMainMenu();
            OkBox("ERR_CHANGING_VIDEO_MODE", "ERR_CHANGING_VIDEO_ABORT");
            return 0;
        }
    }
    ozWinMain_InstallGameHook(display.isFullScreen ? display.isFullScreen() : 0, display.width ? display.width() : 640,
                              display.height ? display.height() : 480);
    displayOpen = 1;
    return 1;
}

// Sequencing ---------------------------------------------------------------------------------------

int ozGameState_NewGame(const char* name)
{
    if (engine.setNewGame) engine.setNewGame(1);
    ozRes_MountEpisode(name);
    ozEpisode_Free(&ozEpisode_current);
    if (!ozEpisode_Load(&ozEpisode_current))
    {
        ozWinMain_ErrorBox("ERR_CANNOT_LOAD_FILE %s", name ? name : "");
        return 0;
    }
    stdString_SafeCopy(episodeName, name ? name : "", sizeof episodeName);
    return ozGameState_Advance(1, 1);
}

void ozGameState_StartLevelFile(const char* file)
{
    if (engine.setNewGame) engine.setNewGame(1);
    stdString_SafeCopy(levelFile, file ? file : "", sizeof levelFile);
    levelSource = OZGAMESTATE_SOURCE_LEVEL;
    ozGameState_RequestPlay();
}

void ozGameState_StartSavedGame(const char* episode, const char* file, const char* levelName,
                                const char16_t* description)
{
    if (engine.setNewGame) engine.setNewGame(0);
    stdString_SafeCopy(levelFile, file ? file : "", sizeof levelFile);
    stdString_SafeCopy(episodeName, episode ? episode : "", sizeof episodeName);
    stdString_SafeCopy(savedLevelName, levelName ? levelName : "", sizeof savedLevelName);
    stdWide_SafeCopy(saveDescription, description ? description : u"", OZGAMESTATE_PATH_SIZE);
    stepFlag = 1;
    ozGameState_Request(OZGAMESTATE_LOADSAVE);
}

int ozGameState_StartNetLevel(const char* episode, const char* file)
{
    stdString_SafeCopy(levelFile, file ? file : "", sizeof levelFile);
    levelSource = OZGAMESTATE_SOURCE_NET;
    ozRes_MountEpisode(episode);
    ozEpisode_Free(&ozEpisode_current);
    if (!ozEpisode_Load(&ozEpisode_current))
    {
        ozWinMain_ErrorBox("ERR_CANNOT_LOAD_FILE %s", episode ? episode : "");
        return 0;
    }
    stdString_SafeCopy(episodeName, episode ? episode : "", sizeof episodeName);
    ozEpisode_SeekFile(&ozEpisode_current, levelFile);
    stepFlag = 1;
    ozGameState_RequestPlay();
    return 1;
}

int ozGameState_JumpToLevel(int level)
{
    ozEpisode_SeekLevel(&ozEpisode_current, level);
    ozEpisodeEntry* entry = ozEpisode_GetCurrent(&ozEpisode_current);
    return entry ? ozGameState_StartEntry(entry) : 0;
}

void ozGameState_PlayViewerCutscene(const char* name)
{
    if (!ozRes_ResolvePath(name ? name : "", levelFile, sizeof levelFile))
        stdString_SafeCopy(levelFile, name ? name : "", sizeof levelFile);
    ozGameState_Request(OZGAMESTATE_VIEWERVIDEO);
}

int ozGameState_RestartLevel()
{
    stepFlag = 1;
    char name[OZGAMESTATE_PATH_SIZE];
    std::snprintf(name, sizeof name, "%s%s", "_OZAUTO_", engine.worldFileName ? engine.worldFileName() : "");
    stdFnames_ChangeExtension(name, sizeof name, "ozs");
    if (engine.loadSave && engine.loadSave(name, 0, 0)) return 1;
    // Without the level-start save the level starts again from its file: the play state's enter opens
    // it afresh once the escape menu has closed the one running.
    if (current != OZGAMESTATE_ESCMENU || IsMultiplayer() || !engine.worldFileName) return 0;
    stdString_SafeCopy(levelFile, engine.worldFileName(), sizeof levelFile);
    levelSource = OZGAMESTATE_SOURCE_LEVEL;
    restarting = 1;
    ozGameState_RequestPlay();
    return 1;
}

int ozGameState_LoadSave(const char* file)
{
    stepFlag = 1;
    return engine.loadSave ? engine.loadSave(file, 0, 1) : 0;
}

int ozGameState_EndLevel(int choice)
{
    if (ozEpisode_current.count > 0)
        if (const ozEpisodeEntry* entry = ozEpisode_GetCurrent(&ozEpisode_current))
        {
            const float path = engine.getBin ? engine.getBin(18) : 0.0f;
            if (entry->lightBin >= 20 && entry->lightBin <= 34 && path != 2.0f && engine.setBinNew)
                engine.setBinNew(entry->lightBin);
            if (entry->darkBin >= 20 && entry->darkBin <= 34 && path != 1.0f && engine.setBinNew)
                engine.setBinNew(entry->darkBin);
        }
    return ozGameState_Advance(0, choice);
}

int ozGameState_Advance(int reset, int choice)
{
    ozEpisodeSeq* seq = &ozEpisode_current;
    if (seq->count <= 0 || !seq->entries)
    {
        ozGameState_RequestMainMenu();
        return 0;
    }
    if (reset)
    {
        pairFrom = pairNext = ozEpisode_GetCurrent(seq);
        stepFlag = 0;
    }
    if (stepFlag)
    {
        pairFrom = ozEpisode_GetCurrent(seq);
        pairNext = ozEpisode_Next(seq, choice);
        stepFlag = 0;
    }
    if (!pairNext)
    {
        // A damaged sequence (a goto past its end) goes back to the menus, whatever its gotos say.
        if (!ozEpisode_IsDamaged() && pairFrom && pairFrom->gotoA == -1)
        {
            ozGameState_RequestCredits();
            return 1;
        }
        ozGameState_RequestMainMenu();
        return 0;
    }
    if (IsMultiplayer() && engine.multiplayerGameFlags && (engine.multiplayerGameFlags() & 0x80))
    {
        ozGameState_RequestMainMenu();
        return 0;
    }
    if (pairFrom && pairFrom->level != pairNext->level && current != OZGAMESTATE_LEVELEND)
    {
        ozGameState_Request(OZGAMESTATE_LEVELEND);
        return 1;
    }
    if (pairNext->kind == OZEPISODE_KIND_CUTSCENE && current == OZGAMESTATE_PLAY)
    {
        ozGameState_Request(OZGAMESTATE_ADVANCE);
        return 1;
    }
    stepFlag = 1;
    return ozGameState_StartEntry(pairNext);
}

int ozGameState_StartEntry(ozEpisodeEntry* entry)
{
    if (!entry) return 0;
    switch (entry->kind)
    {
    case OZEPISODE_KIND_DECISION:
        ozGameState_Request(OZGAMESTATE_CHOICE);
        break;
    case OZEPISODE_KIND_CUTSCENE:
    {
        if (screens.markVideoSeen) screens.markVideoSeen(entry->disc, entry->fileName);
        char resolved[OZGAMESTATE_PATH_SIZE];
        if (ozPlayer_options.disableCutscenes || !VideoExists(entry->fileName, resolved))
        {
            ozGameState_Advance(0, 1);
            break;
        }
        stdString_SafeCopy(levelFile, resolved, sizeof levelFile);
        if (current == OZGAMESTATE_MAINMENU || current == OZGAMESTATE_LEVELEND)
            ozGameState_Request(OZGAMESTATE_LEVELVIDEO);
        else if (current == OZGAMESTATE_PLAY || current == OZGAMESTATE_ADVANCE || current == OZGAMESTATE_ENDVIDEO)
            ozGameState_Request(OZGAMESTATE_ENDVIDEO);
        break;
    }
    default:
        stdString_SafeCopy(levelFile, entry->fileName, sizeof levelFile);
        levelSource = IsMultiplayer() ? OZGAMESTATE_SOURCE_NET : OZGAMESTATE_SOURCE_LEVEL;
        ozGameState_RequestPlay();
        break;
    }
    return 1;
}

const char* ozGameState_GetLevelFile()
{
    return levelFile;
}

const char* ozGameState_GetEpisodeName()
{
    return episodeName;
}

int ozGameState_LevelRunning()
{
    return levelRunning;
}

int ozGameState_PlayDisplayOpen()
{
    return displayOpen;
}

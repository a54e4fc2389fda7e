#pragma once
// The top of the game: a machine of 15 states, each with an enter, an update and a leave handler,
// driven by ozGameState_Tick, which the main window's loop calls whenever no message waits and every
// open menu loop calls from its own pump. Whoever wants another screen or phase requests it; the
// switch happens in a later tick with no menu loop open. The play state's update is the game's
// frame: one engine tick per 20 ms at most, and the frame drawn.
//
// The episode sequencing (which entry follows a level, a video or a decision, and which state shows
// it) lives here too, on the one current episode record of ozEpisode.

#include "stdHooks.h"
#include <cstdint>

enum : int
{
    OZGAMESTATE_NONE = 0,
    OZGAMESTATE_INTRO = 1,
    OZGAMESTATE_STARTUP = 2,
    OZGAMESTATE_MAINMENU = 3,
    OZGAMESTATE_VIEWERVIDEO = 4,
    OZGAMESTATE_PLAY = 5,
    OZGAMESTATE_ESCMENU = 6,
    OZGAMESTATE_ADVANCE = 7,
    OZGAMESTATE_ENDVIDEO = 8,
    OZGAMESTATE_LEVELEND = 9,
    OZGAMESTATE_LEVELVIDEO = 10,
    OZGAMESTATE_CHOICE = 11,
    OZGAMESTATE_VIEWER = 12,
    OZGAMESTATE_CREDITS = 13,
    OZGAMESTATE_LOADSAVE = 14,
    OZGAMESTATE_COUNT = 15,
};

// Where the level comes from.
constexpr int OZGAMESTATE_SOURCE_LEVEL = 0;
constexpr int OZGAMESTATE_SOURCE_SAVE = 1;
constexpr int OZGAMESTATE_SOURCE_NET = 2;

constexpr int OZGAMESTATE_PATH_SIZE = 128;
// The world's step: play ticks the world once per step, on a schedule of whole steps (a frame that
// comes late keeps the schedule; one two steps late starts it afresh), and shows one picture per tick.
constexpr uint32_t OZGAMESTATE_TICK_MS = 20;

constexpr const char* OZGAMESTATE_INTRO_VIDEO = "01-02a.smk";

// The screens, videos, credits and menu toolkit the states run. The menu screens register their part
// at start-up; a slot left null means the screen is not there: a menu returns at once (as if the
// player had left it), a video or the credits fail to start. Results follow the menu loops: -1 when
// a request aborted the loop.
struct tOzGameScreens
{
    // The menu toolkit: nesting depth of the open menu loops, and the abort flag that makes every
    // open loop return -1.
    int (*menuDepth)();
    void (*setMenuAbort)(int abort);

    void (*titleShowVersion)();
    void (*titleClose)();
    void (*titleShowLoading)();
    void (*titleCloseLoading)();
    void (*setLevelFile)(const char* name); // the name the loading screen shows
    int (*mainShow)();
    int (*mainShowCutscenes)();
    void (*openMenuDisplay)();
    void (*closeMenuDisplay)();
    int (*escShow)();
    int (*tallyShow)();
    int (*forceShow)(int decision); // 0 the level-end form; 1 the decision form: 1 light, 0 dark
    int (*okBox)(const char16_t* caption, const char16_t* text);
    int (*netShowSync)();
    int (*scoreShow)();
    void (*scoreKeep)(); // as a multiplayer level closes, before its players are unbound
    int (*applyDisplayMode)();

    // Videos (the cutscene player) and credits.
    int (*cutsceneStart)(const char* path); // 1 playing, 0 cannot play
    int (*cutsceneUpdate)();                // non-zero at the end of the video
    void (*cutsceneStop)();
    void (*cutsceneDrawPaused)();
    int (*creditsStart)();
    int (*creditsUpdate)(); // non-zero at the end, or when the player stopped them
    void (*creditsStop)();

    // The static data the start-up state reads beside the title screen.
    int (*loadItems)(const char* name);
    // The player's profile: a cutscene seen.
    void (*markVideoSeen)(int disc, const char* name);
    // Input (the input layer's acquire, release and flush).
    void (*setInputActive)(int active);
    void (*flushInput)();
};
inline constexpr stdHookSlot OZGAMESTATE_SCREENS_SLOTS[] = {
    STD_HOOK(tOzGameScreens, menuDepth),
    STD_HOOK(tOzGameScreens, setMenuAbort),
    STD_HOOK(tOzGameScreens, titleShowVersion),
    STD_HOOK(tOzGameScreens, titleClose),
    STD_HOOK(tOzGameScreens, titleShowLoading),
    STD_HOOK(tOzGameScreens, titleCloseLoading),
    STD_HOOK(tOzGameScreens, setLevelFile),
    STD_HOOK(tOzGameScreens, mainShow),
    STD_HOOK(tOzGameScreens, mainShowCutscenes),
    STD_HOOK(tOzGameScreens, openMenuDisplay),
    STD_HOOK(tOzGameScreens, closeMenuDisplay),
    STD_HOOK(tOzGameScreens, escShow),
    STD_HOOK(tOzGameScreens, tallyShow),
    STD_HOOK(tOzGameScreens, forceShow),
    STD_HOOK(tOzGameScreens, okBox),
    STD_HOOK(tOzGameScreens, netShowSync),
    STD_HOOK(tOzGameScreens, scoreShow),
    STD_HOOK(tOzGameScreens, scoreKeep),
    STD_HOOK(tOzGameScreens, applyDisplayMode),
    STD_HOOK(tOzGameScreens, cutsceneStart),
    STD_HOOK(tOzGameScreens, cutsceneUpdate),
    STD_HOOK(tOzGameScreens, cutsceneStop),
    STD_HOOK(tOzGameScreens, cutsceneDrawPaused),
    STD_HOOK(tOzGameScreens, creditsStart),
    STD_HOOK(tOzGameScreens, creditsUpdate),
    STD_HOOK(tOzGameScreens, creditsStop),
    STD_HOOK(tOzGameScreens, loadItems),
    STD_HOOK(tOzGameScreens, markVideoSeen),
    STD_HOOK(tOzGameScreens, setInputActive),
    STD_HOOK(tOzGameScreens, flushInput),
};
inline constexpr stdHookTable ozGameState_screensTable = STD_HOOK_TABLE("tOzGameScreens", tOzGameScreens, OZGAMESTATE_SCREENS_SLOTS);
static_assert(stdHooks_Covers(ozGameState_screensTable));
void ozGameState_SetScreens(const tOzGameScreens* screens);
const tOzGameScreens* ozGameState_GetScreens();

// The engine as the play state drives it. The program fills it from the engine's own entry points;
// tests may give recording ones. Null slots do nothing and fail.
struct tOzGameEngine
{
    int (*openWorld)(const char* file);
    int (*openWorldMultiplayer)(const char* file);
    int (*loadSave)(const char* file, int respawn, int remember);
    void (*closeWorld)();
    void (*startLevel)();
    int (*loadStaticWorld)(const char* file);
    int (*tick)();          // non-zero after the reduced update of a multiplayer join
    int (*modeWord)();      // 5: the engine asks to go back to the menus
    int (*takeEndLevel)();  // 1 once when the level ended (the flag is cleared)
    int (*takeEndLevelMessage)(); // 1 once when an end-of-level message is pending
    int (*isMultiplayer)();
    int (*isHost)();
    int (*multiplayerGameFlags)();
    void (*multiplayerLeave)();
    void (*multiplayerEndLevel)();
    void (*pauseTime)();
    void (*resumeTime)();
    void (*pauseSound)();
    void (*resumeSound)();
    void (*setNewGame)(int on);
    float (*getBin)(int bin); // of the local player
    void (*setBinNew)(int bin);
    const uint8_t* (*worldPalette)(); // the current world's first colormap's palette
    const char* (*worldFileName)();
    void (*cameraResetForLevel)();
    void (*levelPlayersSetup)();    // the game's records of the level's players and armed actors
    void (*levelPlayersDefaults)(); // their default blades, for a level not restored from a save
    void (*levelPlayersFree)();
    // The control input, closed around the escape menu (so that the idle count starts afresh after it)
    // and around the box that reports a video mode that failed.
    int (*controlIsOpen)();
    void (*controlClose)();
    void (*controlOpen)();
    // The host's end-of-level message to every peer (the game's network messages): its arrival ends
    // the level on every machine, and the score screens follow.
    void (*sendEndLevel)(int success);
};
inline constexpr stdHookSlot OZGAMESTATE_ENGINE_SLOTS[] = {
    STD_HOOK(tOzGameEngine, openWorld),
    STD_HOOK(tOzGameEngine, openWorldMultiplayer),
    STD_HOOK(tOzGameEngine, loadSave),
    STD_HOOK(tOzGameEngine, closeWorld),
    STD_HOOK(tOzGameEngine, startLevel),
    STD_HOOK(tOzGameEngine, loadStaticWorld),
    STD_HOOK(tOzGameEngine, tick),
    STD_HOOK(tOzGameEngine, modeWord),
    STD_HOOK(tOzGameEngine, takeEndLevel),
    STD_HOOK(tOzGameEngine, takeEndLevelMessage),
    STD_HOOK(tOzGameEngine, isMultiplayer),
    STD_HOOK(tOzGameEngine, isHost),
    STD_HOOK(tOzGameEngine, multiplayerGameFlags),
    STD_HOOK(tOzGameEngine, multiplayerLeave),
    STD_HOOK(tOzGameEngine, multiplayerEndLevel),
    STD_HOOK(tOzGameEngine, pauseTime),
    STD_HOOK(tOzGameEngine, resumeTime),
    STD_HOOK(tOzGameEngine, pauseSound),
    STD_HOOK(tOzGameEngine, resumeSound),
    STD_HOOK(tOzGameEngine, setNewGame),
    STD_HOOK(tOzGameEngine, getBin),
    STD_HOOK(tOzGameEngine, setBinNew),
    STD_HOOK(tOzGameEngine, worldPalette),
    STD_HOOK(tOzGameEngine, worldFileName),
    STD_HOOK(tOzGameEngine, cameraResetForLevel),
    STD_HOOK(tOzGameEngine, levelPlayersSetup),
    STD_HOOK(tOzGameEngine, levelPlayersDefaults),
    STD_HOOK(tOzGameEngine, levelPlayersFree),
    STD_HOOK(tOzGameEngine, controlIsOpen),
    STD_HOOK(tOzGameEngine, controlClose),
    STD_HOOK(tOzGameEngine, controlOpen),
    STD_HOOK(tOzGameEngine, sendEndLevel),
};
inline constexpr stdHookTable ozGameState_engineTable = STD_HOOK_TABLE("tOzGameEngine", tOzGameEngine, OZGAMESTATE_ENGINE_SLOTS);
static_assert(stdHooks_Covers(ozGameState_engineTable));
void ozGameState_SetEngine(const tOzGameEngine* engine);
const tOzGameEngine* ozGameState_GetEngine();

// The play display (ozGame), as the play state opens and draws it; tests may record it.
struct tOzPlayDisplay
{
    int (*open)(const uint8_t* palette);
    void (*close)();
    void (*redraw)();
    void (*drawFrame)();
    int (*restoreLastGood)(); // put back the last settings that opened
    int (*isFullScreen)();
    int (*width)();
    int (*height)();
};
inline constexpr stdHookSlot OZGAMESTATE_DISPLAY_SLOTS[] = {
    STD_HOOK(tOzPlayDisplay, open),
    STD_HOOK(tOzPlayDisplay, close),
    STD_HOOK(tOzPlayDisplay, redraw),
    STD_HOOK(tOzPlayDisplay, drawFrame),
    STD_HOOK(tOzPlayDisplay, restoreLastGood),
    STD_HOOK(tOzPlayDisplay, isFullScreen),
    STD_HOOK(tOzPlayDisplay, width),
    STD_HOOK(tOzPlayDisplay, height),
};
inline constexpr stdHookTable ozGameState_displayTable = STD_HOOK_TABLE("tOzPlayDisplay", tOzPlayDisplay, OZGAMESTATE_DISPLAY_SLOTS);
static_assert(stdHooks_Covers(ozGameState_displayTable));
void ozGameState_SetPlayDisplay(const tOzPlayDisplay* display);
const tOzPlayDisplay* ozGameState_GetPlayDisplay();

// Machine ----------------------------------------------------------------------------------------

int ozGameState_Startup();
void ozGameState_Shutdown();
int ozGameState_GetState();
int ozGameState_SwitchPending();
int ozGameState_RequestedState();

void ozGameState_Request(int state);
void ozGameState_RequestMainMenu();
void ozGameState_RequestPlay();
void ozGameState_RequestCutsceneViewer();
void ozGameState_RequestCredits();
// Ignored while a switch is pending.
void ozGameState_RequestEscapeMenu();
// The intro video when it exists (and cutscenes are on), else the start-up load.
void ozGameState_RequestFirstState(const char* videoName);

void ozGameState_Tick();
int ozGameState_OpenPlayDisplay();

// Play-frame accumulators read and cleared by the statistics line.
extern uint32_t ozGameState_worldTimeMs;
extern uint32_t ozGameState_drawTimeMs;

// Sequencing ---------------------------------------------------------------------------------------

int ozGameState_NewGame(const char* episodeName);
void ozGameState_StartLevelFile(const char* file);
void ozGameState_StartSavedGame(const char* episodeName, const char* file, const char* levelName,
                                const char16_t* description);
int ozGameState_StartNetLevel(const char* episodeName, const char* file);
int ozGameState_JumpToLevel(int level);
void ozGameState_PlayViewerCutscene(const char* videoName);
int ozGameState_RestartLevel();
int ozGameState_LoadSave(const char* file);
int ozGameState_EndLevel(int choice);
int ozGameState_Advance(int reset, int choice);
struct ozEpisodeEntry;
int ozGameState_StartEntry(ozEpisodeEntry* entry);

// The level file (or video path) and the episode.
const char* ozGameState_GetLevelFile();
const char* ozGameState_GetEpisodeName();
int ozGameState_LevelRunning();
int ozGameState_PlayDisplayOpen();

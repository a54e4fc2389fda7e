#pragma once
// What every menu screen of the game shares: the menu fonts and bitmaps (loaded once), localising the
// static screen tables, the 640 x 480 8-bit menu display (opened and closed in nested pairs), the
// player's short name in the settings, the level file in play, and rows of tab buttons.
//
// The screens reach the rest of the game layer (texts, error boxes, the state machine, episodes,
// the screens of setup, multiplayer and saved games) through one table the program registers at
// start-up; a slot left null does nothing (a text lookup then gives the key itself).

#include "stdHooks.h"
#include "stdBitmap.h"
#include "stdFont.h"
#include "stdMenu.h"
#include "stdStrTable.h"

#include <cstdint>

constexpr int OZGUI_NUM_FONTS = 12;
constexpr int OZGUI_NUM_BITMAPS = 35;
constexpr int OZGUI_CARET_COLOR = 225;
constexpr int OZGUI_OUTLINE_COLOR = 255;
constexpr int OZGUI_CHECK_BITMAP = 15;
constexpr int OZGUI_LEVEL_FILE_SIZE = 32;
constexpr int OZGUI_EPISODE_NAME_SIZE = 32;
constexpr int OZGUI_EPISODE_TITLE_SIZE = 64;

// Bitmaps the screens name.
enum : int
{
    OZGUI_BM_MAIN = 0,
    OZGUI_BM_SINGLE = 1,
    OZGUI_BM_MULTI = 2,
    OZGUI_BM_SETUP = 3,
    OZGUI_BM_ESC = 4,
    OZGUI_BM_LOADING = 5,
    OZGUI_BM_DIALOG = 7,
    OZGUI_BM_UP = 13,
    OZGUI_BM_DOWN = 14,
};

// Alignment words of buttons and static texts.
constexpr int OZGUI_ALIGN_CENTER = 1;
constexpr int OZGUI_ALIGN_MIDDLE = 2;
constexpr int OZGUI_ALIGN_BOTH = 3;

// An available episode, as the resource layer lists it.
struct ozGUIEpisode
{
    char name[OZGUI_EPISODE_NAME_SIZE]; // folder or archive name without extension
    char16_t title[OZGUI_EPISODE_TITLE_SIZE];
    int type; // bit 0 single player, bits 1..3 multiplayer kinds
};

struct ozGUIGameServices
{
    // Texts: getText never gives null (the key itself when the tables lack it); findText gives null.
    const char16_t* (*getText)(const char* key);
    const char16_t* (*findText)(const char* key);
    // The localised error box (the text already formatted), and the fatal one that ends the program.
    void (*errorBox)(const char16_t* text);
    void (*fatalError)(const char16_t* text); // does not return
    // The state machine's requests.
    int (*newGame)(const char* episodeName); // 1 when the episode starts
    void (*startLevelFile)(const char* levelFile);
    void (*requestCutsceneViewer)();
    void (*requestCredits)();
    void (*requestMainMenu)();
    void (*requestPlay)();
    int (*restartLevel)(); // from the level's automatic save
    void (*playViewerCutscene)(const char* path);
    // Episodes: rescan, then read the list; mount one and load its episode file, then read the level
    // files of its sequence list in order.
    int (*scanEpisodes)(ozGUIEpisode* episodes, int capacity); // the count listed
    int (*mountEpisode)(const char* name);
    int (*loadEpisode)(); // 1 when the mounted episode's file was read
    int (*sequenceLevelCount)();
    const char* (*sequenceLevel)(int index);
    // The script string table ("misc\cogStrings.uni"), or null.
    const tStrTable* (*scriptStrings)();
    int (*lobbyMode)();
    int (*lobbyAsked)(); // the start the command line asked for: 0 none, 1 host, 2 join
    // Screens of other modules; null: the button does nothing.
    int (*showMultiplayer)();         // 1 when a game was started, -1 back to the menu
    int (*startFromLobby)();          // 1 when a lobby game was started
    void (*showSetup)();
    void (*showControlSets)(int saveMode); // the control-set screen of the saved games
    int (*showSaveLoad)(int saveMode); // 1 or 34 when a saved game is being loaded
    // Saved games: load one into the open level (1 when the load is on its way), or start one of
    // another level through the saved-game state (episode, save file, level file, the save's name).
    int (*loadSave)(const char* file);
    void (*startSavedGame)(const char* episode, const char* file, const char* level, const char16_t* name);
    int (*showObjectives)();
    int (*showMap)();
    int (*showForcePowers)();
    // The running game: a multiplayer one, and whether the local player may save now.
    int (*isMultiplayer)();
    int (*saveForbidden)();
    // Switches and version.
    int devMode;
    int windowGUI;
    int versionMajor, versionMinor;
    char versionRelease;
};
inline constexpr stdHookSlot OZGUI_SERVICE_SLOTS[] = {
    STD_HOOK(ozGUIGameServices, getText),
    STD_HOOK(ozGUIGameServices, findText),
    STD_HOOK(ozGUIGameServices, errorBox),
    STD_HOOK(ozGUIGameServices, fatalError),
    STD_HOOK(ozGUIGameServices, newGame),
    STD_HOOK(ozGUIGameServices, startLevelFile),
    STD_HOOK(ozGUIGameServices, requestCutsceneViewer),
    STD_HOOK(ozGUIGameServices, requestCredits),
    STD_HOOK(ozGUIGameServices, requestMainMenu),
    STD_HOOK(ozGUIGameServices, requestPlay),
    STD_HOOK(ozGUIGameServices, restartLevel),
    STD_HOOK(ozGUIGameServices, playViewerCutscene),
    STD_HOOK(ozGUIGameServices, scanEpisodes),
    STD_HOOK(ozGUIGameServices, mountEpisode),
    STD_HOOK(ozGUIGameServices, loadEpisode),
    STD_HOOK(ozGUIGameServices, sequenceLevelCount),
    STD_HOOK(ozGUIGameServices, sequenceLevel),
    STD_HOOK(ozGUIGameServices, scriptStrings),
    STD_HOOK(ozGUIGameServices, lobbyMode),
    STD_HOOK(ozGUIGameServices, lobbyAsked),
    STD_HOOK(ozGUIGameServices, showMultiplayer),
    STD_HOOK(ozGUIGameServices, startFromLobby),
    STD_HOOK(ozGUIGameServices, showSetup),
    STD_HOOK(ozGUIGameServices, showControlSets),
    STD_HOOK(ozGUIGameServices, showSaveLoad),
    STD_HOOK(ozGUIGameServices, loadSave),
    STD_HOOK(ozGUIGameServices, startSavedGame),
    STD_HOOK(ozGUIGameServices, showObjectives),
    STD_HOOK(ozGUIGameServices, showMap),
    STD_HOOK(ozGUIGameServices, showForcePowers),
    STD_HOOK(ozGUIGameServices, isMultiplayer),
    STD_HOOK(ozGUIGameServices, saveForbidden),
    STD_HOOK_VALUE(ozGUIGameServices, devMode),
    STD_HOOK_VALUE(ozGUIGameServices, windowGUI),
    STD_HOOK_VALUE(ozGUIGameServices, versionMajor),
    STD_HOOK_VALUE(ozGUIGameServices, versionMinor),
    STD_HOOK_VALUE(ozGUIGameServices, versionRelease),
};
inline constexpr stdHookTable ozGUI_serviceTable = STD_HOOK_TABLE("ozGUIGameServices", ozGUIGameServices, OZGUI_SERVICE_SLOTS);
static_assert(stdHooks_Covers(ozGUI_serviceTable));

extern tFont* ozGUI_fonts[OZGUI_NUM_FONTS];
extern tBitmap* ozGUI_bitmaps[OZGUI_NUM_BITMAPS];
extern const char* const ozGUI_hoverSound;
extern const char* const ozGUI_activateSound;

void ozGUI_SetGameServices(const ozGUIGameServices* services);
const ozGUIGameServices* ozGUI_GetGameServices();

int ozGUI_Startup();
// A menu picture the screens cannot do without: one that does not load ends the program with
// "ERR_CANNOT_LOAD_FILE %s".
[[noreturn]] void ozGUI_CannotLoad(const char* path);
tBitmap* ozGUI_LoadBitmap(const char* path);
void ozGUI_Shutdown();

// The screen settings every screen shares (fonts, bitmaps, check box, sounds, colours) and its hint
// element; then localised, with the bitmap's first frame and palette attached when one is given.
void ozGUI_InitScreen(tMenuScreen* screen, tMenuElement* elements, int hintElement);
void ozGUI_LocaliseScreen(tMenuScreen* screen, tBitmap* background);

int ozGUI_OpenDisplay(const uint8_t* palette);
void ozGUI_CloseDisplay();
int ozGUI_IsDisplayOpen();

void ozGUI_SelectTab(tMenuScreen* screen, int firstId, int lastId, int selectedId);
void ozGUI_DisableTabs(tMenuScreen* screen, int withControlTabs);

void ozGUI_SetLevelFile(const char* name);
const char* ozGUI_GetLevelFile();
const char16_t* ozGUI_GetLevelText();
void ozGUI_Beep();

// Texts through the registered services.
const char16_t* ozGUI_GetText(const char* key);
const char16_t* ozGUI_FindText(const char* key);
// The error box with the key's text used as a format for one narrow argument.
void ozGUI_ErrorBox(const char* key, const char* argument);

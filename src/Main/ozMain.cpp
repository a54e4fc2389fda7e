#include "ozMain.h"

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozDevConsole.h"
#include "ozGame.h"
#include "ozGameState.h"
#include "ozHotkeys.h"
#include "ozHudInv.h"
#include "ozRes.h"
#include "ozSection.h"
#include "ozStrings.h"
#include "ozWinMain.h"
#include "ozEpisode.h"
#include "ozPlayer.h"
#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUIEsc.h"
#include "ozGUIMain.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"
#include "ozGUITitle.h"
#include "ozGUIControlOptions.h"
#include "ozGUIDisplay.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIJoystick.h"
#include "ozGUIKeyboard.h"
#include "ozGUIMouse.h"
#include "ozGUISetup.h"
#include "ozGUISound.h"

#include "stdControl.h"
#include "stdMenu.h"
#include "stdWide.h"
#include "vornCamera.h"
#include "vornConsole.h"
#include "vornControl.h"
#include "vornDevCmd.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornPlayer.h"
#include "vornSoundMixer.h"
#include "vornTime.h"
#include "vornWeapon.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdConsole.h"
#include "stdDisplay.h"
#include "stdRegistry.h"
#include "stdSmack.h"
#include "stdString.h"
#include "stdWin95.h"
#include "stdWindow.h"
#include "tsColormap.h"
#include "tsRender.h"

#include "platEvents.h"
#include "platConsole.h"
#include "platFile.h"
#include "platSystem.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

const tOzProgramVersion ozProgramVersion = {1, 0, ' '};
tOzCommandLine ozMain_options;
tOzHostSettings ozMain_hostSettings;
float ozMain_musicVolume;
tHostServices* ozMain_host;
int (*ozMain_lobbyLaunch)();
void (*ozMain_adjustHost)(tHostServices* host);

namespace
{
tHostServices hostServices;
tPlatFile* logFile;
std::string logPath;
int framesShown;
bool closing;
bool shutDown;

bool SameWord(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (stdString_LowerChar(*a) != stdString_LowerChar(*b)) return false;
        if (!*a) return true;
    }
}

// "-word" or "/word".
bool IsOption(const char* word, const char* name)
{
    return (word[0] == '-' || word[0] == '/') && SameWord(word + 1, name);
}

// The integer value of a word as the C library reads it: leading digits, 0 for no number.
// Saturates: a number too large for an int is the largest int, not what its low bits happen to be.
int IntegerOf(const char* word)
{
    const long long n = std::strtoll(word, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

int BadArguments()
{
    stdCore_host->printError("Error in arguments.\n");
    return 0;
}

void RouteDebugOutput()
{
    const int target = ozMain_options.debugTarget;
    tPrintFn printer = nullptr;
    if (target == OZ_DEBUG_CONSOLE)
    {
        printer = stdCore_ConsolePrintf;
        stdConsole_Open("Debug", 7, ozMain_options.verbosity == 0);
        stdCore_SetConsoleWriter([](const char* text) { stdConsole_Write(text, 7); });
    }
    else if (target == OZ_DEBUG_LOG)
    {
        // The log goes to the user folder, never into the game folder, which may be read-only.
        const char* folder = platFile_UserFolder();
        if (folder)
        {
            logPath = std::string(folder) + "/debug.log";
            logFile = platFile_Open(logPath.c_str(), "w+");
        }
        // Without a log file the platform's printers stay in place.
        if (logFile) printer = ozMain_LogPrintf;
    }
    if (!printer)
    {
        // The platform's printers stay; the highest verbosity adds the debug printer beside them (the
        // load timings and other developers' lines).
        if (ozMain_options.verbosity >= 2) hostServices.printDebug = hostServices.printMessage;
        return;
    }
    hostServices.printError = printer;
    if (ozMain_options.verbosity >= 1) hostServices.printMessage = printer;
    if (ozMain_options.verbosity >= 2) hostServices.printDebug = printer;
}

void CloseDebugOutput()
{
    if (stdConsole_IsOpen())
    {
        stdCore_SetConsoleWriter(nullptr);
        stdConsole_Close();
    }
    if (logFile) platFile_Close(logFile);
    logFile = nullptr;
}

void SetDefaults()
{
    ozMain_ResetPlayerOptions();
    ozMain_hostSettings = {4, 4, 0x90, 100, 30, 0, 180};
    ozGame_SetDefaultSettings();
    ozMain_options = tOzCommandLine{};
    ozMain_options.framesWanted = -1;
    ozMain_musicVolume = 1.0f;
}
} // namespace

void ozMain_ResetPlayerOptions()
{
    ozPlayer_ResetOptions();
}

void ozMain_EndWithBanner()
{
    // Routing happens after parsing: the banner goes to the platform's own message printer.
    stdCore_host->printMessage("\n");
    stdCore_host->printMessage("Cobalt Tides II: Oriel Zenith v%d.%02d%c\n", ozProgramVersion.major,
                               ozProgramVersion.minor, ozProgramVersion.release);
    stdCore_host->printMessage("Copyright (c) Fenwarde Entertainment Company. All rights reserved.\n");
    stdCore_host->printMessage("Build %s %s\n", __DATE__, __TIME__);
    stdCore_host->printMessage("\n");
    stdCore_host->printMessage("\n");
    platSystem_Exit(OZMAIN_EXIT_BANNER);
}

int ozMain_ParseWords(int argc, char** argv)
{
    tOzCommandLine& o = ozMain_options;
    for (int i = 1; i < argc; ++i)
    {
        const char* word = argv[i];
        // An option that needs a value and is the last word has none: a bad command line.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (IsOption(word, "path"))
        {
            // A folder that does not fit is refused rather than cut: a cut path names another folder.
            if (!value || std::strlen(value) >= sizeof o.path) return BadArguments();
            stdString_SafeCopy(o.path, value, sizeof o.path);
            ++i;
        }
        else if (SameWord(word, "-devMode") || SameWord(word, "devMode"))
            o.devMode = o.displayConfig = 1;
        else if (IsOption(word, "displayConfig"))
            o.displayConfig = 1;
        else if (IsOption(word, "windowGUI"))
            o.windowGUI = 1;
        else if (IsOption(word, "dispStats"))
            o.dispStats = 1;
        else if (IsOption(word, "frameRate"))
            o.frameRate = 1;
        else if (IsOption(word, "noHUD"))
            o.noHUD = 1;
        else if (IsOption(word, "debug"))
        {
            if (!value) return BadArguments();
            if (SameWord(value, "con"))
                o.debugTarget = OZ_DEBUG_CONSOLE;
            else if (SameWord(value, "log"))
                o.debugTarget = OZ_DEBUG_LOG;
            else if (SameWord(value, "none"))
                o.debugTarget = OZ_DEBUG_NONE;
            else
                return 0;
            ++i;
        }
        else if (IsOption(word, "verbose"))
        {
            if (!value) return BadArguments();
            const int level = IntegerOf(value);
            o.verbosity = level < 0 ? 0 : level > 2 ? 2 : level;
            ++i;
        }
        else if (SameWord(word, "-?") || SameWord(word, "/?"))
            return 0;
        else if (SameWord(word, "-frames"))
        {
            // Not one of the shell's options: lets a script or a test run the game for a number of
            // idle ticks and end it as if the window had been closed.
            char* end = nullptr;
            const bool digits = value && *value >= '0' && *value <= '9';
            const long frames = digits ? std::strtol(value, &end, 10) : -1;
            if (!digits || *end || frames > OZMAIN_MAX_FRAMES)
            {
                stdCore_host->printError("-frames needs a number of pictures from 0 to %d.\n", OZMAIN_MAX_FRAMES);
                return 0;
            }
            o.framesWanted = static_cast<int>(frames);
            ++i;
        }
        else
            return BadArguments();
    }
    return 1;
}

void ozMain_ParseCommandLine(int argc, char** argv)
{
    if (!ozMain_ParseWords(argc, argv)) ozMain_EndWithBanner();
}

int ozMain_LogPrintf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (logFile)
    {
        platFile_Write(logFile, text, std::strlen(text));
        platFile_Flush(logFile);
    }
    return 1024;
}

const char* ozMain_LogPath()
{
    return logPath.c_str();
}

int ozMain_Startup(int argc, char** argv)
{
    shutDown = false;
    framesShown = 0;
    closing = false;
    stdCore_InitHostServices(&hostServices);
    if (ozMain_adjustHost) ozMain_adjustHost(&hostServices);
    ozMain_host = &hostServices;
    SetDefaults();
    ozMain_ParseCommandLine(argc, argv);
    RouteDebugOutput();
    ozMain_RegisterLinks();

    stdRegistry_Startup();
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, OZWINMAIN_REGISTRY_PATH, OZWINMAIN_REGISTRY_VERSION);
    stdCore_Startup(&hostServices);
    ozRes_Startup(&hostServices);
    ozRes_SetExtraPath(ozMain_options.path);
    ozRes_Open(&hostServices);
    ozWinMain_Startup();
    ozStrings_Startup();
    ozWinMain_CheckColorDepth();
    tsRender_Startup(&hostServices);
    stdMenu_Startup();
    // The screens, in their order; those of later issues take their places when they land.
    ozGUI_Startup();
    ozGUISetup_Startup();
    // The display settings are checked against the devices present; a display that cannot show 256
    // colours ends the program.
    if (!ozGUIDisplay_Startup()) ozWinMain_FatalErrorText(ozStrings_GetText("ERR_NEED_256_COLOR"));
    ozGUIMain_Startup();
    ozGUIPlayer_Startup();
    ozGUISound_Startup();
    ozGUIEsc_Startup();
    ozGUIKeyboard_Startup();
    ozGUIJoystick_Startup();
    ozGUIDialog_Startup();
    ozGUIMouse_Startup();
    ozGUIControlOptions_Startup();
    ozGUITitle_Startup();
    ozGUIGeneral_Startup();
    ozGUIGameplay_Startup();
    ozGUISingle_Startup();
    stdSmack_Startup();
    vornMain_Startup(&hostServices);
    // The engine's sound start-up sets its own channel count; the player's is put in its place.
    ozGUISound_ApplyChannels();
    // The engine's start-up cleared the mode block: developer mode is set before the console
    // registers the developer commands.
    if (ozMain_options.devMode) vornMode_block.debugFlags |= VORNDEVCMD_DEVELOPER;
    // The game's modules after the engine (saber instincts, script verbs, saber hook, development
    // console and network messages join as they land).
    ozMain_StartGameModules();
    ozGameState_Startup();
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    stdWindow_SetSuspendResume(stdDisplay_EnterWindowsMode, stdDisplay_LeaveWindowsMode);
    return 1;
}

void ozMain_Shutdown()
{
    if (shutDown) return;
    shutDown = true;
    ozGameState_Shutdown();
    ozGUISingle_Shutdown();
    ozGUIGameplay_Shutdown();
    ozGUIGeneral_Shutdown();
    ozGUITitle_Shutdown();
    ozGUIControlOptions_Shutdown();
    ozGUIMouse_Shutdown();
    ozGUIDialog_Shutdown();
    ozGUIJoystick_Shutdown();
    ozGUIKeyboard_Shutdown();
    ozGUIEsc_Shutdown();
    ozGUIDisplay_Shutdown();
    ozGUISetup_Shutdown();
    ozGUIMain_Shutdown();
    ozGUIPlayer_Shutdown();
    ozGUISound_Shutdown();
    stdMenu_Shutdown();
    vornMain_FreeStaticWorld();
    ozMain_StopGameModules();
    vornMain_Shutdown();
    stdSmack_Shutdown();
    ozGUI_Shutdown();
    tsRender_Shutdown();
    ozStrings_Shutdown();
    ozWinMain_Shutdown();
    ozRes_Close();
    ozRes_Shutdown();
    stdRegistry_Shutdown();
    CloseDebugOutput();
}

namespace
{
struct tGameModule
{
    const char* name;
    int (*startup)();
    void (*shutdown)(); // null: nothing to give back
};
// The saber instincts, script verbs, saber hook and network messages take their rows here as they
// land. Shutdown runs the rows in reverse.
constexpr tGameModule GAME_MODULES[] = {
    {"development console", ozDevConsole_Startup, ozDevConsole_Shutdown},
    {"world-file section", ozSection_Startup, ozSection_Shutdown},
    {"play display", ozGame_Startup, ozGame_Shutdown},
    {"inventory bar", ozHudInv_Startup, ozHudInv_Shutdown},
    {"hot keys", ozHotkeys_Startup, nullptr},
    {"cutscene subtitles", [] { return ozCutscene_Startup("ui\\cutStrings.uni"); },
     [] {
         if (ozCutscene_IsPlaying()) ozCutscene_Stop();
         ozCutscene_Shutdown();
     }},
    {"credits", [] { return ozCredits_Startup("ui\\credits.uni"); }, ozCredits_Shutdown},
};
} // namespace

int ozMain_StartGameModules()
{
    int all = 1;
    for (const tGameModule& module : GAME_MODULES)
        if (!module.startup()) all = 0;
    return all;
}

void ozMain_StopGameModules()
{
    for (auto module = std::rbegin(GAME_MODULES); module != std::rend(GAME_MODULES); ++module)
        if (module->shutdown) module->shutdown();
}

void ozMain_Tick()
{
    ozDevConsole_Idle();
    ozGameState_Tick();
    const int wanted = ozMain_options.framesWanted;
    if (wanted >= 0 && ++framesShown >= wanted && !closing)
    {
        closing = true;
        platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
    }
}

// The links -------------------------------------------------------------------------------------------

namespace
{
const tOzGameScreens SCREENS = {
    [] { return stdMenu_loopDepth; },
    [](int abort) { stdMenu_abortLoops = abort; },
    ozGUITitle_ShowVersion,
    ozGUITitle_Close,
    [] { ozGUITitle_ShowLoading(ozGUI_GetLevelFile(), ozGUI_GetLevelText()); },
    ozGUITitle_Close,
    ozGUI_SetLevelFile,
    [] {
        ozGUIMain_Show();
        return 0;
    },
    [] {
        ozGUIMain_ShowCutscenes();
        return 0;
    },
    [] { ozGUI_OpenDisplay(nullptr); },
    ozGUI_CloseDisplay,
    ozGUIEsc_Show,
    nullptr, // the tally
    nullptr, // the force-power screen
    [](const char16_t* caption, const char16_t* text) {
        ozGUIDialog_Ok(caption, text);
        return 1;
    },
    nullptr, // the synchronising screen
    nullptr, // the score screen
    ozGUIDisplay_ApplyMode,
    ozCutscene_Start,
    ozCutscene_Update,
    [] { ozCutscene_Stop(); },
    ozCutscene_DrawPaused,
    ozCredits_Start,
    ozCredits_Update,
    [] { ozCredits_Stop(); },
    ozHudInv_LoadItemList,
    [](int disc, const char* name) { ozPlayer_AddSeenCutscene(disc, name); },
    stdControl_SetActive,
    stdControl_Flush,
};

// The level's palette for the play display: the first colormap of the current world.
const uint8_t* WorldPalette()
{
    const vornWorld* world = vornWorld_current;
    return world && world->colormapCount > 0 && world->colormaps ? world->colormaps[0].palette : nullptr;
}

const tOzGameEngine ENGINE = {
    vornMain_OpenWorld,
    vornMain_OpenWorldMultiplayer,
    nullptr, // saved games
    vornMain_CloseWorld,
    vornMain_StartLevel,
    vornMain_LoadStaticWorld,
    vornMain_Tick,
    [] { return static_cast<int>(vornMode_block.engineMode); },
    [] {
        const int ended = vornMain_endLevelRequest;
        vornMain_endLevelRequest = 0;
        return ended;
    },
    nullptr, // the end-of-level message of a multiplayer game
    [] { return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [] { vornTime_Pause(); },
    vornTime_Resume,
    vornSoundMixer_PauseAll,
    vornSoundMixer_ResumeAll,
    vornInventory_SetNewGame,
    vornPlayer_GetBinAmount,
    [](int bin) { vornPlayer_SetBinNew(bin, 1); },
    WorldPalette,
    [] { return vornWorld_current ? static_cast<const char*>(vornWorld_current->fileName) : ""; },
    vornCamera_ResetForLevel,
    nullptr, // the game's player records
    nullptr,
};

// The inventory bar clears behind itself before the world is drawn and draws after the head-up display
// (which joins these hooks when it lands).
const tOzFrameHooks FRAME = {
    vornMain_DrawFrame,
    nullptr,
    [] {
        ozDevConsole_DrawMessages();
        ozHudInv_ClearBehind();
    },
    [] {
        ozDevConsole_BlitMessages();
        ozHudInv_Draw();
    },
    [](const char* text) { ozDevConsole_SetMessageAscii(OZDEVCONSOLE_STATS_ID, text); },
    [] {
        ozHudInv_Open();
        ozDevConsole_OpenMessages();
    },
    [] {
        ozDevConsole_CloseMessages();
        ozHudInv_Close();
    }};

const tOzHotkeyHooks HOTKEYS = {
    vornControl_ReadKeys,
    nullptr, nullptr, nullptr, nullptr,
    vornConsole_ShowMessage,
    [](const char16_t* text) { ozDevConsole_AddMessage(text); },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The engine's blocks of a player profile: the weapon options and the control bindings (the rank and
// side bins join when their module lands). Without them a new player would have no keys bound.
const ozPlayerEngineHooks PLAYER_ENGINE = {
    vornWeapon_WriteConfig,
    vornWeapon_ReadConfig,
    vornControl_WriteBindings,
    vornControl_ReadBindings,
    vornControl_SetDefaultBindings,
    vornWeapon_SetDefaults,
    ozHudInv_BindForceKeys,
    nullptr,
    [](int difficulty) { vornMode_block.difficulty = difficulty; },
    vornControl_IsOpen,
    [] { vornControl_Close(); },
    [] { vornControl_Open(); },
};

int ScanEpisodes(ozGUIEpisode* episodes, int capacity)
{
    ozRes_ScanEpisodes();
    // An episode that cannot be read would only be missing from the list: the player hears why in a
    // box (the log heard it from the loader).
    if (const char* problem = ozRes_ScanProblem(); *problem)
    {
        char16_t text[512];
        stdString_CharToWide(text, problem, 511);
        text[511] = 0;
        ozWinMain_ErrorBoxText(text);
    }
    int count = 0;
    for (; count < ozRes_numEpisodes && count < capacity; ++count)
    {
        stdString_SafeCopy(episodes[count].name, ozRes_episodes[count].name, sizeof episodes[count].name);
        stdWide_SafeCopy(episodes[count].title, ozRes_episodes[count].title, OZGUI_EPISODE_TITLE_SIZE);
        episodes[count].type = ozRes_episodes[count].type;
    }
    return count;
}

// The level entries of the episode in sequence order.
const ozEpisodeEntry* LevelEntry(int index)
{
    for (int i = 0; i < ozEpisode_current.count; ++i)
        if (ozEpisode_current.entries[i].kind == OZEPISODE_KIND_LEVEL && index-- == 0)
            return &ozEpisode_current.entries[i];
    return nullptr;
}

ozGUIGameServices services;
} // namespace

void ozMain_RegisterLinks()
{
    ozGameState_SetScreens(&SCREENS);
    ozGameState_SetEngine(&ENGINE);
    ozGameState_SetPlayDisplay(ozGame_PlayDisplay());
    ozGame_SetFrameHooks(&FRAME);
    ozHotkeys_SetHooks(&HOTKEYS);
    ozPlayer_SetEngineHooks(&PLAYER_ENGINE);
    ozRes_SetEpisodeNameHook(vornMain_SetEpisodeName);

    services = ozGUIGameServices{};
    services.getText = ozStrings_GetText;
    services.findText = ozStrings_FindText;
    services.errorBox = ozWinMain_ErrorBoxText;
    services.fatalError = ozWinMain_FatalErrorText;
    services.newGame = ozGameState_NewGame;
    services.startLevelFile = ozGameState_StartLevelFile;
    services.requestCutsceneViewer = ozGameState_RequestCutsceneViewer;
    services.requestCredits = ozGameState_RequestCredits;
    services.requestMainMenu = ozGameState_RequestMainMenu;
    services.requestPlay = ozGameState_RequestPlay;
    services.restartLevel = ozGameState_RestartLevel;
    services.showSetup = ozGUISetup_Show;
    services.isMultiplayer = [] { return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0; };
    // A dead local player cannot save.
    services.saveForbidden = [] {
        const vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
        return local && (local->flags & VORNTHING_DEAD) ? 1 : 0;
    };
    services.playViewerCutscene = ozGameState_PlayViewerCutscene;
    services.scanEpisodes = ScanEpisodes;
    services.mountEpisode = [](const char* name) {
        ozRes_MountEpisode(name);
        return 1;
    };
    services.loadEpisode = [] {
        ozEpisode_Free(&ozEpisode_current);
        return ozEpisode_Load(&ozEpisode_current);
    };
    services.sequenceLevelCount = [] {
        int count = 0;
        while (LevelEntry(count))
            ++count;
        return count;
    };
    services.sequenceLevel = [](int index) {
        const ozEpisodeEntry* entry = LevelEntry(index);
        return entry ? static_cast<const char*>(entry->fileName) : nullptr;
    };
    services.devMode = ozMain_options.devMode;
    services.windowGUI = ozMain_options.windowGUI;
    services.versionMajor = ozProgramVersion.major;
    services.versionMinor = ozProgramVersion.minor;
    services.versionRelease = ozProgramVersion.release;
    ozGUI_SetGameServices(&services);
}

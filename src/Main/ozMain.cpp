#include "ozMain.h"

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozDevConsole.h"
#include "ozCog.h"
#include "ozGame.h"
#include "ozGameState.h"
#include "ozHotkeys.h"
#include "ozHud.h"
#include "ozHudInv.h"
#include "ozNetMsg.h"
#include "ozRes.h"
#include "ozAISaber.h"
#include "ozSaber.h"
#include "ozSection.h"
#include "ozStrings.h"
#include "ozWinMain.h"
#include "ozEpisode.h"
#include "ozPlayer.h"
#include "ozPlayerChar.h"
#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUIDisplay.h"
#include "ozGUIEsc.h"
#include "ozGUIForce.h"
#include "ozGUIMap.h"
#include "ozGUIObjectives.h"
#include "ozGUITally.h"
#include "ozGUIMain.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"
#include "ozGUISound.h"
#include "ozGUITitle.h"
#include "ozGUIControlOptions.h"
#include "ozGUIControlSaveLoad.h"
#include "ozGUISaveLoad.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIJoystick.h"
#include "ozGUIKeyboard.h"
#include "ozGUIMouse.h"
#include "ozGUISetup.h"
#include "ozGUINet.h"
#include "ozGUIHost.h"
#include "ozGUIScore.h"
#include "ozGUICharEdit.h"
#include "ozGUICharacters.h"

#include "stdComm.h"
#include "stdControl.h"
#include "stdMenu.h"
#include "stdWide.h"
#include "vornAutomap.h"
#include "vornCamera.h"
#include "vornCog.h"
#include "vornConsole.h"
#include "vornControl.h"
#include "vornDevCmd.h"
#include "vornActor.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornNetSession.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornMusic.h"
#include "vornPlayer.h"
#include "vornRender.h"
#include "vornSaveGame.h"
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
#include "platMusic.h"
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
}

// How a game-layer module joins: one row in the start-up table below and one in the shutdown table
// (the two orders are not mirrors of each other), and every table of functions it needs or serves is
// filled by the one link step, ozMain_RegisterLinks, with designated initialisers. A row without a
// function keeps the place of a module that has not joined yet and names it; a slot still empty says
// in a comment which module it waits for. The engine joins the same way on its side (vornLink.h).
//
// The start-up after the menu toolkit: the screens, the engine, the game's modules, the state machine.
// The music tracks are found by the game's file search, as every other file is: the folder of the first
// track it finds on disk.
void SetMusicFolder()
{
    for (int track = 1; track <= PLATMUSIC_MAX_TRACK; ++track)
        for (const char* extension : {"ogg", "wav"})
        {
            char name[32], path[OZRES_PATH_SIZE];
            std::snprintf(name, sizeof name, "music/track%02d.%s", track, extension);
            if (!ozRes_ResolveOnDisk(name, path, sizeof path)) continue;
            char* slash = std::strrchr(path, '/');
            if (char* back = std::strrchr(path, '\\'); back && (!slash || back > slash)) slash = back;
            if (slash) *slash = '\0';
            vornMusic_SetFolder(path);
            return;
        }
    vornMusic_SetFolder(nullptr);
}

const tOzMainModule STARTUP[] = {
    {"ozGUI", [] { ozGUI_Startup(); }, OZMAIN_SCREEN},
    {"ozGUINet", ozGUINet_Startup, OZMAIN_SCREEN},
    {"ozGUIHost", ozGUIHost_Startup, OZMAIN_SCREEN},
    {"ozGUISetup", ozGUISetup_Startup, OZMAIN_SCREEN},
    // The display settings are checked against the devices present; a display that cannot show 256
    // colours ends the program.
    {"ozGUIDisplay",
     []
     {
         if (!ozGUIDisplay_Startup()) ozWinMain_FatalErrorText(ozStrings_GetText("ERR_NEED_256_COLOR"));
     },
     OZMAIN_SCREEN},
    {"ozGUIForce", ozGUIForce_Startup, OZMAIN_SCREEN},
    {"ozGUIMain", ozGUIMain_Startup, OZMAIN_SCREEN},
    {"ozGUIPlayer", ozGUIPlayer_Startup, OZMAIN_SCREEN},
    {"ozGUISound", ozGUISound_Startup, OZMAIN_SCREEN},
    {"ozGUIEsc", ozGUIEsc_Startup, OZMAIN_SCREEN},
    {"ozGUIMap", ozGUIMap_Startup, OZMAIN_SCREEN},
    {"ozGUIKeyboard", ozGUIKeyboard_Startup, OZMAIN_SCREEN},
    {"ozGUIJoystick", ozGUIJoystick_Startup, OZMAIN_SCREEN},
    {"ozGUIDialog", ozGUIDialog_Startup, OZMAIN_SCREEN},
    {"ozGUIMouse", ozGUIMouse_Startup, OZMAIN_SCREEN},
    {"ozGUIControlOptions", ozGUIControlOptions_Startup, OZMAIN_SCREEN},
    {"ozGUIObjectives", ozGUIObjectives_Startup, OZMAIN_SCREEN},
    {"ozGUITally", ozGUITally_Startup, OZMAIN_SCREEN},
    {"ozGUIScore", ozGUIScore_Startup, OZMAIN_SCREEN},
    {"ozGUICharEdit", ozGUICharEdit_Startup, OZMAIN_SCREEN},
    {"ozGUITitle", ozGUITitle_Startup, OZMAIN_SCREEN},
    {"ozGUIGeneral", ozGUIGeneral_Startup, OZMAIN_SCREEN},
    {"ozGUIGameplay", ozGUIGameplay_Startup, OZMAIN_SCREEN},
    {"ozGUISingle", ozGUISingle_Startup, OZMAIN_SCREEN},
    {"ozGUICharacters", ozGUICharacters_Startup, OZMAIN_SCREEN},
    {"ozGUISaveLoad", ozGUISaveLoad_Startup, OZMAIN_SCREEN},
    {"ozGUIControlSaveLoad", ozGUIControlSaveLoad_Startup, OZMAIN_SCREEN},
    {"stdSmack", [] { stdSmack_Startup(); }, OZMAIN_ENGINE},
    {"vornMain",
     []
     {
         SetMusicFolder();
         vornMain_Startup(ozMain_host);
         // The engine's start-up cleared the mode block: developer mode is set before the console
         // registers the developer commands.
         if (ozMain_options.devMode) vornMode_block.debugFlags |= VORNDEVCMD_DEVELOPER;
         // The channels' start-up resets their limit: the sound page's setting goes in after it.
         ozGUISound_ApplyChannels();
     },
     OZMAIN_ENGINE},
    {"ozSaberInstincts", [] { ozAISaber_Startup(); }, OZMAIN_GAME},
    {"ozCog", [] { ozCog_Startup(); }, OZMAIN_GAME}, // the game script verbs
    // The per-frame blade and the blade's drawing in the engine's thing pass.
    {"ozSaberHook",
     []
     {
         ozSaber_Startup();
         vornRender_SetDrawThingHook(ozPlayer_DrawThingHook);
     },
     OZMAIN_GAME},
    {"ozDevConsole", [] { ozDevConsole_Startup(); }, OZMAIN_GAME},
    {"ozSection", [] { ozSection_Startup(); }, OZMAIN_GAME},
    {"ozGame", [] { ozGame_Startup(); }, OZMAIN_GAME},
    // The target marker's verbs exist with or without the display (-noHUD).
    {"ozHud",
     []
     {
         ozHud_RegisterVerbs(vornCog_globalTable);
         ozHud_Startup();
     },
     OZMAIN_GAME},
    {"ozHotkeys", [] { ozHotkeys_Startup(); }, OZMAIN_GAME},
    {"ozInventoryBar", [] { ozHudInv_Startup(); }, OZMAIN_GAME},
    {"ozNetMsg", [] { ozNetMsg_Startup(); }, OZMAIN_GAME}, // the game's network messages and save hooks
    {"ozCutscene", [] { ozCutscene_Startup("ui\\cutStrings.uni"); }, OZMAIN_GAME}, // the cutscene subtitles
    {"ozCredits", [] { ozCredits_Startup("ui\\credits.uni"); }, OZMAIN_GAME},
    {"ozGameState", [] { ozGameState_Startup(); }, OZMAIN_STATE},
};

// The shutdown, up to the render library; the game's strings, the settings and the resources follow.
const tOzMainModule SHUTDOWN[] = {
    {"ozGameState", ozGameState_Shutdown, OZMAIN_STATE},
    {"ozGUIControlSaveLoad", ozGUIControlSaveLoad_Shutdown, OZMAIN_SCREEN},
    {"ozGUISaveLoad", ozGUISaveLoad_Shutdown, OZMAIN_SCREEN},
    {"ozGUICharacters", ozGUICharacters_Shutdown, OZMAIN_SCREEN},
    {"ozGUISingle", ozGUISingle_Shutdown, OZMAIN_SCREEN},
    {"ozGUIGameplay", ozGUIGameplay_Shutdown, OZMAIN_SCREEN},
    {"ozGUIGeneral", ozGUIGeneral_Shutdown, OZMAIN_SCREEN},
    {"ozGUITitle", ozGUITitle_Shutdown, OZMAIN_SCREEN},
    {"ozGUIControlOptions", ozGUIControlOptions_Shutdown, OZMAIN_SCREEN},
    {"ozGUIMouse", ozGUIMouse_Shutdown, OZMAIN_SCREEN},
    {"ozGUIDialog", ozGUIDialog_Shutdown, OZMAIN_SCREEN},
    {"ozGUIJoystick", ozGUIJoystick_Shutdown, OZMAIN_SCREEN},
    {"ozGUIKeyboard", ozGUIKeyboard_Shutdown, OZMAIN_SCREEN},
    {"ozGUIMap", ozGUIMap_Shutdown, OZMAIN_SCREEN},
    {"ozGUIEsc", ozGUIEsc_Shutdown, OZMAIN_SCREEN},
    {"ozGUIForce", ozGUIForce_Shutdown, OZMAIN_SCREEN},
    {"ozGUIDisplay", ozGUIDisplay_Shutdown, OZMAIN_SCREEN},
    {"ozGUISetup", ozGUISetup_Shutdown, OZMAIN_SCREEN},
    {"ozGUIHost", ozGUIHost_Shutdown, OZMAIN_SCREEN},
    {"ozGUINet", ozGUINet_Shutdown, OZMAIN_SCREEN},
    {"ozGUIMain", ozGUIMain_Shutdown, OZMAIN_SCREEN},
    {"ozGUIPlayer", ozGUIPlayer_Shutdown, OZMAIN_SCREEN},
    {"ozGUISound", ozGUISound_Shutdown, OZMAIN_SCREEN},
    {"ozGUIObjectives", ozGUIObjectives_Shutdown, OZMAIN_SCREEN},
    {"ozGUITally", ozGUITally_Shutdown, OZMAIN_SCREEN},
    {"stdMenu", stdMenu_Shutdown, OZMAIN_ENGINE},
    {"ozCog", ozCog_Shutdown, OZMAIN_GAME},
    {"static world", vornMain_FreeStaticWorld, OZMAIN_ENGINE},
    {"ozCredits", ozCredits_Shutdown, OZMAIN_GAME},
    // A cutscene still playing is stopped first.
    {"ozCutscene",
     []
     {
         if (ozCutscene_IsPlaying()) ozCutscene_Stop();
         ozCutscene_Shutdown();
     },
     OZMAIN_GAME},
    {"ozNetMsg", ozNetMsg_Shutdown, OZMAIN_GAME},
    {"ozInventoryBar", ozHudInv_Shutdown, OZMAIN_GAME},
    {"ozHud", ozHud_Shutdown, OZMAIN_GAME},
    {"ozGame", ozGame_Shutdown, OZMAIN_GAME},
    {"ozSection", ozSection_Shutdown, OZMAIN_GAME},
    {"ozDevConsole", ozDevConsole_Shutdown, OZMAIN_GAME},
    {"vornMain", vornMain_Shutdown, OZMAIN_ENGINE},
    {"stdSmack", stdSmack_Shutdown, OZMAIN_ENGINE},
    {"ozGUI", ozGUI_Shutdown, OZMAIN_SCREEN},
    {"tsRender", tsRender_Shutdown, OZMAIN_ENGINE},
};

template <size_t N> void RunGroup(const tOzMainModule (&table)[N], int group)
{
    for (const tOzMainModule& module : table)
        if (module.group == group && module.run) module.run();
}
} // namespace

int ozMain_GetModuleCount(int shutdown)
{
    return static_cast<int>(shutdown ? std::size(SHUTDOWN) : std::size(STARTUP));
}

const tOzMainModule* ozMain_GetModule(int shutdown, int index)
{
    return index >= 0 && index < ozMain_GetModuleCount(shutdown) ? &(shutdown ? SHUTDOWN : STARTUP)[index] : nullptr;
}

void ozMain_StartScreens()
{
    RunGroup(STARTUP, OZMAIN_SCREEN);
}

void ozMain_StopScreens()
{
    RunGroup(SHUTDOWN, OZMAIN_SCREEN);
}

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
        else if (IsOption(word, "host"))
        {
            if (!value || !*value || std::strlen(value) >= sizeof o.hostName)
            {
                stdCore_host->printError("-host needs a session name of 1 to %d characters.\n", OZMAIN_SESSION_NAME_SIZE - 1);
                return 0;
            }
            stdString_SafeCopy(o.hostName, value, sizeof o.hostName);
            ++i;
        }
        else if (IsOption(word, "join"))
        {
            char address[OZMAIN_ADDRESS_SIZE];
            uint16_t port = 0;
            if (!value || std::strlen(value) >= sizeof o.joinAddress ||
                !stdComm_ParseAddress(value, address, sizeof address, &port))
            {
                stdCore_host->printError("-join needs an address, with a port from 1 to 65535 after a ':' if any.\n");
                return 0;
            }
            stdString_SafeCopy(o.joinAddress, value, sizeof o.joinAddress);
            ++i;
        }
        else if (IsOption(word, "port"))
        {
            char* end = nullptr;
            const bool digits = value && *value >= '0' && *value <= '9';
            const long port = digits ? std::strtol(value, &end, 10) : 0;
            if (!digits || *end || port < 1 || port > 65535)
            {
                stdCore_host->printError("-port needs a number from 1 to 65535.\n");
                return 0;
            }
            o.port = static_cast<int>(port);
            ++i;
        }
        else
            return BadArguments();
    }
    if (o.hostName[0] && o.joinAddress[0])
    {
        stdCore_host->printError("-host and -join cannot be given together.\n");
        return 0;
    }
    // The session wrapper starts later with the engine; it keeps what the line asked for till then.
    stdComm_SetHostPort(static_cast<uint16_t>(o.port ? o.port : STDCOMM_DEFAULT_PORT));
    stdComm_SetLobbyStart(o.hostName[0] ? 1 : o.joinAddress[0] ? 2 : 0, o.hostName[0] ? o.hostName : o.joinAddress);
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
    for (const tOzMainModule& module : STARTUP)
        if (module.run) module.run();
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    stdWindow_SetSuspendResume(stdDisplay_EnterWindowsMode, stdDisplay_LeaveWindowsMode);
    return 1;
}

void ozMain_Shutdown()
{
    if (shutDown) return;
    shutDown = true;
    for (const tOzMainModule& module : SHUTDOWN)
        if (module.run) module.run();
    ozStrings_Shutdown();
    ozWinMain_Shutdown();
    ozRes_Close();
    ozRes_Shutdown();
    stdRegistry_Shutdown();
    CloseDebugOutput();
}

void ozMain_StartGameModules()
{
    RunGroup(STARTUP, OZMAIN_GAME);
}

void ozMain_StopGameModules()
{
    RunGroup(SHUTDOWN, OZMAIN_GAME);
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
int IsMultiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) ? 1 : 0;
}

// The level end spends the level's stars; a decision shows the path taken (1 light, 0 dark).
int ForceShow(int decision)
{
    if (!decision) return ozGUIForce_Show(1, 0, 0, nullptr, nullptr, 1);
    int path = 1;
    return ozGUIForce_Show(0, 0, 1, nullptr, &path, 1) == -1 ? -1 : path;
}

// The command line's -host or -join, acted on once the engine (and with it the session) has started.
int LobbyLaunch()
{
    static int checked = 0;
    static int result = 0;
    if (!checked && vornMain_IsStarted())
    {
        checked = 1;
        result = vornNetSession_CheckLobbyLaunch();
    }
    return result ? 1 : 0;
}

const tOzGameScreens SCREENS = {
    .menuDepth = [] { return stdMenu_loopDepth; },
    .setMenuAbort = [](int abort) { stdMenu_abortLoops = abort; },
    .titleShowVersion = ozGUITitle_ShowVersion,
    .titleClose = ozGUITitle_Close,
    .titleShowLoading = [] { ozGUITitle_ShowLoading(ozGUI_GetLevelFile(), ozGUI_GetLevelText()); },
    .titleCloseLoading = ozGUITitle_Close,
    .setLevelFile = ozGUI_SetLevelFile,
    .mainShow =
        []
        {
            ozGUIMain_Show();
            return 0;
        },
    .mainShowCutscenes =
        []
        {
            ozGUIMain_ShowCutscenes();
            return 0;
        },
    .openMenuDisplay = [] { ozGUI_OpenDisplay(nullptr); },
    .closeMenuDisplay = ozGUI_CloseDisplay,
    .escShow = ozGUIEsc_Show,
    .tallyShow = ozGUITally_Show,
    .forceShow = ForceShow,
    .okBox =
        [](const char16_t* caption, const char16_t* text)
        {
            ozGUIDialog_Ok(caption, text);
            return 1;
        },
    .netShowSync = ozGUINet_ShowSync,
    // In a multiplayer game the scores count down to the next level.
    .scoreShow = [] { return ozGUIScore_Show(1); },
    .scoreKeep = ozGUIScore_Keep,
    .applyDisplayMode = ozGUIDisplay_ApplyMode,
    .cutsceneStart = ozCutscene_Start,
    .cutsceneUpdate = ozCutscene_Update,
    .cutsceneStop = [] { ozCutscene_Stop(); },
    .cutsceneDrawPaused = ozCutscene_DrawPaused,
    .creditsStart = ozCredits_Start,
    .creditsUpdate = ozCredits_Update,
    .creditsStop = [] { ozCredits_Stop(); },
    .loadItems = ozHudInv_LoadItemList,
    .markVideoSeen = [](int disc, const char* name) { ozPlayer_AddSeenCutscene(disc, name); },
    .setInputActive = stdControl_SetActive,
    .flushInput = stdControl_Flush,
};

// The level's palette for the play display: the first colormap of the current world.
const uint8_t* WorldPalette()
{
    const vornWorld* world = vornWorld_current;
    return world && world->colormapCount > 0 && world->colormaps ? world->colormaps[0].palette : nullptr;
}

const tOzGameEngine ENGINE = {
    .openWorld = vornMain_OpenWorld,
    .openWorldMultiplayer = vornMain_OpenWorldMultiplayer,
    .loadSave = vornSaveGame_Load,
    // The head-up display's target belongs to the level: it goes with it.
    .closeWorld =
        []
        {
            ozHud_LevelClosed();
            vornMain_CloseWorld();
        },
    .startLevel = vornMain_StartLevel,
    .loadStaticWorld = vornMain_LoadStaticWorld,
    .tick = vornMain_Tick,
    .modeWord = [] { return static_cast<int>(vornMode_block.engineMode); },
    .takeEndLevel =
        []
        {
            const int ended = vornMain_endLevelRequest;
            vornMain_endLevelRequest = 0;
            return ended;
        },
    .takeEndLevelMessage =
        []
        {
            const int over = vornMultiplayer_levelOver;
            vornMultiplayer_levelOver = 0;
            return over;
        },
    .isMultiplayer = IsMultiplayer,
    .isHost = vornMultiplayer_IsHost,
    .multiplayerGameFlags = [] { return static_cast<int>(vornMultiplayer_gameFlags); },
    .multiplayerLeave = vornMultiplayer_Leave,
    .multiplayerEndLevel = vornMultiplayer_EndLevel,
    .pauseTime = [] { vornTime_Pause(); },
    .resumeTime = vornTime_Resume,
    .pauseSound = vornSoundMixer_PauseAll,
    .resumeSound = vornSoundMixer_ResumeAll,
    .setNewGame = vornInventory_SetNewGame,
    .getBin = vornPlayer_GetBinAmount,
    .setBinNew = [](int bin) { vornPlayer_SetBinNew(bin, 1); },
    .worldPalette = WorldPalette,
    .worldFileName = [] { return vornWorld_current ? static_cast<const char*>(vornWorld_current->fileName) : ""; },
    .cameraResetForLevel = vornCamera_ResetForLevel,
    .levelPlayersSetup = ozPlayer_OpenLevel,
    .levelPlayersDefaults = ozPlayer_SetupDefaultSabers,
    .levelPlayersFree = ozPlayer_FreeRecords,
    .controlIsOpen = vornControl_IsOpen,
    .controlClose = [] { vornControl_Close(); },
    .controlOpen = [] { vornControl_Open(); },
    .sendEndLevel = [](int) { ozNetMsg_SendEndLevel(); },
};

// The message lines, the head-up display and the inventory bar clear behind themselves before the
// world is drawn and draw after it.
const tOzFrameHooks FRAME = {
    .drawWorld = vornMain_DrawFrame,
    // The world has unlocked the draw buffer by now: in software the weapon needs it locked again.
    .drawWeapon =
        []
        {
            tVBuffer* buffer = ozGame_IsHardware() ? nullptr : ozGame_GetDrawBuffer();
            if (buffer) stdDisplay_VBufferLock(buffer);
            ozPlayer_DrawWeaponView();
            if (buffer) stdDisplay_VBufferUnlock(buffer);
        },
    .updateOverlays =
        []
        {
            ozDevConsole_DrawMessages();
            ozHud_ClearBehind();
            ozHudInv_ClearBehind();
        },
    .drawOverlays =
        []
        {
            ozHud_Draw();
            ozDevConsole_BlitMessages();
            ozHudInv_Draw();
        },
    .setStatsLine = [](const char* text) { ozDevConsole_SetMessageAscii(OZDEVCONSOLE_STATS_ID, text); },
    .open =
        []
        {
            ozHudInv_Open();
            ozHud_Open();
            ozDevConsole_OpenMessages();
        },
    .close =
        []
        {
            ozDevConsole_CloseMessages();
            ozHud_Close();
            ozHudInv_Close();
        },
};

int ThingTypeFlags(vornThing* thing)
{
    const bool actor = thing && (thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER);
    return actor ? static_cast<int>(thing->actor.typeFlags) : 0;
}

const char16_t* LevelTitle()
{
    return ozGUITitle_GetLevelText(ozCog_GetStrings(), vornWorld_current ? vornWorld_current->fileName : "");
}

const tOzHotkeyHooks HOTKEYS = {
    .readKeys = vornControl_ReadKeys,
    .thingTypeFlags = ThingTypeFlags,
    .thingFlags = [](vornThing* thing) { return thing ? static_cast<int>(thing->flags) : 0; },
    .submodeFlags = [] { return static_cast<int>(vornMode_block.submodeFlags); },
    .quickSave = [](const char16_t* description) { return vornSaveGame_Save("quicksave.ozs", 1, 0, description); },
    .saveResult = [] { return vornSaveGame_GetPending() == VORNSAVEGAME_SAVE ? -1 : vornSaveGame_LastSaveWritten(); },
    .showMessage = vornConsole_ShowMessage,
    .addMessage = [](const char16_t* text) { ozDevConsole_AddMessage(text); },
    .chatIsOpen = ozHud_ChatIsOpen,
    .chatOpen = ozHud_OpenChat,
    .overlayMapShown = vornAutomap_IsShown,
    .cycleExternalCamera = vornCamera_CycleExternal,
    .externalCamera = [] { return vornCamera_current && (vornCamera_current->kind & 0xFC) ? 1 : 0; },
    .stepScore = ozHud_StepScores,
    .levelTitle = LevelTitle,
};

// The engine's blocks of a player profile: the weapon options, the control bindings, the rank and
// side bins. Without the bindings a new player would have no keys bound.
const ozPlayerEngineHooks PLAYER_ENGINE = {
    .writeWeaponConfig = vornWeapon_WriteConfig,
    .readWeaponConfig = vornWeapon_ReadConfig,
    .writeBindings = vornControl_WriteBindings,
    .readBindings = vornControl_ReadBindings,
    .setDefaultBindings = vornControl_SetDefaultBindings,
    .setDefaultWeapons = vornWeapon_SetDefaults,
    .bindForceKeys = ozHudInv_BindForceKeys,
    .clearRankAndSide =
        []
        {
            vornPlayer_SetBinAmount(OZPLAYER_BIN_RANK, 0.0f);
            vornPlayer_SetBinAmount(OZPLAYER_BIN_SIDE, 0.0f);
        },
    .setDifficulty = [](int difficulty) { vornMode_block.difficulty = difficulty; },
    .controlIsOpen = vornControl_IsOpen,
    .controlClose = [] { vornControl_Close(); },
    .controlOpen = [] { vornControl_Open(); },
    .setPlayerName = [](const char16_t* name) { vornPlayer_SetNames(name, vornPlayer_GetName(1)); },
};

const tOzChatHooks CHAT = {
    .isOpen = ozHud_ChatIsOpen,
    .close = ozHud_CloseChat,
    .key = ozHud_ChatKey,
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

ozGUIGameServices Services()
{
    return {
        .getText = ozStrings_GetText,
        .findText = ozStrings_FindText,
        .errorBox = ozWinMain_ErrorBoxText,
        .fatalError = ozWinMain_FatalErrorText,
        .newGame = ozGameState_NewGame,
        .startLevelFile = ozGameState_StartLevelFile,
        .requestCutsceneViewer = ozGameState_RequestCutsceneViewer,
        .requestCredits = ozGameState_RequestCredits,
        .requestMainMenu = ozGameState_RequestMainMenu,
        .requestPlay = ozGameState_RequestPlay,
        .restartLevel = ozGameState_RestartLevel,
        .playViewerCutscene = ozGameState_PlayViewerCutscene,
        .scanEpisodes = ScanEpisodes,
        .mountEpisode =
            [](const char* name)
            {
                ozRes_MountEpisode(name);
                return 1;
            },
        .loadEpisode =
            []
            {
                ozEpisode_Free(&ozEpisode_current);
                return ozEpisode_Load(&ozEpisode_current);
            },
        .sequenceLevelCount =
            []
            {
                int count = 0;
                while (LevelEntry(count))
                    ++count;
                return count;
            },
        .sequenceLevel =
            [](int index)
            {
                const ozEpisodeEntry* entry = LevelEntry(index);
                return entry ? static_cast<const char*>(entry->fileName) : nullptr;
            },
        .scriptStrings = ozCog_GetStrings,
        .lobbyMode = LobbyLaunch,
        .showMultiplayer = ozGUINet_ShowMultiplayer,
        .startFromLobby = ozGUINet_StartFromLobby,
        .showSetup = ozGUISetup_Show,
        .showControlSets = [](int saveMode) { ozGUIControlSaveLoad_Show(saveMode); },
        .showSaveLoad = ozGUISaveLoad_Show,
        .loadSave = ozGameState_LoadSave,
        .startSavedGame = ozGameState_StartSavedGame,
        .showObjectives = ozGUIObjectives_Show,
        .showMap = ozGUIMap_Show,
        // From the escape menu only to look at: nothing to spend, no quitting.
        .showForcePowers = [] { return ozGUIForce_Show(0, 0, 0, nullptr, nullptr, 0); },
        .isMultiplayer = IsMultiplayer,
        // A dead local player cannot save.
        .saveForbidden =
            []
            {
                const vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
                return local && (local->flags & VORNTHING_DEAD) ? 1 : 0;
            },
        .devMode = ozMain_options.devMode,
        .windowGUI = ozMain_options.windowGUI,
        .versionMajor = ozProgramVersion.major,
        .versionMinor = ozProgramVersion.minor,
        .versionRelease = ozProgramVersion.release,
    };
}

// Every table of the game layer, with the getter of its live copy.
const stdHookLive TABLES[] = {
    {&ozGameState_screensTable, stdHooks_Live<ozGameState_GetScreens>},
    {&ozGameState_engineTable, stdHooks_Live<ozGameState_GetEngine>},
    {&ozGameState_displayTable, stdHooks_Live<ozGameState_GetPlayDisplay>},
    {&ozGame_frameTable, stdHooks_Live<ozGame_GetFrameHooks>},
    {&ozHotkeys_hookTable, stdHooks_Live<ozHotkeys_GetHooks>},
    {&ozPlayer_engineTable, stdHooks_Live<ozPlayer_GetEngineHooks>},
    {&ozCog_netTable, stdHooks_Live<ozCog_GetNetHooks>},
    {&ozWinMain_chatTable, stdHooks_Live<ozWinMain_GetChatHooks>},
    {&ozNetMsg_hookTable, stdHooks_Live<ozNetMsg_GetHooks>},
    {&ozGUI_serviceTable, stdHooks_Live<ozGUI_GetGameServices>},
};

void ReloadScriptStrings()
{
    ozCog_LoadStrings();
}

// The console's "kill": the local player hurts itself past any health it has.
void DamageLocalPlayer(float amount, int damageClass)
{
    vornThing* thing = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    if (thing) vornActor_Damage(thing, thing, amount, static_cast<uint32_t>(damageClass));
}

// The game's messages the script verbs send.
const ozCogNetHooks COG_NET = {
    .sendSaberState = [](vornThing* thing) { ozNetMsg_SendSaberFlags(thing); },
    .sendSaberInfo = [](vornThing* thing) { ozNetMsg_SendSaberInfo(thing); },
    .sendCharacter = [](vornThing* thing) { ozNetMsg_SendCharacter(thing); },
    .sendWeaponMesh = [](vornThing* thing) { ozNetMsg_SendWeaponMesh(thing); },
    .sendText = [](int destination, int text) { ozNetMsg_SendText(text, destination); },
    .sendEndLevel = [](int) { ozNetMsg_SendEndLevel(); },
    .sendChat = ozNetMsg_SendChat,
};

const ozDevConsoleHooks DEV_CONSOLE = {
    .damageLocalPlayer = DamageLocalPlayer,
    .sendTeamChange = [](int team) { ozNetMsg_SendTeamChange(team); },
    .sendEndLevel = [](int) { ozNetMsg_SendEndLevel(); },
};

// What the multiplayer screens give the game's messages.
const ozNetMsgHooks NET_MSG = {
    .joinProgress = ozGUINet_JoinProgress,
    .gameCharacter =
        [](ozNetMsgCharacter* out)
        {
            return ozPlayer_GetCharacter(nullptr, out->model, out->soundClass, out->sideMaterial, out->tipMaterial);
        },
};
} // namespace

void ozMain_RegisterLinks()
{
    ozMain_lobbyLaunch = LobbyLaunch;
    ozGameState_SetScreens(&SCREENS);
    ozGameState_SetEngine(&ENGINE);
    ozGameState_SetPlayDisplay(ozGame_PlayDisplay());
    ozGame_SetFrameHooks(&FRAME);
    ozHotkeys_SetHooks(&HOTKEYS);
    ozDevConsole_SetHooks(&DEV_CONSOLE);
    ozPlayer_SetEngineHooks(&PLAYER_ENGINE);
    ozCog_SetNetHooks(&COG_NET);
    ozNetMsg_SetHooks(&NET_MSG);
    ozWinMain_SetChatHooks(&CHAT);
    ozRes_SetEpisodeNameHook(vornMain_SetEpisodeName);
    ozEpisode_SetReloadStringsHook(ReloadScriptStrings);
    services = Services();
    ozGUI_SetGameServices(&services);
}

void ozMain_ListEmptySlots(std::vector<std::string>* out)
{
    if (!out) return;
    stdHooks_ListEmpty(TABLES, out);
    // The single hooks: the lobby's launch check is the network session's.
    if (!ozMain_lobbyLaunch) out->push_back("ozMain.lobbyLaunch");
    for (const tOzMainModule& module : STARTUP)
        if (!module.run) out->push_back(std::string("start-up.") + module.name);
}

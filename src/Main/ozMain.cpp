#include "ozMain.h"

#include "ozCommandLine.h"
#include "ozLink.h"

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
#include "stdRandom.h"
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

void RouteDebugOutput()
{
    const int target = ozCommandLine_options.debugTarget;
    tPrintFn printer = nullptr;
    if (target == OZ_DEBUG_CONSOLE)
    {
        printer = stdCore_ConsolePrintf;
        stdConsole_Open("Debug", 7, ozCommandLine_options.verbosity == 0);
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
        if (ozCommandLine_options.verbosity >= 2) hostServices.printDebug = hostServices.printMessage;
        return;
    }
    hostServices.printError = printer;
    if (ozCommandLine_options.verbosity >= 1) hostServices.printMessage = printer;
    if (ozCommandLine_options.verbosity >= 2) hostServices.printDebug = printer;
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
    ozCommandLine_options = tOzCommandLine{};
    ozCommandLine_options.framesWanted = -1;
}

// How a game-layer module joins: one row in the start-up table below and one in the shutdown table
// (the two orders are not mirrors of each other), and the one link step (ozLink.h) for every table of
// functions it needs or serves.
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
         if (ozCommandLine_options.devMode) vornMode_block.debugFlags |= VORNDEVCMD_DEVELOPER;
         // The channels' start-up resets their limit: the sound page's setting goes in after it.
         ozGUISound_ApplyChannels();
     },
     OZMAIN_ENGINE},
    {"ozSaberInstincts", [] { ozAISaber_Startup(); }, OZMAIN_GAME},
    {"ozCog", [] { ozCog_Startup(); }, OZMAIN_GAME}, // the game script verbs
    {"ozSaber", [] { ozSaber_Startup(); }, OZMAIN_GAME},
    {"ozDevConsole", [] { ozDevConsole_Startup(); }, OZMAIN_GAME},
    {"ozSection", [] { ozSection_Startup(); }, OZMAIN_GAME},
    {"ozGame", [] { ozGame_Startup(); }, OZMAIN_GAME},
    {"ozHud", [] { ozHud_Startup(); }, OZMAIN_GAME},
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
    {"ozGUICharEdit", ozGUICharEdit_Shutdown, OZMAIN_SCREEN},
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
    {"ozGUIScore", ozGUIScore_Shutdown, OZMAIN_SCREEN}, // forgets the scores kept from the last game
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

int ozMain_Startup(int argc, char** argv)
{
    shutDown = false;
    framesShown = 0;
    closing = false;
    // Every run of the program draws the same random numbers as a new process would, whatever an
    // earlier run in this process drew.
    stdRandom_SetState(tRandomState{}.state);
    stdCore_InitHostServices(&hostServices);
    if (ozMain_adjustHost) ozMain_adjustHost(&hostServices);
    ozMain_host = &hostServices;
    SetDefaults();
    ozCommandLine_Parse(argc, argv);
    RouteDebugOutput();
    ozLink_Install();

    stdRegistry_Startup();
    stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, OZWINMAIN_REGISTRY_PATH, OZWINMAIN_REGISTRY_VERSION);
    stdCore_Startup(&hostServices);
    ozRes_Startup(&hostServices);
    ozRes_SetExtraPath(ozCommandLine_options.path);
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
    // What the command line asked for lasts as long as the run: a module used after it (a tool, a
    // test, the next run's start-up) sees the defaults, not a -noHUD or -devMode of a run that ended.
    ozCommandLine_options = tOzCommandLine{};
    ozCommandLine_options.framesWanted = -1;
}

void ozMain_StartGameModules()
{
    ozLink_Install();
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
    const int wanted = ozCommandLine_options.framesWanted;
    if (wanted >= 0 && ++framesShown >= wanted && !closing)
    {
        closing = true;
        platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
    }
}

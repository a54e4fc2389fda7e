#include "ozMain.h"

#include "ozGame.h"
#include "ozGameState.h"
#include "ozHotkeys.h"
#include "ozRes.h"
#include "ozSection.h"
#include "ozStrings.h"
#include "ozWinMain.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdRegistry.h"
#include "stdString.h"
#include "stdWin95.h"
#include "stdWindow.h"
#include "tsRender.h"

#include "platEvents.h"
#include "platFile.h"
#include "platSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const tOzProgramVersion ozProgramVersion = {1, 0, ' '};
tOzCommandLine ozMain_options;
tOzPlayerOptions ozMain_playerOptions;
tOzHostSettings ozMain_hostSettings;
float ozMain_musicVolume;
tHostServices* ozMain_host;
int (*ozMain_lobbyLaunch)();

namespace
{
tHostServices hostServices;
tOzMainModules modules;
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
int IntegerOf(const char* word)
{
    return static_cast<int>(std::strtol(word, nullptr, 10));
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
        printer = stdCore_ConsolePrintf;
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
    if (!printer) return;
    hostServices.printError = printer;
    if (ozMain_options.verbosity >= 1) hostServices.printMessage = printer;
    if (ozMain_options.verbosity >= 2) hostServices.printDebug = printer;
}

void CloseDebugOutput()
{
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

void ozMain_SetModules(const tOzMainModules* table)
{
    modules = table ? *table : tOzMainModules{};
}

void ozMain_ResetPlayerOptions()
{
    ozMain_playerOptions = {0, 0, 1, 1, 0, 0};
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
    ozMain_host = &hostServices;
    SetDefaults();
    ozMain_ParseCommandLine(argc, argv);
    RouteDebugOutput();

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
    if (modules.menuStartup) modules.menuStartup();
    ozSection_Startup();
    ozGame_Startup();
    ozHotkeys_Startup();
    ozGameState_SetPlayDisplay(ozGame_PlayDisplay());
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
    if (modules.menuShutdown) modules.menuShutdown();
    ozGame_Shutdown();
    ozSection_Shutdown();
    if (modules.guiShutdown) modules.guiShutdown();
    tsRender_Shutdown();
    ozStrings_Shutdown();
    ozWinMain_Shutdown();
    ozRes_Close();
    ozRes_Shutdown();
    stdRegistry_Shutdown();
    CloseDebugOutput();
}

void ozMain_Tick()
{
    ozGameState_Tick();
    const int wanted = ozMain_options.framesWanted;
    if (wanted >= 0 && ++framesShown >= wanted && !closing)
    {
        closing = true;
        platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
    }
}

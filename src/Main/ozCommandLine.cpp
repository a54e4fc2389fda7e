#include "ozCommandLine.h"

#include "ozMain.h"

#include "stdComm.h"
#include "stdCore.h"
#include "stdString.h"

#include "platSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

tOzCommandLine ozCommandLine_options;

namespace
{
// "-word" or "/word".
bool IsOption(const char* word, const char* name)
{
    return (word[0] == '-' || word[0] == '/') && stdString_SameBlind(word + 1, name);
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
} // namespace

void ozCommandLine_EndWithBanner()
{
    // Routing happens after parsing: the banner goes to the platform's own message printer.
    stdCore_host->printMessage("\n");
    stdCore_host->printMessage("Cobalt Tides II: Oriel Zenith v%d.%02d%c\n", ozProgramVersion.major,
                               ozProgramVersion.minor, ozProgramVersion.release);
    stdCore_host->printMessage("Copyright (c) Fenwarde Entertainment Company. All rights reserved.\n");
    stdCore_host->printMessage("Build %s %s\n", __DATE__, __TIME__);
    stdCore_host->printMessage("\n");
    stdCore_host->printMessage("\n");
    platSystem_Exit(OZCOMMANDLINE_EXIT_BANNER);
}

int ozCommandLine_ParseWords(int argc, char** argv)
{
    tOzCommandLine& o = ozCommandLine_options;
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
        else if (stdString_SameBlind(word, "-devMode") || stdString_SameBlind(word, "devMode"))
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
            if (stdString_SameBlind(value, "con"))
                o.debugTarget = OZ_DEBUG_CONSOLE;
            else if (stdString_SameBlind(value, "log"))
                o.debugTarget = OZ_DEBUG_LOG;
            else if (stdString_SameBlind(value, "none"))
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
        else if (stdString_SameBlind(word, "-?") || stdString_SameBlind(word, "/?"))
            return 0;
        else if (stdString_SameBlind(word, "-frames"))
        {
            // Not one of the shell's options: lets a script or a test run the game for a number of
            // idle ticks and end it as if the window had been closed.
            char* end = nullptr;
            const bool digits = value && *value >= '0' && *value <= '9';
            const long frames = digits ? std::strtol(value, &end, 10) : -1;
            if (!digits || *end || frames > OZCOMMANDLINE_MAX_FRAMES)
            {
                stdCore_host->printError("-frames needs a number of pictures from 0 to %d.\n", OZCOMMANDLINE_MAX_FRAMES);
                return 0;
            }
            o.framesWanted = static_cast<int>(frames);
            ++i;
        }
        else if (IsOption(word, "host"))
        {
            if (!value || !*value || std::strlen(value) >= sizeof o.hostName)
            {
                stdCore_host->printError("-host needs a session name of 1 to %d characters.\n", OZCOMMANDLINE_SESSION_NAME_SIZE - 1);
                return 0;
            }
            stdString_SafeCopy(o.hostName, value, sizeof o.hostName);
            ++i;
        }
        else if (IsOption(word, "join"))
        {
            char address[OZCOMMANDLINE_ADDRESS_SIZE];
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

void ozCommandLine_Parse(int argc, char** argv)
{
    if (!ozCommandLine_ParseWords(argc, argv)) ozCommandLine_EndWithBanner();
}

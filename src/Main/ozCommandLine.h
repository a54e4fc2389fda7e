#pragma once
// The program's command line: the words after its name, read into one record of options before any
// module starts. Options are upper or lower case alike and take '/' in place of '-' (except
// -devMode); a bad line prints the version banner and ends the program with exit code 3.

#include <cstdint>

constexpr int OZCOMMANDLINE_EXIT_BANNER = 3;
constexpr int OZCOMMANDLINE_PATH_SIZE = 128; // the "-path" folder: 127 characters and a terminator
constexpr int OZCOMMANDLINE_MAX_FRAMES = 1000000;
constexpr int OZCOMMANDLINE_SESSION_NAME_SIZE = 32; // "-host": 31 characters and a terminator
constexpr int OZCOMMANDLINE_ADDRESS_SIZE = 64;

constexpr int OZ_DEBUG_NONE = 0;
constexpr int OZ_DEBUG_CONSOLE = 1;
constexpr int OZ_DEBUG_LOG = 2;

// What the command line set. Every flag is 0 by default.
struct tOzCommandLine
{
    int devMode;
    int displayConfig;
    int windowGUI;
    int frameRate;
    int dispStats;
    int noHUD;
    int debugTarget; // OZ_DEBUG_*
    int verbosity;   // 0..2
    char path[OZCOMMANDLINE_PATH_SIZE];
    int framesWanted; // "-frames N": end after N idle ticks; -1 runs until the window closes
    // "-host NAME" ("-port N") and "-join ADDRESS[:PORT]": start as a lobby would, hosting or joining.
    char hostName[OZCOMMANDLINE_SESSION_NAME_SIZE];
    char joinAddress[OZCOMMANDLINE_ADDRESS_SIZE];
    int port; // 0: the default port
};
extern tOzCommandLine ozCommandLine_options;

// Reads the words after the program's name into ozCommandLine_options; ends the process after the banner
// when the line is bad or asks for it.
void ozCommandLine_Parse(int argc, char** argv);
// The same without ending the process: 1 when the line is good, 0 when the banner must end it.
int ozCommandLine_ParseWords(int argc, char** argv);
[[noreturn]] void ozCommandLine_EndWithBanner();

// oztool cog: compiles a script with the game's own compiler and prints what it made of it, or runs
// scripts as the engine would (in the static world, without a level) on a virtual clock and prints
// their console output.

#include "oztool.h"

#include "stdCore.h"
#include "tsRender.h"
#include "vornCogLink.h"
#include "vornMain.h"
#include "vornCog.h"
#include "vornCogDump.h"
#include "vornCogParse.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornWorld.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// The compiler's messages end without a line break; on a terminal each gets its own line.
int PrintErrorLine(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const size_t length = std::strlen(text);
    std::fputs(text, stderr);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
    return 1;
}

void PrintLine(void*, const char* line)
{
    std::printf("%s\n", line);
}

int Compile(const char* path)
{
    stdCore_host->printError = PrintErrorLine;
    if (!vornCog_Startup()) return 1;
    vornCogScript script{};
    int result = 0;
    if (vornCogParse_Load(path, &script, 0))
    {
        vornCogDump_Script(&script, PrintLine, nullptr);
        vornCogParse_FreeScript(&script);
    }
    else
    {
        std::fprintf(stderr, "oztool: '%s' did not compile\n", path);
        result = 1;
    }
    vornCog_Shutdown();
    return result;
}

// The run verb's clock: the engine reads it through the host's time slot and steps one frame each
// VIRTUAL_FRAME_MS, so every run of a script prints the same thing.
constexpr uint32_t VIRTUAL_FRAME_MS = 10;
uint32_t virtualNow = 0;

uint32_t VirtualClock()
{
    return virtualNow;
}

// Each console print is a line of its own, as on the game's console.
void ConsoleLine(const char* text)
{
    const size_t length = std::strlen(text);
    std::fputs(text, stdout);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stdout);
}

constexpr const char* RUN_USAGE =
    "usage: oztool cog run FILE.cog... [-world FILE.ozl] [-msg NAME]... [-time SECONDS]\n"
    "       oztool cog run -world FILE.ozl [FILE.cog]... [-msg NAME]... [-time SECONDS]\n";

struct tRunArgs
{
    std::vector<const char*> files;
    std::vector<const char*> messages;
    double seconds = 0.0;
    const char* world = nullptr;
};

// 1 and the arguments, 0 after the usage (to stdout for --help, to stderr with exit code 1 else) with
// *exitCode set.
int ParseRunArgs(int argc, char** argv, tRunArgs* run, int* exitCode)
{
    for (int i = 0; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0)
        {
            std::fputs(RUN_USAGE, stdout);
            *exitCode = 0;
            return 0;
        }
        if (std::strcmp(arg, "-msg") == 0 && i + 1 < argc)
            run->messages.push_back(argv[++i]);
        else if (std::strcmp(arg, "-world") == 0 && i + 1 < argc && !run->world)
            run->world = argv[++i];
        else if (std::strcmp(arg, "-time") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            run->seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end || !(run->seconds >= 0.0) || run->seconds > 86400.0)
            {
                std::fprintf(stderr, "oztool: '%s' is not a number of seconds from 0 to 86400\n", argv[i]);
                *exitCode = 1;
                return 0;
            }
        }
        else if (arg[0] == '-')
        {
            std::fprintf(stderr, "oztool: unknown option '%s'\n%s", arg, RUN_USAGE);
            *exitCode = 1;
            return 0;
        }
        else
            run->files.push_back(arg);
    }
    // A level brings scripts of its own: with -world none need be given.
    if (run->files.empty() && !run->world)
    {
        std::fputs(RUN_USAGE, stderr);
        *exitCode = 1;
        return 0;
    }
    return 1;
}

int32_t MessageId(const char* name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Message names are int symbols of the global table; so are no other names there.
    const vornCogSymbol* symbol = vornCogParse_FindSymbol(vornCog_globalTable, lower.c_str());
    if (symbol && symbol->value.type == VORNCOG_TYPE_INT && vornCog_GetMessageName(vornCogValue_GetInt(symbol->value)))
        return vornCogValue_GetInt(symbol->value);
    return -1;
}

// The level file -world names, which the loader asks for as "ozl\<its name>".
std::string levelFile;
std::string levelName;
stdFile_t (*hostOpen)(const char*, const char*);

stdFile_t LevelOpen(const char* name, const char* mode)
{
    if (name && levelName == name) return hostOpen(levelFile.c_str(), mode);
    return hostOpen(name, mode);
}

int QuietMessage(const char*, ...)
{
    return 1;
}

// The messages to send by name, and the scripts compiled into a static world of their own that
// becomes vornWorld_static. Once result is 1 nothing more is tried, so each failure reports itself once.
int ResolveAndCompile(const tRunArgs& run, int result, std::vector<int32_t>* messages, vornWorld** world)
{
    for (const char* name : run.messages)
    {
        const int32_t id = result ? -1 : MessageId(name);
        if (id < 0 && !result)
        {
            std::fprintf(stderr, "oztool: '%s' is not a script message\n", name);
            result = 1;
        }
        messages->push_back(id);
    }
    vornWorld* scripts = result ? nullptr : vornWorld_New();
    *world = scripts;
    if (!scripts) return result;
    scripts->flags |= VORNWORLD_STATIC;
    const size_t count = run.files.size();
    scripts->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(count, sizeof(vornCogScript)));
    scripts->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(count, sizeof(vornCogInstance)));
    scripts->scriptCapacity = scripts->scripts ? static_cast<uint32_t>(count) : 0;
    scripts->instanceCapacity = scripts->instances ? static_cast<uint32_t>(count) : 0;
    vornWorld_static = scripts;
    vornWorld_loading = scripts;
    for (const char* file : run.files)
        if (!result && !vornCog_CreateInstanceFromPath(file))
        {
            std::fprintf(stderr, "oztool: '%s' did not compile\n", file);
            result = 1;
        }
    vornWorld_loading = nullptr;
    return result;
}

// The scripts run in the static world beside a level opened, started and ticked by the engine itself.
int RunInWorld(const tRunArgs& run)
{
    stdCore_host->printError = PrintErrorLine;
    stdCore_host->getTimeMs = VirtualClock;
    // The loader's timing lines are for the engine console, not for this transcript.
    stdCore_host->printMessage = QuietMessage;
    virtualNow = 0;
    levelFile = run.world;
    const size_t slash = levelFile.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? levelFile : levelFile.substr(slash + 1);
    levelName = "ozl\\" + base;
    hostOpen = stdCore_host->fileOpen;
    stdCore_host->fileOpen = LevelOpen;
    tsRender_Startup(stdCore_host);
    int result = vornMain_Startup(stdCore_host) ? 0 : 1;
    vornCogHooks hooks = *vornCog_GetHooks();
    hooks.consolePrint = ConsoleLine;
    vornCog_SetHooks(&hooks);

    std::vector<int32_t> messages;
    vornWorld* scripts = nullptr;
    result = ResolveAndCompile(run, result, &messages, &scripts);
    if (!result && !vornMain_OpenWorld(base.c_str()))
    {
        std::fprintf(stderr, "oztool: '%s' did not load\n", run.world);
        result = 1;
    }
    if (!result)
    {
        vornMain_StartLevel();
        for (int32_t id : messages)
            vornCog_Broadcast(id, 0, 0, 0, 0);
        const uint64_t endMs = static_cast<uint64_t>(run.seconds * 1000.0);
        while (vornTime_gameTimeMs < endMs)
        {
            virtualNow += VIRTUAL_FRAME_MS;
            vornMain_Tick();
        }
    }
    vornMain_CloseWorld();
    vornMain_FreeStaticWorld();
    vornMain_Shutdown();
    tsRender_Shutdown();
    stdCore_host->fileOpen = hostOpen;
    std::fflush(stdout);
    return result;
}

int RunScripts(const tRunArgs& run)
{
    if (run.world) return RunInWorld(run);
    stdCore_host->printError = PrintErrorLine;
    stdCore_host->getTimeMs = VirtualClock;
    virtualNow = 0;
    vornWorld_Startup();
    vornTimedTask_Startup();
    int result = 0;
    if (!vornCog_Startup()) result = 1;
    vornCogHooks hooks{};
    hooks.consolePrint = ConsoleLine;
    vornCog_SetHooks(&hooks);

    std::vector<int32_t> messages;
    vornWorld* world = nullptr;
    result = ResolveAndCompile(run, result, &messages, &world);
    if (world && !result)
    {
        vornTime_Reset();
        vornTimedTask_Open();
        vornCog_Open();
        vornCog_Broadcast(VORNCOG_MSG_STARTUP, 0, 0, 0, 0);
        for (int32_t id : messages)
            vornCog_Broadcast(id, 0, 0, 0, 0);
        const uint64_t endMs = static_cast<uint64_t>(run.seconds * 1000.0);
        while (vornTime_gameTimeMs < endMs)
        {
            virtualNow += VIRTUAL_FRAME_MS;
            vornTime_Tick();
            vornTimedTask_Tick();
            vornCog_Tick();
        }
        vornCog_Close();
        vornTimedTask_Close();
    }
    if (world) vornWorld_Delete(world);
    vornCog_SetHooks(nullptr);
    vornCog_Shutdown();
    vornTimedTask_Shutdown();
    vornWorld_Shutdown();
    std::fflush(stdout);
    return result;
}
} // namespace

int ozTool_CogMain(int argc, char** argv)
{
    if (argc >= 1 && std::strcmp(argv[0], "run") == 0)
    {
        tRunArgs run;
        int exitCode = 0;
        if (!ParseRunArgs(argc - 1, argv + 1, &run, &exitCode)) return exitCode;
        return RunScripts(run);
    }
    if (argc == 2 && std::strcmp(argv[0], "compile") == 0) return Compile(argv[1]);
    return OZTOOL_USAGE;
}

// oztool cog: compiles a script with the game's own compiler and prints what it made of it, or runs
// scripts as the engine would (in the static world, without a level) on a virtual clock and prints
// their console output.

#include "oztool.h"
#include "toolCheck.h"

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
#include "vornAI.h"
#include "vornAIClass.h"
#include "vornControl.h"

#include "ozMain.h"

#include "platAudio.h"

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
    // What the compiler passes over (a misspelt label, a name that is no verb, an undeclared
    // variable) and where a parse error stands in the file; then what it made of the script.
    bool compiles = false;
    const int findings = ozToolCheck_Script(path, path, &compiles);
    vornCogScript script{};
    if (compiles && vornCogParse_Load(path, &script, 0))
    {
        vornCogDump_Script(&script, PrintLine, nullptr);
        vornCogParse_FreeScript(&script);
    }
    if (!compiles) std::fprintf(stderr, "oztool: '%s' did not compile\n", path);
    vornCog_Shutdown();
    return findings ? 1 : 0;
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
// The names of the argument kinds of the verb tables.
std::string KindWords(const char* kinds)
{
    static const struct
    {
        char letter;
        const char* word;
    } words[] = {{'i', "int"},      {'f', "flex"},     {'v', "vector"}, {'s', "string"},   {'t', "thing"},
                 {'T', "template"}, {'S', "sector"},   {'u', "surface"}, {'n', "sound"},   {'m', "material"},
                 {'M', "model"},    {'k', "keyframe"}, {'c', "cog"},     {'a', "aiclass"}, {'x', "any"}};
    std::string text;
    for (const char* k = kinds; *k; ++k)
    {
        const char* word = "?";
        for (const auto& w : words)
            if (w.letter == *k) word = w.word;
        text += std::string(text.empty() ? "" : ", ") + word;
    }
    return text;
}

// Every name a script can use without declaring it, from the global table the engine and the game fill
// at start-up: "verb NAME(KINDS)" (a verb whose registration lists its arguments; the others take
// theirs as the verb reads them, "verb NAME(...)"), "message NAME ID" and "global NAME"; then the
// instincts and first-line keys of an AI class ("instinct NAME", "aikey NAME") and the control
// functions ("control NAME").
int Verbs()
{
    tsRender_Startup(stdCore_host);
    // Outside a game folder the game's modules miss their fonts and strings: no matter for the names.
    const tPrintFn printMessage = stdCore_host->printMessage, printError = stdCore_host->printError,
                   printWarning = stdCore_host->printWarning;
    stdCore_host->printMessage = stdCore_host->printError = stdCore_host->printWarning = QuietMessage;
    const int loopback = platAudio_StartupLoopback(22050);
    int result = vornMain_Startup(stdCore_host) ? 0 : 1;
    ozMain_StartGameModules();
    stdCore_host->printError = printError;
    stdCore_host->printWarning = printWarning;
    const vornCogSymbolTable* table = vornCog_globalTable;
    for (uint32_t i = 0; !result && table && i < table->count; ++i)
    {
        const vornCogSymbol& symbol = table->entries[i];
        if (!symbol.name) continue;
        if (symbol.value.type == VORNCOG_TYPE_VERB)
        {
            const vornCogVerb* verb = vornCog_FindVerb(symbol.value.data0);
            std::printf("verb %s(%s)\n", symbol.name, verb && verb->args ? KindWords(verb->args).c_str() : "...");
        }
        else if (symbol.value.type == VORNCOG_TYPE_INT && vornCog_GetMessageName(vornCogValue_GetInt(symbol.value)))
            std::printf("message %s %d\n", symbol.name, vornCogValue_GetInt(symbol.value));
        else
            std::printf("global %s\n", symbol.name);
    }
    // What an AI class file may name, and the control functions of an input file of oztool play.
    for (int i = 0; !result && vornAI_GetInstinct(i); ++i)
        std::printf("instinct %s\n", vornAI_GetInstinct(i)->name);
    for (int i = 0; !result && vornAIClass_GetKeyName(i); ++i)
        std::printf("aikey %s\n", vornAIClass_GetKeyName(i));
    for (int i = 0; !result && i < VORNCONTROL_NUM_FUNCTIONS; ++i)
        std::printf("control %s\n", vornControl_functionNames[i]);
    ozMain_StopGameModules();
    vornMain_Shutdown();
    if (loopback) platAudio_Shutdown();
    tsRender_Shutdown();
    stdCore_host->printMessage = printMessage;
    std::fflush(stdout);
    return result;
}
} // namespace

int ozTool_CogMain(int argc, char** argv)
{
    if (argc == 1 && std::strcmp(argv[0], "verbs") == 0) return Verbs();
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

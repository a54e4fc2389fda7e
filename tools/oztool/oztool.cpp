// oztool: writes and inspects every data format of the game with the engine's own loaders and writers.
// Each verb lives in its own file and registers itself in the verb table (verbs.cpp); the command-line
// rule every verb shares is applied here.

#include "oztool.h"

#include "stdCore.h"
#include "stdMemory.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Prints each line of text, the first after `first` and the others after `rest`.
void PrintLines(FILE* out, const char* text, const char* first, const char* rest)
{
    for (bool firstLine = true; *text; firstLine = false)
    {
        const char* end = std::strchr(text, '\n');
        const int length = static_cast<int>(end ? end - text : std::strlen(text));
        std::fprintf(out, "%s%.*s\n", firstLine ? first : rest, length, text);
        text += length + (end ? 1 : 0);
    }
}

void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: oztool <verb> [arguments]\n"
                      "       oztool <verb> --help\n"
                      "       oztool --help\n\n"
                      "Writes and inspects the game's data formats.\n");
    if (ozTool_verbCount == 0)
    {
        std::fprintf(out, "\nNo verbs yet.\n");
        return;
    }
    std::fprintf(out, "\nverbs:\n");
    for (int i = 0; i < ozTool_verbCount; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "  %-10s ", ozTool_verbs[i].name);
        PrintLines(out, ozTool_verbs[i].usage, name, "             ");
    }
}

bool IsHelp(const char* word)
{
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

const tOzToolOption* FindOption(const tOzToolVerb* verb, const char* form, const char* word)
{
    for (const tOzToolOption* o = verb->options; o && o->name; ++o)
        if (std::strcmp(o->name, word) == 0 && (!o->form || std::strcmp(o->form, form) == 0)) return o;
    return nullptr;
}

// The shared rule of oztool.h: -1 when the verb may run, otherwise the exit code after the usage.
int CheckArguments(const tOzToolVerb* verb, int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (IsHelp(argv[i]))
        {
            ozTool_PrintVerbUsage(verb, stdout);
            return 0;
        }
    if (argc == 0)
    {
        ozTool_PrintVerbUsage(verb, stderr);
        return 1;
    }
    for (int i = 0; i < argc; ++i)
    {
        if (!ozTool_IsOptionLike(argv[i])) continue;
        const tOzToolOption* option = FindOption(verb, argv[0], argv[i]);
        if (!option)
        {
            std::fprintf(stderr, "oztool: '%s' is not an option of '%s'\n", argv[i], verb->name);
            ozTool_PrintVerbUsage(verb, stderr);
            return 1;
        }
        for (int k = 1; k <= option->values; ++k)
            if (i + k >= argc || ozTool_IsOptionLike(argv[i + k]))
            {
                std::fprintf(stderr, "oztool: %s needs %d value%s\n", option->name, option->values,
                             option->values == 1 ? "" : "s");
                ozTool_PrintVerbUsage(verb, stderr);
                return 1;
            }
        i += option->values;
    }
    return -1;
}
} // namespace

bool ozTool_IsOptionLike(const char* word)
{
    return word[0] == '-' && word[1] != '\0' && !(word[1] >= '0' && word[1] <= '9') && word[1] != '.';
}

void ozTool_PrintVerbUsage(const tOzToolVerb* verb, FILE* out)
{
    char first[64], rest[64];
    std::snprintf(first, sizeof first, "usage: oztool %s ", verb->name);
    std::snprintf(rest, sizeof rest, "       oztool %s ", verb->name);
    PrintLines(out, verb->usage, first, rest);
}

int main(int argc, char** argv)
{
    // The tool starts the engine as the game does, sound device included, but plays nothing: OpenAL's
    // silent output spares it the search for a sound card (and that search's complaints on stderr).
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (argc < 2 || IsHelp(argv[1]))
    {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const tOzToolVerb* verb = nullptr;
    for (int i = 0; i < ozTool_verbCount; ++i)
        if (std::strcmp(argv[1], ozTool_verbs[i].name) == 0) verb = &ozTool_verbs[i];
    if (!verb)
    {
        std::fprintf(stderr, "oztool: unknown verb '%s'\n", argv[1]);
        PrintUsage(stderr);
        return 1;
    }
    const int refused = CheckArguments(verb, argc - 2, argv + 2);
    if (refused >= 0) return refused;

    static tHostServices hostServices;
    stdCore_InitHostServices(&hostServices);
    stdCore_Startup(&hostServices);
    stdMemory_Startup();
    int result = verb->run(argc - 2, argv + 2);
    if (result == OZTOOL_USAGE)
    {
        ozTool_PrintVerbUsage(verb, stderr);
        result = 1;
    }
    stdMemory_Shutdown();
    stdCore_Shutdown();
    return result;
}

// oztool cog: compiles a script with the game's own compiler and prints what it made of it.

#include "oztool.h"

#include "stdCore.h"
#include "vornCog.h"
#include "vornCogDump.h"
#include "vornCogParse.h"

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
} // namespace

int ozTool_CogMain(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[0], "compile") == 0) return Compile(argv[1]);
    return OZTOOL_USAGE;
}

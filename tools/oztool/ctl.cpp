// oztool ctl: control-set files, written and read with the game's own set writer and reader and the
// engine's bindings.
//   ctl make OUT.ctl [--name NAME] [--bindings FILE]   (the engine's default bindings, or those of FILE:
//                                                        the bindings text a profile or a set holds)
//   ctl info FILE.ctl   (the set's name, the control flags and one line per binding)

#include "oztool.h"

#include "ozGUIControlSaveLoad.h"

#include "vornControl.h"

#include "stdConffile.h"
#include "stdWide.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Holds the control module open for one command, because the binding table that Make fills and
// Info prints lives in that module and not in an object passed around. Startup runs as the object
// is built and shutdown as it leaves scope, so every early return after that point is covered. A
// failed startup leaves ok false, and the destructor then skips the shutdown.
struct Engine
{
    bool ok = vornControl_Startup() != 0;
    ~Engine()
    {
        if (ok) vornControl_Shutdown();
    }
};

int Make(int argc, char** argv)
{
    const char* out = nullptr;
    const char* name = "Set";
    const char* bindings = nullptr;
    // Options and the output path may come in any order. For "a.ctl --name Duel" the first word
    // becomes out, then ++i consumes "Duel" as the name's value; a second bare word ends in the
    // usage.
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            name = argv[++i];
        else if (std::strcmp(argv[i], "--bindings") == 0 && i + 1 < argc)
            bindings = argv[++i];
        else if (!out)
            out = argv[i];
        else
            return OZTOOL_USAGE;
    }
    if (!out) return OZTOOL_USAGE;
    Engine engine;
    if (!engine.ok)
    {
        std::fprintf(stderr, "oztool: the control module did not start\n");
        return 1;
    }
    if (!bindings)
        vornControl_SetDefaultBindings();
    else
    {
        if (!stdConffile_Open(bindings))
        {
            std::fprintf(stderr, "oztool: cannot open '%s'\n", bindings);
            return 1;
        }
        // Takes no file argument: it reads from the conffile opened just above. The result is kept
        // so that the file is closed on failure too.
        const int read = vornControl_ReadBindings();
        stdConffile_Close();
        if (!read)
        {
            std::fprintf(stderr, "oztool: '%s' holds no bindings (a 'flags=' line first)\n", bindings);
            return 1;
        }
    }
    const std::u16string wide = stdWide_FromUtf8(name);
    // The size counts UTF-16 units, and >= keeps one place for the closing zero.
    if (wide.size() >= OZGUICONTROLSET_NAME_SIZE)
    {
        std::fprintf(stderr, "oztool: a set's name has at most %d characters\n", OZGUICONTROLSET_NAME_SIZE - 1);
        return 1;
    }
    // Only the path and name are passed, so the bindings must already be in the control module.
    if (!ozGUIControlSaveLoad_WriteSet(out, wide.c_str()))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

int Info(const char* path)
{
    Engine engine;
    ozGUIControlSetHeader header;
    // A failed startup short-circuits the read and gives the same message.
    if (!engine.ok || !ozGUIControlSaveLoad_ReadSet(path, &header))
    {
        std::fprintf(stderr, "oztool: '%s' is no control set of version %d\n", path, OZGUICONTROLSET_VERSION);
        return 1;
    }
    std::printf("version %d\nname %s\nflags 0x%x\n", header.version, stdWide_ToUtf8(header.name).c_str(),
                vornControl_flags);
    // A function without bindings prints no line.
    for (int fn = 0; fn < VORNCONTROL_NUM_FUNCTIONS; ++fn)
        for (int i = 0; i < vornControl_GetBindingCount(fn); ++i)
            if (const vornControlBinding* b = vornControl_GetBinding(fn, i))
                std::printf("bind %s %s %d flags 0x%x sensitivity %g\n", vornControl_functionNames[fn],
                            (b->flags & VORNCONTROL_BIND_KEY) ? "key" : "axis", b->code, b->flags,
                            static_cast<double>(b->sensitivity));
    return 0;
}
} // namespace

int ozTool_CtlMain(int argc, char** argv)
{
    // Make gets the arguments after the verb, so its argv[0] is already the first of them.
    if (argc >= 2 && std::strcmp(argv[0], "make") == 0) return Make(argc - 1, argv + 1);
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return Info(argv[1]);
    return OZTOOL_USAGE;
}

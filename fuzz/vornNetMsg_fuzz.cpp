// The handlers of the message stream fed with arbitrary save records, as a damaged saved game or a
// hostile peer would feed them. The engine is started through its one start-up table; a level of
// three rooms with things in them and a script instance asleep is built in memory, and every record
// of the input is dispatched to its handler. Afterwards the world must still hold together: every
// thing in use stands in one of the level's sectors and is listed there once, no sector lists a freed
// thing, and the script's program counter lies inside its code.
#include "fuzzEngine.h"
#include "fuzzWorld.h"

#include "support/levelKit.h"

#include "vornMain.h"
#include "vornNetMsg.h"

#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornTimedTask.h"

#include "stdBytes.h"

#include <cstdlib>
#include <deque>
#include <string>

namespace
{
bool Start()
{
    FuzzEngine_Start();
    const std::string script = "symbols\nint count\nflex speed=2.5\nvector spot\nmessage startup\nend\ncode\n"
                               "startup:\n    count = 7;\n    Sleep(5);\n    count = 8;\n    return;\nend\n";
    Fuzz_WriteFile("counter.cog", reinterpret_cast<const uint8_t*>(script.data()), script.size());
    return true;
}

int TimedCallback(uint32_t, const uint32_t*)
{
    return 1;
}

void CheckWorld(const vornWorld* world, const vornCogInstance* instance)
{
    FuzzWorld_CheckThings(world, "vornNetMsg");
    if (instance->execState != VORNCOG_EXEC_STOPPED)
        FuzzWorld_Check(instance->pc < instance->script->codeLength, "vornNetMsg", "the script's pc left its code");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    levelKit::Level level;
    level.rooms = levelKit::Row(3);
    vornWorld* world = level.Build();
    levelKit::MakeCurrent(world);
    world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(2, sizeof(vornCogScript)));
    world->scriptCapacity = 2;
    world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(2, sizeof(vornCogInstance)));
    world->instanceCapacity = 2;
    vornWorld_loading = world;
    vornCogInstance* instance = vornCog_CreateInstanceFromPath(Fuzz_Path("counter.cog").c_str());
    vornWorld_loading = nullptr;
    if (!instance) std::abort();
    vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
    vornTimedTask_Set(2, TimedCallback, 0, 0);

    std::deque<vornThing> templates;
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    for (int i = 0; i < 3; ++i)
    {
        templates.push_back(levelKit::Template(i == 1 ? VORNTHING_DEBRIS : VORNTHING_ITEM, 0.2f));
        if (i == 0) templates.back().moveType = VORNTHING_MOVE_NONE;
        const tsVector3 at{1.0f + 4.0f * static_cast<float>(i), 1, 0.5f};
        vornThing_CreateFromTemplate(&templates.back(), &at, &identity, &world->sectors[i], nullptr);
    }

    tByteReader r = stdBytes_Reader(data, size);
    vornNetMsg* msg = &vornNetMsg_buffer;
    // Each record as a saved game's replay hands it over; the engine's frame runs between records so
    // that removals and wake-ups happen.
    for (int records = 0; records < 64 && vornNetMsg_ReadRecordForm(&r, msg); ++records)
    {
        vornNetMsg_Dispatch(msg);
        vornThing_TickAll(0.01f, 10);
        CheckWorld(world, instance);
    }

    vornTimedTask_Reset();
    vornTimedTask_Set(2, nullptr, 0, 0);
    vornCog_FreeWorld(world);
    vornWorld_Delete(world);
    vornWorld_current = nullptr;
    return 0;
}

// The script machine beside Lua 5.4 on the same work: a while loop summing products and the result of
// a call, a million rounds. Both report instructions per second of their own machine's instructions;
// the figure to compare is the time per round.

#include "stdCore.h"
#include "stdMemory.h"
#include "vornCog.h"
#include "vornCogVM.h"
#include "vornTimedTask.h"
#include "vornWorld.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.hpp>
#include <lualib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr int ROUNDS = 1000000;

const char* cogSource = "symbols\n"
                        "message startup\n"
                        "flex sum local\n"
                        "flex i local\n"
                        "end\n"
                        "code\n"
                        "startup:\n"
                        "    sum = 0; i = 0;\n"
                        "    while (i < 1000000) { sum = sum + i * 2 + bitset(i, 1); i = i + 1; }\n"
                        "    return;\n"
                        "end\n";

const char* luaSource = "local function bitset(a, b) return a | b end\n"
                        "local sum, i = 0, 0\n"
                        "while i < 1000000 do sum = sum + i * 2 + bitset(i, 1); i = i + 1 end\n"
                        "return sum\n";

struct tCogBench
{
    tHostServices host{};
    vornWorld* world = nullptr;
    vornCogInstance* instance = nullptr;
    std::filesystem::path file;

    tCogBench()
    {
        stdCore_InitHostServices(&host);
        stdCore_Startup(&host);
        stdMemory_Startup();
        vornWorld_Startup();
        vornTimedTask_Startup();
        vornCog_Startup();
        world = vornWorld_New();
        world->flags |= VORNWORLD_STATIC;
        world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(1, sizeof(vornCogScript)));
        world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(1, sizeof(vornCogInstance)));
        world->scriptCapacity = world->instanceCapacity = 1;
        vornWorld_static = vornWorld_loading = world;
        file = std::filesystem::temp_directory_path() / ("ozbench_" + std::to_string(::getpid()) + ".cog");
        std::ofstream(file) << cogSource;
        instance = vornCog_CreateInstanceFromPath(file.c_str());
        std::filesystem::remove(file);
        vornWorld_loading = nullptr;
    }

    ~tCogBench()
    {
        vornWorld_Delete(world);
        vornCog_Shutdown();
        vornTimedTask_Shutdown();
        vornWorld_Shutdown();
        stdMemory_Shutdown();
        stdCore_Shutdown();
    }

    // Instructions one round of the loop runs: the whole code but the two assignments before the
    // loop and the two returns after it.
    int64_t InstructionsPerRound() const
    {
        const vornCogScript* script = instance->script;
        int64_t count = 0;
        for (uint32_t pc = 0; pc < script->codeLength; pc += vornCogVM_InstructionLength(script->code, script->codeLength, pc))
            ++count;
        return count - 8;
    }
};

void CogLoop(benchmark::State& state)
{
    tCogBench bench;
    if (!bench.instance)
    {
        state.SkipWithError("the script did not compile");
        return;
    }
    for (auto _ : state)
    {
        vornCog_SendMessage(bench.instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        benchmark::DoNotOptimize(bench.instance->symbols->entries[1].value);
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(bench.InstructionsPerRound()) * ROUNDS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rounds/s"] = benchmark::Counter(ROUNDS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CogLoop)->Unit(benchmark::kMillisecond);

// The reference: the same loop in Lua 5.4, compiled once and run per iteration.
void LuaLoop(benchmark::State& state)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, luaSource) != LUA_OK)
    {
        state.SkipWithError("the Lua chunk did not load");
        lua_close(lua);
        return;
    }
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    state.counters["rounds/s"] = benchmark::Counter(ROUNDS, benchmark::Counter::kIsIterationInvariantRate);
    lua_close(lua);
}
BENCHMARK(LuaLoop)->Unit(benchmark::kMillisecond);
} // namespace

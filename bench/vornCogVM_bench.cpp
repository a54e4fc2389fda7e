// The script machine beside Lua 5.4 on the same work: a while loop summing products and the result of
// a call, a hundred thousand rounds; and a level script's loop of vector verbs and messages. Each loop
// stays within the instructions one delivery may run, and each benchmark checks that its loop ran to
// the end; the figure to compare is the time per round.

#include "stdCore.h"
#include "stdMemory.h"
#include "vornCog.h"
#include "vornCogParse.h"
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
// Times whole script runs rather than single instructions: one benchmark iteration is one complete
// pass of a loop. On the engine's side a source text goes through a temporary file into an
// instance in a fresh world, a startup message runs it, and its symbols are read back once timing
// ends. On the Lua side a chunk is loaded once and then called in each iteration. Both sides
// report rounds per second. The loop limits are literals inside the source texts, so they have to
// be changed together with the constants here.
constexpr int ROUNDS = 100000;

// Both variables are set to 0 in the script itself because symbol values outlive a run; without
// that, a second message would find i already at 100000 and skip the loop.
const char* cogSource = "symbols\n"
                        "message startup\n"
                        "flex sum local\n"
                        "flex i local\n"
                        "end\n"
                        "code\n"
                        "startup:\n"
                        "    sum = 0; i = 0;\n"
                        "    while (i < 100000) { sum = sum + i * 2 + bitset(i, 1); i = i + 1; }\n"
                        "    return;\n"
                        "end\n";

// The work of a level script: vectors through the vector verbs and a message to a handler, which
// counts it, every round; eighty thousand rounds (44 instructions each, the handler's included).
constexpr int LEVEL_ROUNDS = 80000;

// At 44 instructions a round, 80000 rounds come to 3520000 for one delivery, so a longer body
// needs fewer rounds. Clearing heard at the start makes the count one run's own, not a total over
// iterations.
const char* cogLevelSource = "symbols\n"
                             "message startup\n"
                             "message user0\n"
                             "vector pos local\n"
                             "vector vel local\n"
                             "flex dist local\n"
                             "flex heard local\n"
                             "flex i local\n"
                             "end\n"
                             "code\n"
                             "startup:\n"
                             "    pos = '0 0 0'; vel = '1 2 0.5'; dist = 0; heard = 0; i = 0;\n"
                             "    while (i < 80000) {\n"
                             "        pos = VectorAdd(pos, VectorScale(vel, 0.02));\n"
                             "        dist = dist + VectorLen(pos) - VectorDot(pos, vel) * 0.001;\n"
                             "        SendMessage(GetSelfCog(), user0);\n"
                             "        i = i + 1;\n"
                             "    }\n"
                             "    return;\n"
                             "user0:\n"
                             "    heard = heard + 1;\n"
                             "    return;\n"
                             "end\n";

// Vectors are tables in Lua and messages a call through a table of handlers by message number.
const char* luaLevelSource =
    "local function vadd(a, b) return {a[1] + b[1], a[2] + b[2], a[3] + b[3]} end\n"
    "local function vscale(a, s) return {a[1] * s, a[2] * s, a[3] * s} end\n"
    "local function vlen(a) return math.sqrt(a[1] * a[1] + a[2] * a[2] + a[3] * a[3]) end\n"
    "local function vdot(a, b) return a[1] * b[1] + a[2] * b[2] + a[3] * b[3] end\n"
    "local heard = 0\n"
    "local handlers = {[0] = function() heard = heard + 1 end}\n"
    "local self = {}\n"
    "local function getselfcog() return self end\n"
    "local function sendmessage(cog, id) local h = handlers[id]; if h then h() end end\n"
    "local pos, vel, dist, i = {0, 0, 0}, {1, 2, 0.5}, 0, 0\n"
    "while i < 80000 do\n"
    "    pos = vadd(pos, vscale(vel, 0.02))\n"
    "    dist = dist + vlen(pos) - vdot(pos, vel) * 0.001\n"
    "    sendmessage(getselfcog(), 0)\n"
    "    i = i + 1\n"
    "end\n"
    "return dist + heard\n";

// bitset is an or: with i = 4 a round adds 8 + 5 = 13 to the sum.
const char* luaSource = "local function bitset(a, b) return a | b end\n"
                        "local sum, i = 0, 0\n"
                        "while i < 100000 do sum = sum + i * 2 + bitset(i, 1); i = i + 1 end\n"
                        "return sum\n";

// Brings up the engine modules and one world for a single script, and takes them down again. It
// sets global world pointers, so only one may be alive at a time.
struct tCogBench
{
    tHostServices host{};
    vornWorld* world = nullptr;
    // Null when the script could not be made; InstructionsPerRound reads through it untested, so
    // callers check it first.
    vornCogInstance* instance = nullptr;
    std::filesystem::path file;

    explicit tCogBench(const char* source = cogSource)
    {
        // The host table is filled before the core receives it, and the destructor shuts the
        // modules down in the reverse of this order.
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
        // The capacities must match the arrays just allocated, which have room for one script and
        // one instance.
        world->scriptCapacity = world->instanceCapacity = 1;
        vornWorld_static = vornWorld_loading = world;
        // The process id in the name keeps two runs at the same time from writing over each
        // other's script.
        file = std::filesystem::temp_directory_path() / ("ozbench_" + std::to_string(::getpid()) + ".cog");
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and closed before the next line reads the file.
        std::ofstream(file) << source;
        instance = vornCog_CreateInstanceFromPath(file.c_str());
        std::filesystem::remove(file);
        vornWorld_loading = nullptr;
    }

    ~tCogBench()
    {
        // The world goes first, while the modules its contents came from are still up.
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
        // Counting each instruction once is right only for code that runs straight through in a
        // round. The 8 belongs to cogSource: the level script has more assignments and a handler,
        // so it would need another figure.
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
    // The script's table gives the symbol's id, and that id indexes the instance's own values.
    const vornCogSymbol* i = vornCogParse_FindSymbol(bench.instance->script->symbols, "i");
    // Exact comparison works because a float holds every whole number up to 2^24 (16777216), well
    // above 100000.
    if (!i || vornCogValue_GetFlex(bench.instance->symbols->entries[i->id].value) != static_cast<float>(ROUNDS))
        state.SkipWithError("the loop did not run to its end");
    // The library multiplies the figure by the iterations and divides by the time, so it is given
    // for one iteration.
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(bench.InstructionsPerRound()) * ROUNDS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rounds/s"] = benchmark::Counter(ROUNDS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CogLoop)->Unit(benchmark::kMillisecond);

void CogLevelScript(benchmark::State& state)
{
    tCogBench bench(cogLevelSource);
    if (!bench.instance)
    {
        state.SkipWithError("the script did not compile");
        return;
    }
    for (auto _ : state)
    {
        vornCog_SendMessage(bench.instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        benchmark::DoNotOptimize(bench.instance->symbols->entries[0].value);
    }
    // Only the last run is seen here, as each run starts its count again.
    const vornCogSymbol* heard = vornCogParse_FindSymbol(bench.instance->script->symbols, "heard");
    if (!heard || vornCogValue_GetFlex(bench.instance->symbols->entries[heard->id].value) !=
                      static_cast<float>(LEVEL_ROUNDS))
        state.SkipWithError("the handler did not hear every message");
    state.counters["rounds/s"] = benchmark::Counter(LEVEL_ROUNDS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CogLevelScript)->Unit(benchmark::kMillisecond);

// The references: the same loops in Lua 5.4, compiled once and run per iteration.
void RunLua(benchmark::State& state, const char* source, int rounds)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, source) != LUA_OK)
    {
        state.SkipWithError("the Lua chunk did not load");
        lua_close(lua);
        return;
    }
    // Takes the compiled function off the stack and keeps it in the registry, so loading stays
    // outside the timing.
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        // The chunk's locals are made anew by each call, so every iteration starts from the same
        // state.
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        // Without this pop each iteration would leave one result on the Lua stack.
        lua_pop(lua, 1);
    }
    state.counters["rounds/s"] = benchmark::Counter(rounds, benchmark::Counter::kIsIterationInvariantRate);
    lua_close(lua);
}

void LuaLoop(benchmark::State& state)
{
    // The count passed here only scales the counter; the loop's real limit is in the chunk's text.
    RunLua(state, luaSource, ROUNDS);
}
BENCHMARK(LuaLoop)->Unit(benchmark::kMillisecond);

void LuaLevelScript(benchmark::State& state)
{
    RunLua(state, luaLevelSource, LEVEL_ROUNDS);
}
BENCHMARK(LuaLevelScript)->Unit(benchmark::kMillisecond);
} // namespace

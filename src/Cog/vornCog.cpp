#include "vornCog.h"

#include "vornCogParse.h"

#include "stdCore.h"
#include "stdHashTable.h"
#include "stdString.h"

#include <bit>

vornCogSymbolTable* vornCog_globalTable = nullptr;

namespace
{
struct tMessageName
{
    const char* name;
    int32_t id;
};

// Registration order fixes the global ids, so it is part of what saved games and peers agree on.
constexpr tMessageName messageNames[] = {
    {"activate", 1},   {"activated", 1}, {"startup", 3},     {"timer", 4},       {"blocked", 5},
    {"entered", 6},    {"exited", 7},    {"crossed", 8},     {"sighted", 9},     {"damaged", 10},
    {"arrived", 11},   {"killed", 12},   {"pulse", 13},      {"touched", 14},    {"created", 15},
    {"loading", 16},   {"selected", 17}, {"deselected", 18}, {"changed", 20},    {"deactivated", 21},
    {"shutdown", 22},  {"respawn", 23},  {"removed", 2},     {"autoselect", 19}, {"aievent", 24},
    {"skill", 25},     {"taken", 26},    {"user0", 27},      {"user1", 28},      {"user2", 29},
    {"user3", 30},     {"user4", 31},    {"user5", 32},      {"user6", 33},      {"user7", 34},
    {"newplayer", 35}, {"fire", 36},     {"join", 37},       {"leave", 38},      {"splash", 39},
    {"trigger", 40},
};

// Slot 0 stays empty, so a zeroed value (type verb, index 0) never names a handler.
vornCogVerbFn verbs[VORNCOG_MAX_VERBS + 1];
int verbCount = 0;
tHashTable* scriptNames = nullptr;
bool started = false;

// Each verb module of the subsystem adds its group here, in the order that fixes their global ids.
void RegisterVerbGroups(vornCogSymbolTable*) {}
} // namespace

int vornCog_Startup()
{
    if (started) return 1;
    vornCog_globalTable = vornCogParse_NewSymbolTable(VORNCOG_GLOBAL_SYMBOLS);
    if (!vornCog_globalTable)
    {
        STD_REPORT(printError, "Could not allocate COG symboltable\n");
        return 0;
    }
    scriptNames = stdHashTable_New(VORNCOG_SCRIPT_HASH_HINT);
    if (!scriptNames)
    {
        STD_REPORT(printError, "Could not allocate COG hashtable.\n");
        vornCogParse_FreeSymbolTable(vornCog_globalTable);
        vornCog_globalTable = nullptr;
        return 0;
    }
    vornCog_globalTable->idBase = VORNCOG_GLOBAL_ID_BASE;
    verbCount = 0;

    RegisterVerbGroups(vornCog_globalTable);
    for (const tMessageName& message : messageNames)
        vornCog_RegisterMessage(vornCog_globalTable, message.id, message.name);
    for (int i = 0; i < VORNCOG_NUM_GLOBALS; ++i)
    {
        char name[16];
        stdString_Format(name, sizeof name, "global%d", i);
        vornCog_RegisterGlobal(vornCog_globalTable, name, std::bit_cast<uint32_t>(0.0f));
    }
    started = true;
    return 1;
}

void vornCog_Shutdown()
{
    vornCogParse_FreeSymbolTable(vornCog_globalTable);
    vornCog_globalTable = nullptr;
    stdHashTable_Free(scriptNames);
    scriptNames = nullptr;
    vornCogParse_Shutdown();
    verbCount = 0;
    started = false;
}

int vornCog_IsStarted()
{
    return started;
}

int vornCog_RegisterVerb(vornCogSymbolTable* table, vornCogVerbFn handler, const char* name)
{
    if (!table || !name || verbCount >= VORNCOG_MAX_VERBS) return 0;
    vornCogSymbol* symbol = vornCogParse_AddSymbol(table, name);
    if (!symbol) return 0;
    ++verbCount;
    verbs[verbCount] = handler;
    const vornCogValue value = {VORNCOG_TYPE_VERB, static_cast<uint32_t>(verbCount), 0, 0};
    vornCogParse_SetSymbolValue(symbol, &value);
    return 1;
}

int vornCog_RegisterMessage(vornCogSymbolTable* table, int32_t id, const char* name)
{
    if (!table || !name) return 0;
    vornCogSymbol* symbol = vornCogParse_AddSymbol(table, name);
    if (!symbol) return 0;
    const vornCogValue value = vornCogValue_Int(id);
    vornCogParse_SetSymbolValue(symbol, &value);
    return 1;
}

int vornCog_RegisterGlobal(vornCogSymbolTable* table, const char* name, uint32_t flexBits)
{
    if (!table || !name) return 0;
    vornCogSymbol* symbol = vornCogParse_AddSymbol(table, name);
    if (!symbol) return 0;
    const vornCogValue value = {VORNCOG_TYPE_FLEX, flexBits, 0, 0};
    vornCogParse_SetSymbolValue(symbol, &value);
    return 1;
}

vornCogVerbFn vornCog_GetVerb(uint32_t index)
{
    return index >= 1 && index <= static_cast<uint32_t>(verbCount) ? verbs[index] : nullptr;
}

int vornCog_GetVerbCount()
{
    return verbCount;
}

const char* vornCog_GetMessageName(int32_t id)
{
    for (const tMessageName& message : messageNames)
        if (message.id == id) return message.name;
    return nullptr;
}

#include "vornCog.h"

#include "vornCogBridge.h"
#include "vornCogGeneralVerbs.h"
#include "vornCogPlayerVerbs.h"
#include "vornCogSectorVerbs.h"
#include "vornCogSoundVerbs.h"
#include "vornCogAIVerbs.h"
#include "vornCogSurfaceVerbs.h"
#include "vornCogThingVerbs.h"
#include "vornCogParse.h"
#include "vornCogVM.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornWorld.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdRect.h"
#include "stdString.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

vornCogSymbolTable* vornCog_globalTable = nullptr;
vornCogInstance* vornCog_masterCog = nullptr;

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
vornCogVerb verbs[VORNCOG_MAX_VERBS + 1];
int verbCount = 0;
bool writableGlobals[VORNCOG_GLOBAL_SYMBOLS]; // by position in the global table
tHashTable* scriptNames = nullptr;
bool started = false;
bool levelOpen = false;
vornCogHooks hooks{};

vornCogThingLink thingLinks[VORNCOG_LINK_CAPACITY];
vornCogSectorLink sectorLinks[VORNCOG_LINK_CAPACITY];
vornCogSurfaceLink surfaceLinks[VORNCOG_LINK_CAPACITY];
int thingLinkCount = 0;
int sectorLinkCount = 0;
int surfaceLinkCount = 0;

// Each verb module of the subsystem adds its group here, in the order that fixes their global ids.
void RegisterVerbGroups(vornCogSymbolTable* table)
{
    vornCogGeneralVerbs_Register(table);
    vornCogThingVerbs_Register(table);
    vornCogAIVerbs_Register(table);
    vornCogSurfaceVerbs_Register(table);
    vornCogSoundVerbs_Register(table);
    vornCogSectorVerbs_Register(table);
    vornCogPlayerVerbs_Register(table);
}

void Print(const char* format, auto... args)
{
    char text[512];
    stdString_Format(text, sizeof text, format, args...);
    vornCog_Print(text);
}

void Trace(const vornCogInstance* instance, const char* format, auto... args)
{
    if (instance->flags & VORNCOG_FLAG_TRACE) Print(format, args...);
}

// The level world: the current world, or while a level loads the world it loads into.
vornWorld* LevelWorld()
{
    if (vornWorld_current && !(vornWorld_current->flags & VORNWORLD_STATIC)) return vornWorld_current;
    if (vornWorld_loading && !(vornWorld_loading->flags & VORNWORLD_STATIC)) return vornWorld_loading;
    return nullptr;
}

vornWorld* WorldOf(int32_t index)
{
    return (index & VORNCOG_STATIC_INDEX) ? vornWorld_static : LevelWorld();
}

int32_t WorldBit(const vornWorld* world)
{
    return (world->flags & VORNWORLD_STATIC) ? VORNCOG_STATIC_INDEX : 0;
}

void DropLinks()
{
    thingLinkCount = sectorLinkCount = surfaceLinkCount = 0;
}

// A count line of a section may not ask for more records than the rest of its file could describe:
// every listed record takes a line of a few bytes, and so does every thing that later makes an
// instance. A damaged count therefore costs memory in proportion to the file, not to the number. What
// is left is measured on the open handle, which also knows the size of an archive member; 0 (the
// section is refused) when the file is not open.
uint32_t BoundedCount(int32_t count)
{
    if (!stdConffile_GetFileHandle()) return 0;
    const size_t bound = stdConffile_BytesLeft() / vornWorld_MinLineBytes(2) + 1;
    return static_cast<size_t>(count) < bound ? static_cast<uint32_t>(count) : static_cast<uint32_t>(bound);
}

// Reads "world <what> <n>"; the count, or -1 when the line is not that.
int32_t ReadCountLine(const char* what)
{
    if (!stdConffile_ReadArgs() || stdConffile_args.count < 3) return -1;
    if (std::strcmp(stdConffile_args.args[0].key, "world") != 0 ||
        std::strcmp(stdConffile_args.args[1].key, what) != 0)
        return -1;
    char* end = nullptr;
    const long count = std::strtol(stdConffile_args.args[2].key, &end, 10);
    if (end == stdConffile_args.args[2].key || count < 0 || count > VORNWORLD_MAX_COUNT ||
        count != static_cast<int32_t>(count))
        return -1;
    return static_cast<int32_t>(count);
}

bool IsEndLine()
{
    return stdConffile_args.count > 0 && std::strcmp(stdConffile_args.args[0].key, "end") == 0;
}

// The script of that name compiled in any world, else the file compiled into the world's next script
// slot; null when there is no slot or it does not compile.
vornCogScript* FindOrCompile(vornWorld* world, const char* path)
{
    char name[VORNCOG_NAME_SIZE];
    stdString_SafeCopy(name, stdCore_FilePart(path), sizeof name);
    if (auto* known = static_cast<vornCogScript*>(stdHashTable_Find(scriptNames, name))) return known;
    if (!world->scripts || world->scriptCount >= world->scriptCapacity) return nullptr;
    vornCogScript* script = &world->scripts[world->scriptCount];
    if (!vornCogParse_Load(path, script, 0)) return nullptr;
    vornCogVM_Translate(script);
    vornCogParse_SetScriptIndex(script, static_cast<int32_t>(world->scriptCount) | WorldBit(world));
    if (!stdHashTable_Add(scriptNames, script->name, script))
    {
        vornCogParse_FreeScript(script);
        return nullptr;
    }
    ++world->scriptCount;
    return script;
}

vornCogInstance* CreateIn(vornWorld* world, const char* path)
{
    if (!world || !world->instances || world->instanceCount >= world->instanceCapacity || !scriptNames)
        return nullptr;
    vornCogScript* script = FindOrCompile(world, path);
    if (!script) return nullptr;
    vornCogInstance* instance = &world->instances[world->instanceCount];
    *instance = vornCogInstance{};
    instance->symbols = vornCogParse_CopySymbolTable(script->symbols);
    if (!instance->symbols) return nullptr;
    instance->script = script;
    instance->index = static_cast<int32_t>(world->instanceCount) | WorldBit(world);
    instance->flags = script->flags;
    stdString_SafeCopy(instance->name, script->name, sizeof instance->name);
    ++world->instanceCount;
    return instance;
}

void ScriptPath(char* path, size_t size, const char* file)
{
    stdString_Format(path, size, "cog\\%s", file);
}

int32_t LoadResource(int32_t kind, const char* name)
{
    if (hooks.loadResource) return hooks.loadResource(kind, name);
    if (kind == VORNCOG_KIND_MATERIAL) return vornMaterial_GetIndex(vornMaterial_Load(name, 0, 0));
    return -1;
}

void ResolveInstance(vornCogInstance* instance, bool level)
{
    const vornCogScript* script = instance->script;
    if (!script) return;
    uint32_t nextText = 0;
    for (uint32_t i = 0; i < script->referenceCount && i < VORNCOG_MAX_REFERENCES; ++i)
    {
        const vornCogReference& reference = script->references[i];
        vornCogSymbol* symbol = vornCogParse_GetSymbol(instance->symbols, reference.symbol);
        if (!symbol) continue;
        if (!level || (reference.flags & VORNCOG_REF_LOCAL))
        {
            if (reference.defaultText[0]) vornCog_ResolveReference(instance, &reference, symbol, reference.defaultText);
            continue;
        }
        const char* text = nextText < static_cast<uint32_t>(VORNCOG_MAX_REFERENCES) ? instance->valueTexts[nextText] : "";
        ++nextText;
        if (text[0])
            vornCog_ResolveReference(instance, &reference, symbol, text);
        else if (reference.defaultText[0])
            vornCog_ResolveReference(instance, &reference, symbol, reference.defaultText);
        vornCog_LinkReference(instance, &reference, symbol);
    }
}

float Deliver(vornCogInstance* instance, int32_t id, int32_t senderType, int32_t senderIndex, int32_t sourceType,
              int32_t sourceIndex, int32_t linkId, const float params[4], bool extended)
{
    if (!instance || !instance->script) return VORNCOG_NO_VALUE;
    const char* form = extended ? "MessageEx" : "Message";
    const char* ignoredForm = extended ? "MessageEx" : "message";
    if (extended)
        Trace(instance,
              "Cog %s: MessageEx %d delivered, senderType=%d, senderIndex=%d, sourceType=%d, sourceIndex=%d, "
              "linkId=%d, param0=%g, param1=%g, param2=%g, param3=%g.\n",
              instance->name, id, senderType, senderIndex, sourceType, sourceIndex, linkId,
              static_cast<double>(params[0]), static_cast<double>(params[1]), static_cast<double>(params[2]),
              static_cast<double>(params[3]));
    else
        Trace(instance,
              "Cog %s: Message %d delivered, senderType=%d, senderIndex=%d, sourceType=%d, sourceIndex=%d, "
              "linkId=%d.\n",
              instance->name, id, senderType, senderIndex, sourceType, sourceIndex, linkId);
    if (instance->flags & VORNCOG_FLAG_DISABLED)
    {
        Trace(instance, "Cog %s: Disabled, %s ignored.\n", instance->name, ignoredForm);
        return VORNCOG_NO_VALUE;
    }
    const vornCogScript* script = instance->script;
    uint32_t handler = 0;
    while (handler < script->handlerCount && handler < static_cast<uint32_t>(VORNCOG_MAX_HANDLERS) &&
           script->handlers[handler].message != id)
        ++handler;
    if (handler >= script->handlerCount || handler >= static_cast<uint32_t>(VORNCOG_MAX_HANDLERS))
    {
        Trace(instance, "--Cog %s: Message %d received but ignored.  No handler.\n", instance->name, id);
        return VORNCOG_NO_VALUE;
    }
    if (instance->flags & VORNCOG_FLAG_PAUSED)
    {
        Trace(instance, "--Cog %s: Message %d received but COG is paused.\n", instance->name, id);
        return VORNCOG_NO_VALUE;
    }
    const bool runsHere = id == VORNCOG_MSG_STARTUP || id == VORNCOG_MSG_SHUTDOWN || !hooks.isMultiplayer ||
                          !hooks.isMultiplayer() || (hooks.isHost && hooks.isHost()) ||
                          (instance->flags & VORNCOG_FLAG_LOCAL);
    if (!runsHere)
    {
        if (id == VORNCOG_MSG_PULSE || id == VORNCOG_MSG_TIMER) return VORNCOG_NO_VALUE;
        if (hooks.sendRemote)
            hooks.sendRemote(instance->index, id, senderType, senderIndex, sourceType, sourceIndex, linkId, params,
                             hooks.hostTarget ? hooks.hostTarget() : 0);
        return 0.0f;
    }
    // Checked before the context is touched: a dropped message leaves the interrupted handler's
    // sender, source and parameters as they were.
    if (!vornCogVM_CanStartHandler(instance))
    {
        Trace(instance, "Cog %s: %s %d dropped, too many nested messages.\n", instance->name, form, id);
        return VORNCOG_NO_VALUE;
    }
    instance->linkId = linkId;
    instance->senderIndex = senderIndex;
    instance->senderType = senderType;
    instance->sourceIndex = sourceIndex;
    instance->sourceType = sourceType;
    for (int i = 0; i < 4; ++i)
        instance->params[i] = params[i];
    if (extended) instance->returnValue = VORNCOG_NO_VALUE;
    Trace(instance, "--Cog %s: Message %d received and accepted for execution.\n", instance->name, id);
    vornCogVM_RunHandler(instance, handler);
    return instance->returnValue;
}

// One recipient of a thing, sector or surface message; chains the damage or sums the answers.
void Collect(float result, bool damaged, float& damage, float& sum)
{
    if (result == VORNCOG_NO_VALUE) return;
    if (damaged)
        damage = result;
    else
        sum += result;
}

void SourceOf(vornThing* source, int32_t& type, int32_t& index, uint32_t& maskBit)
{
    type = VORNCOG_KIND_NONE;
    index = -1;
    maskBit = 1;
    if (!source) return;
    type = VORNCOG_KIND_THING;
    index = hooks.thingIndex ? hooks.thingIndex(source) : -1;
    const int32_t thingType = hooks.thingType ? hooks.thingType(source) : 0;
    maskBit = 1u << (static_cast<uint32_t>(thingType) & 31);
}

void TickInstance(vornCogInstance* instance, uint32_t now)
{
    if (instance->flags & VORNCOG_FLAG_DISABLED) return;
    if ((instance->flags & VORNCOG_FLAG_PULSE) && static_cast<int32_t>(now - instance->nextPulse) >= 0)
    {
        instance->nextPulse = now + static_cast<uint32_t>(instance->pulsePeriod);
        vornCog_SendMessage(instance, VORNCOG_MSG_PULSE, 0, 0, 0, 0, 0);
    }
    if ((instance->flags & VORNCOG_FLAG_TIMER) && static_cast<int32_t>(now - instance->timerDue) >= 0)
    {
        instance->flags &= ~VORNCOG_FLAG_TIMER;
        instance->timerDue = 0;
        vornCog_SendMessage(instance, VORNCOG_MSG_TIMER, 0, 0, 0, 0, 0);
    }
    if (instance->execState == VORNCOG_EXEC_SLEEPING &&
        static_cast<int32_t>(now - static_cast<uint32_t>(instance->waitArg)) > 0)
    {
        Trace(instance, "Cog %s: Waking up due to timer elapse.\n", instance->name);
        vornCogVM_Run(instance);
    }
    else if (instance->execState == VORNCOG_EXEC_WAITING && hooks.pathMoveEnded &&
             hooks.pathMoveEnded(instance->waitArg))
    {
        Trace(instance, "Cog %s: Waking up due to movement completion.\n", instance->name);
        vornCogVM_Run(instance);
    }
}

void FreeScripts(vornWorld* world)
{
    vornCog_FreeWorld(world);
}

uint32_t ChecksumScripts(const vornWorld* world, uint32_t seed)
{
    return vornCog_ChecksumScripts(world, seed);
}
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
    for (bool& writable : writableGlobals)
        writable = false;

    RegisterVerbGroups(vornCog_globalTable);
    for (const tMessageName& message : messageNames)
        vornCog_RegisterMessage(vornCog_globalTable, message.id, message.name);
    for (int i = 0; i < VORNCOG_NUM_GLOBALS; ++i)
    {
        char name[16];
        stdString_Format(name, sizeof name, "global%d", i);
        vornCog_RegisterGlobal(vornCog_globalTable, name, std::bit_cast<uint32_t>(0.0f));
    }
    vornTimedTask_Set(VORNCOG_TIMER_SLOT, vornCog_TimerCallback, 0, 2);
    vornWorld_RegisterSection("cogscripts", vornCog_ReadScriptsSection);
    vornWorld_RegisterSection("cogs", vornCog_ReadCogsSection);
    vornWorldHooks worldHooks = *vornWorld_GetHooks();
    stdHooks_Swap(worldHooks.freeScripts, FreeScripts, true);
    stdHooks_Swap(worldHooks.checksumScripts, ChecksumScripts, true);
    vornWorld_SetHooks(&worldHooks);
    DropLinks();
    vornCog_masterCog = nullptr;
    levelOpen = false;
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
    if (started)
    {
        vornWorldHooks worldHooks = *vornWorld_GetHooks();
        stdHooks_Swap(worldHooks.freeScripts, FreeScripts, false);
        stdHooks_Swap(worldHooks.checksumScripts, ChecksumScripts, false);
        vornWorld_SetHooks(&worldHooks);
        vornTimedTask_Set(VORNCOG_TIMER_SLOT, nullptr, 0, 0);
    }
    DropLinks();
    vornCog_masterCog = nullptr;
    verbCount = 0;
    levelOpen = false;
    started = false;
}

int vornCog_IsStarted()
{
    return started;
}

void vornCog_SetHooks(const vornCogHooks* newHooks)
{
    hooks = newHooks ? *newHooks : vornCogHooks{};
}

const vornCogHooks* vornCog_GetHooks()
{
    return &hooks;
}

int vornCog_RegisterVerb(vornCogSymbolTable* table, vornCogVerbFn handler, const char* name, const char* args)
{
    if (!table || !name || verbCount >= VORNCOG_MAX_VERBS) return 0;
    vornCogSymbol* symbol = vornCogParse_AddSymbol(table, name);
    if (!symbol) return 0;
    ++verbCount;
    verbs[verbCount] = {handler, nullptr, args};
    const vornCogValue value = {VORNCOG_TYPE_VERB, static_cast<uint32_t>(verbCount), 0, 0};
    vornCogParse_SetSymbolValue(symbol, &value);
    return 1;
}

int vornCog_RegisterIntVerb(vornCogSymbolTable* table, vornCogVerbFn handler, vornCogIntVerbFn compute,
                            const char* name, const char* args)
{
    if (!vornCog_RegisterVerb(table, handler, name, args)) return 0;
    verbs[verbCount].compute = compute;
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
    if (table == vornCog_globalTable && symbol->id >= VORNCOG_GLOBAL_ID_BASE &&
        symbol->id < VORNCOG_GLOBAL_ID_BASE + VORNCOG_GLOBAL_SYMBOLS)
        writableGlobals[symbol->id - VORNCOG_GLOBAL_ID_BASE] = true;
    return 1;
}

int vornCog_IsGlobalWritable(int32_t id)
{
    const int32_t position = id - VORNCOG_GLOBAL_ID_BASE;
    return position >= 0 && position < VORNCOG_GLOBAL_SYMBOLS && writableGlobals[position];
}

vornCogVerbFn vornCog_GetVerb(uint32_t index)
{
    const vornCogVerb* verb = vornCog_FindVerb(index);
    return verb ? verb->handler : nullptr;
}

const vornCogVerb* vornCog_FindVerb(uint32_t index)
{
    return index >= 1 && index <= static_cast<uint32_t>(verbCount) ? &verbs[index] : nullptr;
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

void vornCog_Print(const char* text)
{
    if (!text) return;
    if (hooks.consolePrint)
        hooks.consolePrint(text);
    else if (stdCore_host && stdCore_host->printMessage)
        stdCore_host->printMessage("%s", text);
}

// Worlds, scripts and instances ---------------------------------------------------------------------

vornCogScript* vornCog_GetScript(int32_t index)
{
    if (index < 0) return nullptr;
    const vornWorld* world = WorldOf(index);
    const uint32_t position = static_cast<uint32_t>(index & ~VORNCOG_STATIC_INDEX);
    return world && world->scripts && position < world->scriptCount ? &world->scripts[position] : nullptr;
}

const char* vornCog_GetStringText(const vornCogInstance* instance, const vornCogValue* value)
{
    if (!value || value->type != VORNCOG_TYPE_STRING) return nullptr;
    const int32_t owner = static_cast<int32_t>(value->data1);
    if (instance && instance->script && instance->script->index == owner)
        return vornCogParse_GetStringText(instance->symbols, value);
    const vornCogScript* script = vornCog_GetScript(owner);
    return script ? vornCogParse_GetStringText(script->symbols, value) : nullptr;
}

vornCogInstance* vornCog_CreateInstance(const char* scriptFile)
{
    if (!scriptFile) return nullptr;
    char path[VORNCOG_NAME_SIZE + 8];
    ScriptPath(path, sizeof path, scriptFile);
    return CreateIn(vornWorld_loading, path);
}

vornCogInstance* vornCog_CreateInstanceFromPath(const char* path)
{
    return path ? CreateIn(vornWorld_loading, path) : nullptr;
}

vornCogInstance* vornCog_GetInstance(int32_t index)
{
    if (index < 0) return nullptr;
    const vornWorld* world = WorldOf(index);
    const uint32_t position = static_cast<uint32_t>(index & ~VORNCOG_STATIC_INDEX);
    return world && world->instances && position < world->instanceCount ? &world->instances[position] : nullptr;
}

void vornCog_ResolveReference(vornCogInstance*, const vornCogReference* reference, vornCogSymbol* symbol,
                              const char* text)
{
    if (!reference || !symbol || !text) return;
    vornCogValue value{};
    switch (reference->kind)
    {
    case VORNCOG_KIND_FLEX:
        value = vornCogValue_Flex(std::strtof(text, nullptr));
        break;
    case VORNCOG_KIND_TEMPLATE:
    case VORNCOG_KIND_KEYFRAME:
    case VORNCOG_KIND_SOUND:
    case VORNCOG_KIND_MATERIAL:
    case VORNCOG_KIND_MODEL:
    case VORNCOG_KIND_AI:
        value = vornCogValue_Int(LoadResource(reference->kind, text));
        break;
    case VORNCOG_KIND_VECTOR:
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        value = std::sscanf(text, "(%f/%f/%f)", &x, &y, &z) == 3 ? vornCogValue_Vector(x, y, z)
                                                                 : vornCogValue_Vector(0.0f, 0.0f, 0.0f);
        break;
    }
    default:
    {
        const long number = std::strtol(text, nullptr, 10);
        value = vornCogValue_Int(static_cast<int32_t>(number));
        break;
    }
    }
    vornCogParse_SetSymbolValue(symbol, &value);
}

int vornCog_LinkReference(vornCogInstance* instance, const vornCogReference* reference, const vornCogSymbol* symbol)
{
    if (!instance || !reference || !symbol || reference->linkId < 0) return 0;
    if (symbol->value.type != VORNCOG_TYPE_INT) return 0;
    const int32_t index = vornCogValue_GetInt(symbol->value);
    if (index < 0) return 0;
    switch (reference->kind)
    {
    case VORNCOG_KIND_THING:
    {
        auto* thing = hooks.getObject ? static_cast<vornThing*>(hooks.getObject(VORNCOG_KIND_THING, index)) : nullptr;
        if (!thing || thingLinkCount >= VORNCOG_LINK_CAPACITY) return 0;
        thingLinks[thingLinkCount++] = {thing, hooks.thingSignature ? hooks.thingSignature(thing) : 0, instance,
                                        reference->linkId, reference->mask};
        if (hooks.markThingLinked) hooks.markThingLinked(thing);
        return 1;
    }
    case VORNCOG_KIND_SECTOR:
    {
        vornSector* sector = vornSector_GetByIndex(index);
        if (!sector || !vornSector_IsValid(sector) || sectorLinkCount >= VORNCOG_LINK_CAPACITY) return 0;
        sectorLinks[sectorLinkCount++] = {sector, instance, reference->linkId, reference->mask};
        sector->flags |= VORNSECTOR_REPORTS;
        return 1;
    }
    case VORNCOG_KIND_SURFACE:
    {
        vornSurface* surface = vornSurface_GetByIndex(index);
        if (!surface || !vornSurface_IsValid(surface) || surfaceLinkCount >= VORNCOG_LINK_CAPACITY) return 0;
        surfaceLinks[surfaceLinkCount++] = {surface, instance, reference->linkId, reference->mask};
        surface->flags |= VORNSURFACE_REPORTS;
        return 1;
    }
    default:
        return 0;
    }
}

int vornCog_IsThingLinked(const vornThing* thing)
{
    for (int i = 0; i < thingLinkCount; ++i)
        if (thingLinks[i].thing == thing) return 1;
    return 0;
}

int vornCog_GetLinkCount(int32_t kind)
{
    switch (kind)
    {
    case VORNCOG_KIND_THING: return thingLinkCount;
    case VORNCOG_KIND_SECTOR: return sectorLinkCount;
    case VORNCOG_KIND_SURFACE: return surfaceLinkCount;
    default: return 0;
    }
}

int vornCog_ReadScriptsSection(vornWorld* world, int mode)
{
    if (mode != 0 || !world) return 0;
    const int32_t count = ReadCountLine("scripts");
    if (count < 0) return 0;
    if (count == 0) return 1;
    // A second section would leave the first one's array (and its scripts in the name hash) behind.
    if (world->scripts) return vornWorld_LineError("a second cogscripts section");
    const uint32_t capacity = BoundedCount(count);
    if (capacity == 0) return 0;
    world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(capacity, sizeof(vornCogScript)));
    if (!world->scripts)
    {
        STD_REPORT(printError, "Memory alloc failure initializing COG scripts.\n");
        return 0;
    }
    world->scriptCapacity = capacity;
    world->scriptCount = 0;
    while (stdConffile_ReadArgs() && !IsEndLine())
    {
        if (stdConffile_args.count < 2 || world->scriptCount >= world->scriptCapacity) continue;
        char path[STDCONFFILE_LINE_SIZE];
        ScriptPath(path, sizeof path, stdConffile_args.args[1].key);
        FindOrCompile(world, path);
    }
    return 1;
}

int vornCog_ReadCogsSection(vornWorld* world, int mode)
{
    if (mode != 0 || !world) return 0;
    const int32_t count = ReadCountLine("cogs");
    if (count < 0) return 0;
    if (count == 0) return 1;
    // A second section would leave the first one's array (and its scripts in the name hash) behind.
    if (world->instances) return vornWorld_LineError("a second cogs section");
    const uint32_t capacity = BoundedCount(count);
    if (capacity == 0) return 0;
    world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(capacity, sizeof(vornCogInstance)));
    if (!world->instances)
    {
        STD_REPORT(printError, "Memory alloc failure initializing COGs.\n");
        return 0;
    }
    world->instanceCapacity = capacity;
    world->instanceCount = 0;
    while (stdConffile_ReadArgs() && !IsEndLine())
    {
        if (stdConffile_args.count < 2) return 0;
        if (world->instanceCount >= world->instanceCapacity) continue;
        char path[STDCONFFILE_LINE_SIZE];
        ScriptPath(path, sizeof path, stdConffile_args.args[1].key);
        vornCogInstance* instance = CreateIn(world, path);
        if (!instance) continue;
        // One text per reference that takes one, in declaration order, as far as the line goes.
        const vornCogScript* script = instance->script;
        int token = 2;
        uint32_t text = 0;
        for (uint32_t i = 0; i < script->referenceCount && i < VORNCOG_MAX_REFERENCES && token < stdConffile_args.count;
             ++i)
        {
            if (script->references[i].flags & VORNCOG_REF_LOCAL) continue;
            const tConffileArg& arg = stdConffile_args.args[token++];
            if (arg.value != arg.key)
                stdString_Format(instance->valueTexts[text], VORNCOG_NAME_SIZE, "%s=%s", arg.key, arg.value);
            else
                stdString_SafeCopy(instance->valueTexts[text], arg.key, VORNCOG_NAME_SIZE);
            ++text;
        }
    }
    return 1;
}

uint32_t vornCog_ChecksumScripts(const vornWorld* world, uint32_t seed)
{
    uint32_t h = seed;
    if (!world || !world->scripts) return h;
    // Every word counts: two peers whose scripts differ anywhere in their code are not the same game.
    for (uint32_t i = 0; i < world->scriptCount; ++i)
    {
        const vornCogScript& script = world->scripts[i];
        if (!script.code) continue;
        for (uint32_t w = 0; w < script.codeLength; ++w)
        {
            const uint32_t word = script.code[w];
            const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                      static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
            h = stdRect_Checksum(bytes, sizeof bytes, h);
        }
    }
    return h;
}

void vornCog_FreeWorld(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; world->instances && i < world->instanceCount; ++i)
    {
        vornCogInstance& instance = world->instances[i];
        if (vornCog_masterCog == &instance) vornCog_masterCog = nullptr;
        vornCogParse_FreeSymbolTable(instance.symbols);
        if (instance.heap) stdCore_host->free(instance.heap);
        instance = vornCogInstance{};
    }
    if (world->instances) stdCore_host->free(world->instances);
    world->instances = nullptr;
    world->instanceCount = world->instanceCapacity = 0;
    for (uint32_t i = 0; world->scripts && i < world->scriptCount; ++i)
    {
        vornCogScript& script = world->scripts[i];
        if (scriptNames && stdHashTable_Find(scriptNames, script.name) == &script)
            stdHashTable_Remove(scriptNames, script.name);
        vornCogParse_FreeScript(&script);
    }
    if (world->scripts) stdCore_host->free(world->scripts);
    world->scripts = nullptr;
    world->scriptCount = world->scriptCapacity = 0;
}

int vornCog_Open()
{
    if (levelOpen) return 0;
    if (vornWorld_static)
        for (uint32_t i = 0; vornWorld_static->instances && i < vornWorld_static->instanceCount; ++i)
        {
            ResolveInstance(&vornWorld_static->instances[i], false);
            vornCog_SendMessage(&vornWorld_static->instances[i], VORNCOG_MSG_LOADING, 0, 0, 0, 0, 0);
        }
    if (vornWorld* level = LevelWorld())
        for (uint32_t i = 0; level->instances && i < level->instanceCount; ++i)
        {
            ResolveInstance(&level->instances[i], true);
            vornCog_SendMessage(&level->instances[i], VORNCOG_MSG_LOADING, 0, 0, 0, 0, 0);
        }
    levelOpen = true;
    return 1;
}

void vornCog_Close()
{
    if (!levelOpen) return;
    vornCog_BroadcastEx(VORNCOG_MSG_SHUTDOWN, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    DropLinks();
    vornCog_masterCog = nullptr;
    levelOpen = false;
}

int vornCog_CmdStatus(const char* argument)
{
    int n = -1;
    const vornWorld* level = LevelWorld();
    if (!argument || std::sscanf(argument, "%d", &n) != 1 || !level || n < 0 ||
        static_cast<uint32_t>(n) >= level->instanceCount || !level->instances[n].script ||
        !level->instances[n].symbols)
    {
        vornCog_Print("Error, bad parameters.\n");
        return 1;
    }
    const vornCogInstance& instance = level->instances[n];
    Print("Cog #%d: Name:%s  Script %s\n", n, instance.name, instance.script->name);
    for (uint32_t i = 0; i < instance.symbols->count; ++i)
    {
        const vornCogSymbol& symbol = instance.symbols->entries[i];
        Print("  Symbol %d: '%s' ", symbol.id, symbol.name ? symbol.name : "<null>");
        if (symbol.value.type == VORNCOG_TYPE_FLEX)
            Print(" = %f\n", static_cast<double>(vornCogValue_GetFlex(symbol.value)));
        else
            Print(" = %d\n", vornCogValue_GetInt(symbol.value));
    }
    return 1;
}

// Messages ------------------------------------------------------------------------------------------

void vornCog_SendMessage(vornCogInstance* instance, int32_t id, int32_t senderType, int32_t senderIndex,
                         int32_t sourceType, int32_t sourceIndex, int32_t linkId)
{
    const float params[4] = {};
    Deliver(instance, id, senderType, senderIndex, sourceType, sourceIndex, linkId, params, false);
}

float vornCog_SendMessageEx(vornCogInstance* instance, int32_t id, int32_t senderType, int32_t senderIndex,
                            int32_t sourceType, int32_t sourceIndex, int32_t linkId, float p0, float p1, float p2,
                            float p3)
{
    const float params[4] = {p0, p1, p2, p3};
    return Deliver(instance, id, senderType, senderIndex, sourceType, sourceIndex, linkId, params, true);
}

void vornCog_Broadcast(int32_t id, int32_t senderType, int32_t senderIndex, int32_t sourceType, int32_t sourceIndex)
{
    vornCog_BroadcastEx(id, senderType, senderIndex, sourceType, sourceIndex, 0.0f, 0.0f, 0.0f, 0.0f);
}

void vornCog_BroadcastEx(int32_t id, int32_t senderType, int32_t senderIndex, int32_t sourceType,
                         int32_t sourceIndex, float p0, float p1, float p2, float p3)
{
    // Counts are read afresh each step: a handler may create instances.
    for (vornWorld* world : {vornWorld_static, LevelWorld()})
        for (uint32_t i = 0; world && world->instances && i < world->instanceCount; ++i)
            vornCog_SendMessageEx(&world->instances[i], id, senderType, senderIndex, sourceType, sourceIndex, 0, p0,
                                  p1, p2, p3);
}

float vornCog_ThingMessage(vornThing* thing, vornThing* source, int32_t id)
{
    return vornCog_ThingMessageEx(thing, source, id, 0.0f, 0.0f, 0.0f, 0.0f);
}

float vornCog_ThingMessageEx(vornThing* thing, vornThing* source, int32_t id, float p0, float p1, float p2, float p3)
{
    if (!thing) return 0.0f;
    int32_t sourceType, sourceIndex;
    uint32_t maskBit;
    SourceOf(source, sourceType, sourceIndex, maskBit);
    const int32_t index = hooks.thingIndex ? hooks.thingIndex(thing) : -1;
    const bool damaged = id == VORNCOG_MSG_DAMAGED;
    float damage = p0;
    float sum = 0.0f;
    vornCogInstance* owners[2] = {hooks.thingClassCog ? hooks.thingClassCog(thing) : nullptr,
                                  hooks.thingCaptureCog ? hooks.thingCaptureCog(thing) : nullptr};
    for (vornCogInstance* owner : owners)
        if (owner)
            Collect(vornCog_SendMessageEx(owner, id, VORNCOG_KIND_THING, index, sourceType, sourceIndex, 0,
                                          damaged ? damage : p0, p1, p2, p3),
                    damaged, damage, sum);
    for (int i = 0; i < thingLinkCount; ++i)
    {
        const vornCogThingLink link = thingLinks[i];
        if (link.thing != thing || !(link.mask & maskBit)) continue;
        if (hooks.thingSignature && hooks.thingSignature(thing) != link.signature) continue;
        Collect(vornCog_SendMessageEx(link.instance, id, VORNCOG_KIND_THING, index, sourceType, sourceIndex,
                                      link.linkId, damaged ? damage : p0, p1, p2, p3),
                damaged, damage, sum);
    }
    return damaged ? damage : sum;
}

namespace
{
// Delivery over one link table: sector and surface entries differ only in their object field.
template <typename Link, typename Object>
float LinkedMessage(const Link* links, const int& count, Object* Link::*field, Object* object, int32_t senderType,
                    vornThing* source, int32_t id, float p0, float p1, float p2, float p3)
{
    if (!object) return 0.0f;
    int32_t sourceType, sourceIndex;
    uint32_t maskBit;
    SourceOf(source, sourceType, sourceIndex, maskBit);
    const bool damaged = id == VORNCOG_MSG_DAMAGED;
    float damage = p0;
    float sum = 0.0f;
    bool matched = false;
    // The count is read afresh each step: a level closed by a handler empties the table.
    for (int i = 0; i < count; ++i)
    {
        const Link link = links[i];
        if (link.*field != object || !(link.mask & maskBit)) continue;
        matched = true;
        Collect(vornCog_SendMessageEx(link.instance, id, senderType, static_cast<int32_t>(object->index), sourceType,
                                      sourceIndex, link.linkId, damaged ? damage : p0, p1, p2, p3),
                damaged, damage, sum);
    }
    if (damaged) return matched ? damage : 0.0f;
    return sum;
}
} // namespace

float vornCog_SectorMessage(vornSector* sector, vornThing* source, int32_t id)
{
    return vornCog_SectorMessageEx(sector, source, id, 0.0f, 0.0f, 0.0f, 0.0f);
}

float vornCog_SectorMessageEx(vornSector* sector, vornThing* source, int32_t id, float p0, float p1, float p2, float p3)
{
    return LinkedMessage(sectorLinks, sectorLinkCount, &vornCogSectorLink::sector, sector, VORNCOG_KIND_SECTOR,
                         source, id, p0, p1, p2, p3);
}

float vornCog_SurfaceMessage(vornSurface* surface, vornThing* source, int32_t id)
{
    return vornCog_SurfaceMessageEx(surface, source, id, 0.0f, 0.0f, 0.0f, 0.0f);
}

float vornCog_SurfaceMessageEx(vornSurface* surface, vornThing* source, int32_t id, float p0, float p1, float p2,
                               float p3)
{
    return LinkedMessage(surfaceLinks, surfaceLinkCount, &vornCogSurfaceLink::surface, surface,
                         VORNCOG_KIND_SURFACE, source, id, p0, p1, p2, p3);
}

void vornCog_TickThing(vornThing* thing)
{
    if (!thing || !hooks.getThingTimers || !hooks.setThingTimers) return;
    const uint32_t now = vornTime_gameTimeMs;
    vornCogThingTimers timers{};
    hooks.getThingTimers(thing, &timers);
    if ((timers.flags & VORNCOG_THING_PULSE) && static_cast<int32_t>(now - timers.nextPulse) >= 0)
    {
        timers.nextPulse = now + static_cast<uint32_t>(timers.pulsePeriod);
        hooks.setThingTimers(thing, &timers);
        vornCog_ThingMessage(thing, nullptr, VORNCOG_MSG_PULSE);
        hooks.getThingTimers(thing, &timers); // the handler may have changed them
    }
    if ((timers.flags & VORNCOG_THING_TIMER) && static_cast<int32_t>(now - timers.timerDue) >= 0)
    {
        timers.flags &= ~VORNCOG_THING_TIMER;
        hooks.setThingTimers(thing, &timers);
        vornCog_ThingMessage(thing, nullptr, VORNCOG_MSG_TIMER);
    }
}

void vornCog_Tick()
{
    if (vornMode_block.engineMode == 2) return;
    const uint32_t now = vornTime_gameTimeMs;
    for (vornWorld* world : {LevelWorld(), vornWorld_static})
        for (uint32_t i = 0; world && world->instances && i < world->instanceCount; ++i)
            TickInstance(&world->instances[i], now);
}

int vornCog_TimerCallback(uint32_t, const uint32_t* payload)
{
    if (!payload) return 1;
    vornCogInstance* instance = vornCog_GetInstance(static_cast<int32_t>(payload[0]));
    if (instance)
        vornCog_SendMessageEx(instance, VORNCOG_MSG_TIMER, VORNCOG_KIND_COG, instance->index, 0, 0,
                              static_cast<int32_t>(payload[1]), std::bit_cast<float>(payload[2]),
                              std::bit_cast<float>(payload[3]), 0.0f, 0.0f);
    return 1;
}

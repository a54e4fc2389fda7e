#pragma once
// The records of the script language: typed values, symbols and symbol tables, compiled scripts,
// running instances (cogs) and the link-table entries that bind instances to world objects. Every
// script module, every verb group and the engine's save and network code share these layouts.
//
// Nothing in a value is an address. A verb value holds an index into the verb registry, a string
// value holds the id of the symbol that owns the text, and a symbol reference holds a symbol id; all
// three are checked where they are used, so a value read back from a saved game or sent by a peer can
// never be called or dereferenced as a raw pointer.

#include <bit>
#include <cstdint>

struct tHashTable;
struct vornThing;
struct vornSector;
struct vornSurface;

// Value types.
constexpr int32_t VORNCOG_TYPE_VERB = 0;
constexpr int32_t VORNCOG_TYPE_SYMBOL = 1;
constexpr int32_t VORNCOG_TYPE_FLEX = 2;
constexpr int32_t VORNCOG_TYPE_INT = 3;
constexpr int32_t VORNCOG_TYPE_STRING = 4;
constexpr int32_t VORNCOG_TYPE_VECTOR = 5;

// Table sizes. Symbol ids below VORNCOG_GLOBAL_ID_BASE address a script's own table (or an instance's
// copy of it); ids from there on address the global table.
constexpr int VORNCOG_SCRIPT_SYMBOLS = 256;
constexpr int VORNCOG_GLOBAL_SYMBOLS = 512;
constexpr int32_t VORNCOG_GLOBAL_ID_BASE = 256;
constexpr int VORNCOG_MAX_HANDLERS = 32;
constexpr int VORNCOG_MAX_REFERENCES = 128;
constexpr int VORNCOG_NAME_SIZE = 32; // 31 characters and a terminator
constexpr int VORNCOG_STACK_SIZE = 64;
constexpr int VORNCOG_CALL_DEPTH = 4;
constexpr int VORNCOG_LINK_CAPACITY = 512;
constexpr int VORNCOG_NUM_GLOBALS = 16;

// An id that names no symbol: what an identifier refers to when the script's table had no room left.
constexpr int32_t VORNCOG_NO_SYMBOL = -1;

// Bit of a template, sound, material, model, keyframe or cog index that selects the static world.
constexpr int32_t VORNCOG_STATIC_INDEX = 0x8000;

// Reference kinds; the same numbers are the sender and source types of messages.
constexpr int32_t VORNCOG_KIND_NONE = 0;
constexpr int32_t VORNCOG_KIND_INT = 1;
constexpr int32_t VORNCOG_KIND_FLEX = 2;
constexpr int32_t VORNCOG_KIND_THING = 3;
constexpr int32_t VORNCOG_KIND_TEMPLATE = 4;
constexpr int32_t VORNCOG_KIND_SECTOR = 5;
constexpr int32_t VORNCOG_KIND_SURFACE = 6;
constexpr int32_t VORNCOG_KIND_KEYFRAME = 7;
constexpr int32_t VORNCOG_KIND_SOUND = 8;
constexpr int32_t VORNCOG_KIND_COG = 9;
constexpr int32_t VORNCOG_KIND_MATERIAL = 10;
constexpr int32_t VORNCOG_KIND_VECTOR = 11;
constexpr int32_t VORNCOG_KIND_MODEL = 12;
constexpr int32_t VORNCOG_KIND_AI = 13;

// Reference flags, link ids and default masks.
constexpr uint32_t VORNCOG_REF_LOCAL = 0x1;
constexpr int32_t VORNCOG_LINK_NEVER = -1;
constexpr uint32_t VORNCOG_DEFAULT_MASK = 0x401; // no source thing, or a player

// Instance flags.
constexpr uint32_t VORNCOG_FLAG_TRACE = 0x1;
constexpr uint32_t VORNCOG_FLAG_DISABLED = 0x2;
constexpr uint32_t VORNCOG_FLAG_PULSE = 0x4;
constexpr uint32_t VORNCOG_FLAG_TIMER = 0x8;
constexpr uint32_t VORNCOG_FLAG_PAUSED = 0x10;
constexpr uint32_t VORNCOG_FLAG_LOCAL = 0x40;
constexpr uint32_t VORNCOG_FLAG_NOSYNC = 0x200;

// Execution states.
constexpr int32_t VORNCOG_EXEC_STOPPED = 0;
constexpr int32_t VORNCOG_EXEC_RUNNING = 1;
constexpr int32_t VORNCOG_EXEC_SLEEPING = 2;
constexpr int32_t VORNCOG_EXEC_WAITING = 3;
constexpr int32_t VORNCOG_EXEC_NESTED = 4;

// A tagged value of four 32-bit words, copied by value everywhere.
//   verb:   data0 = verb registry index (from 1)   symbol: data0 = symbol id
//   flex:   data0 = float bits                 int:    data0 = the int
//   string: data0 = id of the literal symbol holding the text, data1 = index of the script that owns
//           that symbol (its world position, VORNCOG_STATIC_INDEX in the static world), so a string
//           stored in a global by one script reads back as the same text in any other
//   vector: data0..2 = float bits of x, y, z
struct vornCogValue
{
    int32_t type;
    uint32_t data0;
    uint32_t data1;
    uint32_t data2;
};
static_assert(sizeof(vornCogValue) == 16);

inline vornCogValue vornCogValue_Int(int32_t i)
{
    return {VORNCOG_TYPE_INT, static_cast<uint32_t>(i), 0, 0};
}
inline vornCogValue vornCogValue_Flex(float f)
{
    return {VORNCOG_TYPE_FLEX, std::bit_cast<uint32_t>(f), 0, 0};
}
inline vornCogValue vornCogValue_Vector(float x, float y, float z)
{
    return {VORNCOG_TYPE_VECTOR, std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y),
            std::bit_cast<uint32_t>(z)};
}
inline vornCogValue vornCogValue_Symbol(int32_t id)
{
    return {VORNCOG_TYPE_SYMBOL, static_cast<uint32_t>(id), 0, 0};
}
inline int32_t vornCogValue_GetInt(const vornCogValue& v)
{
    return static_cast<int32_t>(v.data0);
}
inline float vornCogValue_GetFlex(const vornCogValue& v)
{
    return std::bit_cast<float>(v.data0);
}

struct vornCogSymbol
{
    int32_t id; // the table's id base plus the entry's position; never changes
    vornCogValue value;
    int32_t label; // label number taken when the symbol was added
    char* name;    // owned; null for string literals
    char* text;    // owned text of a string literal; null for every other symbol
};

struct vornCogSymbolTable
{
    vornCogSymbol* entries; // capacity entries, zeroed at creation
    tHashTable* names;      // name -> entry; null in instance copies
    uint32_t count;
    uint32_t capacity;
    int32_t idBase; // 0 for a script's table, VORNCOG_GLOBAL_ID_BASE for the global one
    int32_t isCopy; // an instance's copy: names and texts belong to the script's table
};

struct vornCogHandlerEntry
{
    int32_t message;
    int32_t codeOffset; // word index of the first instruction; -1 while its label was never placed
    int32_t label;
};

struct vornCogReference
{
    int32_t kind;
    uint32_t flags; // VORNCOG_REF_LOCAL
    int32_t linkId; // VORNCOG_LINK_NEVER: never linked
    uint32_t mask;  // bit n lets through messages whose source thing has type n; bit 0: no source
    int32_t symbol; // position of the reference's symbol in the script's table
    char* description;
    char defaultText[VORNCOG_NAME_SIZE];
};

// The owner index of a script compiled outside any world (a tool, a test).
constexpr int32_t VORNCOG_NO_SCRIPT = -1;

struct vornCogTranslation; // the script machine's load-time form of the code (vornCogVM_Translate)

struct vornCogScript
{
    uint32_t flags;
    int32_t index; // position in its world's script array, VORNCOG_STATIC_INDEX in the static world
    char name[VORNCOG_NAME_SIZE];
    uint32_t* code;
    uint32_t codeLength; // words, the final return included
    vornCogSymbolTable* symbols;
    uint32_t handlerCount;
    vornCogHandlerEntry handlers[VORNCOG_MAX_HANDLERS];
    vornCogReference references[VORNCOG_MAX_REFERENCES];
    uint32_t referenceCount;
    vornCogTranslation* translation; // owned; null until translated, and for scripts built by hand
};

struct vornCogCallFrame
{
    uint32_t pc;
    int32_t execState;
    int32_t waitArg;
    int32_t messageId;
};

struct vornCogInstance
{
    vornCogScript* script;
    uint32_t flags;
    int32_t index; // position in its world's instance array, VORNCOG_STATIC_INDEX set in the static world
    int32_t execState;
    uint32_t pc;
    int32_t waitArg; // sleeping: wake-up time in game ms; waiting: the thing's index
    int32_t pulsePeriod;
    uint32_t nextPulse;
    uint32_t timerDue;
    int32_t linkId;
    int32_t senderIndex;
    int32_t senderType;
    int32_t sourceIndex;
    int32_t sourceType;
    int32_t messageId;
    float params[4];
    float returnValue;
    vornCogCallFrame callStack[VORNCOG_CALL_DEPTH];
    uint32_t callDepth;
    vornCogSymbolTable* symbols;
    vornCogValue stack[VORNCOG_STACK_SIZE];
    uint32_t stackDepth;
    char name[VORNCOG_NAME_SIZE];
    char valueTexts[VORNCOG_MAX_REFERENCES][VORNCOG_NAME_SIZE];
    vornCogValue* heap;
    int32_t heapSize;
};

// Link-table entries. A thing link matches only while the thing still carries the signature it had
// when linked, so a reused slot does not inherit the old thing's links.
struct vornCogThingLink
{
    vornThing* thing;
    uint32_t signature;
    vornCogInstance* instance;
    int32_t linkId;
    uint32_t mask;
};

struct vornCogSectorLink
{
    vornSector* sector;
    vornCogInstance* instance;
    int32_t linkId;
    uint32_t mask;
};

struct vornCogSurfaceLink
{
    vornSurface* surface;
    vornCogInstance* instance;
    int32_t linkId;
    uint32_t mask;
};

// A script verb: takes the running instance, pops its own arguments and pushes at most one result.
// Its return value is ignored.
using vornCogVerbFn = int (*)(vornCogInstance* instance);

#include "vornCogVM.h"

#include "vornCog.h"
#include "vornCogParse.h"

#include "stdCore.h"
#include "stdFloat.h"
#include "stdString.h"
#include "vornMaterial.h"
#include "vornSector.h"
#include "vornSurface.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr vornCogOpcodeInfo opcodes[VORNCOG_NUM_OPCODES] = {
    {"nop", 0, VORNCOG_OPERAND_NONE},      {"pushint", 1, VORNCOG_OPERAND_INT},
    {"pushflex", 1, VORNCOG_OPERAND_FLEX}, {"pushsymbol", 1, VORNCOG_OPERAND_SYMBOL},
    {"index", 0, VORNCOG_OPERAND_NONE},    {"callverb", 0, VORNCOG_OPERAND_NONE},
    {"assign", 0, VORNCOG_OPERAND_NONE},   {"pushvector", 3, VORNCOG_OPERAND_VECTOR},
    {"add", 0, VORNCOG_OPERAND_NONE},      {"sub", 0, VORNCOG_OPERAND_NONE},
    {"mul", 0, VORNCOG_OPERAND_NONE},      {"div", 0, VORNCOG_OPERAND_NONE},
    {"mod", 0, VORNCOG_OPERAND_NONE},      {"not", 0, VORNCOG_OPERAND_NONE},
    {"neg", 0, VORNCOG_OPERAND_NONE},      {"gt", 0, VORNCOG_OPERAND_NONE},
    {"lt", 0, VORNCOG_OPERAND_NONE},       {"eq", 0, VORNCOG_OPERAND_NONE},
    {"le", 0, VORNCOG_OPERAND_NONE},       {"ge", 0, VORNCOG_OPERAND_NONE},
    {"and", 0, VORNCOG_OPERAND_NONE},      {"or", 0, VORNCOG_OPERAND_NONE},
    {"ne", 0, VORNCOG_OPERAND_NONE},       {"bitand", 0, VORNCOG_OPERAND_NONE},
    {"bitor", 0, VORNCOG_OPERAND_NONE},    {"bitxor", 0, VORNCOG_OPERAND_NONE},
    {"jz", 1, VORNCOG_OPERAND_TARGET},     {"jnz", 1, VORNCOG_OPERAND_TARGET},
    {"jmp", 1, VORNCOG_OPERAND_TARGET},    {"ret", 0, VORNCOG_OPERAND_NONE},
    {nullptr, 0, VORNCOG_OPERAND_NONE},    {"call", 1, VORNCOG_OPERAND_TARGET},
};

// Appends to a bounded buffer, keeping it terminated; a full buffer simply stops growing. Every
// caller passes a literal format, which the attribute has the compiler check.
void Append(char* text, size_t size, size_t& used, const char* format, ...) OZ_PRINTF(4, 5);
void Append(char* text, size_t size, size_t& used, const char* format, ...)
{
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
    if (n > 0) used = used + static_cast<size_t>(n) < size ? used + static_cast<size_t>(n) : size - 1;
}
} // namespace

const vornCogOpcodeInfo* vornCogVM_GetOpcodeInfo(uint32_t opcode)
{
    return &opcodes[opcode < VORNCOG_NUM_OPCODES ? opcode : 30];
}

uint32_t vornCogVM_InstructionLength(const uint32_t* code, uint32_t codeLength, uint32_t pc)
{
    if (!code || pc >= codeLength) return 0;
    return 1 + static_cast<uint32_t>(vornCogVM_GetOpcodeInfo(code[pc])->operandWords);
}

void vornCogVM_FormatFlex(float value, char* text, size_t size)
{
    if (!text || size == 0) return;
    for (int precision = 6; precision <= 9; ++precision)
    {
        std::snprintf(text, size, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value || value != value) return;
    }
}

void vornCogVM_EscapeText(const char* text, char* out, size_t size)
{
    if (!out || size == 0) return;
    size_t used = 0;
    for (const char* p = text ? text : ""; *p && used + 1 < size; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127)
        {
            if (used + 5 >= size) break;
            std::snprintf(out + used, size - used, "\\x%02x", c);
            used += 4;
        }
        else
            out[used++] = static_cast<char>(c);
    }
    out[used] = '\0';
}

uint32_t vornCogVM_Disassemble(const uint32_t* code, uint32_t codeLength, uint32_t pc,
                               const vornCogSymbolTable* symbols, char* text, size_t size)
{
    if (!text || size == 0) return codeLength;
    text[0] = '\0';
    if (!code || pc >= codeLength) return codeLength;

    size_t used = 0;
    const uint32_t opcode = code[pc];
    const vornCogOpcodeInfo* info = vornCogVM_GetOpcodeInfo(opcode);
    if (info->name)
        Append(text, size, used, "%s", info->name);
    else
        Append(text, size, used, "op%u", opcode);

    const uint32_t words = static_cast<uint32_t>(info->operandWords);
    if (codeLength - pc - 1 < words)
    {
        Append(text, size, used, " <truncated>");
        return codeLength;
    }

    const uint32_t* operand = code + pc + 1;
    switch (info->operandKind)
    {
    case VORNCOG_OPERAND_INT:
        Append(text, size, used, " %d", static_cast<int32_t>(operand[0]));
        break;
    case VORNCOG_OPERAND_TARGET:
        Append(text, size, used, " %d", static_cast<int32_t>(operand[0]));
        break;
    case VORNCOG_OPERAND_FLEX:
    {
        char number[32];
        vornCogVM_FormatFlex(std::bit_cast<float>(operand[0]), number, sizeof number);
        Append(text, size, used, " %s", number);
        break;
    }
    case VORNCOG_OPERAND_VECTOR:
    {
        char x[32], y[32], z[32];
        vornCogVM_FormatFlex(std::bit_cast<float>(operand[0]), x, sizeof x);
        vornCogVM_FormatFlex(std::bit_cast<float>(operand[1]), y, sizeof y);
        vornCogVM_FormatFlex(std::bit_cast<float>(operand[2]), z, sizeof z);
        Append(text, size, used, " (%s %s %s)", x, y, z);
        break;
    }
    case VORNCOG_OPERAND_SYMBOL:
    {
        const int32_t id = static_cast<int32_t>(operand[0]);
        Append(text, size, used, " %d", id);
        const vornCogSymbol* symbol = symbols ? vornCogParse_GetSymbol(symbols, id) : nullptr;
        if (symbol && symbol->name)
            Append(text, size, used, " (%s)", symbol->name);
        else if (symbol && symbol->text)
        {
            char escaped[256];
            vornCogVM_EscapeText(symbol->text, escaped, sizeof escaped);
            Append(text, size, used, " (\"%s\")", escaped);
        }
        break;
    }
    default:
        break;
    }
    return pc + 1 + words;
}

// Running ------------------------------------------------------------------------------------------

namespace
{
int nesting = 0; // handlers running right now, over all instances
uint32_t stepsRun = 0; // instructions run since the outermost run began

template <typename... A> [[gnu::noinline, gnu::cold]] void PrintTrace(const char* format, A... args)
{
    char text[256];
    stdString_Format(text, sizeof text, format, args...);
    vornCog_Print(text);
}

// Tracing costs the running loop one flag test; the text and its buffer live out of line.
template <typename... A> inline void Trace(const vornCogInstance* instance, const char* format, A... args)
{
    if (instance->flags & VORNCOG_FLAG_TRACE) [[unlikely]]
        PrintTrace(format, args...);
}

// Reads the word at pc and steps past it, only while pc is below the final word: at or past it every
// fetch yields a return and pc stays, so running off the end returns.
uint32_t Fetch(vornCogInstance* instance)
{
    const vornCogScript* script = instance->script;
    if (!script || !script->code || script->codeLength == 0 || instance->pc >= script->codeLength - 1)
        return VORNCOG_OP_RET;
    return script->code[instance->pc++];
}

// The symbol an id names for the instance: its own table below VORNCOG_GLOBAL_ID_BASE, the global one
// from there on; null for no symbol.
inline vornCogSymbol* SymbolOf(const vornCogInstance* instance, int32_t id)
{
    if (id < 0) return nullptr;
    if (id < VORNCOG_GLOBAL_ID_BASE)
    {
        const vornCogSymbolTable* table = instance ? instance->symbols : nullptr;
        return table && static_cast<uint32_t>(id) < table->count ? &table->entries[id] : nullptr;
    }
    // Every verb call names its verb here: the global table is read in place.
    const vornCogSymbolTable* global = vornCog_globalTable;
    const uint32_t position = static_cast<uint32_t>(id - VORNCOG_GLOBAL_ID_BASE);
    return global && position < global->count ? &global->entries[position] : nullptr;
}

// What a raw value stands for: itself, or the value of the symbol it refers to; null for a reference
// to no symbol. An empty stack is a null too, so the typed readings below serve both failures.
inline const vornCogValue* Resolved(const vornCogInstance* instance, const vornCogValue& raw)
{
    if (raw.type != VORNCOG_TYPE_SYMBOL) return &raw;
    const vornCogSymbol* symbol = SymbolOf(instance, static_cast<int32_t>(raw.data0));
    return symbol ? &symbol->value : nullptr;
}

[[gnu::always_inline]] inline float FloatOf(const vornCogValue* value)
{
    if (!value) return 0.0f;
    if (value->type == VORNCOG_TYPE_FLEX) return vornCogValue_GetFlex(*value);
    if (value->type == VORNCOG_TYPE_INT) return static_cast<float>(vornCogValue_GetInt(*value));
    return 0.0f;
}

[[gnu::always_inline]] inline int32_t IntOf(const vornCogValue* value)
{
    if (!value) return -1;
    if (value->type == VORNCOG_TYPE_INT) return vornCogValue_GetInt(*value);
    if (value->type == VORNCOG_TYPE_FLEX) return vornCogVM_FlexToInt(vornCogValue_GetFlex(*value));
    return -1;
}

bool Resolve(const vornCogInstance* instance, const vornCogValue& raw, vornCogValue* out)
{
    const vornCogValue* value = Resolved(instance, raw);
    if (!value) return false;
    *out = *value;
    return true;
}

// Indexing stays inside the table of its base symbol: an id that leaves it addresses nothing, so a
// script can read or write neither another table nor memory past its own.
int32_t IndexedId(const vornCogInstance* instance, int32_t base, int32_t offset)
{
    const int64_t id = static_cast<int64_t>(base) + offset;
    if (base >= VORNCOG_GLOBAL_ID_BASE)
    {
        const uint32_t count = vornCog_globalTable ? vornCog_globalTable->count : 0;
        return id >= VORNCOG_GLOBAL_ID_BASE && id < VORNCOG_GLOBAL_ID_BASE + static_cast<int64_t>(count)
                   ? static_cast<int32_t>(id)
                   : VORNCOG_NO_SYMBOL;
    }
    const uint32_t count = instance->symbols ? instance->symbols->count : 0;
    return id >= 0 && id < static_cast<int64_t>(count) && id < VORNCOG_GLOBAL_ID_BASE ? static_cast<int32_t>(id)
                                                                                       : VORNCOG_NO_SYMBOL;
}

// Stores a value into the symbol a target id names.
inline void Store(vornCogInstance* instance, int32_t id, const vornCogValue& value)
{
    // Verbs and message names of the global table are the program's, not the script's.
    if (id >= VORNCOG_GLOBAL_ID_BASE && !vornCog_IsGlobalWritable(id)) return;
    vornCogSymbol* symbol = SymbolOf(instance, id);
    if (symbol) symbol->value = value;
}

void Assign(vornCogInstance* instance)
{
    vornCogValue raw;
    if (!vornCogVM_PopRaw(instance, &raw)) return;
    vornCogValue value;
    const bool resolved = Resolve(instance, raw, &value);
    vornCogValue target;
    if (!vornCogVM_PopRaw(instance, &target) || target.type != VORNCOG_TYPE_SYMBOL || !resolved) return;
    Store(instance, static_cast<int32_t>(target.data0), value);
}

// The verb a symbol id names; null when it names none.
inline vornCogVerbFn VerbOf(const vornCogInstance* instance, int32_t id)
{
    const vornCogSymbol* symbol = SymbolOf(instance, id);
    if (!symbol || symbol->value.type != VORNCOG_TYPE_VERB) return nullptr;
    return vornCog_GetVerb(symbol->value.data0);
}

void CallVerb(vornCogInstance* instance)
{
    vornCogValue raw;
    if (!vornCogVM_PopRaw(instance, &raw) || raw.type != VORNCOG_TYPE_SYMBOL) return;
    const vornCogVerbFn verb = VerbOf(instance, static_cast<int32_t>(raw.data0));
    if (verb) verb(instance);
}

void PushFrame(vornCogInstance* instance, uint32_t pc)
{
    instance->callStack[instance->callDepth++] = {pc, instance->execState, instance->waitArg, instance->messageId};
}

void Return(vornCogInstance* instance)
{
    Trace(instance, "Cog %s: Returned from depth %d.\n", instance->name, static_cast<int>(instance->callDepth));
    if (instance->callDepth == 0)
    {
        instance->execState = VORNCOG_EXEC_STOPPED;
        return;
    }
    const vornCogCallFrame& frame = instance->callStack[--instance->callDepth];
    instance->pc = frame.pc;
    instance->execState = frame.execState;
    instance->waitArg = frame.waitArg;
    instance->messageId = frame.messageId;
}

// The top value popped and resolved; null for an empty stack or a reference to no symbol. It points
// into the stack or a symbol table and stays valid until the next push or store.
inline const vornCogValue* PopResolved(vornCogInstance* instance)
{
    if (!instance || instance->stackDepth == 0) return nullptr;
    return Resolved(instance, instance->stack[--instance->stackDepth]);
}

inline bool IsBinary(uint32_t op)
{
    return (op >= VORNCOG_OP_ADD && op <= VORNCOG_OP_MOD) || (op >= VORNCOG_OP_GT && op <= VORNCOG_OP_BITXOR);
}

// The results of the two-operand opcodes: floats for arithmetic and comparisons, ints for the logical
// and bitwise operations and for the inequality (every opcode from VORNCOG_OP_AND on).
[[gnu::always_inline]] inline vornCogValue FloatBinary(uint32_t op, float x, float y)
{
    switch (op)
    {
    case VORNCOG_OP_ADD: return vornCogValue_Flex(x + y);
    case VORNCOG_OP_SUB: return vornCogValue_Flex(x - y);
    case VORNCOG_OP_MUL: return vornCogValue_Flex(x * y);
    case VORNCOG_OP_DIV: return vornCogValue_Flex(y == 0.0f ? 0.0f : x / y);
    case VORNCOG_OP_MOD: return vornCogValue_Flex(std::fmod(x, y)); // NaN for a zero divisor
    case VORNCOG_OP_GT: return vornCogValue_Int(x > y);
    case VORNCOG_OP_LT: return vornCogValue_Int(x < y);
    case VORNCOG_OP_EQ: return vornCogValue_Int(x == y);
    case VORNCOG_OP_LE: return vornCogValue_Int(x <= y);
    default: return vornCogValue_Int(x >= y);
    }
}

[[gnu::always_inline]] inline vornCogValue IntBinary(uint32_t op, int32_t x, int32_t y)
{
    switch (op)
    {
    case VORNCOG_OP_AND: return vornCogValue_Int(x != 0 && y != 0);
    case VORNCOG_OP_OR: return vornCogValue_Int(x != 0 || y != 0);
    case VORNCOG_OP_NE: return vornCogValue_Int(x != y);
    case VORNCOG_OP_BITAND: return vornCogValue_Int(x & y);
    case VORNCOG_OP_BITOR: return vornCogValue_Int(x | y);
    default: return vornCogValue_Int(x ^ y);
    }
}

// The result of a two-operand opcode: a is the left operand, b the right one (the top of the stack),
// both resolved, null standing for a failed pop.
[[gnu::always_inline]] inline vornCogValue Binary(uint32_t op, const vornCogValue* a, const vornCogValue* b)
{
    return op >= VORNCOG_OP_AND ? IntBinary(op, IntOf(a), IntOf(b)) : FloatBinary(op, FloatOf(a), FloatOf(b));
}

void BinaryOperation(vornCogInstance* instance, uint32_t op)
{
    const vornCogValue* b = PopResolved(instance);
    const vornCogValue* a = PopResolved(instance);
    const vornCogValue result = Binary(op, a, b);
    vornCogVM_PushValue(instance, &result);
}

void Execute(vornCogInstance* instance, uint32_t op)
{
    switch (op)
    {
    case VORNCOG_OP_NOP:
        break;
    case VORNCOG_OP_PUSHINT:
        vornCogVM_PushInt(instance, static_cast<int32_t>(Fetch(instance)));
        break;
    case VORNCOG_OP_PUSHFLEX:
        vornCogVM_PushFloat(instance, std::bit_cast<float>(Fetch(instance)));
        break;
    case VORNCOG_OP_PUSHSYMBOL:
    {
        const vornCogValue value = vornCogValue_Symbol(static_cast<int32_t>(Fetch(instance)));
        vornCogVM_PushValue(instance, &value);
        break;
    }
    case VORNCOG_OP_INDEX:
    {
        const int32_t offset = vornCogVM_PopInt(instance);
        vornCogValue base{};
        const int32_t baseId = vornCogVM_PopRaw(instance, &base) && base.type == VORNCOG_TYPE_SYMBOL
                                   ? static_cast<int32_t>(base.data0)
                                   : 0;
        const vornCogValue value = vornCogValue_Symbol(IndexedId(instance, baseId, offset));
        vornCogVM_PushValue(instance, &value);
        break;
    }
    case VORNCOG_OP_CALLVERB:
        CallVerb(instance);
        break;
    case VORNCOG_OP_ASSIGN:
        Assign(instance);
        break;
    case VORNCOG_OP_PUSHVECTOR:
    {
        float vector[3];
        for (float& component : vector)
            component = std::bit_cast<float>(Fetch(instance));
        vornCogVM_PushVector(instance, vector);
        break;
    }
    case VORNCOG_OP_ADD:
    case VORNCOG_OP_SUB:
    case VORNCOG_OP_MUL:
    case VORNCOG_OP_DIV:
    case VORNCOG_OP_MOD:
    case VORNCOG_OP_GT:
    case VORNCOG_OP_LT:
    case VORNCOG_OP_EQ:
    case VORNCOG_OP_LE:
    case VORNCOG_OP_GE:
    case VORNCOG_OP_AND:
    case VORNCOG_OP_OR:
    case VORNCOG_OP_NE:
    case VORNCOG_OP_BITAND:
    case VORNCOG_OP_BITOR:
    case VORNCOG_OP_BITXOR:
        BinaryOperation(instance, op);
        break;
    case VORNCOG_OP_NOT:
        vornCogVM_PushInt(instance, vornCogVM_PopInt(instance) == 0 ? 1 : 0);
        break;
    case VORNCOG_OP_NEG:
        vornCogVM_PushFloat(instance, -vornCogVM_PopFloat(instance));
        break;
    case VORNCOG_OP_JZ:
    case VORNCOG_OP_JNZ:
    {
        const uint32_t target = Fetch(instance);
        const int32_t condition = vornCogVM_PopInt(instance);
        if ((op == VORNCOG_OP_JZ) == (condition == 0)) instance->pc = target;
        break;
    }
    case VORNCOG_OP_JMP:
        instance->pc = Fetch(instance);
        break;
    case VORNCOG_OP_RET:
        Return(instance);
        break;
    case VORNCOG_OP_CALL:
    {
        // With every frame taken the call is skipped; its target word is consumed either way.
        const uint32_t target = Fetch(instance);
        if (instance->callDepth >= VORNCOG_CALL_DEPTH || !instance->script || target >= instance->script->codeLength)
            break;
        PushFrame(instance, instance->pc);
        instance->pc = target;
        break;
    }
    default:
        vornCogValue discarded;
        vornCogVM_PopRaw(instance, &discarded);
        vornCogVM_PopRaw(instance, &discarded);
        break;
    }
}

// Pops an object index and checks it against a count, honouring the static-world bit when asked.
int32_t PopIndex(vornCogInstance* instance)
{
    return vornCogVM_PopInt(instance);
}

void* PopHooked(vornCogInstance* instance, int32_t kind)
{
    const int32_t index = PopIndex(instance);
    const vornCogHooks* hooks = vornCog_GetHooks();
    return hooks->getObject ? hooks->getObject(kind, index) : nullptr;
}

// Load-time translation ------------------------------------------------------------------------------
//
// The words the compiler emitted stay as they are (saves, the world checksum and the listings show
// them); the running loop reads a step table made from them once, when the script is loaded. There is
// one step per code word, decoded as if an instruction began there, so pc stays a word index and a
// jump may land wherever the compiler placed a label. Operands are decoded by the fetch rule (at or
// past the final word a fetch yields a return and pc stays), and jump targets outside the code are
// left to the plain executor, so the loop never checks a bound the translation has checked already.
//
// A few short sequences the compiler emits for every expression statement run as one step; each does
// exactly what its instructions do in turn, and runs them one by one when the stack is too full for
// the pushes they save (a push onto a full stack drops the bottom value).

enum class Kind : uint8_t
{
    Generic,   // the plain executor runs it
    Nop,
    Push,      // a value: int, flex or symbol reference
    PushVector,
    CallVerb,
    Assign,
    Binary,    // op on the top two values
    Jz,
    Jnz,
    Jmp,
    Ret,
    // Combined, with the pushes they stand for: a and b the raw operands, x a symbol id.
    PushPushBinary,       // push a; push b; op
    PushPushBinaryBranch, // push a; push b; op; jz/jnz target (branchIfZero)
    AssignPushPushBinary, // pushsymbol x; push a; push b; op; assign
    AssignPush,           // pushsymbol x; push a; assign
    CallNamedVerb,        // pushsymbol x; callverb
    JmpToBranch,          // jmp x, where x holds a PushPushBinaryBranch
    PushPush,             // push a; push b
    BinaryAssign,         // op; assign
    PushPushCallVerb,     // push a; push b; pushsymbol x; callverb
    PushFused,            // pushsymbol x; push a; push b; push c; op; op2 (x and a op2 (b op c) pushed)
    IntVerbAssign,        // push a; push b; pushsymbol x; callverb; op; assign, x an int verb
};

constexpr size_t KIND_COUNT = static_cast<size_t>(Kind::IntVerbAssign) + 1;

// The steps that compute a number run as copies made for each arithmetic operation and comparison, so
// that the operation is part of the code rather than looked up at every step. The lists below give the
// copies' order in the handler table, after one handler for every kind.
#define VORNCOG_FLOAT_OPS(X, kind)                                                                         \
    X(kind, ADD) X(kind, SUB) X(kind, MUL) X(kind, DIV)                                                    \
    X(kind, GT) X(kind, LT) X(kind, EQ) X(kind, LE) X(kind, GE)
#define VORNCOG_FLOAT_KINDS(X)                                                                             \
    X(Binary) X(BinaryAssign) X(PushPushBinary) X(PushPushBinaryBranch) X(AssignPushPushBinary)
#define VORNCOG_OP_VALUE(kind, OP) VORNCOG_OP_##OP,
constexpr uint32_t FLOAT_OPS[] = {VORNCOG_FLOAT_OPS(VORNCOG_OP_VALUE, _)};
#undef VORNCOG_OP_VALUE
#define VORNCOG_KIND_VALUE(name) Kind::name,
constexpr Kind FLOAT_KINDS[] = {VORNCOG_FLOAT_KINDS(VORNCOG_KIND_VALUE)};
#undef VORNCOG_KIND_VALUE

struct tStep
{
    Kind kind;
    uint8_t op;        // the opcode of Binary and of the combined operations
    uint8_t aType;     // raw types of a and b (int, flex or symbol)
    uint8_t bType;
    uint32_t next;     // pc after the step
    uint32_t a, b;     // operand words (a vector's x and y)
    uint32_t x;        // a symbol id, a jump target or a vector's z
    uint8_t pushes;    // the most the step's instructions deepen the stack by on their way (see TooFull)
    bool branchIfZero; // of PushPushBinaryBranch
    uint8_t handler;   // where RunSteps runs it: its kind, or its kind's copy for its operation (HandlerOf)
    uint8_t count;     // instructions the step stands for, as the delivery's budget counts them
    uint8_t op2;       // PushFused's outer operation
    uint8_t cType;     // PushFused's third operand
    uint32_t c;
    float fa, fb, fc;  // what a, b and c stand for in arithmetic when they are numbers, not symbols
    // PushPushCallVerb's int verb, when x named one in the global table at load: its verb index there
    // and its computation. Verbs are the program's, so the name keeps its verb; the loop still checks.
    uint32_t verb;
    vornCogIntVerbFn compute;
    uint8_t unused[8]; // a step's place in the table is then a shift of pc
};
static_assert(sizeof(tStep) == 64);
} // namespace

struct vornCogTranslation
{
    const uint32_t* code; // the words it was made from, so a script given other code runs them plainly
    uint32_t codeLength;
    tStep steps[1]; // codeLength of them
};

namespace
{
// One plain instruction as the fetch rule reads it at pc.
struct tInstruction
{
    uint32_t op;
    uint32_t operand[3];
    uint32_t next;
    bool whole; // every word fetched from the code (none ran past the final word)
};

tInstruction Decode(const uint32_t* code, uint32_t codeLength, uint32_t pc)
{
    const uint32_t last = codeLength - 1;
    tInstruction in{VORNCOG_OP_RET, {0, 0, 0}, pc, pc < last};
    uint32_t at = pc;
    auto fetch = [&]()
    {
        if (at >= last)
        {
            in.whole = false;
            return VORNCOG_OP_RET;
        }
        return code[at++];
    };
    in.op = fetch();
    const int words = vornCogVM_GetOpcodeInfo(in.op)->operandWords;
    for (int i = 0; i < words; ++i)
        in.operand[i] = fetch();
    in.next = at;
    return in;
}

bool IsPush(const tInstruction& in)
{
    return in.whole && (in.op == VORNCOG_OP_PUSHINT || in.op == VORNCOG_OP_PUSHFLEX ||
                        in.op == VORNCOG_OP_PUSHSYMBOL);
}

uint8_t PushType(uint32_t op)
{
    return static_cast<uint8_t>(op == VORNCOG_OP_PUSHINT    ? VORNCOG_TYPE_INT
                                : op == VORNCOG_OP_PUSHFLEX ? VORNCOG_TYPE_FLEX
                                                            : VORNCOG_TYPE_SYMBOL);
}

tStep PlainStep(const tInstruction& in, uint32_t last)
{
    tStep step{Kind::Generic, static_cast<uint8_t>(in.op < 256 ? in.op : 30), 0, 0, in.next, 0, 0, 0, 0, false,
               0, 1, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, nullptr, {}};
    switch (in.op)
    {
    case VORNCOG_OP_NOP: step.kind = Kind::Nop; break;
    case VORNCOG_OP_PUSHINT:
    case VORNCOG_OP_PUSHFLEX:
    case VORNCOG_OP_PUSHSYMBOL:
        step.kind = Kind::Push;
        step.aType = PushType(in.op);
        step.a = in.operand[0];
        break;
    case VORNCOG_OP_PUSHVECTOR:
        step.kind = Kind::PushVector;
        step.a = in.operand[0];
        step.b = in.operand[1];
        step.x = in.operand[2];
        break;
    case VORNCOG_OP_CALLVERB: step.kind = Kind::CallVerb; break;
    case VORNCOG_OP_ASSIGN: step.kind = Kind::Assign; break;
    case VORNCOG_OP_JZ:
    case VORNCOG_OP_JNZ:
    case VORNCOG_OP_JMP:
        // A target outside the code is the plain executor's: pc goes there and the next fetch returns.
        if (in.operand[0] <= last)
        {
            step.kind = in.op == VORNCOG_OP_JZ ? Kind::Jz : in.op == VORNCOG_OP_JNZ ? Kind::Jnz : Kind::Jmp;
            step.x = in.operand[0];
        }
        break;
    case VORNCOG_OP_RET: step.kind = Kind::Ret; break;
    default:
        if (IsBinary(in.op)) step.kind = Kind::Binary;
        break;
    }
    return step;
}

// Pushes a combined step saves: it runs as its instructions only while they would drop nothing.
constexpr uint32_t PushesSaved(Kind kind)
{
    switch (kind)
    {
    case Kind::PushFused: return 4;
    case Kind::AssignPushPushBinary:
    case Kind::PushPushCallVerb:
    case Kind::IntVerbAssign: return 3;
    case Kind::PushPushBinary:
    case Kind::PushPushBinaryBranch:
    case Kind::AssignPush: return 2;
    case Kind::CallNamedVerb: return 1;
    default: return 0;
    }
}

// The words a step of these kinds always spans (pushes of one operand word, the operations and
// assign none, a branch one), so that running it steps pc by a constant rather than by a word read
// from the step: the next step's address then waits on no load. 0 for every other kind.
constexpr uint32_t FixedLength(Kind kind)
{
    switch (kind)
    {
    case Kind::Binary: return 1;
    case Kind::BinaryAssign: return 2;
    case Kind::CallNamedVerb: return 3;
    case Kind::PushPush: return 4;
    case Kind::PushPushBinary:
    case Kind::AssignPush: return 5;
    case Kind::PushPushBinaryBranch:
    case Kind::PushPushCallVerb: return 7;
    case Kind::AssignPushPushBinary: return 8;
    case Kind::IntVerbAssign: return 9;
    case Kind::PushFused: return 10;
    default: return 0;
    }
}

// The instructions a step stands for: the budget of a delivery counts instructions, whichever way they
// run. A jump onto a test and branch counts both (see vornCogVM_Translate).
constexpr uint8_t InstructionCount(Kind kind)
{
    switch (kind)
    {
    case Kind::BinaryAssign:
    case Kind::CallNamedVerb:
    case Kind::PushPush: return 2;
    case Kind::PushPushBinary:
    case Kind::AssignPush: return 3;
    case Kind::PushPushBinaryBranch:
    case Kind::PushPushCallVerb: return 4;
    case Kind::AssignPushPushBinary: return 5;
    case Kind::PushFused:
    case Kind::IntVerbAssign: return 6;
    default: return 1;
    }
}
// The most a step counts, a jump onto a test and branch included: the steps run only while the budget
// has room for it, so that the instruction at which a delivery stops is the same whichever way it runs.
constexpr uint32_t MOST_INSTRUCTIONS_A_STEP = 6;
static_assert(InstructionCount(Kind::PushFused) <= MOST_INSTRUCTIONS_A_STEP &&
              1 + InstructionCount(Kind::PushPushBinaryBranch) <= MOST_INSTRUCTIONS_A_STEP);

// An operation the combined steps compute on floats (arithmetic and comparisons).
inline bool IsFloatBinary(const tInstruction& in)
{
    return in.whole && IsBinary(in.op) && in.op < VORNCOG_OP_AND;
}

// The combined step beginning at pc, or the plain one.
tStep Translate(const uint32_t* code, uint32_t codeLength, uint32_t pc)
{
    const uint32_t last = codeLength - 1;
    tInstruction in[6];
    in[0] = Decode(code, codeLength, pc);
    for (int i = 1; i < 6; ++i)
        in[i] = Decode(code, codeLength, in[i - 1].next);
    const tStep plain = PlainStep(in[0], last);
    if (plain.kind == Kind::Binary && in[1].whole && in[1].op == VORNCOG_OP_ASSIGN)
    {
        tStep step = plain;
        step.kind = Kind::BinaryAssign;
        step.count = InstructionCount(step.kind);
        step.next = in[1].next;
        if (step.next == pc + FixedLength(step.kind)) return step;
    }
    if (!IsPush(in[0])) return plain;

    tStep step = plain;
    auto operands = [&](const tInstruction& a, const tInstruction& b)
    {
        step.aType = PushType(a.op);
        step.a = a.operand[0];
        step.bType = PushType(b.op);
        step.b = b.operand[0];
    };
    const bool symbolFirst = in[0].op == VORNCOG_OP_PUSHSYMBOL;
    if (symbolFirst && IsPush(in[1]) && IsPush(in[2]) && IsPush(in[3]) && IsFloatBinary(in[4]) &&
        IsFloatBinary(in[5]))
    {
        step.kind = Kind::PushFused;
        step.x = in[0].operand[0];
        operands(in[1], in[2]);
        step.cType = PushType(in[3].op);
        step.c = in[3].operand[0];
        step.op = static_cast<uint8_t>(in[4].op);
        step.op2 = static_cast<uint8_t>(in[5].op);
        step.next = in[5].next;
    }
    else if (symbolFirst && IsPush(in[1]) && IsPush(in[2]) && in[3].whole && IsBinary(in[3].op) && in[4].whole &&
             in[4].op == VORNCOG_OP_ASSIGN)
    {
        step.kind = Kind::AssignPushPushBinary;
        step.x = in[0].operand[0];
        operands(in[1], in[2]);
        step.op = static_cast<uint8_t>(in[3].op);
        step.next = in[4].next;
    }
    else if (symbolFirst && IsPush(in[1]) && in[2].whole && in[2].op == VORNCOG_OP_ASSIGN)
    {
        step.kind = Kind::AssignPush;
        step.x = in[0].operand[0];
        step.aType = PushType(in[1].op);
        step.a = in[1].operand[0];
        step.next = in[2].next;
    }
    else if (IsPush(in[1]) && in[2].whole && IsBinary(in[2].op))
    {
        operands(in[0], in[1]);
        step.op = static_cast<uint8_t>(in[2].op);
        const bool branch = in[3].whole && (in[3].op == VORNCOG_OP_JZ || in[3].op == VORNCOG_OP_JNZ) &&
                            in[3].operand[0] <= last;
        step.kind = branch ? Kind::PushPushBinaryBranch : Kind::PushPushBinary;
        step.next = branch ? in[3].next : in[2].next;
        step.x = branch ? in[3].operand[0] : 0;
        step.branchIfZero = branch && in[3].op == VORNCOG_OP_JZ;
    }
    else if (IsPush(in[1]) && IsPush(in[2]) && in[2].op == VORNCOG_OP_PUSHSYMBOL && in[3].whole &&
             in[3].op == VORNCOG_OP_CALLVERB)
    {
        step.kind = Kind::PushPushCallVerb;
        operands(in[0], in[1]);
        step.x = in[2].operand[0];
        step.next = in[3].next;
        const vornCogSymbol* symbol = step.x >= static_cast<uint32_t>(VORNCOG_GLOBAL_ID_BASE)
                                          ? SymbolOf(nullptr, static_cast<int32_t>(step.x))
                                          : nullptr;
        const vornCogVerb* verb =
            symbol && symbol->value.type == VORNCOG_TYPE_VERB ? vornCog_FindVerb(symbol->value.data0) : nullptr;
        if (verb && verb->handler && verb->compute)
        {
            step.verb = symbol->value.data0;
            step.compute = verb->compute;
            // Its result taken at once by an operation and an assignment, as in `x = y + bitset(a, b)`.
            if (IsFloatBinary(in[4]) && in[5].whole && in[5].op == VORNCOG_OP_ASSIGN)
            {
                step.kind = Kind::IntVerbAssign;
                step.op = static_cast<uint8_t>(in[4].op);
                step.next = in[5].next;
            }
        }
    }
    else if (symbolFirst && in[1].whole && in[1].op == VORNCOG_OP_CALLVERB)
    {
        step.kind = Kind::CallNamedVerb;
        step.x = in[0].operand[0];
        step.next = in[1].next;
    }
    else if (IsPush(in[1]))
    {
        // Both pushes happen as written (a full stack drops its bottom value for each), so nothing is
        // saved and nothing needs checking.
        step.kind = Kind::PushPush;
        operands(in[0], in[1]);
        step.next = in[1].next;
    }
    step.pushes = PushesSaved(step.kind);
    step.count = InstructionCount(step.kind);
    return step.next == pc + FixedLength(step.kind) ? step : plain;
}

// The handler a step runs in: its kind's copy for its operation where there is one.
uint8_t HandlerOf(const tStep& step)
{
    for (size_t k = 0; k < std::size(FLOAT_KINDS); ++k)
        for (size_t o = 0; o < std::size(FLOAT_OPS); ++o)
            if (step.kind == FLOAT_KINDS[k] && step.op == FLOAT_OPS[o])
                return static_cast<uint8_t>(KIND_COUNT + k * std::size(FLOAT_OPS) + o);
    return static_cast<uint8_t>(step.kind);
}

inline vornCogValue Raw(uint8_t type, uint32_t data)
{
    return {type, data, 0, 0};
}

// The translation of the instance's code, when it has one made from that very code.
inline const vornCogTranslation* TranslationOf(const vornCogInstance* instance)
{
    const vornCogScript* script = instance->script;
    const vornCogTranslation* t = script ? script->translation : nullptr;
    return t && t->code == script->code && t->codeLength == script->codeLength ? t : nullptr;
}

#define VORNCOG_INLINE [[gnu::always_inline]] inline

// The step loop's rare ways, out of line: every step is inlined into the loop in many copies, and the
// code a running script goes through then stays in few cache lines.
[[gnu::noinline, gnu::cold]] float OtherSymbolFloat(const vornCogInstance* instance, uint32_t id)
{
    return FloatOf(Resolved(instance, vornCogValue_Symbol(static_cast<int32_t>(id))));
}
[[gnu::noinline, gnu::cold]] int32_t OtherSymbolInt(const vornCogInstance* instance, uint32_t id)
{
    return IntOf(Resolved(instance, vornCogValue_Symbol(static_cast<int32_t>(id))));
}
[[gnu::noinline, gnu::cold]] void StoreOther(vornCogInstance* instance, uint32_t id, vornCogValue value)
{
    Store(instance, static_cast<int32_t>(id), value);
}
// A push onto a full stack drops the bottom value.
[[gnu::noinline, gnu::cold]] void DropBottom(vornCogValue* stack)
{
    std::memmove(stack, stack + 1, (VORNCOG_STACK_SIZE - 1) * sizeof(vornCogValue));
}

// What the step loop keeps in locals while it runs an instance: the step at pc, the stack depth, the
// delivery's count of steps and the instance's own symbol table; everything is written back before
// any call that may look at the instance (verbs, returns, the plain executor). The loop holds it as
// one local object whose every use is inlined, so that it lives in registers.
struct tMachine
{
    vornCogInstance* const instance;
    const vornCogTranslation* const translation;
    const tStep* const steps;
    // pc is the step's place in the table: a step moves on by its length or jumps; pc is worked out
    // only where the instance is handed over.
    const tStep* step;
    uint32_t depth;
    uint32_t run; // handed over with pc (nested handlers count on)
    // The instance's own table, read on every reference: refreshed after each call. Ids below ownCount
    // are its own: its count, and never past where the global ids begin.
    vornCogSymbol* own;
    uint32_t ownCount;

    VORNCOG_INLINE static uint32_t OwnCount(const vornCogSymbolTable* table)
    {
        const uint32_t count = table ? table->count : 0;
        constexpr uint32_t firstGlobal = static_cast<uint32_t>(VORNCOG_GLOBAL_ID_BASE);
        return count < firstGlobal ? count : firstGlobal;
    }

    VORNCOG_INLINE tMachine(vornCogInstance* runner, const vornCogTranslation* steps_)
        : instance(runner), translation(steps_), steps(steps_->steps), step(steps + runner->pc),
          depth(runner->stackDepth), run(stepsRun), own(runner->symbols ? runner->symbols->entries : nullptr),
          ownCount(OwnCount(runner->symbols))
    {
    }

    VORNCOG_INLINE uint32_t Pc() const { return static_cast<uint32_t>(step - steps); }

    VORNCOG_INLINE void Push(const vornCogValue& value)
    {
        vornCogValue* const stack = instance->stack;
        if (depth >= static_cast<uint32_t>(VORNCOG_STACK_SIZE)) [[unlikely]]
        {
            DropBottom(stack);
            depth = VORNCOG_STACK_SIZE - 1;
        }
        vornCogVM_Put(&stack[depth++], value);
    }
    VORNCOG_INLINE bool IsOwn(uint32_t id) const
    {
        return id < ownCount;
    }
    VORNCOG_INLINE const vornCogValue* Resolve(const vornCogValue& raw) const
    {
        if (raw.type != VORNCOG_TYPE_SYMBOL) return &raw;
        if (IsOwn(raw.data0)) return &own[raw.data0].value;
        return Resolved(instance, raw);
    }
    VORNCOG_INLINE void Store(uint32_t id, const vornCogValue& value)
    {
        if (IsOwn(id))
            own[id].value = value;
        else
            StoreOther(instance, id, value);
    }
    // A value just computed, which lives in registers: written as two halves (see vornCogVM_Put), not
    // through a copy in memory that the store would have to wait for.
    VORNCOG_INLINE void StoreResult(uint32_t id, const vornCogValue& value)
    {
        if (IsOwn(id))
            vornCogVM_Put(&own[id].value, value);
        else
            StoreOther(instance, id, value);
    }
    // The top value popped and resolved; null for an empty stack.
    VORNCOG_INLINE const vornCogValue* Pop() { return depth ? Resolve(instance->stack[--depth]) : nullptr; }
    // Arithmetic and comparisons read their operands as FloatOf reads what they resolve to; these
    // readings skip the resolved copy: a step's number is its own constant, a symbol of the instance's
    // own table is read in place.
    VORNCOG_INLINE float SymbolFloat(uint32_t id) const
    {
        if (IsOwn(id)) return FloatOf(&own[id].value);
        return OtherSymbolFloat(instance, id);
    }
    VORNCOG_INLINE float OperandFloat(uint8_t type, uint32_t data, float number) const
    {
        return type == VORNCOG_TYPE_SYMBOL ? SymbolFloat(data) : number;
    }
    // Int verbs read their operands as IntOf reads what they resolve to, without a resolved copy either.
    VORNCOG_INLINE int32_t OperandInt(uint8_t type, uint32_t data) const
    {
        if (type == VORNCOG_TYPE_SYMBOL)
            return IsOwn(data) ? IntOf(&own[data].value) : OtherSymbolInt(instance, data);
        return type == VORNCOG_TYPE_INT ? static_cast<int32_t>(data)
                                        : vornCogVM_FlexToInt(std::bit_cast<float>(data));
    }
    VORNCOG_INLINE float PopFloat()
    {
        if (!depth) return 0.0f;
        const vornCogValue& raw = instance->stack[--depth];
        return raw.type == VORNCOG_TYPE_SYMBOL ? SymbolFloat(raw.data0) : FloatOf(&raw);
    }
    // The result of the step's two operands. The operation is the step's, or a constant in the copies
    // made for each arithmetic operation and comparison, where the choices below fold away.
    template <typename Op> VORNCOG_INLINE vornCogValue StepBinary(Op op) const
    {
        if (op < VORNCOG_OP_AND)
            return FloatBinary(op, OperandFloat(step->aType, step->a, step->fa),
                               OperandFloat(step->bType, step->b, step->fb));
        const vornCogValue a = Raw(step->aType, step->a), b = Raw(step->bType, step->b);
        return Binary(op, Resolve(a), Resolve(b));
    }
    // The result of the top two values, popped.
    template <typename Op> VORNCOG_INLINE vornCogValue PopBinary(Op op)
    {
        if (op < VORNCOG_OP_AND)
        {
            const float y = PopFloat();
            return FloatBinary(op, PopFloat(), y);
        }
        const vornCogValue* b = Pop();
        const vornCogValue* a = Pop();
        return Binary(op, a, b);
    }

    // Hands the instance over at pc `at`. The count runs ahead by the step's instructions, which the
    // loop adds before it runs a step; `pending` of them (the call that hands over) are counted only
    // once they have run, as the word-by-word executor counts them.
    VORNCOG_INLINE void HandOver(uint32_t at, uint32_t pending = 0) const
    {
        instance->pc = at;
        instance->stackDepth = depth;
        stepsRun = run - pending;
    }
    // Takes it back after a call; true when the loop may go on.
    VORNCOG_INLINE bool TakeBack(uint32_t pending = 0)
    {
        const uint32_t at = instance->pc;
        depth = instance->stackDepth;
        run = stepsRun + pending;
        const vornCogSymbolTable* table = instance->symbols;
        own = table ? table->entries : nullptr;
        ownCount = OwnCount(table);
        if (instance->execState != VORNCOG_EXEC_RUNNING || at >= translation->codeLength ||
            TranslationOf(instance) != translation)
            return false;
        step = steps + at;
        return true;
    }
    // Calls the verb a symbol names, if it names one, with the step already moved on past the call;
    // true when the loop may go on. An int verb's compute runs on the values held here, as its stack
    // form would pop and push them.
    VORNCOG_INLINE bool CallVerb(int32_t id)
    {
        const vornCogSymbol* symbol = SymbolOf(instance, id);
        if (!symbol || symbol->value.type != VORNCOG_TYPE_VERB) return true;
        const vornCogVerb* verb = vornCog_FindVerb(symbol->value.data0);
        if (!verb || !verb->handler) return true;
        if (verb->compute)
        {
            const int32_t b = IntOf(Pop());
            const int32_t a = IntOf(Pop());
            Push(vornCogValue_Int(verb->compute(a, b)));
            return true;
        }
        HandOver(Pc(), 1);
        verb->handler(instance);
        return TakeBack(1);
    }

    // A combined step that would push onto a full stack runs as its instructions: it starts with a push
    // of two words, which goes alone, and the rest follows from the next word's step.
    VORNCOG_INLINE bool TooFull(const vornCogValue& first)
    {
        if (depth + step->pushes <= static_cast<uint32_t>(VORNCOG_STACK_SIZE)) [[likely]]
            return false;
        Push(first);
        run -= step->count - 1u;
        step += 2;
        return true;
    }
    VORNCOG_INLINE vornCogValue OperandA() const { return Raw(step->aType, step->a); }
    VORNCOG_INLINE vornCogValue OperandB() const { return Raw(step->bType, step->b); }
    VORNCOG_INLINE float FloatA() const { return OperandFloat(step->aType, step->a, step->fa); }
    VORNCOG_INLINE float FloatB() const { return OperandFloat(step->bType, step->b, step->fb); }
    VORNCOG_INLINE float FloatC() const { return OperandFloat(step->cType, step->c, step->fc); }
    VORNCOG_INLINE vornCogValue TargetX() const { return vornCogValue_Symbol(static_cast<int32_t>(step->x)); }

    // The steps that compute, for the step's operation or for a constant one (see StepBinary); false when
    // the loop must stop.
    template <typename Op> VORNCOG_INLINE bool BinaryStep(Op op)
    {
        Push(PopBinary(op));
        step += FixedLength(Kind::Binary);
        return true;
    }
    template <typename Op> VORNCOG_INLINE bool BinaryAssignStep(Op op)
    {
        // The result pushed and at once popped again by the assignment, which then always has a value.
        const vornCogValue result = PopBinary(op);
        step += FixedLength(Kind::BinaryAssign);
        if (depth)
        {
            const vornCogValue& target = instance->stack[--depth];
            if (target.type == VORNCOG_TYPE_SYMBOL) StoreResult(target.data0, result);
        }
        return true;
    }
    template <typename Op> VORNCOG_INLINE bool PushPushBinaryStep(Op op)
    {
        if (TooFull(OperandA())) return true;
        Push(StepBinary(op));
        step += FixedLength(Kind::PushPushBinary);
        return true;
    }
    template <typename Op> VORNCOG_INLINE bool PushPushBinaryBranchStep(Op op)
    {
        if (TooFull(OperandA())) return true;
        const vornCogValue result = StepBinary(op);
        step = (IntOf(&result) == 0) == step->branchIfZero ? steps + step->x
                                                          : step + FixedLength(Kind::PushPushBinaryBranch);
        return true;
    }
    template <typename Op> VORNCOG_INLINE bool AssignPushPushBinaryStep(Op op)
    {
        if (TooFull(TargetX())) return true;
        StoreResult(step->x, StepBinary(op));
        step += FixedLength(Kind::AssignPushPushBinary);
        return true;
    }
    template <typename Op> VORNCOG_INLINE bool IntVerbAssignStep(Op op)
    {
        if (TooFull(OperandA())) return true;
        const int32_t id = static_cast<int32_t>(step->x);
        const vornCogSymbol* symbol = SymbolOf(instance, id);
        if (symbol && symbol->value.type == VORNCOG_TYPE_VERB && symbol->value.data0 == step->verb) [[likely]]
        {
            const float y = static_cast<float>(step->compute(OperandInt(step->aType, step->a),
                                                             OperandInt(step->bType, step->b)));
            const vornCogValue result = FloatBinary(op, PopFloat(), y);
            step += FixedLength(Kind::IntVerbAssign);
            if (depth)
            {
                const vornCogValue& target = instance->stack[--depth];
                if (target.type == VORNCOG_TYPE_SYMBOL) StoreResult(target.data0, result);
            }
            return true;
        }
        // The name no longer holds the verb: the call as a verb of two pushed arguments, then the
        // operation and the assignment as steps of their own.
        run -= InstructionCount(Kind::IntVerbAssign) - InstructionCount(Kind::PushPushCallVerb);
        Push(OperandA());
        Push(OperandB());
        step += FixedLength(Kind::PushPushCallVerb);
        return CallVerb(id);
    }
};

// Runs steps from the instance's pc until the exec state changes or pc leaves the code.
void RunSteps(vornCogInstance* instance, const vornCogTranslation* translation)
{
    tMachine m(instance, translation);

    // Threaded dispatch: every step ends by jumping straight to the next one's code, which gives the
    // processor one indirect branch per kind of step to learn instead of one for all of them.
    static constexpr void* handlers[] = {
        &&generic, &&nop, &&pushValue, &&pushVector, &&callVerb, &&assign, &&binary, &&jz, &&jnz, &&jmp, &&ret,
        &&pushPushBinary, &&pushPushBinaryBranch, &&assignPushPushBinary, &&assignPush, &&callNamedVerb,
        &&jmpToBranch, &&pushPush, &&binaryAssign, &&pushPushCallVerb, &&pushFused, &&intVerbAssign,
#define VORNCOG_OP_LABEL(name, OP) &&name##_##OP,
#define VORNCOG_KIND_LABELS(name) VORNCOG_FLOAT_OPS(VORNCOG_OP_LABEL, name)
        VORNCOG_FLOAT_KINDS(VORNCOG_KIND_LABELS)};
#undef VORNCOG_KIND_LABELS
#undef VORNCOG_OP_LABEL
    static_assert(std::size(handlers) == KIND_COUNT + std::size(FLOAT_KINDS) * std::size(FLOAT_OPS));
#define VORNCOG_NEXT                                                                                       \
    do                                                                                                     \
    {                                                                                                      \
        if ((m.run += m.step->count) > VORNCOG_RUN_BUDGET) [[unlikely]]                                    \
            goto outOfBudget;                                                                              \
        goto* handlers[m.step->handler];                                                                   \
    } while (false)

    VORNCOG_NEXT;
outOfBudget:
    // The step that would pass the budget is not run: the instance stops before it.
    m.run -= m.step->count;
    m.HandOver(m.Pc());
    return;
generic:
    m.HandOver(m.Pc(), 1);
    Execute(instance, Fetch(instance));
    if (!m.TakeBack(1)) return;
    VORNCOG_NEXT;
nop:
    m.step = m.steps + m.step->next;
    VORNCOG_NEXT;
pushValue:
    m.Push(m.OperandA());
    m.step = m.steps + m.step->next;
    VORNCOG_NEXT;
pushPush:
    m.Push(m.OperandA());
    m.Push(m.OperandB());
    m.step += FixedLength(Kind::PushPush);
    VORNCOG_NEXT;
pushVector:
    m.Push({VORNCOG_TYPE_VECTOR, m.step->a, m.step->b, m.step->x});
    m.step = m.steps + m.step->next;
    VORNCOG_NEXT;
callVerb:
    m.step = m.steps + m.step->next;
    if (m.depth)
    {
        const vornCogValue raw = instance->stack[--m.depth];
        if (raw.type == VORNCOG_TYPE_SYMBOL && !m.CallVerb(static_cast<int32_t>(raw.data0))) return;
    }
    VORNCOG_NEXT;
pushPushCallVerb:
    if (m.TooFull(m.OperandA())) VORNCOG_NEXT;
    {
        const int32_t id = static_cast<int32_t>(m.step->x);
        const vornCogValue a = m.OperandA(), b = m.OperandB();
        const vornCogSymbol* symbol = m.step->compute ? SymbolOf(instance, id) : nullptr;
        if (symbol && symbol->value.type == VORNCOG_TYPE_VERB && symbol->value.data0 == m.step->verb) [[likely]]
        {
            const int32_t result = m.step->compute(m.OperandInt(m.step->aType, m.step->a),
                                                   m.OperandInt(m.step->bType, m.step->b));
            m.step += FixedLength(Kind::PushPushCallVerb);
            m.Push(vornCogValue_Int(result));
            VORNCOG_NEXT;
        }
        m.Push(a);
        m.Push(b);
        m.step += FixedLength(Kind::PushPushCallVerb);
        if (!m.CallVerb(id)) return;
    }
    VORNCOG_NEXT;
intVerbAssign:
    if (!m.IntVerbAssignStep(m.step->op)) return;
    VORNCOG_NEXT;
pushFused:
    if (m.TooFull(m.TargetX())) VORNCOG_NEXT;
    {
        // The inner result is a value like any pushed one: a comparison's int reads back as a float.
        const vornCogValue inner = FloatBinary(m.step->op, m.FloatB(), m.FloatC());
        const vornCogValue result = FloatBinary(m.step->op2, m.FloatA(), FloatOf(&inner));
        m.Push(m.TargetX());
        m.Push(result);
    }
    m.step += FixedLength(Kind::PushFused);
    VORNCOG_NEXT;
callNamedVerb:
    if (m.TooFull(m.TargetX())) VORNCOG_NEXT;
    {
        const int32_t id = static_cast<int32_t>(m.step->x);
        m.step += FixedLength(Kind::CallNamedVerb);
        if (!m.CallVerb(id)) return;
    }
    VORNCOG_NEXT;
assign:
    m.step = m.steps + m.step->next;
    if (m.depth)
    {
        const vornCogValue* value = m.Resolve(instance->stack[--m.depth]);
        if (m.depth)
        {
            const vornCogValue& target = instance->stack[--m.depth];
            if (target.type == VORNCOG_TYPE_SYMBOL && value) m.Store(target.data0, *value);
        }
    }
    VORNCOG_NEXT;
assignPush:
    if (m.TooFull(m.TargetX())) VORNCOG_NEXT;
    {
        const vornCogValue a = m.OperandA();
        if (const vornCogValue* value = m.Resolve(a)) m.Store(m.step->x, *value);
    }
    m.step += FixedLength(Kind::AssignPush);
    VORNCOG_NEXT;
binary:
    m.BinaryStep(m.step->op);
    VORNCOG_NEXT;
binaryAssign:
    m.BinaryAssignStep(m.step->op);
    VORNCOG_NEXT;
pushPushBinary:
    m.PushPushBinaryStep(m.step->op);
    VORNCOG_NEXT;
pushPushBinaryBranch:
    m.PushPushBinaryBranchStep(m.step->op);
    VORNCOG_NEXT;
assignPushPushBinary:
    m.AssignPushPushBinaryStep(m.step->op);
    VORNCOG_NEXT;
#define VORNCOG_OP_STEP(name, OP)                                                                          \
    name##_##OP : if (!m.name##Step(std::integral_constant<uint32_t, VORNCOG_OP_##OP>{})) return;          \
    VORNCOG_NEXT;
#define VORNCOG_KIND_STEPS(name) VORNCOG_FLOAT_OPS(VORNCOG_OP_STEP, name)
    VORNCOG_FLOAT_KINDS(VORNCOG_KIND_STEPS)
#undef VORNCOG_KIND_STEPS
#undef VORNCOG_OP_STEP
jmpToBranch:
    // A jump onto a combined test and branch (the top of a loop) takes the branch at once.
    m.step = m.steps + m.step->x;
    goto* handlers[m.step->handler];
jz:
    m.step = m.steps + (IntOf(m.Pop()) == 0 ? m.step->x : m.step->next);
    VORNCOG_NEXT;
jnz:
    m.step = m.steps + (IntOf(m.Pop()) != 0 ? m.step->x : m.step->next);
    VORNCOG_NEXT;
jmp:
    m.step = m.steps + m.step->x;
    VORNCOG_NEXT;
ret:
    m.HandOver(m.step->next);
    Return(instance);
    if (!m.TakeBack()) return;
    VORNCOG_NEXT;
#undef VORNCOG_NEXT
#undef VORNCOG_FLOAT_KINDS
#undef VORNCOG_FLOAT_OPS
}
#undef VORNCOG_INLINE
} // namespace

int vornCogVM_Translate(vornCogScript* script)
{
    if (!script) return 0;
    vornCogVM_FreeTranslation(script);
    if (!script->code || script->codeLength == 0) return 0;
    const size_t size = offsetof(vornCogTranslation, steps) + sizeof(tStep) * script->codeLength;
    auto* translation = static_cast<vornCogTranslation*>(stdCore_host->alloc(size));
    if (!translation) return 0; // the plain executor runs the script
    translation->code = script->code;
    translation->codeLength = script->codeLength;
    tStep* steps = translation->steps;
    for (uint32_t pc = 0; pc < script->codeLength; ++pc)
    {
        tStep& step = steps[pc] = Translate(script->code, script->codeLength, pc);
        const vornCogValue a = Raw(step.aType, step.a), b = Raw(step.bType, step.b), c = Raw(step.cType, step.c);
        step.fa = FloatOf(&a);
        step.fb = FloatOf(&b);
        step.fc = FloatOf(&c);
    }
    for (uint32_t pc = 0; pc < script->codeLength; ++pc)
        if (steps[pc].kind == Kind::Jmp && steps[steps[pc].x].kind == Kind::PushPushBinaryBranch)
        {
            steps[pc].kind = Kind::JmpToBranch;
            steps[pc].count = static_cast<uint8_t>(1 + steps[steps[pc].x].count);
        }
    for (uint32_t pc = 0; pc < script->codeLength; ++pc)
        steps[pc].handler = HandlerOf(steps[pc]);
    script->translation = translation;
    return 1;
}

void vornCogVM_FreeTranslation(vornCogScript* script)
{
    if (!script || !script->translation) return;
    stdCore_host->free(script->translation);
    script->translation = nullptr;
}

vornCogSymbol* vornCogVM_GetSymbol(const vornCogInstance* instance, int32_t id)
{
    return SymbolOf(instance, id);
}

int vornCogVM_GetNesting()
{
    return nesting;
}

int vornCogVM_CanStartHandler(const vornCogInstance* instance)
{
    if (!instance || nesting >= VORNCOG_MAX_NESTING) return 0;
    return instance->execState == VORNCOG_EXEC_STOPPED || instance->callDepth < VORNCOG_CALL_DEPTH;
}

int32_t vornCogVM_RunHandler(vornCogInstance* instance, uint32_t handlerIndex)
{
    if (!instance || !instance->script) return VORNCOG_EXEC_STOPPED;
    const vornCogScript* script = instance->script;
    if (handlerIndex >= script->handlerCount || handlerIndex >= static_cast<uint32_t>(VORNCOG_MAX_HANDLERS))
        return instance->execState;
    const vornCogHandlerEntry& handler = script->handlers[handlerIndex];
    if (handler.codeOffset < 0) return instance->execState;
    // A message that finds every frame taken, or too many handlers running, is dropped rather than
    // allowed to overwrite the interrupted context.
    if (!vornCogVM_CanStartHandler(instance))
    {
        Trace(instance, "Cog %s: Message %d dropped, too many nested messages.\n", instance->name,
              static_cast<int>(handler.message));
        return instance->execState;
    }

    if (instance->execState != VORNCOG_EXEC_STOPPED)
    {
        if (instance->execState == VORNCOG_EXEC_RUNNING) instance->execState = VORNCOG_EXEC_NESTED;
        PushFrame(instance, instance->pc);
    }
    else
        instance->stackDepth = 0;
    instance->pc = static_cast<uint32_t>(handler.codeOffset);
    instance->messageId = handler.message;
    Trace(instance, "Cog %s: execution started.\n", instance->name);
    vornCogVM_Run(instance);
    if (instance->execState == VORNCOG_EXEC_NESTED) instance->execState = VORNCOG_EXEC_RUNNING;
    return instance->execState;
}

int vornCogVM_Run(vornCogInstance* instance)
{
    if (!instance) return 0;
    if (nesting == 0) stepsRun = 0;
    ++nesting;
    instance->execState = VORNCOG_EXEC_RUNNING;
    do
    {
        // The translated steps while pc lies inside the code they were made from and the budget has
        // room for any step; one plain instruction otherwise (a script without them, pc past the end
        // after a jump out of the code, or the last few instructions the budget allows).
        const vornCogTranslation* translation = TranslationOf(instance);
        if (translation && instance->pc < translation->codeLength &&
            stepsRun + MOST_INSTRUCTIONS_A_STEP <= VORNCOG_RUN_BUDGET)
            RunSteps(instance, translation);
        else
        {
            Execute(instance, Fetch(instance));
            ++stepsRun;
        }
        // A script that never returns would hang the game in this loop.
        if (stepsRun > VORNCOG_RUN_BUDGET)
        {
            char text[160];
            stdString_Format(text, sizeof text, "Cog %s: stopped after %u instructions without returning.\n",
                             instance->name, VORNCOG_RUN_BUDGET);
            vornCog_Print(text);
            instance->execState = VORNCOG_EXEC_STOPPED;
            instance->callDepth = 0;
            instance->stackDepth = 0;
        }
    } while (instance->execState == VORNCOG_EXEC_RUNNING);
    --nesting;
    return 1;
}

// Pops and pushes ------------------------------------------------------------------------------------

int vornCogVM_PopRaw(vornCogInstance* instance, vornCogValue* out)
{
    if (!instance || instance->stackDepth == 0) return 0;
    *out = instance->stack[--instance->stackDepth];
    return 1;
}

int vornCogVM_PopValue(vornCogInstance* instance, vornCogValue* out)
{
    const vornCogValue* value = PopResolved(instance);
    if (!value) return 0;
    *out = *value;
    return 1;
}

float vornCogVM_PopFloatSlow(vornCogInstance* instance)
{
    return FloatOf(PopResolved(instance));
}

int32_t vornCogVM_PopIntSlow(vornCogInstance* instance)
{
    return IntOf(PopResolved(instance));
}

int vornCogVM_PopVector(vornCogInstance* instance, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    const vornCogValue* value = PopResolved(instance);
    if (!value || value->type != VORNCOG_TYPE_VECTOR) return 0;
    out[0] = std::bit_cast<float>(value->data0);
    out[1] = std::bit_cast<float>(value->data1);
    out[2] = std::bit_cast<float>(value->data2);
    return 1;
}

const char* vornCogVM_PopString(vornCogInstance* instance)
{
    vornCogValue raw;
    if (!vornCogVM_PopRaw(instance, &raw) || raw.type != VORNCOG_TYPE_SYMBOL) return nullptr;
    const vornCogSymbol* symbol = vornCogVM_GetSymbol(instance, static_cast<int32_t>(raw.data0));
    return symbol ? vornCog_GetStringText(instance, &symbol->value) : nullptr;
}

vornCogInstance* vornCogVM_PopCog(vornCogInstance* instance)
{
    return vornCog_GetInstance(PopIndex(instance));
}

vornThing* vornCogVM_PopThing(vornCogInstance* instance)
{
    return static_cast<vornThing*>(PopHooked(instance, VORNCOG_KIND_THING));
}

vornThing* vornCogVM_PopTemplate(vornCogInstance* instance)
{
    return static_cast<vornThing*>(PopHooked(instance, VORNCOG_KIND_TEMPLATE));
}

vornSound* vornCogVM_PopSound(vornCogInstance* instance)
{
    return static_cast<vornSound*>(PopHooked(instance, VORNCOG_KIND_SOUND));
}

vornSector* vornCogVM_PopSector(vornCogInstance* instance)
{
    return vornSector_GetByIndex(PopIndex(instance));
}

vornSurface* vornCogVM_PopSurface(vornCogInstance* instance)
{
    return vornSurface_GetByIndex(PopIndex(instance));
}

tsMaterial* vornCogVM_PopMaterial(vornCogInstance* instance)
{
    const int32_t index = PopIndex(instance);
    return index < 0 ? nullptr : vornMaterial_GetByIndex(index);
}

void* vornCogVM_PopModel(vornCogInstance* instance)
{
    return PopHooked(instance, VORNCOG_KIND_MODEL);
}

tsKeyframe* vornCogVM_PopKeyframe(vornCogInstance* instance)
{
    return static_cast<tsKeyframe*>(PopHooked(instance, VORNCOG_KIND_KEYFRAME));
}

vornAIClassRecord* vornCogVM_PopAIClass(vornCogInstance* instance)
{
    return static_cast<vornAIClassRecord*>(PopHooked(instance, VORNCOG_KIND_AI));
}

int vornCogVM_PushValue(vornCogInstance* instance, const vornCogValue* value)
{
    if (!instance || !value) return 0;
    // A full stack keeps the most recent values: the bottom one goes.
    if (instance->stackDepth >= static_cast<uint32_t>(VORNCOG_STACK_SIZE))
    {
        std::memmove(instance->stack, instance->stack + 1, (VORNCOG_STACK_SIZE - 1) * sizeof(vornCogValue));
        instance->stackDepth = VORNCOG_STACK_SIZE - 1;
    }
    vornCogVM_Put(&instance->stack[instance->stackDepth++], *value);
    return static_cast<int>(instance->stackDepth);
}

int vornCogVM_PushVector(vornCogInstance* instance, const float vector[3])
{
    const vornCogValue v = vornCogValue_Vector(vector[0], vector[1], vector[2]);
    return vornCogVM_PushValue(instance, &v);
}

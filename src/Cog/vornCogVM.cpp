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
uint32_t steps = 0; // instructions run since the outermost run began

void Trace(const vornCogInstance* instance, const char* format, auto... args)
{
    if (!(instance->flags & VORNCOG_FLAG_TRACE)) return;
    char text[256];
    stdString_Format(text, sizeof text, format, args...);
    vornCog_Print(text);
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

bool Resolve(const vornCogInstance* instance, const vornCogValue& raw, vornCogValue* out)
{
    if (raw.type != VORNCOG_TYPE_SYMBOL)
    {
        *out = raw;
        return true;
    }
    const vornCogSymbol* symbol = vornCogVM_GetSymbol(instance, static_cast<int32_t>(raw.data0));
    if (!symbol) return false;
    *out = symbol->value;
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

void Assign(vornCogInstance* instance)
{
    vornCogValue raw;
    if (!vornCogVM_PopRaw(instance, &raw)) return;
    vornCogValue value;
    const bool resolved = Resolve(instance, raw, &value);
    vornCogValue target;
    if (!vornCogVM_PopRaw(instance, &target) || target.type != VORNCOG_TYPE_SYMBOL || !resolved) return;
    const int32_t id = static_cast<int32_t>(target.data0);
    // Verbs and message names of the global table are the program's, not the script's.
    if (id >= VORNCOG_GLOBAL_ID_BASE && !vornCog_IsGlobalWritable(id)) return;
    vornCogSymbol* symbol = vornCogVM_GetSymbol(instance, id);
    if (symbol) symbol->value = value;
}

void CallVerb(vornCogInstance* instance)
{
    vornCogValue raw;
    if (!vornCogVM_PopRaw(instance, &raw) || raw.type != VORNCOG_TYPE_SYMBOL) return;
    const vornCogSymbol* symbol = vornCogVM_GetSymbol(instance, static_cast<int32_t>(raw.data0));
    if (!symbol || symbol->value.type != VORNCOG_TYPE_VERB) return;
    const vornCogVerbFn verb = vornCog_GetVerb(symbol->value.data0);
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

void Compare(vornCogInstance* instance, uint32_t op)
{
    const float b = vornCogVM_PopFloat(instance);
    const float a = vornCogVM_PopFloat(instance);
    bool result = false;
    switch (op)
    {
    case VORNCOG_OP_GT: result = a > b; break;
    case VORNCOG_OP_LT: result = a < b; break;
    case VORNCOG_OP_EQ: result = a == b; break;
    case VORNCOG_OP_LE: result = a <= b; break;
    default: result = a >= b; break;
    }
    vornCogVM_PushInt(instance, result ? 1 : 0);
}

void IntOperation(vornCogInstance* instance, uint32_t op)
{
    const int32_t b = vornCogVM_PopInt(instance);
    const int32_t a = vornCogVM_PopInt(instance);
    int32_t result = 0;
    switch (op)
    {
    case VORNCOG_OP_AND: result = a != 0 && b != 0; break;
    case VORNCOG_OP_OR: result = a != 0 || b != 0; break;
    case VORNCOG_OP_NE: result = a != b; break;
    case VORNCOG_OP_BITAND: result = a & b; break;
    case VORNCOG_OP_BITOR: result = a | b; break;
    default: result = a ^ b; break;
    }
    vornCogVM_PushInt(instance, result);
}

void FloatOperation(vornCogInstance* instance, uint32_t op)
{
    const float b = vornCogVM_PopFloat(instance);
    const float a = vornCogVM_PopFloat(instance);
    float result = 0.0f;
    switch (op)
    {
    case VORNCOG_OP_ADD: result = a + b; break;
    case VORNCOG_OP_SUB: result = a - b; break;
    case VORNCOG_OP_MUL: result = a * b; break;
    case VORNCOG_OP_DIV: result = b == 0.0f ? 0.0f : a / b; break;
    default: result = std::fmod(a, b); break; // NaN for a zero divisor
    }
    vornCogVM_PushFloat(instance, result);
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
        FloatOperation(instance, op);
        break;
    case VORNCOG_OP_NOT:
        vornCogVM_PushInt(instance, vornCogVM_PopInt(instance) == 0 ? 1 : 0);
        break;
    case VORNCOG_OP_NEG:
        vornCogVM_PushFloat(instance, -vornCogVM_PopFloat(instance));
        break;
    case VORNCOG_OP_GT:
    case VORNCOG_OP_LT:
    case VORNCOG_OP_EQ:
    case VORNCOG_OP_LE:
    case VORNCOG_OP_GE:
        Compare(instance, op);
        break;
    case VORNCOG_OP_AND:
    case VORNCOG_OP_OR:
    case VORNCOG_OP_NE:
    case VORNCOG_OP_BITAND:
    case VORNCOG_OP_BITOR:
    case VORNCOG_OP_BITXOR:
        IntOperation(instance, op);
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
} // namespace

vornCogSymbol* vornCogVM_GetSymbol(const vornCogInstance* instance, int32_t id)
{
    if (id < 0) return nullptr;
    return vornCogParse_GetSymbol(instance ? instance->symbols : nullptr, id);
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
    if (nesting == 0) steps = 0;
    ++nesting;
    instance->execState = VORNCOG_EXEC_RUNNING;
    do
    {
        Execute(instance, Fetch(instance));
        // A script that never returns would hang the game in this loop.
        if (++steps > VORNCOG_RUN_BUDGET)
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
    vornCogValue raw;
    if (!vornCogVM_PopRaw(instance, &raw)) return 0;
    vornCogValue value;
    if (!Resolve(instance, raw, &value)) return 0;
    *out = value;
    return 1;
}

float vornCogVM_PopFloat(vornCogInstance* instance)
{
    vornCogValue value;
    if (!vornCogVM_PopValue(instance, &value)) return 0.0f;
    if (value.type == VORNCOG_TYPE_FLEX) return vornCogValue_GetFlex(value);
    if (value.type == VORNCOG_TYPE_INT) return static_cast<float>(vornCogValue_GetInt(value));
    return 0.0f;
}

int32_t vornCogVM_PopInt(vornCogInstance* instance)
{
    vornCogValue value;
    if (!vornCogVM_PopValue(instance, &value)) return -1;
    if (value.type == VORNCOG_TYPE_INT) return vornCogValue_GetInt(value);
    if (value.type == VORNCOG_TYPE_FLEX) return floorToInt(vornCogValue_GetFlex(value));
    return -1;
}

int vornCogVM_PopVector(vornCogInstance* instance, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    vornCogValue value;
    if (!vornCogVM_PopValue(instance, &value) || value.type != VORNCOG_TYPE_VECTOR) return 0;
    out[0] = std::bit_cast<float>(value.data0);
    out[1] = std::bit_cast<float>(value.data1);
    out[2] = std::bit_cast<float>(value.data2);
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
    instance->stack[instance->stackDepth++] = *value;
    return static_cast<int>(instance->stackDepth);
}

int vornCogVM_PushInt(vornCogInstance* instance, int32_t value)
{
    const vornCogValue v = vornCogValue_Int(value);
    return vornCogVM_PushValue(instance, &v);
}

int vornCogVM_PushFloat(vornCogInstance* instance, float value)
{
    const vornCogValue v = vornCogValue_Flex(value);
    return vornCogVM_PushValue(instance, &v);
}

int vornCogVM_PushVector(vornCogInstance* instance, const float vector[3])
{
    const vornCogValue v = vornCogValue_Vector(vector[0], vector[1], vector[2]);
    return vornCogVM_PushValue(instance, &v);
}

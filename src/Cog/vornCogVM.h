#pragma once
// The script virtual machine: the instruction set (one word holding the opcode, then its operand
// words) that the compiler emits and the disassembler prints, the interpreter that runs it for one
// instance at a time, and the typed pops and pushes through which verbs take arguments and give
// results. A wrong or missing argument never stops a script: the pops return failure values.

#include "vornCogTypes.h"

#include "stdFloat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct tsKeyframe;
struct tsMaterial;
struct vornAIClassRecord;
struct vornSector;
struct vornSound;
struct vornSurface;

constexpr uint32_t VORNCOG_OP_NOP = 0;
constexpr uint32_t VORNCOG_OP_PUSHINT = 1;    // int
constexpr uint32_t VORNCOG_OP_PUSHFLEX = 2;   // float bits
constexpr uint32_t VORNCOG_OP_PUSHSYMBOL = 3; // symbol id
constexpr uint32_t VORNCOG_OP_INDEX = 4;
constexpr uint32_t VORNCOG_OP_CALLVERB = 5;
constexpr uint32_t VORNCOG_OP_ASSIGN = 6;
constexpr uint32_t VORNCOG_OP_PUSHVECTOR = 7; // three float words
constexpr uint32_t VORNCOG_OP_ADD = 8;
constexpr uint32_t VORNCOG_OP_SUB = 9;
constexpr uint32_t VORNCOG_OP_MUL = 10;
constexpr uint32_t VORNCOG_OP_DIV = 11;
constexpr uint32_t VORNCOG_OP_MOD = 12;
constexpr uint32_t VORNCOG_OP_NOT = 13;
constexpr uint32_t VORNCOG_OP_NEG = 14;
constexpr uint32_t VORNCOG_OP_GT = 15;
constexpr uint32_t VORNCOG_OP_LT = 16;
constexpr uint32_t VORNCOG_OP_EQ = 17;
constexpr uint32_t VORNCOG_OP_LE = 18;
constexpr uint32_t VORNCOG_OP_GE = 19;
constexpr uint32_t VORNCOG_OP_AND = 20;
constexpr uint32_t VORNCOG_OP_OR = 21;
constexpr uint32_t VORNCOG_OP_NE = 22;
constexpr uint32_t VORNCOG_OP_BITAND = 23;
constexpr uint32_t VORNCOG_OP_BITOR = 24;
constexpr uint32_t VORNCOG_OP_BITXOR = 25;
constexpr uint32_t VORNCOG_OP_JZ = 26;  // target
constexpr uint32_t VORNCOG_OP_JNZ = 27; // target
constexpr uint32_t VORNCOG_OP_JMP = 28; // target
constexpr uint32_t VORNCOG_OP_RET = 29;
// 30 has no name: like every opcode above VORNCOG_OP_CALL it pops two values and pushes nothing.
constexpr uint32_t VORNCOG_OP_CALL = 31; // target
constexpr uint32_t VORNCOG_NUM_OPCODES = 32;

// How an opcode's operand words are read.
constexpr int VORNCOG_OPERAND_NONE = 0;
constexpr int VORNCOG_OPERAND_INT = 1;
constexpr int VORNCOG_OPERAND_FLEX = 2;
constexpr int VORNCOG_OPERAND_SYMBOL = 3;
constexpr int VORNCOG_OPERAND_VECTOR = 4;
constexpr int VORNCOG_OPERAND_TARGET = 5;

struct vornCogOpcodeInfo
{
    const char* name; // lower case, without the prefix; null for the unnamed 30
    int operandWords;
    int operandKind;
};

// The entry of an opcode; every opcode at or above VORNCOG_NUM_OPCODES shares the entry of 30.
const vornCogOpcodeInfo* vornCogVM_GetOpcodeInfo(uint32_t opcode);

// Number of words the instruction at pc takes (the opcode and its operands); 0 when pc is past the end.
uint32_t vornCogVM_InstructionLength(const uint32_t* code, uint32_t codeLength, uint32_t pc);

// The shortest decimal text that reads back as the same float ("2.5", "0.1", "1e+10").
void vornCogVM_FormatFlex(float value, char* text, size_t size);

// Copies text for a listing line: bytes below 32 and 127 become "\xNN", everything else (backslashes
// included) stays as written. Cut to size - 1 characters and terminated.
void vornCogVM_EscapeText(const char* text, char* out, size_t size);

// Writes one instruction as text ("pushint 5", "pushsymbol 3 (door)", "jz 12", "op30") into text and
// returns the pc of the next instruction. Symbol operands are named through symbols (the script's
// table; ids of the global table are named through the global table) when it is given. An instruction
// whose operands run past the end is printed with "<truncated>" and the end is returned.
uint32_t vornCogVM_Disassemble(const uint32_t* code, uint32_t codeLength, uint32_t pc,
                               const vornCogSymbolTable* symbols, char* text, size_t size);

// Running ------------------------------------------------------------------------------------------

// Makes the script's step table from its code, once when it is loaded, so that the running loop
// checks nothing per word that the table has checked; 0 when there is no code or no memory, and the
// script then runs word by word. A script whose code is replaced afterwards runs the new words plainly.
int vornCogVM_Translate(vornCogScript* script);
void vornCogVM_FreeTranslation(vornCogScript* script);


// 1 when a handler may start on the instance now: it has a free call frame (or is idle) and fewer
// than VORNCOG_MAX_NESTING handlers are running.
int vornCogVM_CanStartHandler(const vornCogInstance* instance);
// Starts the script's handler with that index (a busy instance saves its context in a call frame
// first) and runs it; returns the exec state it is left in. A handler whose label was never placed,
// or one that cannot start (see above), does nothing.
int32_t vornCogVM_RunHandler(vornCogInstance* instance, uint32_t handlerIndex);
// The instructions one delivery may run (the handler and every handler it starts in turn): far more
// than any script needs in a frame, so only a script that loops for ever reaches it.
constexpr uint32_t VORNCOG_RUN_BUDGET = 4000000;
// Runs from pc while the exec state stays running; 1. A run that goes past VORNCOG_RUN_BUDGET stops
// its instance (its stack and frames dropped) with a console message naming the script.
int vornCogVM_Run(vornCogInstance* instance);
// Handlers running right now, over all instances.
int vornCogVM_GetNesting();

// Typed pops and pushes -------------------------------------------------------------------------------

// The top value resolved (a symbol reference becomes the symbol's value). 0 and nothing written on an
// empty stack or for a reference to no symbol.
int vornCogVM_PopValue(vornCogInstance* instance, vornCogValue* out);
// The top value as it stands, unresolved; 0 on an empty stack.
int vornCogVM_PopRaw(vornCogInstance* instance, vornCogValue* out);
inline float vornCogVM_PopFloat(vornCogInstance* instance);   // 0.0 unless an int or a flex
inline int32_t vornCogVM_PopInt(vornCogInstance* instance); // a flex rounded toward minus infinity; -1 unless a number
// 1 and the vector, else 0 and the zero vector.
int vornCogVM_PopVector(vornCogInstance* instance, float out[3]);
// The text of a symbol holding a string; it belongs to its script. Null otherwise.
const char* vornCogVM_PopString(vornCogInstance* instance);
vornCogInstance* vornCogVM_PopCog(vornCogInstance* instance);
vornThing* vornCogVM_PopThing(vornCogInstance* instance);
vornThing* vornCogVM_PopTemplate(vornCogInstance* instance);
vornSound* vornCogVM_PopSound(vornCogInstance* instance);
vornSector* vornCogVM_PopSector(vornCogInstance* instance);
vornSurface* vornCogVM_PopSurface(vornCogInstance* instance);
tsMaterial* vornCogVM_PopMaterial(vornCogInstance* instance);
void* vornCogVM_PopModel(vornCogInstance* instance);
tsKeyframe* vornCogVM_PopKeyframe(vornCogInstance* instance);
vornAIClassRecord* vornCogVM_PopAIClass(vornCogInstance* instance);

// A push onto a full stack drops the bottom value first. The pushes return the new depth.
int vornCogVM_PushValue(vornCogInstance* instance, const vornCogValue* value);
inline int vornCogVM_PushInt(vornCogInstance* instance, int32_t value);
inline int vornCogVM_PushFloat(vornCogInstance* instance, float value);
int vornCogVM_PushVector(vornCogInstance* instance, const float vector[3]);

// The symbol a reference id names for the instance (its own copy below VORNCOG_GLOBAL_ID_BASE, the
// global table from there on), or null.
vornCogSymbol* vornCogVM_GetSymbol(const vornCogInstance* instance, int32_t id);

// Every verb pops and pushes through these, so their usual case is inline: a number on top, or a
// reference to a number in the instance's own table, and a stack with room. The rest goes out of line.
float vornCogVM_PopFloatSlow(vornCogInstance* instance);
int32_t vornCogVM_PopIntSlow(vornCogInstance* instance);

// Writes a value as two 8-byte halves, the way a value is copied: a half read back soon after (the
// loop resolves what it has just pushed) then comes straight from the store instead of waiting for
// two narrower stores to reach the cache.
inline void vornCogVM_Put(vornCogValue* slot, const vornCogValue& value)
{
    const uint64_t low = static_cast<uint32_t>(value.type) | static_cast<uint64_t>(value.data0) << 32;
    const uint64_t high = value.data1 | static_cast<uint64_t>(value.data2) << 32;
    std::memcpy(reinterpret_cast<unsigned char*>(slot), &low, sizeof low);
    std::memcpy(reinterpret_cast<unsigned char*>(slot) + sizeof low, &high, sizeof high);
}

// A flex rounded toward minus infinity, as floorToInt rounds it, without the trip through double. At or
// above zero truncation is the floor; below it the truncated value is exact in a float (below 2^24
// every whole number is, above it x is whole already), so the comparison that corrects it loses nothing.
inline int32_t vornCogVM_FlexToInt(float x)
{
    if (x >= 0.0f) [[likely]]
        return x < 2147483648.0f ? static_cast<int32_t>(x) : STDFLOAT_INDEFINITE;
    if (!(x >= -2147483648.0f)) return STDFLOAT_INDEFINITE; // NaN too
    const int32_t t = static_cast<int32_t>(x);
    return t - static_cast<int32_t>(x < static_cast<float>(t));
}

// The top value when it is a number or refers to one in the instance's own table; null otherwise.
inline const vornCogValue* vornCogVM_TopNumber(const vornCogInstance* instance)
{
    if (!instance || instance->stackDepth == 0) return nullptr;
    const vornCogValue* top = &instance->stack[instance->stackDepth - 1];
    if (top->type == VORNCOG_TYPE_SYMBOL)
    {
        const vornCogSymbolTable* table = instance->symbols;
        const uint32_t id = top->data0;
        if (!table || id >= table->count || id >= static_cast<uint32_t>(VORNCOG_GLOBAL_ID_BASE)) return nullptr;
        top = &table->entries[id].value;
    }
    return top->type == VORNCOG_TYPE_INT || top->type == VORNCOG_TYPE_FLEX ? top : nullptr;
}

inline float vornCogVM_PopFloat(vornCogInstance* instance)
{
    const vornCogValue* top = vornCogVM_TopNumber(instance);
    if (!top) return vornCogVM_PopFloatSlow(instance);
    --instance->stackDepth;
    return top->type == VORNCOG_TYPE_FLEX ? vornCogValue_GetFlex(*top)
                                          : static_cast<float>(vornCogValue_GetInt(*top));
}

inline int32_t vornCogVM_PopInt(vornCogInstance* instance)
{
    const vornCogValue* top = vornCogVM_TopNumber(instance);
    if (!top) return vornCogVM_PopIntSlow(instance);
    --instance->stackDepth;
    return top->type == VORNCOG_TYPE_INT ? vornCogValue_GetInt(*top) : vornCogVM_FlexToInt(vornCogValue_GetFlex(*top));
}

inline int vornCogVM_PushInt(vornCogInstance* instance, int32_t value)
{
    if (!instance || instance->stackDepth >= static_cast<uint32_t>(VORNCOG_STACK_SIZE))
    {
        const vornCogValue v = vornCogValue_Int(value);
        return vornCogVM_PushValue(instance, &v);
    }
    vornCogVM_Put(&instance->stack[instance->stackDepth], vornCogValue_Int(value));
    return static_cast<int>(++instance->stackDepth);
}

inline int vornCogVM_PushFloat(vornCogInstance* instance, float value)
{
    if (!instance || instance->stackDepth >= static_cast<uint32_t>(VORNCOG_STACK_SIZE))
    {
        const vornCogValue v = vornCogValue_Flex(value);
        return vornCogVM_PushValue(instance, &v);
    }
    vornCogVM_Put(&instance->stack[instance->stackDepth], vornCogValue_Flex(value));
    return static_cast<int>(++instance->stackDepth);
}

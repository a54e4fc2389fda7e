#include "vornCogVM.h"

#include "vornCogParse.h"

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

// Appends to a bounded buffer, keeping it terminated; a full buffer simply stops growing.
void Append(char* text, size_t size, size_t& used, const char* format, auto... args)
{
    if (used + 1 >= size) return;
    const int n = std::snprintf(text + used, size - used, format, args...);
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

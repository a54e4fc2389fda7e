#include "cogTest.h"

#include <bit>
#include <string>

namespace
{
TEST(CogOpcodesTest, TableOfNamesAndOperands)
{
    const struct
    {
        uint32_t opcode;
        const char* name;
        int words;
    } table[] = {
        {VORNCOG_OP_NOP, "nop", 0},
        {VORNCOG_OP_PUSHINT, "pushint", 1},
        {VORNCOG_OP_PUSHFLEX, "pushflex", 1},
        {VORNCOG_OP_PUSHSYMBOL, "pushsymbol", 1},
        {VORNCOG_OP_INDEX, "index", 0},
        {VORNCOG_OP_CALLVERB, "callverb", 0},
        {VORNCOG_OP_ASSIGN, "assign", 0},
        {VORNCOG_OP_PUSHVECTOR, "pushvector", 3},
        {VORNCOG_OP_ADD, "add", 0},
        {VORNCOG_OP_SUB, "sub", 0},
        {VORNCOG_OP_MUL, "mul", 0},
        {VORNCOG_OP_DIV, "div", 0},
        {VORNCOG_OP_MOD, "mod", 0},
        {VORNCOG_OP_NOT, "not", 0},
        {VORNCOG_OP_NEG, "neg", 0},
        {VORNCOG_OP_GT, "gt", 0},
        {VORNCOG_OP_LT, "lt", 0},
        {VORNCOG_OP_EQ, "eq", 0},
        {VORNCOG_OP_LE, "le", 0},
        {VORNCOG_OP_GE, "ge", 0},
        {VORNCOG_OP_AND, "and", 0},
        {VORNCOG_OP_OR, "or", 0},
        {VORNCOG_OP_NE, "ne", 0},
        {VORNCOG_OP_BITAND, "bitand", 0},
        {VORNCOG_OP_BITOR, "bitor", 0},
        {VORNCOG_OP_BITXOR, "bitxor", 0},
        {VORNCOG_OP_JZ, "jz", 1},
        {VORNCOG_OP_JNZ, "jnz", 1},
        {VORNCOG_OP_JMP, "jmp", 1},
        {VORNCOG_OP_RET, "ret", 0},
        {30, nullptr, 0},
        {VORNCOG_OP_CALL, "call", 1},
    };
    ASSERT_EQ(std::size(table), VORNCOG_NUM_OPCODES);
    for (uint32_t i = 0; i < std::size(table); ++i)
    {
        EXPECT_EQ(table[i].opcode, i);
        const vornCogOpcodeInfo* info = vornCogVM_GetOpcodeInfo(i);
        if (table[i].name)
            EXPECT_STREQ(info->name, table[i].name);
        else
            EXPECT_EQ(info->name, nullptr);
        EXPECT_EQ(info->operandWords, table[i].words) << i;
    }
    EXPECT_EQ(vornCogVM_GetOpcodeInfo(32), vornCogVM_GetOpcodeInfo(30));
    EXPECT_EQ(vornCogVM_GetOpcodeInfo(0xFFFFFFFF), vornCogVM_GetOpcodeInfo(30));
}

std::string Disassemble(const std::vector<uint32_t>& code, const vornCogSymbolTable* symbols = nullptr)
{
    std::string text;
    for (uint32_t pc = 0; pc < code.size();)
    {
        char line[128];
        const uint32_t next = vornCogVM_Disassemble(code.data(), static_cast<uint32_t>(code.size()), pc,
                                                    symbols, line, sizeof line);
        EXPECT_GT(next, pc);
        EXPECT_EQ(next - pc ==
                          vornCogVM_InstructionLength(code.data(), static_cast<uint32_t>(code.size()), pc) ||
                      next == code.size(),
                  true);
        text += (text.empty() ? "" : "; ") + std::string(line);
        pc = next;
    }
    return text;
}

TEST(CogOpcodesTest, DisassemblerReadsEveryOperandKind)
{
    const uint32_t half = std::bit_cast<uint32_t>(0.5f);
    EXPECT_EQ(
        Disassemble({1, 0xFFFFFFFF, 2, half, 3, 7, 7, half, std::bit_cast<uint32_t>(-2.0f),
                     std::bit_cast<uint32_t>(1e10f), 26, 3, 31, 0xFFFFFFFF, 30, 99, 29}),
        "pushint -1; pushflex 0.5; pushsymbol 7; pushvector (0.5 -2 1e+10); jz 3; call -1; op30; op99; ret");
    // Operands that run past the end.
    EXPECT_EQ(Disassemble({7, 0, 0}), "pushvector <truncated>");
    EXPECT_EQ(Disassemble({29, 1}), "ret; pushint <truncated>");
    char line[8];
    EXPECT_EQ(vornCogVM_Disassemble(nullptr, 5, 0, nullptr, line, sizeof line), 5u);
    EXPECT_STREQ(line, "");
    // A small buffer cuts the text and stays terminated.
    const uint32_t code[] = {3, 300};
    EXPECT_EQ(vornCogVM_Disassemble(code, 2, 0, nullptr, line, sizeof line), 2u);
    EXPECT_STREQ(line, "pushsym");
}

TEST(CogOpcodesTest, FlexTextsReadBackExactly)
{
    for (float value : {0.0f, -0.0f, 0.1f, 1.0f / 3.0f, 2.5f, 1e-30f, 3.4028235e38f, 16777217.0f, -7.125f})
    {
        char text[32];
        vornCogVM_FormatFlex(value, text, sizeof text);
        EXPECT_EQ(std::bit_cast<uint32_t>(std::strtof(text, nullptr)), std::bit_cast<uint32_t>(value))
            << text;
    }
    char text[32];
    vornCogVM_FormatFlex(0.1f, text, sizeof text);
    EXPECT_STREQ(text, "0.1");
}

class CogDisassemblyTest : public CogTest
{
};

TEST_F(CogDisassemblyTest, SymbolOperandsAreNamedThroughTheTables)
{
    const vornCogScript* script = CompileCode("a = \"s\"; global2 = a;");
    ASSERT_NE(script, nullptr);
    const vornCogSymbol* global2 = vornCogParse_FindSymbol(vornCog_globalTable, "global2");
    EXPECT_EQ(Disassembly(script), "pushsymbol 0 (a); pushsymbol 1 (\"s\"); assign; pushsymbol " +
                                       std::to_string(global2->id) +
                                       " (global2); pushsymbol 0 (a); assign; ret");
}
} // namespace

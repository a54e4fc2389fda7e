#include "cogTest.h"

#include <bit>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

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

#include "cogWorld.h"

namespace
{
vornCogValue saved; // a global symbol's value while a test has swapped it

class CogMachineTest : public CogWorldTest
{
protected:
    // Runs code as a startup handler of a fresh level instance; the console output.
    std::string Run(const std::string& code, const std::string& declarations = "")
    {
        Take();
        ResetLevel();
        vornCogInstance* instance =
            Make("symbols\nmessage startup\n" + declarations + "end\ncode\nstartup:\n" + code + "\nreturn;\nend\n",
                 "run" + std::to_string(++made) + ".cog");
        if (!instance) return "did not compile: " + TestHost::errors;
        vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        return Take();
    }
    // How a startup handler ends, run by the translated steps or word by word: its output, then pc,
    // state, stack and symbols as words. `patch` may change the compiled words first.
    struct tEnd
    {
        std::string output;
        std::vector<uint32_t> words;
    };
    tEnd End(const std::string& code, bool translated, void (*patch)(vornCogScript*) = nullptr,
             const std::string& declarations = "")
    {
        Take();
        ResetLevel();
        vornCogInstance* instance =
            Make(std::string("symbols\nmessage startup\nflex a local\nflex b local\nint n local\nvector v local\n") +
                     declarations + "end\ncode\nstartup:\n" + code + "\nreturn;\nend\n",
                 "same" + std::to_string(++made) + ".cog");
        EXPECT_NE(instance, nullptr) << code;
        if (!instance) return {};
        if (patch)
        {
            patch(instance->script);
            vornCogVM_Translate(instance->script);
        }
        EXPECT_NE(instance->script->translation, nullptr);
        if (!translated) vornCogVM_FreeTranslation(instance->script);
        if (beforeRun) beforeRun();
        vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        if (afterRun) afterRun();
        tEnd end{Take(), {instance->pc, static_cast<uint32_t>(instance->execState), instance->stackDepth}};
        for (uint32_t i = 0; i < instance->stackDepth; ++i)
            end.words.insert(end.words.end(), {static_cast<uint32_t>(instance->stack[i].type), instance->stack[i].data0,
                                               instance->stack[i].data1, instance->stack[i].data2});
        for (uint32_t i = 0; i < instance->symbols->count; ++i)
        {
            const vornCogValue& value = instance->symbols->entries[i].value;
            end.words.insert(end.words.end(), {static_cast<uint32_t>(value.type), value.data0, value.data1, value.data2});
        }
        return end;
    }
    int made = 0;
    void (*beforeRun)() = nullptr; // after the script is made and translated
    void (*afterRun)() = nullptr;
};

TEST_F(CogMachineTest, OperatorsPopsAndFailureValues)
{
    const struct
    {
        const char* code;
        const char* output;
    } cases[] = {
        {"printflex(7 / 2);", "3.500000"},
        {"printflex(7 / 0);", "0.000000"},
        {"printint(1 % 0 == 1 % 0);", "0"}, // not a number
        {"printflex(-7 % 3);", "-1.000000"},
        {"printflex(7.5 % -2);", "1.500000"},
        {"printflex(2 - 5 * 3);", "-13.000000"},
        {"printflex(-(2));", "-2.000000"},
        {"printint(1.5 < 1.7);", "1"},
        {"printint(1.7 > 1.5);", "1"},
        {"printint(1.5 <= 1.5);", "1"},
        {"printint(1.4 >= 1.5);", "0"},
        {"printint(1.5 == 1.7);", "0"},
        {"printint(2 == 2.0);", "1"},
        {"printint(1.5 != 1.7);", "0"}, // both floor to 1
        {"printint(0.5 != 0);", "0"},
        {"printint(-0.5 != 0);", "1"}, // floors to -1
        {"printint(!0);", "1"},
        {"printint(!2.5);", "0"},
        {"printint(2 && 0.5);", "0"},
        {"printint(0 || 3);", "1"},
        {"printint(0 || 1);", "1"},
        {"printint(1 || 0);", "1"},
        {"printint(0 || 0);", "0"},
        {"printint(-1 || 0);", "1"},
        {"printint(1 && 1);", "1"},
        {"printint(-1 && 1);", "1"},
        {"printint(1 && 0);", "0"},
        {"printint(6 & 3);", "2"},
        {"printint(6 | 3);", "7"},
        {"printint(6 ^ 3);", "5"},
        {"printint(2.7 & 255);", "2"},
        {"printint(-0.5 & 255);", "255"},
        {"printint('1 2 3' & 7);", "7"},         // a vector pops as int -1
        {"printflex('1 2 3' + 1);", "1.000000"}, // and as flex 0
        {"printint();", "-1"},                   // an empty stack
        {"printflex();", "0.000000"},
        {"printvector();", "Bad vector"},
        {"printint(undeclared);", "0"},
        // An assignment leaves nothing behind: the outer one of a chain stores nothing, and the
        // inner target (with the call in its index) is evaluated once.
        {"a = b = 3; printflex(a + b);", "3.000000"},
        {"a = x[1] = 5; printflex(a + x + y + z);", "5.000000"},
        {"a = x[printint(1)] = 5;", "1"},
        {"x[2] = 5; printflex(z);", "5.000000"},
        {"x[-2] = 5; x[3] = 5; printflex(x[-2] + x[3] + y + z);", "0.000000"},
        {"user3 = 1; printint(user3);", "30"}, // message names of the global table are not the script's
        {"global0[-1] = 5; printint(trigger);", "40"},
        {"global0[15] = 5; global0[16] = 6; printflex(global15 + global0[16]);", "5.000000"},
        {"sleep = 1; printint(1); sleep(0); printint(2);", "1"}, // verbs too; the sleep still sleeps
        {"if (1) printint(1); else printint(2);", "1"},
        {"if (-1) printint(1); else printint(2);", "1"}, // any value but 0 is true
        {"if (-0.5) printint(1); else printint(2);", "1"},
        {"if (0.5) printint(1); else printint(2);", "2"}, // floors to 0
        {"i = -3; do i = i + 1; while (i); printflex(i);", "0.000000"},
        {"i = 3; do i = i - 1; while (i); printflex(i);", "0.000000"},
        {"i = 0; do i = i + 1; while (i < 4); printflex(i);", "4.000000"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.code, c.code[0] == 'x' ? "flex x local\nflex y local\nflex z local\n" : ""), c.output)
            << c.code;
    }
}

// The step table made at load runs some instruction sequences as one step; whatever the code, the
// instance must end exactly as the word-by-word executor leaves it: output, symbols, stack and pc.
TEST_F(CogMachineTest, TranslatedStepsEndAsTheWordByWordRun)
{
    std::string fill; // values nobody consumes, leaving the stack nearly full
    for (int i = 0; i < 61; ++i)
        fill += std::to_string(i) + "; ";
    const std::string cases[] = {
        "a = 2; b = a * 3 + 1; n = 0; while (n < 5) { a = a + b / 2; n = n + 1; } printflex(a);",
        "n = 0; for (a = 0; a < 3; a = a + 1) n = n | bitset(n, 4); printint(n);",
        "a = 1.5; if (a != 1) printint(7); else printint(8); if (a == 1.5 && b < 1) printint(9);",
        "v = '1 2 3'; v = VectorScale(v, 2); printvector(v); a = VectorLen(v);",
        "n = 9; global3 = n - 1; a = global3 % 5; b = user0 = 4; printflex(a);",
        fill + "a = 5; b = a + 1; n = b - a; printint(n);",
        fill + "1; a = a + 1; b = 2 * 3; if (b > 1) printflex(b);",
        fill + "2; 3; a = 7; b = a * a; printflex(b); x[1] = 2;",
        fill + "2; 3; n = bitset(n, 4) + n; a = n * 2 - b; printint(n);",
        "a = -2.5; b = 14.75; n = bitclear(b, a + 9) + bittest(a, 255) * 100 + bitset(v, 1) * 10000;"
        "printint(n);",
        fill + "1; 2; n = bitclear(bitset(1, 6), 4); 3; a = bittest(n, 2.5); printint(n);",
        "while (1) { a = a + 1; if (a > 3) return; }",
        "n = 3; call sub; printint(n); return; sub: n = n * 2; return;",
    };
    for (const std::string& code : cases)
    {
        const tEnd ends[2] = {End(code, false), End(code, true)};
        EXPECT_EQ(ends[1].output, ends[0].output) << code;
        EXPECT_EQ(ends[1].words, ends[0].words) << code;
        EXPECT_FALSE(ends[1].output.empty() && code.find("print") != std::string::npos) << code;
    }
}

// The longer combined steps (an assignment's target with a three-operand expression; a verb of two
// pushed arguments) and the delivery's budget: whatever the operands and the stack, and wherever the
// budget runs out, the run ends as word by word. Each row is run both ways; the budget rows check that
// the run stopped there.
TEST_F(CogMachineTest, CombinedStepsGiveThePlainStepsResultsAndErrors)
{
    auto fill = [](int count)
    {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += std::to_string(i) + "; ";
        return values;
    };
    const struct
    {
        std::string code;
        const char* declarations;
        bool stopped; // by the budget
    } cases[] = {
        // Every operation inside and outside, numbers and symbols of each type.
        {"n = 3; a = 1.5; b = a + n * 2; printflex(b); b = a - n / 4; printflex(b); b = a * b - n;", "", false},
        {"n = 7; a = 2; b = n - a % 3; a = n / a + a; b = b + (n < a); a = a == n >= 7; printflex(a + b);", "", false},
        {"n = 5; a = 2.5; b = a <= n + 1; a = n > a - 4; b = b + a != 0; n = n + a * a; printint(n);", "", false},
        {"v = '1 2 3'; a = v + v * 2; b = 3 + v / 2; printflex(a + b);", "", false},
        {"global3 = 4; global4 = global3 + global3 * 2; a = global4 - global3 / 8; printflex(a);", "", false},
        {"user0 = 1 + 2 * 3; sleep = 2 + 1 * 4; printint(user0 + 0 * 1);", "", false},
        // Division and remainder by zero.
        {"n = 2; a = n + 1 / 0; b = a - n % 0; printflex(a); printint(b == b);", "", false},
        {"a = 1 + 0 / 0; b = 0 % 0 + 1; printflex(a); printflex(b);", "", false},
        // Bad indices: outside the table, nothing is read or written.
        {"x[-2] = 1 + 2 * 3; x[9] = 4; a = x[90] + x[-9] * 2; b = y + z * 2; printflex(a + b);",
         "flex x local\nflex y local\nflex z local\n", false},
        // Int verbs with every kind of argument, another verb of two arguments, and the stack.
        {"n = 5; a = -2.5; b = 14.75; n = n + bitset(n, 2) + bitclear(b, a) * 100 + bittest(v, 1); printint(n);",
         "", false},
        {"v = '1 2 3'; a = VectorDot(v, v); v = VectorScale(v, 2); printflex(a); printvector(v);", "", false},
        {"printint(bitset(3, 8)); printint(bittest(8, 8) + bitset(1, 2));", "", false},
        {"global3 = 13.5; n = 2; n = n + bitset(global3, 2); printint(n); printint(bitset(global3, 16));", "",
         false},
        {fill(58) + "a = 1; b = a + 2 * 3; n = n + bitset(n, 4); printflex(b);", "", false},
        {fill(59) + "a = 1; b = a + 2 * 3; n = n + bitset(n, 4); printflex(b);", "", false},
        {fill(60) + "a = 1; b = a + 2 * 3; n = n + bitset(n, 4); printflex(b);", "", false},
        {fill(61) + "a = 1; b = a + 2 * 3; n = n + bitset(n, 4); printflex(b);", "", false},
        {fill(62) + "n = 1; printint(bitset(n, 6)); a = VectorDot(v, v); b = a - n * 2;", "", false},
        {fill(63) + "7; a = b + n * 2; n = n + bittest(n, 7);", "", false},
        // The budget runs out at a different instruction of a combined step in each.
        {"while (1) { a = a + n * 2; n = n + 1; }", "", true},
        {"while (1) { b = b + bitset(n, 3) + a * 2; n = n + 1; a = a - 1; }", "", true},
        {"while (1) { n = bitclear(n, 6) + 1; a = a + b * 0.5; }", "", true},
        // A nested handler counts on in the same budget.
        {"while (1) { SendMessage(GetSelfCog(), user0); n = n + 1; } return; user0: a = a + b * 2; b = b + 1;",
         "message user0\n", true},
    };
    const std::string stop =
        "stopped after " + std::to_string(VORNCOG_RUN_BUDGET) + " instructions without returning.";
    // The budget's message names the script, whose file differs between the two runs.
    auto unnamed = [](const std::string& output) { return std::regex_replace(output, std::regex("same[0-9]+"), "same"); };
    for (const auto& c : cases)
    {
        const tEnd ends[2] = {End(c.code, false, nullptr, c.declarations), End(c.code, true, nullptr, c.declarations)};
        EXPECT_EQ(unnamed(ends[1].output), unnamed(ends[0].output)) << c.code;
        EXPECT_EQ(ends[1].words, ends[0].words) << c.code;
        EXPECT_EQ(ends[0].output.find(stop) != std::string::npos, c.stopped) << c.code << ": " << ends[0].output;
    }
}

// A step made for an int verb checks at run time that the name still holds that verb: a global table
// changed after the script was made (no script can change it) runs what the name then holds.
TEST_F(CogMachineTest, AnIntVerbsStepRunsWhatItsNameHoldsWhenItRuns)
{
    beforeRun = []
    {
        vornCogSymbol* bitset = vornCogParse_FindSymbol(vornCog_globalTable, "bitset");
        saved = bitset->value;
        bitset->value = vornCogParse_FindSymbol(vornCog_globalTable, "bittest")->value;
    };
    afterRun = [] { vornCogParse_FindSymbol(vornCog_globalTable, "bitset")->value = saved; };
    const char* code = "n = 6; a = 1; a = a + bitset(n, 4); b = b - bitset(n, 1) * 2; printflex(a + b);";
    const tEnd ends[2] = {End(code, false), End(code, true)};
    EXPECT_EQ(ends[0].output, "5.000000"); // 1 + bittest(6, 4), less bittest(6, 1) * 2: 1 + 4 - 0
    EXPECT_EQ(ends[1].output, ends[0].output);
    EXPECT_EQ(ends[1].words, ends[0].words);
    beforeRun = []
    {
        vornCogSymbol* bitset = vornCogParse_FindSymbol(vornCog_globalTable, "bitset");
        saved = bitset->value;
        bitset->value = vornCogValue_Flex(2.0f);
    };
    const tEnd none[2] = {End(code, false), End(code, true)};
    EXPECT_EQ(none[1].output, none[0].output);
    EXPECT_EQ(none[1].words, none[0].words);
    beforeRun = afterRun = nullptr;
}

// A jump whose target lies just past the code (no compiler emits one) leaves the steps: pc goes there
// and the next fetch returns, as word by word.
TEST_F(CogMachineTest, AJumpToTheEndOfTheCodeReturnsAsWordByWord)
{
    const char* code = "n = 0; while (n < 2) { n = n + 1; printint(n); } printint(9);";
    auto jumpOut = [](vornCogScript* script)
    {
        for (uint32_t pc = 0; pc < script->codeLength; pc += vornCogVM_InstructionLength(script->code, script->codeLength, pc))
            if (script->code[pc] == VORNCOG_OP_JMP) script->code[pc + 1] = script->codeLength;
    };
    const tEnd ends[2] = {End(code, false, jumpOut), End(code, true, jumpOut)};
    EXPECT_EQ(ends[0].output, "1");
    EXPECT_EQ(ends[1].output, ends[0].output);
    EXPECT_EQ(ends[1].words, ends[0].words);
}

// Scripts keep counters in flex symbols and hand them to verbs as ints: the machine's own rounding must
// be floorToInt's for every float, the edges of the int range and NaN included.
TEST(CogFlexToIntTest, RoundsAsFloorToIntDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f,          -0.0f,         0.5f,          0.99999994f,  1.0f,       -0.5f,
                           -1.0f,         -1.5f,         -2.0f,         16777216.0f, -16777216.0f, 8388607.5f,
                           -8388607.5f,   2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f,
                           1e-30f,        -1e-30f,       inf,           -inf,        std::nanf("")};
    for (const float x : cases)
        EXPECT_EQ(vornCogVM_FlexToInt(x), floorToInt(static_cast<double>(x))) << x;
}

TEST_F(CogMachineTest, FullStackDropsTheOldestValue)
{
    vornCogInstance* instance = Make("symbols\nend\ncode\nreturn;\nend\n", "stack.cog");
    ASSERT_NE(instance, nullptr);
    for (int i = 1; i <= 65; ++i)
        EXPECT_EQ(vornCogVM_PushInt(instance, i), i <= 64 ? i : 64);
    ASSERT_EQ(instance->stackDepth, 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(vornCogValue_GetInt(instance->stack[i]), i + 2);
    for (int i = 65; i >= 2; --i)
        EXPECT_EQ(vornCogVM_PopInt(instance), i);
    EXPECT_EQ(vornCogVM_PopInt(instance), -1);
    EXPECT_EQ(vornCogVM_PopString(instance), nullptr);
    EXPECT_EQ(vornCogVM_PopCog(instance), nullptr);
}

// A sector comes from the current world by its index; models and AI classes are asked of the
// engine by their kind and the popped index.
TEST_F(CogMachineTest, TypedPopsResolveTheirIndexOrGiveNull)
{
    vornCogInstance* instance = Make("symbols\nend\ncode\nreturn;\nend\n", "typed.cog");
    ASSERT_NE(instance, nullptr);
    const int sectors[][2] = {{0, 0}, {SECTORS - 1, SECTORS - 1}, {SECTORS, -1}, {-1, -1}, {0x8000, -1}};
    for (const auto& c : sectors)
    {
        vornCogVM_PushInt(instance, c[0]);
        EXPECT_EQ(vornCogVM_PopSector(instance), c[1] < 0 ? nullptr : &level->sectors[c[1]]) << c[0];
    }
    vornCogVM_PushFloat(instance, 1.5f); // a flex index rounds down
    EXPECT_EQ(vornCogVM_PopSector(instance), &level->sectors[1]);

    static int32_t askedKind, askedIndex;
    static int object;
    vornCogHooks hooks = *vornCog_GetHooks();
    const vornCogHooks saved = hooks;
    hooks.getObject = [](int32_t kind, int32_t index) -> void*
    {
        askedKind = kind;
        askedIndex = index;
        return index == 2 ? &object : nullptr;
    };
    vornCog_SetHooks(&hooks);
    vornCogVM_PushInt(instance, 2);
    EXPECT_EQ(vornCogVM_PopModel(instance), &object);
    EXPECT_EQ(askedKind, VORNCOG_KIND_MODEL);
    vornCogVM_PushInt(instance, 0x8002);
    EXPECT_EQ(vornCogVM_PopAIClass(instance), nullptr);
    EXPECT_EQ(askedKind, VORNCOG_KIND_AI);
    EXPECT_EQ(askedIndex, 0x8002);
    vornCogVM_PushInt(instance, 2);
    EXPECT_EQ(static_cast<void*>(vornCogVM_PopAIClass(instance)), &object);
    vornCog_SetHooks(&saved);
}

TEST_F(CogMachineTest, FourFramesThenCallsAreSkipped)
{
    const std::string calls = "call a; print(\"done\"); return;\n"
                              "a: printint(1); call b; printint(-1); return;\n"
                              "b: printint(2); call c; printint(-2); return;\n"
                              "c: printint(3); call d; printint(-3); return;\n"
                              "d: printint(4); call e; printint(-4); return;\n"
                              "e: printint(5); return;";
    EXPECT_EQ(Run(calls), "1234-4-3-2-1done");
}

// A message that finds four frames saved is dropped; the interrupted handler keeps its own sender.
TEST_F(CogMachineTest, MessageWithEveryFrameTakenIsDropped)
{
    const std::string code = "call a; return;\n"
                             "a: call b; return;\n"
                             "b: call c; return;\n"
                             "c: call d; return;\n"
                             "d: sendmessage(getselfcog(), user0); printint(getsendertype()); return;\n"
                             "user0: print(\"nested\"); return;";
    EXPECT_EQ(Run(code, "message user0\n"), "0");
    // With a frame to spare the nested handler runs and leaves its sender behind.
    EXPECT_EQ(Run("call d; return;\nd: sendmessage(getselfcog(), user0); printint(getsendertype()); return;\n"
                  "user0: print(\"nested\"); return;",
                  "message user0\n"),
              "nested9");
    vornCogInstance* traced = Make("flags=0x1\nsymbols\nmessage startup\nmessage user0\nend\ncode\n"
                                   "startup: call a; return;\na: call b; return;\nb: call c; return;\n"
                                   "c: call d; return;\nd: sendmessage(getselfcog(), user0); return;\n"
                                   "user0: return;\nend\n",
                                   "traced.cog");
    ASSERT_NE(traced, nullptr);
    Take();
    vornCog_SendMessage(traced, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
    EXPECT_NE(Take().find("Cog traced.cog: Message 27 dropped, too many nested messages.\n"), std::string::npos);
    EXPECT_EQ(traced->execState, VORNCOG_EXEC_STOPPED);
    EXPECT_EQ(traced->callDepth, 0u);
}

// Handlers that message each other in a ring stop at the global nesting limit, not in a crash.
TEST_F(CogMachineTest, PingPongStopsAtTheNestingLimit)
{
    const std::string ring = "symbols\nmessage user0\nend\ncode\nuser0:\n"
                             "global0 = global0 + 1;\n"
                             "sendmessage((getselfcog() + 1) % 30, user0);\nreturn;\nend\n";
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(Make(ring, "ring.cog"), nullptr);
    EXPECT_EQ(level->scriptCount, 1u); // one compiled script serves every instance
    vornCog_SendMessage(vornCog_GetInstance(0), VORNCOG_MSG_USER0, 0, 0, 0, 0, 0);
    EXPECT_EQ(vornCogValue_GetFlex(vornCogParse_FindSymbol(vornCog_globalTable, "global0")->value),
              static_cast<float>(VORNCOG_MAX_NESTING));
    EXPECT_EQ(vornCogVM_GetNesting(), 0);
    for (uint32_t i = 0; i < level->instanceCount; ++i)
        EXPECT_EQ(level->instances[i].execState, VORNCOG_EXEC_STOPPED) << i;
}

// A script that never returns is stopped once it has run the budget, with a message naming it; the
// next message finds it ready to run again.
TEST_F(CogMachineTest, AScriptThatLoopsForEverIsStoppedAtTheBudget)
{
    EXPECT_EQ(Run("while (1) ; printint(1);"), "Cog run1.cog: stopped after " +
                                                   std::to_string(VORNCOG_RUN_BUDGET) +
                                                   " instructions without returning.\n");
    vornCogInstance* instance = vornCog_GetInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->execState, VORNCOG_EXEC_STOPPED);
    EXPECT_EQ(vornCogVM_GetNesting(), 0);
    EXPECT_EQ(Run("printint(2);"), "2");
}

// A string stored in a global by one script reads back as that script's text in another, even where
// the reader has a literal of its own under the same symbol id.
TEST_F(CogMachineTest, StringValuesNameTheirOwnerScript)
{
    vornCogInstance* writer = Make("symbols\nmessage startup\nend\ncode\nstartup: global0 = \"hello from a\"; "
                                   "global1 = \"second\";\nend\n",
                                   "writer.cog", staticWorld);
    vornCogInstance* reader = Make("symbols\nmessage user0\nend\ncode\nuser0: print(\"reader's own\"); "
                                   "print(global0); print(global1);\nend\n",
                                   "reader.cog");
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    const vornCogValue* literal = &reader->symbols->entries[1].value;
    ASSERT_EQ(literal->type, VORNCOG_TYPE_STRING);
    vornCog_SendMessage(writer, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
    const vornCogValue stored = vornCogParse_FindSymbol(vornCog_globalTable, "global0")->value;
    EXPECT_EQ(stored.type, VORNCOG_TYPE_STRING);
    EXPECT_EQ(stored.data0, literal->data0); // the same id in both scripts
    EXPECT_EQ(stored.data1, static_cast<uint32_t>(VORNCOG_STATIC_INDEX));
    Take();
    vornCog_SendMessage(reader, VORNCOG_MSG_USER0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Take(), "reader's ownhello from asecond");
    // A string whose owner is gone reads as nothing, never as another text.
    vornCogParse_FindSymbol(vornCog_globalTable, "global0")->value.data1 = 7;
    vornCog_SendMessage(reader, VORNCOG_MSG_USER0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Take(), "reader's ownsecond");
}
} // namespace

namespace
{
// Indexing a global symbol stays inside the global table: an offset that would lead below its first id
// names nothing, never a symbol of the running script.
TEST_F(CogMachineTest, IndexingTheGlobalTableNeverReachesTheScriptsOwnSymbols)
{
    const vornCogSymbol* global0 = vornCogParse_FindSymbol(vornCog_globalTable, "global0");
    ASSERT_NE(nullptr, global0);
    const int32_t toFirst = global0->id - VORNCOG_GLOBAL_ID_BASE; // global0[-toFirst] is the first global
    const std::string below = std::to_string(toFirst + 1);
    EXPECT_EQ("0.000000", Run("x = 7; printflex(global0[-" + below + "]);", "flex x local\n"));
    EXPECT_EQ("7.000000", Run("x = 7; global0[-" + below + "] = 9; printflex(x);", "flex x local\n"));
    EXPECT_EQ("0.000000", Run("x = 7; printflex(global0[-" + std::to_string(global0->id) + "]);", "flex x local\n"));
}

// The pulse, timed events and their verbs on a clock of 30 ms frames.
class CogTimingTest : public CogWorldTest
{
protected:
    std::string RunFor(const std::string& startup, int frames, uint32_t ms)
    {
        vornCogInstance* instance = Make("symbols\nmessage startup\nmessage pulse\nmessage timer\nend\ncode\n"
                                         "startup:\n" + startup + "\nreturn;\n"
                                         "pulse:\nprintint(getgametime()); print(\"|\");\nreturn;\n"
                                         "timer:\nprintint(getsenderid()); printint(getgametime()); print(\"|\");\n"
                                         "return;\nend\n",
                                         "timing" + std::to_string(++made) + ".cog");
        if (!instance) return "did not compile: " + TestHost::errors;
        vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        Take();
        Frames(frames, ms);
        return Take();
    }
    int made = 0;
};

TEST_F(CogTimingTest, TheNextPulseIsDueAPeriodAfterTheFrameThatRanTheLastOne)
{
    // Due at 1250, run in the frame at 1270; the next is due at 1520 (not 1500), run at 1540.
    EXPECT_EQ("1270|1540|", RunFor("setpulse(0.25);", 18, 30));
}

TEST_F(CogTimingTest, TimedEventDelaysAreFlooredToTheMillisecond)
{
    // 25.9 ms is 25, run in the frame after it is due on a clock of 1 ms frames (26 would run at 1027).
    EXPECT_EQ("31026|", RunFor("settimerex(0.0259, 3, 0, 0);", 30, 1));
}

TEST_F(CogTimingTest, KillingTimedEventsOfIdZeroRemovesNothing)
{
    EXPECT_EQ("01060|", RunFor("settimerex(0.05, 0, 0, 0); killtimerex(0);", 6, 10));
    EXPECT_EQ("", RunFor("settimerex(0.05, 4, 0, 0); killtimerex(4);", 6, 10));
}
} // namespace

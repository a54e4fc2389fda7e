// Script sources fed damaged copies of the hand-written fixtures: lines dropped, doubled and cut,
// numbers made absurd, words cut short, characters changed and words far longer than any buffer. Each
// copy must compile or be refused with the script left zeroed, and compiled code must be code the
// machine can walk: whole instructions to the last word, jumps that land inside it or nowhere, symbol
// operands that name a symbol, handlers that start inside the code. Nothing outlives the script.

#include "cogTest.h"

#include "support/mutation.h"

#include "stdConffile.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using mutation::Mutant;

std::string CogFixture(const std::string& name)
{
    const char* root = std::getenv("OZ_FIXTURES");
    std::ifstream in(std::string(root ? root : "tests/fixtures") + "/cog/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void CheckUsableScript(const vornCogScript& script, const std::string& what, bool symbolsReported)
{
    ASSERT_NE(script.code, nullptr) << what;
    ASSERT_GE(script.codeLength, 1u) << what;
    ASSERT_NE(script.symbols, nullptr) << what;
    EXPECT_EQ(script.code[script.codeLength - 1], VORNCOG_OP_RET) << what;
    for (uint32_t pc = 0; pc < script.codeLength;)
    {
        const uint32_t length = vornCogVM_InstructionLength(script.code, script.codeLength, pc);
        ASSERT_GE(length, 1u) << what;
        ASSERT_LE(pc + length, script.codeLength)
            << what << ": instruction at " << pc << " runs past the end";
        const uint32_t opcode = script.code[pc];
        ASSERT_LT(opcode, VORNCOG_NUM_OPCODES) << what;
        const uint32_t operand = length > 1 ? script.code[pc + 1] : 0;
        switch (vornCogVM_GetOpcodeInfo(opcode)->operandKind)
        {
        case VORNCOG_OPERAND_TARGET:
            // A label never placed (a goto to a name that labels nothing) jumps nowhere.
            EXPECT_TRUE(operand <= script.codeLength || operand == 0xFFFFFFFFu)
                << what << ": jump at " << pc << " to " << operand;
            break;
        case VORNCOG_OPERAND_SYMBOL:
        {
            const int32_t id = static_cast<int32_t>(operand);
            // A full table gives no symbol, and says so.
            if (id == VORNCOG_NO_SYMBOL)
            {
                EXPECT_TRUE(symbolsReported) << what << ": a symbol operand of nothing, unreported";
            }
            else
            {
                EXPECT_NE(vornCogParse_GetSymbol(script.symbols, id), nullptr) << what << ": symbol " << id;
            }
            break;
        }
        default:
            break;
        }
        char line[256];
        ASSERT_EQ(
            vornCogVM_Disassemble(script.code, script.codeLength, pc, script.symbols, line, sizeof line),
            pc + length)
            << what;
        pc += length;
    }
    ASSERT_LE(script.handlerCount, static_cast<uint32_t>(VORNCOG_MAX_HANDLERS)) << what;
    for (uint32_t i = 0; i < script.handlerCount; ++i)
    {
        const int32_t offset = script.handlers[i].codeOffset;
        EXPECT_TRUE(offset == -1 || (offset >= 0 && static_cast<uint32_t>(offset) < script.codeLength))
            << what << ": handler " << i << " at " << offset;
    }
    ASSERT_LE(script.referenceCount, static_cast<uint32_t>(VORNCOG_MAX_REFERENCES)) << what;
    for (uint32_t i = 0; i < script.referenceCount; ++i)
        EXPECT_NE(vornCogParse_GetSymbol(script.symbols, script.references[i].symbol), nullptr) << what;
    for (uint32_t i = 0; i < script.symbols->count; ++i)
    {
        const vornCogSymbol& symbol = script.symbols->entries[i];
        if (symbol.name)
        {
            EXPECT_NE(vornCogParse_FindSymbol(script.symbols, symbol.name), nullptr) << what;
        }
    }
}

// Sources of shapes no single damage makes: nesting past the parser's stack, code too long for the
// machine's own stack, more labels and symbols than the tables hold, tokens longer than the scanner's
// buffer.
std::vector<Mutant> Shapes()
{
    const std::string head = "symbols\nmessage startup\nint x local\nend\ncode\nstartup:\n";
    auto repeat = [](const std::string& text, int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    auto numbered = [](const std::string& before, const std::string& after, int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += before + std::to_string(i) + after;
        return out;
    };
    return {
        {"parentheses past the parser's stack",
         head + "x = " + repeat("(", 5000) + "1" + repeat(")", 5000) + ";\nend\n"},
        {"ifs past the parser's stack", head + repeat("if (x) ", 400) + "x = 1;\nend\n"},
        {"blocks past the parser's stack", head + repeat("{", 400) + repeat("}", 400) + "\nend\n"},
        {"a sum of twenty thousand terms", head + "x = 1" + repeat(" + 1", 20000) + ";\nend\n"},
        {"twenty thousand statements", head + repeat("x = x;\n", 20000) + "end\n"},
        {"six hundred labels", head + numbered("l", ": x = 1;\n", 600) + "end\n"},
        {"three hundred names", head + numbered("x = n", ";\n", 300) + "end\n"},
        {"three hundred strings", head + numbered("print(\"s", "\");\n", 300) + "end\n"},
        {"three hundred declarations",
         "symbols\n" + numbered("int v", "\n", 300) + "end\ncode\nx = v299;\nend\n"},
        {"a string longer than the buffer", head + "print(\"" + std::string(20000, 's') + "\");\nend\n"},
        {"a vector longer than the buffer", head + "x = '" + std::string(20000, '1') + "';\nend\n"},
        {"a name longer than the buffer", head + "x = " + std::string(20000, 'n') + ";\nend\n"},
        {"a number longer than the buffer", head + "x = " + std::string(20000, '7') + ";\nend\n"},
        {"a flex longer than the buffer", head + "x = 1." + std::string(20000, '5') + "e+;\nend\n"},
        {"a goto to nothing", head + "goto nowhere;\nend\n"},
        {"a call to a message and a bare 0x", head + "call startup;\nx = 0x;\nend\n"},
        {"code without end", head + "x = 1;"},
        {"nothing after code", "symbols\nend\ncode"},
        {"an unclosed string to the end", head + "print(\"open\n;\nend\n"},
        {"an unclosed vector to the end", head + "x = '1 2 3;\nend\n"},
        {"a declaration of two hundred words, more than a line holds",
         "symbols\nthing t " + numbered("w", "=1 ", 200) + "\nend\ncode\nend\n"},
    };
}

class cogMutation : public CogTest
{
};

TEST_F(cogMutation, DamagedScriptsCompileToWalkableCodeOrAreRefused)
{
    auto counting = std::make_unique<mutation::CountingAllocator>(&host.table);
    // The compiler's tables are made at start-up, which is done again under the counting allocator.
    vornCog_Shutdown();
    ASSERT_TRUE(vornCog_Startup());
    const int baseline = counting->Live();

    for (const char* name : {"door.cog", "control.cog", "symbols.cog", "values.cog"})
    {
        const std::string good = CogFixture(name);
        ASSERT_FALSE(good.empty()) << name;
        mutation::TextPlan plan;
        plan.numberStride = 2;
        plan.wordStride = 3;
        plan.seed = static_cast<uint32_t>(good.size());
        std::vector<Mutant> cases = mutation::TextMutants(good, plan);
        mutation::BinaryPlan bytes;
        bytes.header = 0;
        bytes.stride = 29;
        bytes.cutStride = good.size();
        bytes.randomCases = 0;
        for (Mutant& m : mutation::BinaryMutants(good, bytes))
            if (m.what.rfind("byte", 0) == 0) cases.push_back(std::move(m));
        cases.insert(cases.begin(), Mutant{"unchanged", good});
        if (std::string(name) == "door.cog")
            for (Mutant& m : Shapes())
                cases.push_back(std::move(m));

        int compiled = 0;
        for (const Mutant& c : cases)
        {
            const std::string what = std::string(name) + " " + c.what;
            const std::string path = WriteFile("damaged.cog", c.bytes);
            TestHost::Clear();
            vornCogScript script;
            const int ok = vornCogParse_Load(path.c_str(), &script, 1);
            if (c.what == "unchanged")
            {
                EXPECT_EQ(ok, 1) << TestHost::errors;
            }
            if (ok)
            {
                ++compiled;
                CheckUsableScript(script, what,
                                  TestHost::errors.find("No space for COG symbol") != std::string::npos);
                vornCogParse_FreeScript(&script);
            }
            else
            {
                EXPECT_EQ(script.code, nullptr) << what;
                EXPECT_EQ(script.symbols, nullptr) << what;
                EXPECT_EQ(script.codeLength, 0u) << what;
                EXPECT_EQ(script.referenceCount, 0u) << what;
            }
            EXPECT_EQ(stdConffile_GetDepth(), 0) << what;
            EXPECT_EQ(stdConffile_line, nullptr) << what << ": the source was left open";
            // The parse-tree pool is kept between scripts; let it go so that every block is counted.
            vornCogParse_Shutdown();
            EXPECT_EQ(counting->Live(), baseline) << what;
        }
        EXPECT_GT(compiled, 1) << name;
        EXPECT_LT(compiled, static_cast<int>(cases.size())) << name;
    }
    vornCog_Shutdown();
    counting.reset();
    ASSERT_TRUE(vornCog_Startup()); // for the fixture's own shutdown, with the table's own allocator
}
} // namespace

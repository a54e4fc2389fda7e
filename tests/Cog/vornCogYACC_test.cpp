#include "cogTest.h"

#include "vornCogYACC.h"

#include "stdCore.h"

#include <string>

namespace
{
struct tGolden
{
    const char* code;
    const char* expected;
};

// Expressions: every primary, postfix, unary and binary form, precedence and associativity, and the
// assignment forms the grammar allows.
const tGolden expressionGoldens[] = {
    {"a;", "pushsymbol 0 (a); ret"},
    {"5;", "pushint 5; ret"},
    {"2.5;", "pushflex 2.5; ret"},
    {"'1 -2 3.5';", "pushvector (1 -2 3.5); ret"},
    {"\"text\";", "pushsymbol 0 (\"text\"); ret"},
    {"(a);", "pushsymbol 0 (a); ret"},
    {"a[2];", "pushsymbol 0 (a); pushint 2; index; ret"},
    {"a[b + 1];", "pushsymbol 0 (a); pushsymbol 1 (b); pushint 1; add; index; ret"},
    {"f();", "pushsymbol 0 (f); callverb; ret"},
    {"f(a, 1, 2.5);", "pushsymbol 1 (a); pushint 1; pushflex 2.5; pushsymbol 0 (f); callverb; ret"},
    {"f(g(a));", "pushsymbol 2 (a); pushsymbol 1 (g); callverb; pushsymbol 0 (f); callverb; ret"},
    {"f(a)[1](2);",
     "pushint 2; pushsymbol 1 (a); pushsymbol 0 (f); callverb; pushint 1; index; callverb; ret"},
    {"-a;", "pushsymbol 0 (a); neg; ret"},
    {"!a;", "pushsymbol 0 (a); not; ret"},
    {"- -a;", "pushsymbol 0 (a); neg; neg; ret"},
    {"-!a[1];", "pushsymbol 0 (a); pushint 1; index; not; neg; ret"},
    {"-5;", "pushint 5; neg; ret"},
    {"a * b;", "pushsymbol 0 (a); pushsymbol 1 (b); mul; ret"},
    {"a / b;", "pushsymbol 0 (a); pushsymbol 1 (b); div; ret"},
    {"a % b;", "pushsymbol 0 (a); pushsymbol 1 (b); mod; ret"},
    {"a + b;", "pushsymbol 0 (a); pushsymbol 1 (b); add; ret"},
    {"a - b;", "pushsymbol 0 (a); pushsymbol 1 (b); sub; ret"},
    {"a < b;", "pushsymbol 0 (a); pushsymbol 1 (b); lt; ret"},
    {"a > b;", "pushsymbol 0 (a); pushsymbol 1 (b); gt; ret"},
    {"a <= b;", "pushsymbol 0 (a); pushsymbol 1 (b); le; ret"},
    {"a >= b;", "pushsymbol 0 (a); pushsymbol 1 (b); ge; ret"},
    {"a == b;", "pushsymbol 0 (a); pushsymbol 1 (b); eq; ret"},
    {"a != b;", "pushsymbol 0 (a); pushsymbol 1 (b); ne; ret"},
    {"a & b;", "pushsymbol 0 (a); pushsymbol 1 (b); bitand; ret"},
    {"a ^ b;", "pushsymbol 0 (a); pushsymbol 1 (b); bitxor; ret"},
    {"a | b;", "pushsymbol 0 (a); pushsymbol 1 (b); bitor; ret"},
    {"a && b;", "pushsymbol 0 (a); pushsymbol 1 (b); and; ret"},
    {"a || b;", "pushsymbol 0 (a); pushsymbol 1 (b); or; ret"},
    // Left associativity.
    {"a - b - c;", "pushsymbol 0 (a); pushsymbol 1 (b); sub; pushsymbol 2 (c); sub; ret"},
    {"a / b * c;", "pushsymbol 0 (a); pushsymbol 1 (b); div; pushsymbol 2 (c); mul; ret"},
    {"a < b == c;", "pushsymbol 0 (a); pushsymbol 1 (b); lt; pushsymbol 2 (c); eq; ret"},
    // Precedence from the loosest to the tightest, each level binding its neighbours.
    {"a + b * c;", "pushsymbol 0 (a); pushsymbol 1 (b); pushsymbol 2 (c); mul; add; ret"},
    {"a * b + c;", "pushsymbol 0 (a); pushsymbol 1 (b); mul; pushsymbol 2 (c); add; ret"},
    {"(a + b) * c;", "pushsymbol 0 (a); pushsymbol 1 (b); add; pushsymbol 2 (c); mul; ret"},
    {"a || b && c | d ^ e & f == g < h + i * -j;",
     "pushsymbol 0 (a); pushsymbol 1 (b); pushsymbol 2 (c); pushsymbol 3 (d); pushsymbol 4 (e); "
     "pushsymbol 5 (f); pushsymbol 6 (g); pushsymbol 7 (h); pushsymbol 8 (i); pushsymbol 9 (j); neg; mul; "
     "add; lt; eq; bitand; bitxor; bitor; and; or; ret"},
    {"a * -b + !c < d;",
     "pushsymbol 0 (a); pushsymbol 1 (b); neg; mul; pushsymbol 2 (c); not; add; pushsymbol 3 (d); lt; ret"},
    // Assignment: the target is any unary; the value is pushed after it; chains nest to the right;
    // a comma list leaves every value in order.
    {"a = 1;", "pushsymbol 0 (a); pushint 1; assign; ret"},
    // An assignment pushes nothing: in a chain the inner target is evaluated once and the outer
    // assignment finds no value of its own.
    {"a = b = c;", "pushsymbol 0 (a); pushsymbol 1 (b); pushsymbol 2 (c); assign; assign; ret"},
    {"a = (b[f()] = 1);",
     "pushsymbol 0 (a); pushsymbol 1 (b); pushsymbol 2 (f); callverb; index; pushint 1; assign; assign; ret"},
    {"a[1] = 2;", "pushsymbol 0 (a); pushint 1; index; pushint 2; assign; ret"},
    {"-a = 1;", "pushsymbol 0 (a); neg; pushint 1; assign; ret"},
    {"(a) = 1;", "pushsymbol 0 (a); pushint 1; assign; ret"},
    {"f() = 1;", "pushsymbol 0 (f); callverb; pushint 1; assign; ret"},
    {"a = b + 1;", "pushsymbol 0 (a); pushsymbol 1 (b); pushint 1; add; assign; ret"},
    {"a = b || c;", "pushsymbol 0 (a); pushsymbol 1 (b); pushsymbol 2 (c); or; assign; ret"},
    {"a, b;", "pushsymbol 0 (a); pushsymbol 1 (b); ret"},
    {"a = 1, b = 2;", "pushsymbol 0 (a); pushint 1; assign; pushsymbol 1 (b); pushint 2; assign; ret"},
    {"f(a = 1, b);",
     "pushsymbol 1 (a); pushint 1; assign; pushsymbol 2 (b); pushsymbol 0 (f); callverb; ret"},
    {"(a, b);", "pushsymbol 0 (a); pushsymbol 1 (b); ret"},
};

// Statements, with the word offsets the jumps land on.
const tGolden statementGoldens[] = {
    {";", "ret"},
    {"{ }", "ret"},
    {"{ a; { b; } }", "pushsymbol 0 (a); pushsymbol 1 (b); ret"},
    {"a; b;", "pushsymbol 0 (a); pushsymbol 1 (b); ret"},
    {"if (a) b;", "pushsymbol 0 (a); jz 6; pushsymbol 1 (b); ret"},
    {"if (a) b; else c;", "pushsymbol 0 (a); jz 8; pushsymbol 1 (b); jmp 10; pushsymbol 2 (c); ret"},
    // The else belongs to the nearest if.
    {"if (a) if (b) c; else d;",
     "pushsymbol 0 (a); jz 14; pushsymbol 1 (b); jz 12; pushsymbol 2 (c); jmp 14; pushsymbol 3 (d); ret"},
    {"if (a) { b; } else if (c) d; else { }", "pushsymbol 0 (a); jz 8; pushsymbol 1 (b); jmp 16; pushsymbol "
                                              "2 (c); jz 16; pushsymbol 3 (d); jmp 16; ret"},
    {"while (a) b;", "pushsymbol 0 (a); jz 8; pushsymbol 1 (b); jmp 0; ret"},
    {"while (a) ;", "pushsymbol 0 (a); jz 6; jmp 0; ret"},
    {"do a; while (b);", "pushsymbol 0 (a); pushsymbol 1 (b); jnz 0; ret"},
    {"x; do { a; } while (b);", "pushsymbol 0 (x); pushsymbol 1 (a); pushsymbol 2 (b); jnz 2; ret"},
    {"for (i = 0; i < 3; i = i + 1) f();",
     "pushsymbol 0 (i); pushint 0; assign; pushsymbol 0 (i); pushint 3; lt; jz 25; pushsymbol 1 (f); "
     "callverb; "
     "pushsymbol 0 (i); pushsymbol 0 (i); pushint 1; add; assign; jmp 5; ret"},
    // Empty first two clauses compile to nothing: the jump-if-zero finds an empty stack.
    {"for (;;a) b;", "jz 8; pushsymbol 1 (b); pushsymbol 0 (a); jmp 0; ret"},
    {"goto x; x: a;", "jmp 2; pushsymbol 1 (a); ret"},
    {"x: y: a; goto y;", "pushsymbol 2 (a); jmp 0; ret"},
    {"call s; return; s: stop;", "call 3; ret; ret; ret"},
    {"x: ;", "ret"},
    // A label that no statement carries leaves the jump aimed at -1, which the machine reads as return.
    {"goto nowhere;", "jmp -1; ret"},
    // Keywords in any case; identifiers are the same whatever their case.
    {"IF (a) b; ElSe c;", "pushsymbol 0 (a); jz 8; pushsymbol 1 (b); jmp 10; pushsymbol 2 (c); ret"},
    {"While (Abc) ABC = abc; RETURN; Stop;",
     "pushsymbol 0 (abc); jz 11; pushsymbol 0 (abc); pushsymbol 0 (abc); assign; jmp 0; ret; ret; ret"},
    {"iffy; dox; ended; stopper;", "pushsymbol 0 (iffy); pushsymbol 1 (dox); pushsymbol 2 (ended); "
                                   "pushsymbol 3 (stopper); ret"},
    // Comments to the end of the line; characters that mean nothing are skipped.
    {"a; // b;\n# c;\nd; @ $ ` ?", "pushsymbol 0 (a); pushsymbol 1 (d); ret"},
};

// Literals: hexadecimal, octal (reading stops at the first digit that is not octal), decimal, the
// three flex spellings, and strings taken verbatim.
const tGolden literalGoldens[] = {
    {"0x10;", "pushint 16; ret"},
    {"0XfF;", "pushint 255; ret"},
    {"010;", "pushint 8; ret"},
    {"08;", "pushint 0; ret"},
    {"0779;", "pushint 63; ret"},
    {"0;", "pushint 0; ret"},
    {"123;", "pushint 123; ret"},
    {"4294967295;", "pushint -1; ret"},
    {"1.;", "pushflex 1; ret"},
    {".5;", "pushflex 0.5; ret"},
    {"1e3;", "pushflex 1000; ret"},
    {"1E+3;", "pushflex 1000; ret"},
    {"1.5e-1;", "pushflex 0.15; ret"},
    {"09.5;", "pushflex 9.5; ret"},
    {"\"a\\\"b\\\\\";", "pushsymbol 0 (\"a\\\"b\\\\\"); ret"},
    {"\"\";", "pushsymbol 0 (\"\"); ret"},
    {"\"x\" ; \"x\";", "pushsymbol 0 (\"x\"); pushsymbol 1 (\"x\"); ret"},
    {"'1 2';", "pushvector (0 0 0); ret"},
    {"'a b c';", "pushvector (0 0 0); ret"},
    {"'  1\t2 3  ';", "pushvector (1 2 3); ret"},
};

class CogGrammarTest : public CogTest
{
protected:
    void CheckGoldens(const tGolden* goldens, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(goldens[i].code);
            EXPECT_EQ(CodeOf(goldens[i].code), goldens[i].expected);
            for (auto& script : scripts)
                vornCogParse_FreeScript(script.get());
            scripts.clear();
        }
    }
};

TEST_F(CogGrammarTest, ExpressionsCompileToTheirCode)
{
    CheckGoldens(expressionGoldens, std::size(expressionGoldens));
}

TEST_F(CogGrammarTest, StatementsCompileToTheirCode)
{
    CheckGoldens(statementGoldens, std::size(statementGoldens));
}

TEST_F(CogGrammarTest, LiteralsCompileToTheirValues)
{
    CheckGoldens(literalGoldens, std::size(literalGoldens));
}

TEST_F(CogGrammarTest, StringLiteralIsKeptVerbatimAsAStringSymbol)
{
    const vornCogScript* script = CompileCode("s = \"a\\nb \\\"c\\\"\";");
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->symbols->count, 2u);
    const vornCogSymbol& literal = script->symbols->entries[1];
    EXPECT_EQ(literal.name, nullptr);
    ASSERT_NE(literal.text, nullptr);
    EXPECT_STREQ(literal.text, "a\\nb \\\"c\\\"");
    // The value names the symbol that owns the text, never the text's address.
    EXPECT_EQ(literal.value.type, VORNCOG_TYPE_STRING);
    EXPECT_EQ(literal.value.data0, 1u);
    EXPECT_STREQ(vornCogParse_GetStringText(script->symbols, &literal.value), literal.text);
    // An identifier the code introduces is a flex 0 of every instance.
    EXPECT_EQ(script->symbols->entries[0].value.type, VORNCOG_TYPE_FLEX);
    EXPECT_EQ(script->symbols->entries[0].value.data0, 0u);
}

TEST_F(CogGrammarTest, GlobalNamesResolveToTheGlobalTable)
{
    ASSERT_TRUE(vornCog_RegisterVerb(
        vornCog_globalTable, [](vornCogInstance*) { return 0; }, "print"));
    const vornCogSymbol* print = vornCogParse_FindSymbol(vornCog_globalTable, "print");
    const vornCogSymbol* global3 = vornCogParse_FindSymbol(vornCog_globalTable, "global3");
    ASSERT_NE(print, nullptr);
    ASSERT_NE(global3, nullptr);
    const std::string expected = "pushsymbol " + std::to_string(global3->id) + " (global3); pushsymbol " +
                                 std::to_string(print->id) + " (print); callverb; ret";
    EXPECT_EQ(CodeOf("PRINT(Global3);"), expected);
    // Neither name became a variable of the script.
    EXPECT_EQ(scripts.back()->symbols->count, 0u);
}

// A goto or a label on a global name (a message or verb name the script did not declare) takes a
// label of the script's own, so it can never land on a label that some script symbol happens to share a
// number with.
TEST_F(CogGrammarTest, GlobalNamesAsLabelsDoNotCollideWithScriptLabels)
{
    // Registered right after a small compilation, the global names took label numbers as low as the
    // ones the next script gives its own symbols.
    ASSERT_NE(CompileCode("a;"), nullptr);
    vornCog_Shutdown();
    ASSERT_TRUE(vornCog_Startup());

    // Every global name, a share at a time so that each script stays within the compiler's labels.
    constexpr uint32_t SHARE = 256;
    for (uint32_t first = 0; first < vornCog_globalTable->count; first += SHARE)
    {
        std::string code, expected = "pushsymbol 64 (z)";
        for (int i = 0; i < 64; ++i)
            code += "l" + std::to_string(i) + ": ";
        code += "z;\n";
        for (uint32_t i = first; i < vornCog_globalTable->count && i < first + SHARE; ++i)
        {
            code += "goto " + std::string(vornCog_globalTable->entries[i].name) + ";\n";
            expected += "; jmp -1";
        }
        EXPECT_EQ(CodeOf(code), expected + "; ret") << first;
    }
    EXPECT_EQ(CodeOf("l0: l1: a; goto activate; activate: b;"),
              "pushsymbol 2 (a); jmp 4; pushsymbol 3 (b); ret");
    EXPECT_EQ(CodeOf("goto global0; x; global0: y; call global0;"),
              "jmp 4; pushsymbol 0 (x); pushsymbol 1 (y); call 4; ret");
}

TEST_F(CogGrammarTest, SyntaxErrorsNameTheLineCountedFromTheCodeLine)
{
    const struct
    {
        const char* code;
        int line;
    } cases[] = {
        {"a;\nb;\nc d;\ne;", 3},
        {"a;\n\n\n)", 4},
        {"for (;;) a;", 1}, // the third clause of for is mandatory
        {"a;\nbreak;", 2},  // scanned but accepted by no production
        {"continue;", 1},
        {"a.b;", 1},
        {"~a;", 1},
        {"a + b = c;", 1},              // only a unary can be assigned to
        {"a = 1\n\nb = 2;", 3},         // the missing semicolon is found at the next token
        {"a /* b */;", 1},              // no block comments: a slash and a star
        {"x:\nend", 2},                 // a label needs a statement
        {"if (a)\n{\nb;\n", 4},         // the end of the file is the end of input
        {"a = \"one\ntwo\" +;\nb;", 1}, // a line end inside a string literal is not counted
        {"do a; while (b)\nc;", 2},
        {"goto 5;", 1},
        {"\n\n\nend", 4}, // an empty code section is not a statement list
        {"1e;", 1},       // an int followed by an identifier
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        TestHost::Clear();
        EXPECT_EQ(CompileSource("flags=0x1\n# comment\nsymbols\nthing t\nend\ncode\n" + std::string(c.code)),
                  nullptr);
        EXPECT_NE(TestHost::errors.find("PARSER syntax error: line " + std::to_string(c.line) + "."),
                  std::string::npos)
            << TestHost::errors;
    }
}

// Files with CR LF line ends are read in text mode, so each line counts once; a lone CR is a line end.
TEST_F(CogGrammarTest, LineEndsOfEveryConvention)
{
    for (const char* source : {"symbols\r\nend\r\ncode\r\na;\r\nb c;\r\n", "symbols\nend\ncode\na;\rb c;\n"})
    {
        TestHost::Clear();
        EXPECT_EQ(CompileSource(source), nullptr);
        EXPECT_NE(TestHost::errors.find("PARSER syntax error: line 2."), std::string::npos)
            << TestHost::errors;
    }
}

TEST_F(CogGrammarTest, TextAfterEndIsNeverRead)
{
    // What follows end would be a syntax error, and then an over-long token, if it were scanned.
    const std::string tail = " ) ( \"" + std::string(40000, 'x');
    const vornCogScript* script = CompileSource("symbols\nend\ncode\na; EnD" + tail);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Disassembly(script), "pushsymbol 0 (a); ret");
    EXPECT_EQ(TestHost::errors, "");
}

// The parser holds at most 300 states: one for the start, one per grammar symbol of the prefix it has
// recognised. These inputs reach exactly 300 and one more.
TEST_F(CogGrammarTest, ParserStackHoldsThreeHundredStates)
{
    const auto negations = [](int n) { return "x = " + std::string(static_cast<size_t>(n), '-') + "1;"; };
    const auto parentheses = [](int n) {
        return std::string(static_cast<size_t>(n), '(') + "1" + std::string(static_cast<size_t>(n), ')') +
               ";";
    };
    const auto blocks = [](int n)
    {
        std::string code;
        for (int i = 0; i < n; ++i)
            code += "{ a;\n";
        return code + std::string(static_cast<size_t>(n), '}');
    };
    const struct
    {
        std::string fits, overflows;
        int line; // of the token whose shift overflows
    } cases[] = {
        {negations(296), negations(297), 1},
        {parentheses(297), parentheses(298), 1},
        // "{", the statement list, "{", ...: two states a level, and the statement of the innermost
        // level overflows on its identifier.
        {blocks(149), blocks(150), 150},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.overflows.substr(0, 20));
        TestHost::Clear();
        EXPECT_NE(CompileCode(c.fits), nullptr) << TestHost::errors;
        EXPECT_EQ(TestHost::errors, "");
        EXPECT_EQ(CompileCode(c.overflows), nullptr);
        EXPECT_NE(TestHost::errors.find("PARSER yacc stack overflow: line " + std::to_string(c.line) + "."),
                  std::string::npos)
            << TestHost::errors;
    }
}

// Long left-leaning trees (a long statement list, a long chain of operators) are walked without
// recursion, and the node pool grows without moving the nodes already made.
TEST_F(CogGrammarTest, LongScriptsCompile)
{
    std::string code;
    for (int i = 0; i < 30000; ++i)
        code += "a = a + 1;\n";
    code += "b = 0";
    for (int i = 0; i < 20000; ++i)
        code += " + 1";
    code += ";\n";
    const vornCogScript* script = CompileCode(code);
    ASSERT_NE(script, nullptr) << TestHost::errors;
    EXPECT_EQ(script->codeLength, 30000u * 8 + 4 + 20000u * 3 + 1 + 1);
    EXPECT_EQ(script->code[script->codeLength - 2], VORNCOG_OP_ASSIGN);
    EXPECT_EQ(script->code[script->codeLength - 1], VORNCOG_OP_RET);
}

// Scanner ---------------------------------------------------------------------------------------------

class CogScannerTest : public CogTest
{
protected:
    stdFile_t file = 0;

    void TearDown() override
    {
        if (file) stdCore_host->fileClose(file);
        CogTest::TearDown();
    }

    std::vector<int> Tokens(const std::string& text)
    {
        if (file) stdCore_host->fileClose(file);
        file = stdCore_host->fileOpen(WriteFile("scan.txt", text).c_str(), "r");
        EXPECT_NE(file, 0);
        vornCogYACC_Restart(file);
        std::vector<int> tokens;
        for (int token; (token = vornCogYACC_Lex()) > 0;)
            tokens.push_back(token);
        return tokens;
    }
};

TEST_F(CogScannerTest, TokenCodes)
{
    EXPECT_EQ(Tokens("<= >= == != && || < > = ! & | ; { } , : ( ) [ ] . ~ - + * / % ^"),
              (std::vector<int>{262, 263, 264, 265, 266, 267, '<', '>', '=', '!', '&', '|', ';', '{', '}',
                                ',', ':', '(', ')', '[', ']', '.', '~', '-', '+', '*', '/', '%', '^'}));
    EXPECT_EQ(Tokens("if else while do for goto continue break return stop call"),
              (std::vector<int>{270, 271, 273, 274, 275, 276, 277, 278, 279, 279, 280}));
    EXPECT_EQ(Tokens("x 1 1.5 \"s\" '1 2 3'"), (std::vector<int>{257, 258, 259, 260, 261}));
    // No block comments; a lone quote never closed is skipped like any unknown character.
    EXPECT_EQ(Tokens("/* */"), (std::vector<int>{'/', '*', '*', '/'}));
    EXPECT_EQ(Tokens("a \" b"), (std::vector<int>{257, 257}));
    EXPECT_EQ(Tokens("a ' b"), (std::vector<int>{257, 257}));
    EXPECT_EQ(Tokens("<==>=!==="), (std::vector<int>{262, '=', 263, 265, 264}));
}

TEST_F(CogScannerTest, LineEndsCountOutsideLiteralsOnly)
{
    Tokens("a\nb\n\"x\ny\"\r'1\n2 3'\n// c\n# d\nend\ne\n");
    EXPECT_EQ(vornCogYACC_line, 7);
}

TEST_F(CogScannerTest, EndIsTheEndOfInput)
{
    EXPECT_EQ(Tokens("a END b"), (std::vector<int>{257}));
    EXPECT_EQ(vornCogYACC_Lex(), VORNCOG_TOKEN_END);
    EXPECT_EQ(Tokens("a endx b"), (std::vector<int>{257, 257, 257}));
}

// A bad script fails alone: the scanner's fatal conditions become that script's compile error.
TEST_F(CogScannerTest, OverLongTokensFailTheScriptOnly)
{
    const std::string huge(VORNCOGYACC_BUFFER_SIZE + 10, 'x');
    const struct
    {
        std::string code;
        const char* message;
    } cases[] = {
        {"a;\n\"" + huge + "\";", "PARSER string literal too long: line 2."},
        {"a;\n\"" + huge, "PARSER string literal too long: line 2."}, // never closed
        {"a = " + huge + ";", "PARSER input buffer overflow: line 1."},
        {"a = '" + huge + "';", "PARSER input buffer overflow: line 1."},
        {"a = 1" + std::string(VORNCOGYACC_BUFFER_SIZE, '0') + ";", "PARSER input buffer overflow: line 1."},
    };
    for (const auto& c : cases)
    {
        TestHost::Clear();
        EXPECT_EQ(CompileCode(c.code), nullptr);
        EXPECT_NE(TestHost::errors.find(c.message), std::string::npos) << TestHost::errors.substr(0, 200);
        EXPECT_EQ(TestHost::errors.find("syntax error"), std::string::npos);
    }
    // The next script compiles as if nothing had happened.
    EXPECT_EQ(CodeOf("a;"), "pushsymbol 0 (a); ret");
}

TEST_F(CogScannerTest, LongestTokensThatFitAreAccepted)
{
    // A literal just short of the buffer, read across several blocks, and comments of any length.
    const std::string text(VORNCOGYACC_BUFFER_SIZE - 2, 'y');
    const vornCogScript* script = CompileCode("// " + std::string(50000, 'c') + "\na = \"" + text +
                                              "\";\n# " + std::string(50000, 'c'));
    ASSERT_NE(script, nullptr) << TestHost::errors.substr(0, 200);
    ASSERT_EQ(script->symbols->count, 2u);
    EXPECT_EQ(script->symbols->entries[1].text, text);
}

size_t FailingRead(stdFile_t, void*, size_t)
{
    return static_cast<size_t>(-1);
}

TEST_F(CogScannerTest, FailedReadFailsTheScriptOnly)
{
    const auto read = host.table.fileRead;
    host.table.fileRead = FailingRead;
    EXPECT_EQ(CompileCode("a;"), nullptr);
    host.table.fileRead = read;
    EXPECT_NE(TestHost::errors.find("PARSER input read failed: line 1."), std::string::npos)
        << TestHost::errors;
    EXPECT_EQ(CodeOf("a;"), "pushsymbol 0 (a); ret");
}
} // namespace

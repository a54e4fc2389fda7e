/*
 * Checks the cog script parser at three levels: the symbol tables, the declarations and messages
 * read from a script's symbols section, and the labels resolved in its code. Most tests compile a
 * short source with the helpers of CogTest and then read the resulting vornCogScript, whose
 * symbols, references, handlers and code words refer to each other by id, offset and label number.
 * Ids follow the order in which names are first met: declarations come first, then the names and
 * literals the code adds. Problems that the parser reports are looked for in TestHost::errors,
 * which several tests also require to stay empty where a line is dropped silently.
 */
#include "cogTest.h"

#include "stdCore.h"

#include <bit>
#include <cstring>
#include <string>

namespace
{
// Symbol tables -------------------------------------------------------------------------------------

class CogSymbolTableTest : public CogTest
{
};

// Adds symbols until the table is full and then one more. Each id equals the count before the add,
// and the add that finds no room must fail without disturbing what is there.
TEST_F(CogSymbolTableTest, ScriptTableHoldsExactly256)
{
    // The table is made directly and not by a compile, so the test owns it and has to free it at
    // the end.
    vornCogSymbolTable* table = vornCogParse_NewSymbolTable(VORNCOG_SCRIPT_SYMBOLS);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < VORNCOG_SCRIPT_SYMBOLS; ++i)
    {
        vornCogSymbol* symbol = vornCogParse_AddSymbol(table, ("s" + std::to_string(i)).c_str());
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->id, i);
        EXPECT_EQ(symbol->value.type, 0);
        EXPECT_EQ(symbol->value.data0, 0u);
    }
    // Nothing may have been reported up to here, so the message searched for below can only come
    // from the symbol that did not fit.
    EXPECT_EQ(TestHost::errors, "");
    EXPECT_EQ(vornCogParse_AddSymbol(table, "extra"), nullptr);
    EXPECT_NE(TestHost::errors.find("No space for COG symbol extra."), std::string::npos);
    // The refused add leaves the count at 256. Ids start at 0, so s17, the eighteenth symbol, is
    // entries[17].
    EXPECT_EQ(table->count, 256u);
    EXPECT_EQ(vornCogParse_FindSymbol(table, "s17"), &table->entries[17]);
    EXPECT_EQ(vornCogParse_FindSymbol(table, "extra"), nullptr);
    vornCogParse_FreeSymbolTable(table);
}

// An id below 256 indexes the script's own table, an id from 256 on the global one at id - 256. A
// script's table must therefore not grow past 256 entries, or id 256 would mean two things.
TEST_F(CogSymbolTableTest, IdsFrom256NameTheGlobalTable)
{
    // There is room for eight but only a is added: id 1 lies within the capacity and still names
    // nothing, because the count decides.
    vornCogSymbolTable* table = vornCogParse_NewSymbolTable(8);
    ASSERT_NE(table, nullptr);
    vornCogParse_AddSymbol(table, "a");
    EXPECT_EQ(vornCogParse_GetSymbol(table, 0), &table->entries[0]);
    EXPECT_EQ(vornCogParse_GetSymbol(table, 256), &vornCog_globalTable->entries[0]);
    // A global id is resolved without the script's table, so null is accepted for it.
    EXPECT_EQ(vornCogParse_GetSymbol(nullptr, 256), &vornCog_globalTable->entries[0]);
    EXPECT_EQ(vornCogParse_GetSymbol(table, 256)->id, 256);
    // Ids that name no entry in use.
    EXPECT_EQ(vornCogParse_GetSymbol(table, 1), nullptr);
    EXPECT_EQ(vornCogParse_GetSymbol(table, -1), nullptr);
    EXPECT_EQ(vornCogParse_GetSymbol(table, 255), nullptr);
    // The first id after the last global: with n globals the valid ids run from 256 to 256 + n -
    // 1.
    EXPECT_EQ(vornCogParse_GetSymbol(table, 256 + static_cast<int32_t>(vornCog_globalTable->count)), nullptr);
    EXPECT_EQ(vornCogParse_GetSymbol(table, INT32_MAX), nullptr);
    vornCogParse_FreeSymbolTable(table);
}

// An instance's copy shares the names and texts of the script's table: freeing the copy leaves them,
// freeing the script's table afterwards frees them once (the sanitizer checks both).
TEST_F(CogSymbolTableTest, CopiesShareNamesAndTexts)
{
    // The declared f takes id 0, then the code adds s as 1, the literal "hello" as 2 and t as 3.
    // The entries 2 and 3 used below depend on that order.
    const vornCogScript* script = CompileCode("s = \"hello\"; t = 2;", "flex f=1.5\n");
    ASSERT_NE(script, nullptr);
    vornCogSymbolTable* copy = vornCogParse_CopySymbolTable(script->symbols);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, script->symbols->count);
    // The capacity is cut to the count, so a copy has no free entry. Its names field is null, and
    // the lookup of t by name still has to work.
    EXPECT_EQ(copy->capacity, script->symbols->count);
    EXPECT_EQ(copy->names, nullptr);
    EXPECT_EQ(copy->isCopy, 1);
    // This compares pointers, not characters: the copy must hold the very same string as the
    // script's entry.
    EXPECT_EQ(copy->entries[0].name, script->symbols->entries[0].name);
    EXPECT_EQ(vornCogParse_FindSymbol(copy, "t"), &copy->entries[3]);
    const char* text = vornCogParse_GetStringText(copy, &copy->entries[2].value);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    // A copy is not a place for new symbols.
    EXPECT_EQ(vornCogParse_AddSymbol(copy, "new"), nullptr);
    // Only the copy is freed here. The script's names must stay readable afterwards, which the
    // next line tries.
    vornCogParse_FreeSymbolTable(copy);
    EXPECT_STREQ(script->symbols->entries[0].name, "f");
}

TEST_F(CogSymbolTableTest, StringTextsResolveOnlyThroughOwningSymbols)
{
    // The ids are a 0, the literal "x" 1 and b 2, so the count is 3 and id 1 is the only one of
    // the three that owns a text.
    const vornCogScript* script = CompileCode("a = \"x\"; b;");
    ASSERT_NE(script, nullptr);
    const vornCogSymbolTable* table = script->symbols;
    // Values as they might come back from a saved game or a peer: only an id that names a symbol
    // owning a text yields one.
    const vornCogValue cases[] = {
        {VORNCOG_TYPE_STRING, 0, 0, 0},          // a variable, no text
        {VORNCOG_TYPE_STRING, 2, 0, 0},          // another variable
        {VORNCOG_TYPE_STRING, 3, 0, 0},          // beyond the table's count
        {VORNCOG_TYPE_STRING, 0xDEADBEEF, 0, 0}, // an address, or garbage
        {VORNCOG_TYPE_STRING, 300, 0, 0},        // a global, which owns no text
        {VORNCOG_TYPE_INT, 1, 0, 0},             // not a string
    };
    // The number in a string value is looked up as an id and not followed as an address, so
    // 0xDEADBEEF ends in null like any other id without a text.
    for (const vornCogValue& value : cases)
        EXPECT_EQ(vornCogParse_GetStringText(table, &value), nullptr);
    const vornCogValue good = {VORNCOG_TYPE_STRING, 1, 0, 0};
    EXPECT_STREQ(vornCogParse_GetStringText(table, &good), "x");
}

// Symbols section ---------------------------------------------------------------------------------

class CogLoaderTest : public CogTest
{
protected:
    // Goes from the name to the symbol's id and from there to the reference that carries it. Null
    // means either an unknown name or a symbol without a reference, so a test that must tell them
    // apart looks up the symbol first.
    const vornCogReference* ReferenceOf(const vornCogScript* script, const char* name)
    {
        const vornCogSymbol* symbol = vornCogParse_FindSymbol(script->symbols, name);
        if (!symbol) return nullptr;
        for (uint32_t i = 0; i < script->referenceCount; ++i)
            if (script->references[i].symbol == symbol->id) return &script->references[i];
        return nullptr;
    }
};

// The flags line is optional and gives 0 when it is left out. Its number is hexadecimal with or
// without 0x, so 41 is read as 0x41, which is 65.
TEST_F(CogLoaderTest, FlagsLine)
{
    const vornCogScript* script = CompileSource("symbols\nend\ncode\n;");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->flags, 0u);
    script = CompileSource("FLAGS=0x240\nsymbols\nend\ncode\n;");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->flags, 0x240u);
    script = CompileSource("flags=41\nsymbols\nend\ncode\n;");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->flags, 0x41u);
}

// An object declaration leaves a symbol whose value stays the int 0, and a reference that keeps
// the kind number and the default as text. The symbol does not show the default.
TEST_F(CogLoaderTest, ObjectKinds)
{
    const struct
    {
        const char* word;
        int32_t kind;
    } kinds[] = {{"thing", 3},  {"surface", 6},  {"sector", 5}, {"sound", 8},     {"template", 4},
                 {"model", 12}, {"keyframe", 7}, {"cog", 9},    {"material", 10}, {"ai", 13}};
    std::string declarations;
    // For thing the line built here is "thing thing_ref=Default_thing"; its capital D comes back
    // as a small one.
    for (const auto& k : kinds)
        declarations += std::string(k.word) + " " + k.word + "_ref=Default_" + k.word + "\n";
    const vornCogScript* script = CompileCode(";", declarations);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->referenceCount, std::size(kinds));
    // References and symbols are both made in the order of the lines, so index i means the same
    // declaration in kinds, references and entries.
    for (uint32_t i = 0; i < std::size(kinds); ++i)
    {
        SCOPED_TRACE(kinds[i].word);
        const vornCogReference& reference = script->references[i];
        EXPECT_EQ(reference.kind, kinds[i].kind);
        EXPECT_EQ(reference.flags, 0u);
        EXPECT_EQ(reference.linkId, 0);
        // 0x401 is the mask of an object whose line gives none; the references of plain values
        // have 0.
        EXPECT_EQ(reference.mask, 0x401u);
        EXPECT_EQ(reference.symbol, static_cast<int32_t>(i));
        EXPECT_EQ(reference.description, nullptr);
        // The reader lowercases every line.
        EXPECT_EQ(std::string(reference.defaultText), std::string("default_") + kinds[i].word);
        const vornCogSymbol& symbol = script->symbols->entries[i];
        EXPECT_EQ(std::string(symbol.name), std::string(kinds[i].word) + "_ref");
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_INT);
        EXPECT_EQ(symbol.value.data0, 0u);
    }
}

TEST_F(CogLoaderTest, ObjectModifiers)
{
    const vornCogScript* script = CompileCode(";", "thing plain\n"
                                                   "thing t=12 local\n"
                                                   "sector s mask=0x404 linkid=7 desc=the_room\n"
                                                   "surface f nolink\n"
                                                   "surface g nolink linkid=3\n"
                                                   "template x=" +
                                                       std::string(40, 'a') +
                                                       "\n"
                                                       "cog c mask=zz linkid=q\n");
    ASSERT_NE(script, nullptr);
    const vornCogReference* plain = ReferenceOf(script, "plain");
    ASSERT_NE(plain, nullptr);
    // Without a = part the default is an empty string, not null.
    EXPECT_STREQ(plain->defaultText, "");
    const vornCogReference* t = ReferenceOf(script, "t");
    ASSERT_NE(t, nullptr);
    // For an object, local sets a flag and the reference stays. For a flex, int or vector the same
    // word means that no reference is made, as ValueKinds shows.
    EXPECT_EQ(t->flags, VORNCOG_REF_LOCAL);
    EXPECT_STREQ(t->defaultText, "12");
    const vornCogReference* s = ReferenceOf(script, "s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mask, 0x404u);
    EXPECT_EQ(s->linkId, 7);
    EXPECT_EQ(s->description, nullptr); // descriptions are read and dropped
    // nolink alone gives -1. A linkid that follows it on the line replaces that, so g ends at 3.
    EXPECT_EQ(ReferenceOf(script, "f")->linkId, -1);
    EXPECT_EQ(ReferenceOf(script, "g")->linkId, 3);
    // The default text is cut to 31 characters: 40 go in and 31 come out.
    EXPECT_EQ(std::string(ReferenceOf(script, "x")->defaultText), std::string(31, 'a'));
    // Modifier values that are no numbers leave the defaults.
    EXPECT_EQ(ReferenceOf(script, "c")->mask, 0x401u);
    EXPECT_EQ(ReferenceOf(script, "c")->linkId, 0);
}

// Numbers go straight into the symbol, unlike the defaults of objects, and a reference is made
// only for a value not marked local. The reference's default text stays empty.
TEST_F(CogLoaderTest, ValueKinds)
{
    // Exponents are read, so -1e2 is -100. The text of a vector does not reach its value:
    // v=(1/2/3) ends as zeros, just as w does. For n, x7 is no number and leaves 0.
    const vornCogScript* script = CompileCode(";", "flex f=2.5\n"
                                                   "float g=-1e2 desc=x\n"
                                                   "flex bare\n"
                                                   "int i=42\n"
                                                   "int j\n"
                                                   "int k=5 local\n"
                                                   "flex l=3 local mask=0x7\n"
                                                   "vector v=(1/2/3)\n"
                                                   "vector w local\n"
                                                   "int n=x7\n");
    ASSERT_NE(script, nullptr);
    const struct
    {
        const char* name;
        vornCogValue value;
        bool referenced;
    } expected[] = {
        {"f", vornCogValue_Flex(2.5f), true},       {"g", vornCogValue_Flex(-100.0f), true},
        {"bare", vornCogValue_Flex(0.0f), true},    {"i", vornCogValue_Int(42), true},
        {"j", vornCogValue_Int(0), true},           {"k", vornCogValue_Int(5), false},
        {"l", vornCogValue_Flex(3.0f), false},      {"v", vornCogValue_Vector(0, 0, 0), true},
        {"w", vornCogValue_Vector(0, 0, 0), false}, {"n", vornCogValue_Int(0), true},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.name);
        const vornCogSymbol* symbol = vornCogParse_FindSymbol(script->symbols, e.name);
        ASSERT_NE(symbol, nullptr);
        // The whole struct is compared, so the words a type does not use must match as well, not
        // only the type and the first word.
        EXPECT_EQ(std::memcmp(&symbol->value, &e.value, sizeof e.value), 0);
        const vornCogReference* reference = ReferenceOf(script, e.name);
        EXPECT_EQ(reference != nullptr, e.referenced);
        if (reference)
        {
            // A plain value's reference has the link id that nolink gives an object, -1, where an
            // object without modifiers has 0.
            EXPECT_EQ(reference->linkId, -1);
            EXPECT_EQ(reference->mask, 0u);
            EXPECT_EQ(reference->flags, 0u);
            EXPECT_STREQ(reference->defaultText, "");
        }
    }
    EXPECT_EQ(ReferenceOf(script, "f")->kind, VORNCOG_KIND_FLEX);
    EXPECT_EQ(ReferenceOf(script, "g")->kind, VORNCOG_KIND_FLEX);
    EXPECT_EQ(ReferenceOf(script, "i")->kind, VORNCOG_KIND_INT);
    EXPECT_EQ(ReferenceOf(script, "v")->kind, VORNCOG_KIND_VECTOR);
    // Ten declarations less the three local ones, k, l and w.
    EXPECT_EQ(script->referenceCount, 7u);
}

// A kind without a name, an unknown kind and message lines that are not accepted are all skipped.
// The load still succeeds and reports nothing, so a misspelt declaration leaves no message to
// notice it by.
TEST_F(CogLoaderTest, LinesThatDeclareNothingAreIgnored)
{
    const vornCogScript* script = CompileCode(";", "thing\n"
                                                   "widget w\n"
                                                   "message nosuchmessage\n"
                                                   "message sleep\n"
                                                   "message global1\n"
                                                   "int ok=1\n");
    ASSERT_NE(script, nullptr);
    // The one symbol is ok: a skipped message line adds neither a handler nor a symbol.
    EXPECT_EQ(script->symbols->count, 1u);
    EXPECT_EQ(script->handlerCount, 0u);
    EXPECT_EQ(TestHost::errors, "");
}

// A message line makes a handler and a symbol that share one label number; the label in the code
// then gives the handler its offset. Handlers are listed in the order of their declarations.
TEST_F(CogLoaderTest, MessagesBecomeHandlers)
{
    const vornCogScript* script = CompileCode("activated: a = 1; return;\n"
                                              "pulse: b;\n"
                                              "user3:",
                                              "message activated\n"
                                              "message pulse\n"
                                              "message timer\n"
                                              "message user3\n");
    // "user3:" at the very end needs a statement: it is not valid code on its own.
    EXPECT_EQ(script, nullptr);
    script = CompileCode("activated: a = 1; return;\npulse: b;\nuser3: ;",
                         "message activated\nmessage pulse\nmessage timer\nmessage user3\n");
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->handlerCount, 4u);
    EXPECT_EQ(script->handlers[0].message, 1);
    EXPECT_EQ(script->handlers[0].codeOffset, 0);
    EXPECT_EQ(script->handlers[1].message, 13);
    // The code of activated is pushsymbol and pushint at two words each, then assign and ret at
    // one each: 2 + 2 + 1 + 1 = 6, so pulse starts at word 6.
    EXPECT_EQ(script->handlers[1].codeOffset, 6);
    // Declared but never placed in the code: never run.
    EXPECT_EQ(script->handlers[2].message, 4);
    // The mark for a handler without code is -1 because 0 is a real offset, the one activated has.
    EXPECT_EQ(script->handlers[2].codeOffset, -1);
    // Placed at the very end: the final return word.
    EXPECT_EQ(script->handlers[3].message, 30);
    // The empty statement after user3 emits no words, so the label lands on the ret that closes
    // the code.
    EXPECT_EQ(script->handlers[3].codeOffset, static_cast<int32_t>(script->codeLength) - 1);
    EXPECT_EQ(script->code[script->handlers[3].codeOffset], VORNCOG_OP_RET);
    // The handler's symbol is the script's own int holding the id.
    const vornCogSymbol* pulse = vornCogParse_FindSymbol(script->symbols, "pulse");
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->value.type, VORNCOG_TYPE_INT);
    EXPECT_EQ(pulse->value.data0, 13u);
    EXPECT_EQ(pulse->label, script->handlers[1].label);
}

TEST_F(CogLoaderTest, The33rdHandlerIsIgnored)
{
    std::string declarations;
    // These are user0 to user7 and then startup 25 times, 33 lines for 32 places. The last startup
    // and the trigger line after it are both refused.
    for (int i = 0; i < 33; ++i)
        declarations += "message " + std::string(i < 8 ? "user" + std::to_string(i) : "startup") + "\n";
    declarations += "message trigger\n";
    const vornCogScript* script = CompileCode("trigger: a;", declarations);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->handlerCount, 32u);
    // Repeated messages are not merged: each accepted startup has its own handler and its own
    // symbol, which is how the count gets to 32 before a is added.
    EXPECT_EQ(script->symbols->count, 32u + 1u); // the code's a; trigger was refused whole
    EXPECT_EQ(script->handlers[31].message, 3);
    // The code still contains the label trigger. It compiles, but it adds no symbol and no handler
    // leads to it.
    EXPECT_EQ(vornCogParse_FindSymbol(script->symbols, "trigger"), nullptr);
    EXPECT_EQ(TestHost::errors, "");
}

TEST_F(CogLoaderTest, The257thSymbolIsRefused)
{
    // 250 ints and w0 to w5 fill the 256 entries, so w5 has the last id, 255, and w6 and w7 are
    // dropped.
    std::string declarations;
    for (int i = 0; i < 250; ++i)
        declarations += "int v" + std::to_string(i) + " local\n";
    for (int i = 0; i < 8; ++i)
        declarations += "flex w" + std::to_string(i) + " local\n";
    // Declarations past the capacity are skipped without a word; names and literals that the code adds
    // past it are reported, and compile to a symbol id that names nothing.
    const vornCogScript* script = CompileCode("w5 = v3; newname = \"text\"; w5;", declarations);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->symbols->count, 256u);
    EXPECT_NE(vornCogParse_FindSymbol(script->symbols, "w5"), nullptr);
    EXPECT_EQ(vornCogParse_FindSymbol(script->symbols, "w6"), nullptr);
    EXPECT_NE(TestHost::errors.find("): No space for COG symbol newname."), std::string::npos);
    EXPECT_NE(TestHost::errors.find("): No space for COG symbol text."), std::string::npos);
    // The search starts at the message for text and finds no further one: the second w5 in the
    // code is known already and needs no entry.
    EXPECT_EQ(TestHost::errors.find("No space", TestHost::errors.find("text.")), std::string::npos);
    // Both refused names become pushsymbol -1, so the statement keeps its shape of two pushes and
    // an assign, and GetSymbol answers null for -1.
    EXPECT_EQ(Disassembly(script),
              "pushsymbol 255 (w5); pushsymbol 3 (v3); assign; pushsymbol -1; pushsymbol -1; "
              "assign; pushsymbol 255 (w5); ret");
}

// When 128 references exist, a declaration that needs another is dropped together with its symbol,
// so no symbol stays behind without its reference.
TEST_F(CogLoaderTest, The129thReferenceIsRefusedWhole)
{
    std::string declarations;
    for (int i = 0; i < 128; ++i)
        declarations += "thing t" + std::to_string(i) + "\n";
    // refused2 is local and still needs a reference, since it is an object. The local flex and int
    // need none and get in.
    declarations +=
        "thing refused\nsector refused2 local\nflex refused3\nflex kept local\nint kept2=4 local\n";
    const vornCogScript* script = CompileCode(";", declarations);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->referenceCount, 128u);
    // The 128 things plus kept and kept2.
    EXPECT_EQ(script->symbols->count, 130u);
    EXPECT_EQ(vornCogParse_FindSymbol(script->symbols, "refused"), nullptr);
    EXPECT_EQ(vornCogParse_FindSymbol(script->symbols, "refused2"), nullptr);
    EXPECT_EQ(vornCogParse_FindSymbol(script->symbols, "refused3"), nullptr);
    EXPECT_NE(vornCogParse_FindSymbol(script->symbols, "kept"), nullptr);
    EXPECT_NE(vornCogParse_FindSymbol(script->symbols, "kept2"), nullptr);
    EXPECT_EQ(TestHost::errors, "");
}

// The parts must come as symbols, end and code, with only the optional flags line before them.
// Each source leaves a part out or has a line where it does not belong.
TEST_F(CogLoaderTest, MissingSectionsFailTheLoad)
{
    const char* sources[] = {
        "",
        "flags=0x1\n",
        "code\na;\n", // no symbols line
        "flags=0x1\nthing t\nsymbols\nend\ncode\na;\n",
        "symbols\nthing t\n",      // the file ends among the declarations
        "symbols\nthing t\nend\n", // no code line
        "symbols\nend\nsymbols\na;\n",
    };
    for (const char* source : sources)
    {
        SCOPED_TRACE(source);
        auto script = std::make_unique<vornCogScript>();
        // The struct is filled with 0x5A so that the null pointers checked below must have been
        // written by the load. A zeroed struct would pass even if the load never touched it.
        std::memset(script.get(), 0x5A, sizeof *script);
        EXPECT_EQ(vornCogParse_Load(WriteFile("bad.cog", source).c_str(), script.get(), 0), 0);
        // A failed load leaves nothing behind.
        EXPECT_EQ(script->symbols, nullptr);
        EXPECT_EQ(script->code, nullptr);
    }
    vornCogScript script{};
    // A file that cannot be opened and a null path both return 0, as a malformed source does.
    EXPECT_EQ(vornCogParse_Load("/nonexistent/folder/none.cog", &script, 0), 0);
    EXPECT_EQ(vornCogParse_Load(nullptr, &script, 0), 0);
}

TEST_F(CogLoaderTest, NameIsTheLastPathComponent)
{
    const vornCogScript* script =
        CompileSource("symbols\nend\ncode\n;", "Door_Script_with_a_name_longer_than_the_field.cog");
    ASSERT_NE(script, nullptr);
    // The capitals of the file name stay, unlike those in the script's lines, which are
    // lowercased.
    const std::string name = script->name;
    EXPECT_EQ(name, "Door_Script_with_a_name_longer_"); // cut to 31
    EXPECT_EQ(script->index, VORNCOG_NO_SCRIPT);
}

TEST_F(CogLoaderTest, KeywordsOfTheSectionsInAnyCase)
{
    // Lowercasing the lines makes names as well as keywords indifferent to case: Door is stored as
    // door and found again in the code. The End after the code produces no words.
    const vornCogScript* script =
        CompileSource("Flags=0x2\nSYMBOLS\nThing Door=3 LOCAL\nMessage Activated\nEND\n"
                      "CODE\nActivated: Door = 1;\nEnd\n");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->flags, 2u);
    EXPECT_EQ(script->handlerCount, 1u);
    // The handler's symbol takes an entry in the table but nothing in the code, as a label only
    // marks a position.
    EXPECT_EQ(Disassembly(script), "pushsymbol 0 (door); pushint 1; assign; ret");
}

// Labels ---------------------------------------------------------------------------------------------

// The label table has 512 slots, numbered from 1 for every script and shared with the symbols: a
// script that needs more fails with a message instead of writing past the table.
TEST_F(CogLoaderTest, LabelTableIsBounded)
{
    // One symbol (label 1) and 255 loops of two labels each (2 to 511) fill the table.
    std::string fits = "a;";
    // Each while needs one label to jump back to and one to leave by: 1 + 255 * 2 = 511, the
    // highest number a table of 512 slots counted from 0 can hold.
    for (int i = 0; i < 255; ++i)
        fits += " while (a) a;";
    const vornCogScript* script = CompileCode(fits);
    ASSERT_NE(script, nullptr) << TestHost::errors;
    EXPECT_EQ(TestHost::errors, "");

    // Cleared so that the search below can only find a message from the next compile.
    TestHost::Clear();
    EXPECT_EQ(CompileCode(fits + "\nif (a) a;"), nullptr);
    EXPECT_NE(TestHost::errors.find("PARSER too many labels: line 2."), std::string::npos)
        << TestHost::errors;

    // A symbol whose label number lies past the table cannot carry a statement label or be jumped to.
    TestHost::Clear();
    // The same filling again. late is first met when all 511 numbers are taken, so its own number
    // lies past the table both as a statement label and as the target of a goto.
    std::string late = "a;";
    for (int i = 0; i < 255; ++i)
        late += " while (a) a;";
    EXPECT_EQ(CompileCode(late + "\nlate: a;"), nullptr);
    EXPECT_NE(TestHost::errors.find("PARSER too many labels: line 2."), std::string::npos)
        << TestHost::errors;
    TestHost::Clear();
    EXPECT_EQ(CompileCode(late + "\n\ngoto late;"), nullptr);
    EXPECT_NE(TestHost::errors.find("PARSER too many labels: line 3."), std::string::npos)
        << TestHost::errors;
}

// A handler label that falls through into the next handler, as the language has no end marker.
TEST_F(CogLoaderTest, HandlersFallThrough)
{
    // startup has no return or stop, so running it sets a and goes on into activated, which sets
    // b. The two messages hold symbols 0 and 1, which makes a 2 and b 3.
    const vornCogScript* script =
        CompileCode("startup: a = 1;\nactivated: b = 2; stop;", "message startup\nmessage activated\n");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->handlers[0].codeOffset, 0);
    // Five words and not six, as no return stands between the handlers: two for pushsymbol, two
    // for pushint and one for assign.
    EXPECT_EQ(script->handlers[1].codeOffset, 5);
    // The two rets come from stop and from the end of the code; the start of a handler inserts
    // none.
    EXPECT_EQ(Disassembly(script),
              "pushsymbol 2 (a); pushint 1; assign; pushsymbol 3 (b); pushint 2; assign; ret; ret");
}
} // namespace

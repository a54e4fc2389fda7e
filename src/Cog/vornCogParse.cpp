/*
 * Compiles a script's text into a vornCogScript and keeps the symbol tables that compiled code
 * refers to. vornCogParse_Load reads the flags and symbols sections line by line, then
 * vornCogParse_CompileCode gives the same open file to the parser, which leaves a tree of pooled
 * nodes. That tree is walked twice: once to count words and place labels, once to write the code.
 * The label tables, the node pool and the script being compiled are shared by the whole file, so
 * only one compilation can run at a time. Labels must be reset before the first symbol is added,
 * since symbols and jump targets draw numbers from one counter.
 */
#include "vornCogParse.h"

#include "vornCog.h"
#include "vornCogVM.h"
#include "vornCogYACC.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdString.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace
{
// Compiler state, valid during one compilation.
vornCogScript* compiling = nullptr;
int32_t labels[VORNCOG_MAX_LABELS]; // label number -> word index, -1 while not placed
// Starts at 1 because label 0 means "no label" throughout; slot 0 of the table is never placed.
int32_t labelCounter = 1;           // shared by new symbols and new labels
bool labelsExhausted = false;
// A global symbol's own label was numbered outside this script's count and could clash with it, so
// each script draws a fresh one on first use.
int32_t globalLabels[VORNCOG_GLOBAL_SYMBOLS]; // this script's label for a global name, 0 while none

// The parse-tree pool: blocks that are never moved, each new one as large as all before it, so the
// pool doubles while every node already handed out stays where it is.
constexpr int MAX_NODE_BLOCKS = 24;
// With a first block of N nodes the sizes run N, N, 2N, 4N and so on.
vornCogNode* nodeBlocks[MAX_NODE_BLOCKS];
size_t nodeBlockSizes[MAX_NODE_BLOCKS];
int nodeBlockCount = 0;
int nodeBlock = 0;   // block the next node comes from
size_t nodeUsed = 0; // nodes taken from that block

// Rewinds the pool without freeing it, so the next compilation reuses the blocks. Every node
// handed out earlier is stale from here on.
void ResetNodePool()
{
    nodeBlock = 0;
    nodeUsed = 0;
}

// Must run before a script's first symbol is added and not again until its code is compiled,
// because the symbols already hold numbers from this counter.
void ResetLabels()
{
    for (int32_t& label : labels)
        label = -1;
    for (int32_t& label : globalLabels)
        label = 0;
    labelCounter = 1;
    labelsExhausted = false;
}

// Hands out one wiped node, or null when the block table is full or the host has no memory.
vornCogNode* TakeNode()
{
    // Steps past full blocks. Ending on nodeBlockCount means that no existing block has room,
    // which also covers the very first call.
    while (nodeBlock < nodeBlockCount && nodeUsed >= nodeBlockSizes[nodeBlock])
    {
        ++nodeBlock;
        nodeUsed = 0;
    }
    if (nodeBlock == nodeBlockCount)
    {
        if (nodeBlockCount == MAX_NODE_BLOCKS) return nullptr;
        size_t size = 0;
        for (int i = 0; i < nodeBlockCount; ++i)
            size += nodeBlockSizes[i];
        if (size == 0) size = VORNCOG_NODE_POOL;
        auto* block = static_cast<vornCogNode*>(stdCore_host->alloc(size * sizeof(vornCogNode)));
        if (!block) return nullptr;
        nodeBlocks[nodeBlockCount] = block;
        nodeBlockSizes[nodeBlockCount] = size;
        ++nodeBlockCount;
        nodeUsed = 0;
    }
    // After a reset the block still holds nodes of an earlier compilation, so the node is wiped
    // before it is handed out.
    vornCogNode* node = &nodeBlocks[nodeBlock][nodeUsed++];
    *node = vornCogNode{};
    return node;
}

// Label 0 and numbers past the table are ignored, so callers can pass a node's label fields
// without checking them. Placing a label twice keeps the later position.
void PlaceLabel(int32_t label, uint32_t count)
{
    if (label > 0 && label < VORNCOG_MAX_LABELS) labels[label] = static_cast<int32_t>(count);
}

// Gives 0xFFFFFFFF for a label that is out of range or was never placed.
uint32_t LabelTarget(int32_t label)
{
    return static_cast<uint32_t>(label > 0 && label < VORNCOG_MAX_LABELS ? labels[label] : -1);
}

// Words the node adds to the code: the opcode plus its operands, or none for a NOP, which only
// ties subtrees together or carries labels. The emitting pass must write exactly this many, or
// every later label is off and the buffer size is wrong.
uint32_t NodeWords(const vornCogNode* node)
{
    if (node->opcode == VORNCOG_OP_NOP) return 0;
    return 1 + static_cast<uint32_t>(vornCogVM_GetOpcodeInfo(node->opcode)->operandWords);
}

// Post-order walk with an explicit stack: a script's statement list and its chains of binary operators
// are left-leaning trees as deep as they are long, too deep for the machine stack.
struct tWalkFrame
{
    vornCogNode* node;
    // Next step for this node: 0 enters it and goes left, 1 goes right, 2 leaves it.
    int stage;
};

// Calls enter before a node's children and exit after them. For a node a with children b and c the
// order is enter a, enter b, exit b, enter c, exit c, exit a. Returns false only when the stack
// cannot be allocated or grown, by which time some nodes may already have been visited.
template <typename Enter, typename Exit> bool WalkTree(vornCogNode* root, Enter enter, Exit exit)
{
    size_t capacity = 64;
    auto* stack = static_cast<tWalkFrame*>(stdCore_host->alloc(capacity * sizeof(tWalkFrame)));
    if (!stack) return false;
    size_t depth = 0;
    stack[depth++] = {root, 0};
    while (depth > 0)
    {
        // This reference dies when the stack is reallocated below, so the stage is advanced before
        // the push and the frame is not touched after it.
        tWalkFrame& frame = stack[depth - 1];
        vornCogNode* node = frame.node;
        // Only a null root gets here, since missing children are never pushed.
        if (!node)
        {
            --depth;
            continue;
        }
        vornCogNode* child = nullptr;
        switch (frame.stage++)
        {
        case 0:
            enter(node);
            child = node->left;
            break;
        case 1:
            child = node->right;
            break;
        default:
            exit(node);
            --depth;
            continue;
        }
        // The frame stays on top with its stage already advanced, so the next round moves on to
        // the other child or to the exit.
        if (!child) continue;
        if (depth == capacity)
        {
            auto* grown =
                static_cast<tWalkFrame*>(stdCore_host->realloc(stack, 2 * capacity * sizeof(tWalkFrame)));
            if (!grown)
            {
                stdCore_host->free(stack);
                return false;
            }
            stack = grown;
            capacity *= 2;
        }
        stack[depth++] = {child, 0};
    }
    stdCore_host->free(stack);
    return true;
}

// Value texts of the symbols section, read the way the C library's scanf conversions read them: a
// text that does not start with a number leaves the target as it was.
bool ReadHex(const char* text, uint32_t* out)
{
    char* end = nullptr;
    // Base 16 accepts the digits with or without a prefix: "1f" and "0x1f" both give 31. Text
    // after the digits is ignored.
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

bool ReadDecimal(const char* text, int32_t* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Compares pointers, not text: an argument without a value has its value pointing at its own key.
bool HasValue(const tConffileArg& arg)
{
    return arg.value != arg.key;
}

struct tKindWord
{
    const char* word;
    int32_t kind;
};
// Words that declare an object reference. The match is exact, including case.
constexpr tKindWord objectKinds[] = {
    {"thing", VORNCOG_KIND_THING},       {"surface", VORNCOG_KIND_SURFACE},
    {"sector", VORNCOG_KIND_SECTOR},     {"sound", VORNCOG_KIND_SOUND},
    {"template", VORNCOG_KIND_TEMPLATE}, {"model", VORNCOG_KIND_MODEL},
    {"keyframe", VORNCOG_KIND_KEYFRAME}, {"cog", VORNCOG_KIND_COG},
    {"material", VORNCOG_KIND_MATERIAL}, {"ai", VORNCOG_KIND_AI},
};

// Declares a handler for a message. The name must already be a global symbol with an int value;
// otherwise the line is dropped silently.
void ReadMessage(vornCogScript* script, const char* name)
{
    if (script->handlerCount >= VORNCOG_MAX_HANDLERS) return;
    const vornCogSymbol* message = vornCogParse_FindSymbol(vornCog_globalTable, name);
    if (!message || message->value.type != VORNCOG_TYPE_INT) return;
    vornCogSymbol* symbol = vornCogParse_AddSymbol(script->symbols, name);
    if (!symbol) return;
    vornCogParse_SetSymbolValue(symbol, &message->value);
    // The code offset stays -1 until the code is compiled; vornCogParse_Load then fills it in from
    // the symbol's label.
    script->handlers[script->handlerCount++] = {vornCogValue_GetInt(message->value), -1, symbol->label};
}

// Declares a flex, int or vector. Unless it is local, it also takes a reference entry, marked as
// never linking. A vector starts at zero whatever value is written after its name.
void ReadValueDeclaration(vornCogScript* script, int32_t kind, const tConffileArgs& args,
                          int keepDescriptions)
{
    bool local = false;
    const char* description = nullptr;
    // The scan can stop at "local", because a local variable gets no reference and so has nowhere
    // to keep a description. Otherwise the last description wins.
    for (int i = 2; i < args.count && !local; ++i)
    {
        if (std::strcmp(args.args[i].key, "local") == 0)
            local = true;
        else if (std::strcmp(args.args[i].key, "desc") == 0 && HasValue(args.args[i]))
            description = args.args[i].value;
    }
    // Checked before the symbol is added, so a declaration that does not fit leaves no half-made
    // entry behind.
    if (!local && script->referenceCount >= VORNCOG_MAX_REFERENCES) return;

    const tConffileArg& named = args.args[1];
    vornCogValue value = vornCogValue_Vector(0.0f, 0.0f, 0.0f);
    // A value that is not a number reads as 0 here, and trailing text is ignored: "12abc" gives
    // 12.
    if (kind == VORNCOG_KIND_FLEX)
        value = vornCogValue_Flex(HasValue(named) ? std::strtof(named.value, nullptr) : 0.0f);
    else if (kind == VORNCOG_KIND_INT)
        value = vornCogValue_Int(HasValue(named) ? static_cast<int32_t>(std::strtol(named.value, nullptr, 10))
                                                 : 0);

    vornCogSymbol* symbol = vornCogParse_AddSymbol(script->symbols, named.key);
    if (!symbol) return;
    vornCogParse_SetSymbolValue(symbol, &value);
    if (local) return;
    vornCogReference& reference = script->references[script->referenceCount++];
    reference = {};
    reference.kind = kind;
    reference.linkId = VORNCOG_LINK_NEVER;
    // The reference keeps the id, not the pointer, so it also finds the matching entry in a copy
    // of the table.
    reference.symbol = symbol->id;
    if (keepDescriptions && description) reference.description = stdString_Dup(description);
}

// Declares a reference to a world object or asset. Unlike a value, it takes a reference entry even
// when local, which only sets a flag. The symbol starts as int 0 and the written value is kept as
// text.
void ReadObjectDeclaration(vornCogScript* script, int32_t kind, const tConffileArgs& args,
                           int keepDescriptions)
{
    if (script->referenceCount >= VORNCOG_MAX_REFERENCES) return;
    const tConffileArg& named = args.args[1];
    vornCogSymbol* symbol = vornCogParse_AddSymbol(script->symbols, named.key);
    if (!symbol) return;
    const vornCogValue zero = vornCogValue_Int(0);
    vornCogParse_SetSymbolValue(symbol, &zero);

    vornCogReference& reference = script->references[script->referenceCount++];
    reference = {};
    reference.kind = kind;
    reference.linkId = 0;
    reference.mask = VORNCOG_DEFAULT_MASK;
    reference.symbol = symbol->id;
    if (HasValue(named)) stdString_SafeCopy(reference.defaultText, named.value, sizeof reference.defaultText);

    for (int i = 2; i < args.count; ++i)
    {
        // Modifiers apply in written order, so the later of "nolink" and a readable "linkid" wins.
        // Only the first description is kept, which also avoids losing an allocated string.
        const tConffileArg& modifier = args.args[i];
        if (std::strcmp(modifier.key, "local") == 0)
            reference.flags |= VORNCOG_REF_LOCAL;
        else if (std::strcmp(modifier.key, "nolink") == 0)
            reference.linkId = VORNCOG_LINK_NEVER;
        else if (std::strcmp(modifier.key, "mask") == 0 && HasValue(modifier))
            ReadHex(modifier.value, &reference.mask);
        else if (std::strcmp(modifier.key, "linkid") == 0 && HasValue(modifier))
            ReadDecimal(modifier.value, &reference.linkId);
        else if (std::strcmp(modifier.key, "desc") == 0 && HasValue(modifier) && keepDescriptions &&
                 !reference.description)
            reference.description = stdString_Dup(modifier.value);
    }
}

// The first word picks the kind, the second is the symbol's name and the rest are modifiers. An
// unknown word is passed over without a report.
void ReadDeclaration(vornCogScript* script, const tConffileArgs& args, int keepDescriptions)
{
    // A full table skips declarations without a word; only names met in the code are reported.
    if (args.count < 2 || script->symbols->count >= script->symbols->capacity) return;
    const char* word = args.args[0].key;
    if (std::strcmp(word, "message") == 0)
    {
        ReadMessage(script, args.args[1].key);
        return;
    }
    if (std::strcmp(word, "flex") == 0 || std::strcmp(word, "float") == 0)
        return ReadValueDeclaration(script, VORNCOG_KIND_FLEX, args, keepDescriptions);
    if (std::strcmp(word, "int") == 0)
        return ReadValueDeclaration(script, VORNCOG_KIND_INT, args, keepDescriptions);
    if (std::strcmp(word, "vector") == 0)
        return ReadValueDeclaration(script, VORNCOG_KIND_VECTOR, args, keepDescriptions);
    for (const tKindWord& object : objectKinds)
        if (std::strcmp(word, object.word) == 0)
            return ReadObjectDeclaration(script, object.kind, args, keepDescriptions);
}

bool FirstKeyIs(const char* word)
{
    return stdConffile_args.count > 0 && std::strcmp(stdConffile_args.args[0].key, word) == 0;
}
} // namespace

// Symbol tables ------------------------------------------------------------------------------------

vornCogSymbolTable* vornCogParse_NewSymbolTable(uint32_t capacity)
{
    // The entry array has a fixed size and never moves, because the hash table and callers hold
    // pointers into it. A capacity of 0 takes the failure path.
    auto* table = static_cast<vornCogSymbolTable*>(stdCore_host->alloc(sizeof(vornCogSymbolTable)));
    vornCogSymbol* entries = nullptr;
    tHashTable* names = nullptr;
    if (table && capacity > 0)
        entries = static_cast<vornCogSymbol*>(stdCore_host->alloc(capacity * sizeof(vornCogSymbol)));
    if (entries) names = stdHashTable_New(static_cast<int>(2 * capacity));
    if (!names)
    {
        STD_REPORT(printError, "Failed to create memory for symbol table.");
        if (entries) stdCore_host->free(entries);
        if (table) stdCore_host->free(table);
        return nullptr;
    }
    std::memset(entries, 0, capacity * sizeof(vornCogSymbol));
    *table = {};
    table->entries = entries;
    table->names = names;
    table->capacity = capacity;
    return table;
}

void vornCogParse_FreeSymbolTable(vornCogSymbolTable* table)
{
    if (!table) return;
    // The hash table was given the entries' own name strings as keys, so it goes before they do.
    if (table->names) stdHashTable_Free(table->names);
    // A copy borrows its names and texts from the source table; freeing them here would free them
    // twice.
    if (!table->isCopy)
        for (uint32_t i = 0; i < table->count; ++i)
        {
            if (table->entries[i].name) stdCore_host->free(table->entries[i].name);
            if (table->entries[i].text) stdCore_host->free(table->entries[i].text);
        }
    stdCore_host->free(table->entries);
    stdCore_host->free(table);
}

// Appends a symbol without looking for an existing one of the same name; callers that want a
// single entry search first. A null name makes an unnamed symbol, as string literals use. Copies
// cannot be extended.
vornCogSymbol* vornCogParse_AddSymbol(vornCogSymbolTable* table, const char* name)
{
    if (!table || table->isCopy) return nullptr;
    if (table->count >= table->capacity)
    {
        STD_REPORT(printError, "No space for COG symbol %s.", name ? name : "");
        return nullptr;
    }
    char* copy = nullptr;
    // The name is duplicated before a slot is taken, so a failure leaves the table unchanged.
    if (name && !(copy = stdString_Dup(name))) return nullptr;
    vornCogSymbol* symbol = &table->entries[table->count];
    symbol->id = table->idBase + static_cast<int32_t>(table->count);
    // The counter is not limited here and may pass VORNCOG_MAX_LABELS; vornCogParse_GetSymbolLabel
    // catches that when such a label is asked for.
    symbol->label = labelCounter++;
    symbol->name = copy;
    symbol->text = nullptr;
    if (copy && table->names) stdHashTable_Add(table->names, copy, symbol);
    ++table->count;
    return symbol;
}

void vornCogParse_SetSymbolValue(vornCogSymbol* symbol, const vornCogValue* value)
{
    if (symbol && value) symbol->value = *value;
}

// Ids from VORNCOG_GLOBAL_ID_BASE up are looked up in the global table whichever table is passed,
// so base + 3 is global entry 3. Lower ids are positions in the given table. Ids outside either
// range give null.
vornCogSymbol* vornCogParse_GetSymbol(const vornCogSymbolTable* table, int32_t id)
{
    if (id >= VORNCOG_GLOBAL_ID_BASE)
    {
        const vornCogSymbolTable* global = vornCog_globalTable;
        const uint32_t position = static_cast<uint32_t>(id - VORNCOG_GLOBAL_ID_BASE);
        return global && position < global->count ? &global->entries[position] : nullptr;
    }
    if (!table || id < 0 || static_cast<uint32_t>(id) >= table->count) return nullptr;
    return &table->entries[id];
}

vornCogSymbol* vornCogParse_FindSymbol(const vornCogSymbolTable* table, const char* name)
{
    if (!table || !name) return nullptr;
    // Copies carry no hash table and fall through to the linear search, which skips unnamed
    // literals.
    if (table->names) return static_cast<vornCogSymbol*>(stdHashTable_Find(table->names, name));
    for (uint32_t i = 0; i < table->count; ++i)
        if (table->entries[i].name && std::strcmp(table->entries[i].name, name) == 0)
            return &table->entries[i];
    return nullptr;
}

// A string value holds the id of its literal's symbol, not the text. Script ids repeat from one
// script to the next, so the table must belong to the script whose index is in data1.
const char* vornCogParse_GetStringText(const vornCogSymbolTable* table, const vornCogValue* value)
{
    if (!value || value->type != VORNCOG_TYPE_STRING) return nullptr;
    const vornCogSymbol* symbol = vornCogParse_GetSymbol(table, static_cast<int32_t>(value->data0));
    return symbol ? symbol->text : nullptr;
}

// Makes a copy whose values can change independently while names and texts stay shared. The source
// must therefore outlive it.
vornCogSymbolTable* vornCogParse_CopySymbolTable(const vornCogSymbolTable* table)
{
    if (!table) return nullptr;
    auto* copy = static_cast<vornCogSymbolTable*>(stdCore_host->alloc(sizeof(vornCogSymbolTable)));
    if (!copy) return nullptr;
    const uint32_t count = table->count;
    // An empty table still asks for one entry, so a null result can only mean failure.
    auto* entries =
        static_cast<vornCogSymbol*>(stdCore_host->alloc((count ? count : 1) * sizeof(vornCogSymbol)));
    if (!entries)
    {
        stdCore_host->free(copy);
        return nullptr;
    }
    if (count) std::memcpy(entries, table->entries, count * sizeof(vornCogSymbol));
    *copy = {};
    // The source's hash table is not carried over: its pointers lead to the source's entries, not
    // to these.
    copy->entries = entries;
    copy->count = count;
    copy->capacity = count;
    copy->idBase = table->idBase;
    copy->isCopy = 1;
    return copy;
}

// Compiling ----------------------------------------------------------------------------------------

vornCogNode* vornCogParse_NewNode(vornCogNode* left, vornCogNode* right, uint32_t opcode, int32_t value)
{
    vornCogNode* node = TakeNode();
    if (node)
    {
        node->left = left;
        node->right = right;
        node->opcode = opcode;
        node->value = value;
    }
    return node;
}

vornCogNode* vornCogParse_NewLeaf(uint32_t opcode, int32_t value)
{
    return vornCogParse_NewNode(nullptr, nullptr, opcode, value);
}

vornCogNode* vornCogParse_NewVectorLeaf(uint32_t opcode, const float vector[3])
{
    vornCogNode* node = vornCogParse_NewNode(nullptr, nullptr, opcode, 0);
    if (node)
        for (int i = 0; i < 3; ++i)
            node->vector[i] = vector[i];
    return node;
}

// Returns 0 once the numbers run out. Placing label 0 does nothing, so the parse can carry on, and
// the flag records that labels were lost.
int32_t vornCogParse_NewLabel()
{
    if (labelCounter >= VORNCOG_MAX_LABELS)
    {
        labelsExhausted = true;
        return 0;
    }
    return labelCounter++;
}

// Returns the label under which the current script marks a symbol, or 0 if there is none. Global
// names get a number private to this script; outside a compilation their stored label is returned.
int32_t vornCogParse_GetSymbolLabel(int32_t id)
{
    if (id >= VORNCOG_GLOBAL_ID_BASE)
    {
        const uint32_t position = static_cast<uint32_t>(id - VORNCOG_GLOBAL_ID_BASE);
        if (!vornCog_globalTable || position >= vornCog_globalTable->count) return 0;
        if (!compiling) return vornCog_globalTable->entries[position].label;
        if (!globalLabels[position]) globalLabels[position] = vornCogParse_NewLabel();
        return globalLabels[position];
    }
    const vornCogSymbol* symbol = compiling ? vornCogParse_GetSymbol(compiling->symbols, id) : nullptr;
    if (!symbol) return 0;
    if (symbol->label >= VORNCOG_MAX_LABELS)
    {
        labelsExhausted = true;
        return 0;
    }
    return symbol->label;
}

int vornCogParse_LabelsExhausted()
{
    return labelsExhausted;
}

// Lowercases the caller's text in place and returns the symbol's id. The script's own table is
// searched first, so a script symbol hides a global one of the same name.
int32_t vornCogParse_LexIdentifier(char* text)
{
    if (!text) return VORNCOG_NO_SYMBOL;
    stdString_ToLower(text);
    vornCogSymbolTable* table = compiling ? compiling->symbols : nullptr;
    const vornCogSymbol* symbol = vornCogParse_FindSymbol(table, text);
    if (!symbol) symbol = vornCogParse_FindSymbol(vornCog_globalTable, text);
    if (symbol) return symbol->id;
    // An unknown name is not an error: it becomes a new script variable that starts as flex 0.
    vornCogSymbol* added = vornCogParse_AddSymbol(table, text);
    if (!added) return VORNCOG_NO_SYMBOL;
    const vornCogValue zero = vornCogValue_Flex(0.0f);
    vornCogParse_SetSymbolValue(added, &zero);
    return added->id;
}

// Stores a literal of the given length, which need not be terminated. Every literal gets its own
// unnamed symbol, even when the text repeats.
int32_t vornCogParse_LexString(const char* text, size_t length)
{
    vornCogSymbolTable* table = compiling ? compiling->symbols : nullptr;
    if (!table || !text) return VORNCOG_NO_SYMBOL;
    auto* copy = static_cast<char*>(stdCore_host->alloc(length + 1));
    if (!copy) return VORNCOG_NO_SYMBOL;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    // Checked here so that the report can show the literal's text, and so that the add below does
    // not fail for lack of room.
    if (table->count >= table->capacity)
    {
        STD_REPORT(printError, "No space for COG symbol %s.", copy);
        stdCore_host->free(copy);
        return VORNCOG_NO_SYMBOL;
    }
    vornCogSymbol* symbol = vornCogParse_AddSymbol(table, nullptr);
    symbol->text = copy;
    // The value names its own symbol and the owning script. The index is still VORNCOG_NO_SCRIPT
    // while loading and is corrected by vornCogParse_SetScriptIndex.
    const vornCogValue value = {VORNCOG_TYPE_STRING, static_cast<uint32_t>(symbol->id),
                                static_cast<uint32_t>(compiling->index), 0};
    vornCogParse_SetSymbolValue(symbol, &value);
    return symbol->id;
}

// Takes three numbers or none: "1 2" leaves the result at (0, 0, 0), not (1, 2, 0). Only white
// space may stand between the numbers.
void vornCogParse_LexVector(const char* text, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!text) return;
    float read[3];
    const char* at = text;
    for (float& component : read)
    {
        char* end = nullptr;
        component = std::strtof(at, &end);
        if (end == at) return;
        at = end;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = read[i];
}

// Compiles from the current position of the open configuration file. vornCogParse_Load must have
// set the script being compiled and reset the labels, because the parser's symbol lookups depend
// on both.
int vornCogParse_CompileCode(vornCogScript* script)
{
    if (!script) return 0;
    ResetNodePool();
    vornCogYACC_Restart(stdConffile_GetFileHandle());
    if (vornCogYACC_Parse() != 0 || !vornCogYACC_root)
    {
        ResetNodePool();
        return 0;
    }

    // Pass 1: place every label at the word count where it lands.
    uint64_t count = 0;
    // If a node's subtree starts at word 10, its children take 3 words and it takes 2 itself,
    // labelBefore lands on 10 and labelAfter on 15.
    bool sized = WalkTree(
        vornCogYACC_root,
        [&](vornCogNode* node) { PlaceLabel(node->labelBefore, static_cast<uint32_t>(count)); },
        [&](vornCogNode* node)
        {
            count += NodeWords(node);
            PlaceLabel(node->labelAfter, static_cast<uint32_t>(count));
        });
    // The limit keeps the byte count within 32 bits, at no more than 0x40000000. The extra word is
    // for the closing return.
    auto* code = sized && count < 0x10000000u
                     ? static_cast<uint32_t*>(stdCore_host->alloc((count + 1) * sizeof(uint32_t)))
                     : nullptr;
    if (!code)
    {
        ResetNodePool();
        return 0;
    }

    // Pass 2: emit.
    uint32_t at = 0;
    bool emitted = WalkTree(
        vornCogYACC_root, [](vornCogNode*) {},
        [&](vornCogNode* node)
        {
            if (node->opcode == VORNCOG_OP_NOP) return;
            // Operands follow the opcode table, the same one pass 1 sized the code by.
            code[at++] = node->opcode;
            switch (vornCogVM_GetOpcodeInfo(node->opcode)->operandKind)
            {
            case VORNCOG_OPERAND_INT:
            case VORNCOG_OPERAND_FLEX:
            case VORNCOG_OPERAND_SYMBOL:
                // The bits go out unchanged; a flex is not converted here, so the node must
                // already hold the float's bit pattern.
                code[at++] = static_cast<uint32_t>(node->value);
                break;
            case VORNCOG_OPERAND_VECTOR:
                for (float component : node->vector)
                    code[at++] = std::bit_cast<uint32_t>(component);
                break;
            case VORNCOG_OPERAND_TARGET:
                // Forward jumps resolve too, because pass 1 has placed every label before the
                // first word is written.
                code[at++] = LabelTarget(node->value);
                break;
            default:
                break;
            }
        });
    ResetNodePool();
    if (!emitted)
    {
        stdCore_host->free(code);
        return 0;
    }
    // Code that runs off its last statement ends here, and a label placed after that statement
    // points at this word.
    code[at] = VORNCOG_OP_RET;
    script->code = code;
    script->codeLength = at + 1;
    return 1;
}

// Loads and compiles one script file. The script is overwritten without being freed, so a loaded
// one must be released first. If the file cannot be opened the script is left as it was; after any
// later failure it comes back empty.
int vornCogParse_Load(const char* path, vornCogScript* script, int keepDescriptions)
{
    if (!path || !script) return 0;
    if (!stdConffile_Open(path)) return 0;
    *script = {};
    script->index = VORNCOG_NO_SCRIPT;
    stdString_SafeCopy(script->name, stdCore_FilePart(path), sizeof script->name);
    ResetLabels();
    compiling = script;

    bool ok = stdConffile_ReadArgs() != 0;
    // The flags line is optional; when present, the next line is read so that "symbols" is tested
    // in either case.
    if (ok && FirstKeyIs("flags"))
    {
        if (HasValue(stdConffile_args.args[0])) ReadHex(stdConffile_args.args[0].value, &script->flags);
        ok = stdConffile_ReadArgs() != 0;
    }
    if (!(ok && FirstKeyIs("symbols")))
    {
        ok = false;
        stdCore_Report(stdCore_host->printError, path, stdConffile_lineNumber,
                       "Script has no \"symbols\" line.");
    }
    if (ok) ok = (script->symbols = vornCogParse_NewSymbolTable(VORNCOG_SCRIPT_SYMBOLS)) != nullptr;
    if (ok)
    {
        // Running out of lines also ends the loop, and the test for "code" below then fails.
        while (stdConffile_ReadArgs() && !FirstKeyIs("end"))
            ReadDeclaration(script, stdConffile_args, keepDescriptions);
        if (!(stdConffile_ReadArgs() && FirstKeyIs("code")))
        {
            ok = false;
            stdCore_Report(stdCore_host->printError, path, stdConffile_lineNumber,
                           "Script has no \"code\" line after its symbols.");
        }
        else
            ok = vornCogParse_CompileCode(script);
    }
    if (ok)
        for (uint32_t i = 0; i < script->handlerCount; ++i)
        {
            const int32_t label = script->handlers[i].label;
            // A message that was declared but has no label in the code keeps -1.
            script->handlers[i].codeOffset = label > 0 && label < VORNCOG_MAX_LABELS ? labels[label] : -1;
        }

    // Cleared so that later lexer or label calls cannot add to the finished script.
    compiling = nullptr;
    stdConffile_Close();
    if (!ok)
    {
        vornCogParse_FreeScript(script);
        ResetNodePool();
        return 0;
    }
    return 1;
}

// Gives a loaded script its final index. Symbol table copies made before this call keep the old
// index in their string values.
void vornCogParse_SetScriptIndex(vornCogScript* script, int32_t index)
{
    if (!script) return;
    script->index = index;
    // Only literals hold strings in a freshly compiled table; they name their owner by this index.
    if (script->symbols)
        for (uint32_t i = 0; i < script->symbols->count; ++i)
        {
            vornCogValue& value = script->symbols->entries[i].value;
            if (value.type == VORNCOG_TYPE_STRING) value.data1 = static_cast<uint32_t>(index);
        }
}

// Releases what the script owns and empties it; the struct itself stays with the caller. It also
// accepts a partly loaded script. Copies of its symbol table lose their names and texts here.
void vornCogParse_FreeScript(vornCogScript* script)
{
    if (!script) return;
    vornCogVM_FreeTranslation(script);
    vornCogParse_FreeSymbolTable(script->symbols);
    if (script->code) stdCore_host->free(script->code);
    for (uint32_t i = 0; i < script->referenceCount && i < VORNCOG_MAX_REFERENCES; ++i)
        if (script->references[i].description) stdCore_host->free(script->references[i].description);
    *script = {};
}

// The only place where pool blocks are given back. The pool stays usable, as the next node taken
// allocates a first block again.
void vornCogParse_Shutdown()
{
    for (int i = 0; i < nodeBlockCount; ++i)
        stdCore_host->free(nodeBlocks[i]);
    nodeBlockCount = 0;
    ResetNodePool();
}

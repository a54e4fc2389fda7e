#pragma once
// The script compiler: symbol tables, the loader of .cog source files (flags and symbols sections
// through the text data-file reader, the code section through the scanner and parser), the parse
// tree and the two passes that turn it into instruction words.

#include "vornCogTypes.h"

#include "stdHostServices.h"

#include <cstddef>
#include <cstdint>

// Label numbers address a table of this many slots; 0 means "no label".
constexpr int VORNCOG_MAX_LABELS = 512;
// The parse-tree pool starts this large and doubles whenever it fills.
constexpr int VORNCOG_NODE_POOL = 8096;

// A parse-tree node. Its code is: labelBefore placed, the left child's code, the right child's code,
// the opcode and its operand (unless the opcode is 0), labelAfter placed.
struct vornCogNode
{
    int32_t labelBefore;
    int32_t labelAfter;
    vornCogNode* left;
    vornCogNode* right;
    uint32_t opcode;
    int32_t value; // int literal, float bits, symbol id, or the label number of a jump target
    float vector[3];
};

// Symbol tables ------------------------------------------------------------------------------------

vornCogSymbolTable* vornCogParse_NewSymbolTable(uint32_t capacity);
void vornCogParse_FreeSymbolTable(vornCogSymbolTable* table);

// Appends an entry with a copy of name (null for an unnamed symbol) and the next label number; its
// value is zero. Null, after "No space for COG symbol %s.", when the table is full.
vornCogSymbol* vornCogParse_AddSymbol(vornCogSymbolTable* table, const char* name);
void vornCogParse_SetSymbolValue(vornCogSymbol* symbol, const vornCogValue* value);

// Ids from VORNCOG_GLOBAL_ID_BASE on name the global table's entries; smaller ones the given table's.
// Null for an id that names no entry in use.
vornCogSymbol* vornCogParse_GetSymbol(const vornCogSymbolTable* table, int32_t id);

// The first entry of that name: the table's own, else null. Names are compared exactly.
vornCogSymbol* vornCogParse_FindSymbol(const vornCogSymbolTable* table, const char* name);

// The text of a string value, resolved in table: the text owned by the symbol whose id the value
// holds. Null for any other value, an id that names nothing, or a symbol without text.
const char* vornCogParse_GetStringText(const vornCogSymbolTable* table, const vornCogValue* value);

// An instance's private copy: the entries in use, no name hash, names and texts shared.
vornCogSymbolTable* vornCogParse_CopySymbolTable(const vornCogSymbolTable* table);

// Compiling ----------------------------------------------------------------------------------------

// Compiles the .cog file at path into script (zeroed first; index VORNCOG_NO_SCRIPT). 1 on success;
// 0 leaves script zeroed. A file without its "symbols" or "code" line is refused with a message
// naming the file.
int vornCogParse_Load(const char* path, vornCogScript* script, int keepDescriptions);

// Parses the code section of the file the data-file reader has open, from the line after "code", and
// emits the code. 1 or 0. Only meaningful inside vornCogParse_Load.
int vornCogParse_CompileCode(vornCogScript* script);

// Records where the script sits (its world position, VORNCOG_STATIC_INDEX in the static world) in
// the script and in the owner word of each of its string literals.
void vornCogParse_SetScriptIndex(vornCogScript* script, int32_t index);

// Frees what a compiled script owns (code, symbol table, reference descriptions) and zeroes it.
void vornCogParse_FreeScript(vornCogScript* script);

// Frees the parse-tree pool.
void vornCogParse_Shutdown();

// Services of the grammar actions, valid while a script is being compiled ---------------------------

vornCogNode* vornCogParse_NewNode(vornCogNode* left, vornCogNode* right, uint32_t opcode, int32_t value);
vornCogNode* vornCogParse_NewLeaf(uint32_t opcode, int32_t value);
vornCogNode* vornCogParse_NewVectorLeaf(uint32_t opcode, const float vector[3]);
// A fresh label number; 0 when the label table is exhausted.
int32_t vornCogParse_NewLabel();

// The label number at which a goto, a call or a statement label of the symbol with this id lands: a
// script symbol's own label; a global symbol gets a label of this script the first time it is used
// as one, so global names never share numbers with the script's labels. 0 for an id that names no
// symbol, and when the label table is exhausted.
int32_t vornCogParse_GetSymbolLabel(int32_t id);

// Scanner actions: the id of the symbol an identifier names (lowercased in place; added to the
// script's table as a flex 0 when neither table holds it), of a new string-literal symbol holding the
// text, VORNCOG_NO_SYMBOL when the script's table is full.
int32_t vornCogParse_LexIdentifier(char* text);
int32_t vornCogParse_LexString(const char* text, size_t length);
// The three numbers of a vector literal's inner text; the zero vector unless it reads as three.
void vornCogParse_LexVector(const char* text, float out[3]);

// 1 once a label number past the table was needed; the compilation then fails.
int vornCogParse_LabelsExhausted();

#pragma once
// The scanner and parser of a script's code section. The scanner reads the open source file through
// the host read slot, from the line after "code" up to the keyword end or the end of the file; the
// parser accepts the statement grammar and builds the parse tree through the compiler's node services.

#include "vornCogParse.h"

#include "stdHostServices.h"

#include <cstdint>

// Token codes; single-character tokens are their character code, the end of input is 0.
constexpr int VORNCOG_TOKEN_END = 0;
constexpr int VORNCOG_TOKEN_IDENTIFIER = 257;
constexpr int VORNCOG_TOKEN_INT = 258;
constexpr int VORNCOG_TOKEN_FLEX = 259;
constexpr int VORNCOG_TOKEN_STRING = 260;
constexpr int VORNCOG_TOKEN_VECTOR = 261;
constexpr int VORNCOG_TOKEN_LE = 262;
constexpr int VORNCOG_TOKEN_GE = 263;
constexpr int VORNCOG_TOKEN_EQ = 264;
constexpr int VORNCOG_TOKEN_NE = 265;
constexpr int VORNCOG_TOKEN_AND = 266;
constexpr int VORNCOG_TOKEN_OR = 267;
constexpr int VORNCOG_TOKEN_IF = 270;
constexpr int VORNCOG_TOKEN_ELSE = 271;
constexpr int VORNCOG_TOKEN_WHILE = 273;
constexpr int VORNCOG_TOKEN_DO = 274;
constexpr int VORNCOG_TOKEN_FOR = 275;
constexpr int VORNCOG_TOKEN_GOTO = 276;
constexpr int VORNCOG_TOKEN_CONTINUE = 277;
constexpr int VORNCOG_TOKEN_BREAK = 278;
constexpr int VORNCOG_TOKEN_RETURN = 279;
constexpr int VORNCOG_TOKEN_CALL = 280;
// Not a token: the scanner met one of its fatal conditions (message printed); the script fails.
constexpr int VORNCOG_TOKEN_FAILED = -1;

// Input buffer and the largest block read into it at once. A single token (a string or vector literal,
// an identifier, a number) must fit in the buffer.
constexpr int VORNCOGYACC_BUFFER_SIZE = 16384;
constexpr int VORNCOGYACC_READ_SIZE = 8192;
// States the parser may stack; a deeper parse fails with "yacc stack overflow".
constexpr int VORNCOGYACC_MAX_DEPTH = 300;

// What the scanner hands over with a token: a symbol id, an int, float bits, or three float bits.
struct vornCogTokenValue
{
    uint32_t word[3];
};

extern vornCogTokenValue vornCogYACC_value;
// Lines of the code section, the first line after "code" being line 1.
extern int vornCogYACC_line;

// Points the scanner at an open file, discarding buffered input; the line counter restarts at 1.
void vornCogYACC_Restart(stdFile_t file);
// The next token code, with vornCogYACC_value set; VORNCOG_TOKEN_FAILED on a fatal condition.
int vornCogYACC_Lex();
// Parses the code section. 0 when accepted (the tree's root is then vornCogYACC_root), 1 after a
// syntax error, a parser stack overflow, a scanner failure or an exhausted label table.
int vornCogYACC_Parse();
extern vornCogNode* vornCogYACC_root;

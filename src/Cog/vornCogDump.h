#pragma once
// Text listings of compiled scripts and values, for the developer tools and the tests: the flags, the
// symbol table with the references of the symbols section, the code disassembled one instruction a
// line, and the message handlers with their entry points.

#include "vornCogTypes.h"

#include <cstddef>

using vornCogDumpLineFn = void (*)(void* context, const char* line);

// "int 5", "flex 2.5", "vector (1 2 3)", "string \"text\"", "verb #3", "symbol 12".
void vornCogDump_Value(const vornCogValue* value, const vornCogSymbolTable* symbols, char* text, size_t size);

// The kind word of a reference kind ("thing", "flex", ...), or "?".
const char* vornCogDump_KindName(int kind);

// Hands every line of the listing of script to emit, in order, without line ends.
void vornCogDump_Script(const vornCogScript* script, vornCogDumpLineFn emit, void* context);

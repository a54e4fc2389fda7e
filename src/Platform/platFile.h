#pragma once
// Files of the host. Names may use `\` or `/` between components.

#include <cstdio>

// Opens a file with a C library mode string; null when it does not open.
FILE* platFile_Open(const char* name, const char* mode);

#pragma once
// The one reader of the game's text data files (world files, models, keyframes, classes, profiles,
// lists ...) and the one output text file. There is a single global reader: a loader opens a file,
// reads it line by line or token line by token line, looks at stdConffile_args and stdConffile_line
// directly, and closes it. A loader may open another file while one is open (a world section loads a
// model, which loads a material): the open file's whole state is saved on a small stack and comes
// back, tokens included, when the inner file closes. Every file goes through the host file slots, so
// names are found wherever the resource layer looks for them.
//
// Lines are lowercased as they are read, so every key, name and value taken from a data file is
// lower case.

#include "stdFmt.h"
#include "stdHostServices.h"

#include <cstddef>

constexpr int STDCONFFILE_MAX_ARGS = 128;
constexpr int STDCONFFILE_LINE_SIZE = 1024;  // the line buffer: 1023 characters and a terminator
constexpr int STDCONFFILE_NAME_SIZE = 4096;  // remembered file names: any Linux path and a terminator
constexpr int STDCONFFILE_MAX_DEPTH = 20;    // readers saved while inner files are open
constexpr int STDCONFFILE_PRINT_SIZE = 1024; // the output file's formatting buffer

// One token of the current line. Both point into the line buffer; a token without "=" has key and
// value pointing to the same text, a token "key=value" is cut at its first "=".
struct tConffileArg
{
    char* key;
    char* value;
};

struct tConffileArgs
{
    int count;
    tConffileArg args[STDCONFFILE_MAX_ARGS];
};

// The tokens of the current line of the innermost open file.
extern tConffileArgs stdConffile_args;
// Physical lines read from the innermost open file, comments and continuation lines included; loaders
// print it in their parse errors.
extern int stdConffile_lineNumber;
// The current line (a buffer of STDCONFFILE_LINE_SIZE bytes), for loaders that parse a line themselves.
// Null while no file is open.
extern char* stdConffile_line;

// Opens name with host mode "r" (or the given mode) and makes it the current input file. The name
// "none" is a pseudo-file without lines or bytes. 1, or 0 when the file does not open or 20 readers
// are already saved: the previous file is then still current and must not be closed on its account.
int stdConffile_Open(const char* name);
int stdConffile_OpenMode(const char* name, const char* mode);

// Closes the current input file and brings back the one it interrupted, with its line and tokens.
void stdConffile_Close();

// The next significant line (comments and empty lines skipped, cut at "#", lowercased, continuation
// lines joined, line end removed) into stdConffile_line. 1, or 0 at the end of the file. A line longer
// than the buffer comes in pieces.
int stdConffile_ReadLine();

// The next line that holds at least one token, split into stdConffile_args. 1, or 0 at the end.
int stdConffile_ReadArgs();

// Splits a caller's writable text in place into stdConffile_args; returns the token count.
int stdConffile_ParseArgs(char* text);

// Exactly n raw bytes of the current input file: 1 when all n came, else 0.
int stdConffile_Read(void* buffer, size_t n);

// Bytes of the current input file after the reading position (0 for "none", when nothing is open or
// the file cannot seek).
size_t stdConffile_BytesLeft();

// A count read from the current file is believable when 0 <= count and count records of at least
// minBytes bytes each fit in what is left of the file. Loaders check every count this way before they
// allocate for it, so that a small damaged file can never ask for more memory than its own size
// accounts for.
int stdConffile_CountFits(long long count, size_t minBytes);

// Host handle of the current input file; 0 for "none" or when nothing is open.
stdFile_t stdConffile_GetFileHandle();

// Name of the current input file ("" when nothing is open).
const char* stdConffile_GetFileName();

// Number of readers saved below the current file.
int stdConffile_GetDepth();

// The output file, independent of the input files. OpenWrite uses host mode "wb" and refuses (0)
// while an output file is open.
int stdConffile_OpenWrite(const char* name);
void stdConffile_CloseWrite();
// The same close, 1 only when the last buffered bytes reached the file (a full disk shows here).
int stdConffile_CloseWriteChecked();
// Name of the output file, "NOT_OPEN" once closed.
const char* stdConffile_GetWriteName();

// Each gives 1 when every byte was written; 0 without an output file or with a null argument.
int stdConffile_WriteString(const char* text);
int stdConffile_Write(const void* data, size_t n);
int stdConffile_PrintfArgs(const char* format, const tFmtArg* args, size_t count);

// Formats through the type-checked formatter and writes the text (a text longer than the formatting
// buffer is written whole).
template <typename... A> int stdConffile_Printf(const char* format, const A&... args)
{
    const tFmtArg packed[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    return stdConffile_PrintfArgs(format, packed, sizeof...(A));
}

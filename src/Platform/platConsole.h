#pragma once
// The terminal the program was started from: where the debug console's text goes, and where a
// developer types console commands. Standard input is read without ever waiting: the game's idle
// step asks for a finished line and goes on when there is none. The end of standard input only
// ends the reading, never the program.

// 1 when standard error is a terminal (colours and cursor moves are then understood).
int platConsole_IsTerminal();
// Writes the text to standard error as it stands.
void platConsole_Write(const char* text);
// Writes the text to standard output and flushes it (the console's output for a person or a pipe).
void platConsole_Print(const char* text);

// The next complete line typed on standard input, without its line end, cut to size - 1 bytes (the
// rest of a longer line is dropped, never read as a line of its own). 1 with a line, 0 when none is
// complete yet or the input has ended. Never blocks.
int platConsole_ReadLine(char* out, int size);

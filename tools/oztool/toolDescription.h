#pragma once
// The small text descriptions the make verbs read (materials, models, keyframes, particle clouds,
// sprites, sounds, pictures): a command a line, '#' starts a comment, and an error names its file and
// line.

#include <functional>
#include <sstream>
#include <string>

// Hands each line that has a word to `each`: its number (from 1), its first word and the words after
// it. 0 when the file cannot be opened (after printing the error) or as soon as `each` returns 0 (which
// prints its own).
int ozTool_ReadDescription(
    const char* path, const std::function<int(int line, std::string word, std::istringstream& words)>& each);

// Prints "oztool: PATH(LINE): WHAT" and returns 0.
int ozTool_DescError(const char* path, int line, const std::string& what);

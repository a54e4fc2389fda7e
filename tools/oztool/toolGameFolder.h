#pragma once
// What the dump verbs share: a resource file read with a game folder as the working folder, so that
// the materials it names load from that folder.

#include "tsMaterial.h"

#include <string>

// "[-path FOLDER] WORD": the folder ("." without -path) and the word; false when the words do not fit.
bool ozTool_PathAndWord(int argc, char** argv, const char** folder, const char** word);
// The folder becomes the working folder, as the game folder; false after printing the error.
bool ozTool_UseGameFolder(const char* folder);

// "[-path FOLDER] FILE": FILE is taken as it stands (it may lie anywhere), then FOLDER (default: the
// working folder) becomes the working folder. 0 with the file's absolute path in *file; 1 after printing
// the error; OZTOOL_USAGE when the words do not fit.
int ozTool_EnterGameFolder(int argc, char** argv, std::string* file);

// Until ozTool_StopGameMaterials, the materials the render library asks for load once each from the
// game folder's "mat" and "3do/mat" folders; one that is not there is taken as `fallback` with a
// warning, or is missing (null fallback) with an error.
void ozTool_StartGameMaterials(const char* fallback);
// Frees what was loaded and puts the render library's own loader back.
void ozTool_StopGameMaterials();

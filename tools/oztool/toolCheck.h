#pragma once
// The author's mistakes that the engine passes over in silence, found by reading the sources again
// beside what the engine made of them: a script's misspelt message label, a call of a name that is no
// verb, an undeclared variable, a parse error placed on its line in the file; an AI class's unknown key
// or instinct; a level's thing of no template, script or AI class that does not open, frame count that
// does not match its frames, material that does not open, translucent surface without a translucency
// table, and room that no opening reaches; an episode's SEQ count that leaves lines out. The engine
// keeps its own run-time behaviour and messages; each finding here is printed on stderr as
// "oztool: FILE(LINE): what is wrong". Files are read through the host's file slots, so in a game
// folder through the game's resource layer.

#include <string>
#include <vector>

struct vornWorld;

// Compiles the script at path (the engine's messages stay as they are) and reads its text again; the
// findings name the file as `shown`. The count of findings; a script that does not compile is one
// (and *compiles, when given, says whether it compiled).
int ozToolCheck_Script(const char* path, const char* shown, bool* compiles = nullptr);

// An AI class file (the AI module must be started: the instincts are its table). The count of findings.
int ozToolCheck_AIClass(const char* path, const char* shown);

// The world file at path (named `shown`) of the level `world`, loaded and started from it: the text
// for what the loader leaves out without a word, the world for what it made. The count of findings;
// *scripts, when given, gets the scripts the level names that open (one that does not compile is
// missing from the loaded level, not from this list).
int ozToolCheck_World(const char* path, const char* shown, const vornWorld* world,
                      std::vector<std::string>* scripts = nullptr);

// The episode file at path: the lines its SEQ count leaves out. The count of findings.
int ozToolCheck_Episode(const char* path, const char* shown);

#pragma once
// The verb table of oztool. A verb returns 0 on success, 1 after printing the error, or OZTOOL_USAGE
// when its arguments do not fit, for the tool to print the verb's usage.
//
// One rule for every verb's command line, applied before the verb runs: "--help" (or "-h") anywhere
// prints the verb's usage and succeeds; no arguments at all, a word starting with "-" that is not one
// of the verb's options, or an option without all its values prints the usage and fails. So a verb
// never takes an option-like word for a file name. A "-" before a digit is a negative number, not an
// option.

#include <cstdio>

struct tOzToolOption
{
    const char* name; // "--rooms", "-path"
    int values;       // how many words follow it
    // The form (the verb's first word) the entry belongs to, for an option that two forms of one verb
    // use with different counts of values; null for every form.
    const char* form = nullptr;
};

struct tOzToolVerb
{
    const char* name;
    const char* usage;                 // one form per line, each without "oztool <name> "
    const tOzToolOption* options;      // ended by a null name; null when the verb has none
    int (*run)(int argc, char** argv); // the arguments after the verb
};

constexpr int OZTOOL_USAGE = 2;

extern const tOzToolVerb ozTool_verbs[];
extern const int ozTool_verbCount;

// Whether a word looks like an option rather than a name or a value.
bool ozTool_IsOptionLike(const char* word);
// "usage: oztool <name> <form>" for each form of the verb's usage.
void ozTool_PrintVerbUsage(const tOzToolVerb* verb, FILE* out);

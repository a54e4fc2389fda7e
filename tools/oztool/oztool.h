#pragma once
// The verb table of oztool. A verb returns 0 on success and 1 after printing the error.

struct tOzToolVerb
{
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv); // the arguments after the verb
};

extern const tOzToolVerb ozTool_verbs[];
extern const int ozTool_verbCount;

// Every verb oztool knows, in the order --help lists them.

#include "oztool.h"

const tOzToolVerb ozTool_verbs[] = {
    {nullptr, nullptr, nullptr},
};
const int ozTool_verbCount = 0;

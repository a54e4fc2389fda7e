#include "ozCog.h"

#include "ozStrings.h"

namespace
{
tStrTable strings;
} // namespace

int ozCog_Startup()
{
    ozCog_LoadStrings();
    ozStrings_SetScriptTable(&strings);
    return 1;
}

void ozCog_Shutdown()
{
    ozStrings_SetScriptTable(nullptr);
    stdStrTable_Free(&strings);
    strings = tStrTable{};
}

int ozCog_LoadStrings()
{
    stdStrTable_Free(&strings);
    strings = tStrTable{};
    return stdStrTable_Load(&strings, OZCOG_STRINGS_FILE);
}

const tStrTable* ozCog_GetStrings()
{
    return &strings;
}

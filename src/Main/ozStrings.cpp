/*
 * Resolves text keys against a table owned here, then against a borrowed one whose pointer is
 * kept, so that one must stay alive until the setter replaces it.
 */
#include "ozStrings.h"

namespace
{
tStrTable gameTable;
const tStrTable* scriptTable;
int started;
} // namespace

int ozStrings_Startup()
{
    stdStrTable_Load(&gameTable, OZSTRINGS_FILE);
    started = 1;
    return 1;
}

void ozStrings_Shutdown()
{
    stdStrTable_Free(&gameTable);
    // Lookups after shutdown meet an empty table instead of released entries; the script pointer
    // is left as it was.
    gameTable = tStrTable{};
    started = 0;
}

void ozStrings_SetScriptTable(const tStrTable* table)
{
    scriptTable = table;
}

const char16_t* ozStrings_FindText(const char* key)
{
    if (!key) return nullptr;
    if (const char16_t* text = stdStrTable_GetString(&gameTable, key)) return text;
    return scriptTable ? stdStrTable_GetString(scriptTable, key) : nullptr;
}

const char16_t* ozStrings_GetText(const char* key)
{
    if (const char16_t* text = stdStrTable_GetString(&gameTable, key ? key : "")) return text;
    // An empty (untagged) table widens the key as well, so the result is never null.
    static const tStrTable none{};
    return stdStrTable_GetStringOrKey(scriptTable ? scriptTable : &none, key ? key : "");
}

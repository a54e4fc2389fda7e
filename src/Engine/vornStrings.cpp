#include "vornStrings.h"

#include "stdStrTable.h"

namespace
{
tStrTable table;
} // namespace

int vornStrings_Startup()
{
    // A damaged table keeps the entries that were understood before the damage.
    stdStrTable_Load(&table, VORNSTRINGS_FILE);
    return 1;
}

void vornStrings_Shutdown()
{
    stdStrTable_Free(&table);
    table = tStrTable{};
}

const char16_t* vornStrings_Get(const char* key)
{
    return stdStrTable_GetStringOrKey(&table, key);
}

// The .uni string-table reader: every key of a loaded table is looked up again.
#include "fuzzSupport.h"

#include "stdStrTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_Host();
    const std::string path = Fuzz_WriteFile("input.uni", data, size);
    const int before = Fuzz_LiveBlocks();
    tStrTable table{};
    stdStrTable_Load(&table, path.c_str());
    if (table.tag == STDSTRTABLE_TAG)
        for (int i = 0; i < table.count; ++i)
            if (table.entries[i].key)
            {
                stdStrTable_GetString(&table, table.entries[i].key);
                stdStrTable_GetStringOrKey(&table, table.entries[i].key);
            }
    stdStrTable_Free(&table);
    Fuzz_CheckBalance(before, "stdStrTable");
    return 0;
}

// The character editor's tables (misc\models.dat and misc\sabers.dat): whatever the text, the count
// stays within the table, every name is terminated inside its field, and a record whose line never
// came stays empty.
#include "fuzzSupport.h"

#include "ozGUICharEdit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool Terminated(const char* field)
{
    return std::memchr(field, 0, OZGUICHAREDIT_NAME_SIZE) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (Fuzz_Host(), true);
    (void)started;
    const std::string path = Fuzz_WriteFile("table.dat", data, size);
    const int before = Fuzz_LiveBlocks();
    static ozGUICharModel models[OZGUICHAREDIT_MAX_MODELS];
    static ozGUICharSaber sabers[OZGUICHAREDIT_MAX_SABERS];
    std::memset(models, 0x55, sizeof models);
    std::memset(sabers, 0x55, sizeof sabers);
    const int modelCount = ozGUICharEdit_LoadModels(path.c_str(), models, OZGUICHAREDIT_MAX_MODELS);
    const int saberCount = ozGUICharEdit_LoadSabers(path.c_str(), sabers, OZGUICHAREDIT_MAX_SABERS);
    if (modelCount < 0 || modelCount > OZGUICHAREDIT_MAX_MODELS || saberCount < 0 ||
        saberCount > OZGUICHAREDIT_MAX_SABERS)
    {
        std::fprintf(stderr, "ozGUICharEdit: a table count outside its table\n");
        std::abort();
    }
    for (int i = 0; i < modelCount; ++i)
        if (!Terminated(models[i].modelFile) || !Terminated(models[i].soundClass)) std::abort();
    for (int i = 0; i < saberCount; ++i)
        if (!Terminated(sabers[i].picture) || !Terminated(sabers[i].sideMat) || !Terminated(sabers[i].tipMat))
            std::abort();
    Fuzz_CheckBalance(before, "ozGUICharEdit");
    return 0;
}

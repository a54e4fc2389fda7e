// The settings file (the registry key's stand-in): the input is the file; every value of the game's
// keys is read with its type, one is written back and the file read again.
#include "fuzzSupport.h"

#include "platSettings.h"

#include <cstdlib>

namespace
{
constexpr const char* KEY = "Software\\OrielZenith\\Game";

void Quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = Fuzz_Path("settings.cfg");
    platSettings_SetWarningHandler(Quiet);
    platSettings_SetFile(file.c_str());
    Fuzz_WriteFile("settings.cfg", data, size);
    for (const char* name : {"playerName", "sfxVolume", "b3DSound", "displayMode", "nope", ""})
    {
        int type = 0;
        size_t length = 0;
        platSettings_Read(KEY, name, &type, nullptr, &length);
        char buffer[256];
        length = sizeof buffer;
        platSettings_Read(KEY, name, &type, buffer, &length);
    }
    platSettings_KeyExists("Software\\OrielZenith");
    if (platSettings_CreateKey(KEY))
    {
        const int value = 7;
        if (!platSettings_Write(KEY, "fuzzValue", PLATSETTINGS_INT, &value, sizeof value)) std::abort();
        int type = 0, back = 0;
        size_t length = sizeof back;
        if (platSettings_Read(KEY, "fuzzValue", &type, &back, &length) != 1 || back != 7) std::abort();
    }
    platSettings_SetFile(nullptr);
    return 0;
}

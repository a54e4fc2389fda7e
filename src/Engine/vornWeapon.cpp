#include "vornWeapon.h"

#include "stdConffile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

vornWeaponOptions vornWeapon_options;

namespace
{
struct tOptionLine
{
    const char* written;
    const char* read; // the reader lowercases every line
    int32_t vornWeaponOptions::*word;
};
constexpr tOptionLine LINES[] = {
    {"autoPickup", "autopickup", &vornWeaponOptions::autoPickup},
    {"autoSwitch", "autoswitch", &vornWeaponOptions::autoSwitch},
    {"autoReload", "autoreload", &vornWeaponOptions::autoReload},
    {"multiAutoPickup", "multiautopickup", &vornWeaponOptions::multiAutoPickup},
    {"multiAutoSwitch", "multiautoswitch", &vornWeaponOptions::multiAutoSwitch},
    {"multiAutoReload", "multiautoreload", &vornWeaponOptions::multiAutoReload},
    {"autoAim", "autoaim", &vornWeaponOptions::autoAim},
};

// A whole decimal word that fits an int; anything else (empty, trailing text, overflow) is refused.
bool ParseWord(const char* text, int32_t* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}
} // namespace

void vornWeapon_SetDefaults()
{
    vornWeapon_options = {1, 3, 0, 15, 3, 3, 1};
}

int vornWeapon_WriteConfig()
{
    for (const tOptionLine& line : LINES)
        if (!stdConffile_Printf("%s %d\n", line.written, static_cast<int>(vornWeapon_options.*line.word))) return 0;
    return 1;
}

int vornWeapon_ReadConfig()
{
    for (const tOptionLine& line : LINES)
    {
        if (!stdConffile_ReadArgs() || stdConffile_args.count < 2) return 0;
        int32_t value = 0;
        if (std::strcmp(stdConffile_args.args[0].key, line.read) != 0 ||
            !ParseWord(stdConffile_args.args[1].value, &value))
            return 0;
        vornWeapon_options.*line.word = value;
    }
    return 1;
}

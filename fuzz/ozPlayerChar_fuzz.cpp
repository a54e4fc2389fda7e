// A multiplayer character file with its force powers, as the character screens read it: the input is
// "<user folder>/player/Fuzz/Fuzz.mpc". Whatever it says, the bins it fills keep to the rules (rank
// 0..8, levels 0..4, spare stars 0..24, all whole and finite), the balancing and the alignment that
// follow stay in their ranges, and a character read is written back and read again to the same bins.
#include "fuzzSupport.h"

#include "ozPlayerChar.h"

#include "vornPlayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
vornPlayerInfo local;

bool Start()
{
    Fuzz_Host();
    setenv("XDG_DATA_HOME", Fuzz_Path("data").c_str(), 1);
    vornPlayer_local = &local;
    return true;
}

bool Whole(int bin, float high)
{
    const float v = local.inventory[bin].amount;
    return std::isfinite(v) && v >= 0.0f && v <= high && v == std::trunc(v);
}

void CheckBins()
{
    if (!Whole(OZPLAYER_BIN_RANK, OZPLAYER_MAX_RANK) || !Whole(OZPLAYER_BIN_STARS, OZPLAYER_MAX_STARS)) std::abort();
    for (int bin = OZPLAYER_BIN_FIRST_POWER; bin <= OZPLAYER_BIN_DARK_TOP; ++bin)
        if (!Whole(bin, OZPLAYER_MAX_POWER_LEVEL)) std::abort();
}

bool Terminated(const char* field)
{
    return std::memchr(field, 0, OZPLAYER_CHAR_FIELD_SIZE) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    local = vornPlayerInfo{};
    ozPlayer_ClearCharacter();
    Fuzz_WriteFile("data/orielzenith/player/Fuzz/Fuzz.mpc", data, size);
    const int before = Fuzz_LiveBlocks();
    ozPlayerCharacterEntry entry{};
    const int read = ozPlayer_ReadCharacterFile(&entry, u"Fuzz", u"Fuzz", 1);
    CheckBins();
    if (!Terminated(entry.model) || !Terminated(entry.soundClass) || !Terminated(entry.sideMat) ||
        !Terminated(entry.tipMat))
        std::abort();
    if (read)
    {
        const vornPlayerInfo first = local;
        if (!ozPlayer_WriteCharacterFile(u"Fuzz", u"Again")) std::abort();
        local = vornPlayerInfo{};
        if (!ozPlayer_ReadCharacterFile(&entry, u"Fuzz", u"Again", 1)) std::abort();
        for (int bin = OZPLAYER_BIN_RANK; bin <= OZPLAYER_BIN_DARK_TOP; ++bin)
            if (local.inventory[bin].amount != first.inventory[bin].amount) std::abort();
    }
    ozPlayer_BalanceStars();
    CheckBins();
    for (int form = 0; form < 2; ++form)
    {
        const float alignment = ozPlayer_ComputeAlignment(form);
        if (!(alignment >= -100.0f && alignment <= 100.0f)) std::abort();
    }
    Fuzz_CheckBalance(before, "ozPlayerChar");
    return 0;
}

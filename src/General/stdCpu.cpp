#include "stdCpu.h"

#include "platCpu.h"

#include <cstring>

namespace
{
constexpr tCpuProbe STDCPU_MACHINE = {platCpu_HasCpuid, platCpu_Cpuid};

// Compared over all 13 bytes, terminator included, so only the exact text matches.
constexpr const char* STDCPU_VENDOR_NAMES[] = {"GenuineIntel", "AuthenticAMD", "CyrixInstead"};
constexpr int STDCPU_VENDOR_TEXT_LENGTH = 12;

constexpr uint32_t STDCPU_EDX_MMX = 1u << 23;

void StoreRegister(char* into, uint32_t value)
{
    // Register bytes are the text's characters in little-endian order, whatever the host's order.
    for (int i = 0; i < 4; ++i)
        into[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
} // namespace

tCpuInfo stdCpu_info;

int stdCpu_Identify(tCpuInfo* info)
{
    return stdCpu_IdentifyWith(info, &STDCPU_MACHINE);
}

int stdCpu_IdentifyWith(tCpuInfo* info, const tCpuProbe* probe)
{
    if (!info) return 0;
    if (!probe) probe = &STDCPU_MACHINE;

    std::memset(info, 0, sizeof *info);
    if (!probe->hasCpuid || !probe->cpuid || !probe->hasCpuid())
    {
        info->cpuClass = STDCPU_CLASS_NO_CPUID;
        info->vendorIndex = STDCPU_VENDOR_OTHER;
        return 0;
    }

    uint32_t regs[4] = {};
    probe->cpuid(0, regs);
    const uint32_t highestFunction = regs[0];
    StoreRegister(info->vendor + 0, regs[1]); // EBX
    StoreRegister(info->vendor + 4, regs[3]); // EDX
    StoreRegister(info->vendor + 8, regs[2]); // ECX
    info->vendor[STDCPU_VENDOR_TEXT_LENGTH] = '\0';

    info->vendorIndex = STDCPU_VENDOR_OTHER;
    for (int i = 0; i < STDCPU_VENDOR_OTHER; ++i)
        if (std::memcmp(info->vendor, STDCPU_VENDOR_NAMES[i], STDCPU_VENDOR_TEXT_LENGTH + 1) == 0)
        {
            info->vendorIndex = i;
            break;
        }

    // A processor that does not offer function 1 would answer it with some other function's data,
    // so it is left as an unknown family without flags.
    info->cpuClass = STDCPU_CLASS_UNKNOWN;
    if (highestFunction >= 1)
    {
        uint32_t features[4] = {};
        probe->cpuid(1, features);
        const uint32_t family = (features[0] >> 8) & 0xF;
        if (family == 5)
            info->cpuClass = STDCPU_CLASS_FAMILY5;
        else if (family == 6)
            info->cpuClass = STDCPU_CLASS_FAMILY6;
        if (features[3] & STDCPU_EDX_MMX) info->flags |= STDCPU_FLAG_MMX;
    }
    return 1;
}

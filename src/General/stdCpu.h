#pragma once
// Processor identification, done once at program start: whether CPUID exists, the family class, the
// vendor and MMX support. Nothing branches on the result; it is recorded for the log.

#include <cstdint>

constexpr int STDCPU_CLASS_UNKNOWN = 0; // CPUID present, family other than 5 or 6
constexpr int STDCPU_CLASS_NO_CPUID = 1;
constexpr int STDCPU_CLASS_FAMILY5 = 2;
constexpr int STDCPU_CLASS_FAMILY6 = 3;

constexpr int STDCPU_VENDOR_INTEL = 0; // "GenuineIntel"
constexpr int STDCPU_VENDOR_AMD = 1;   // "AuthenticAMD"
constexpr int STDCPU_VENDOR_CYRIX = 2; // "CyrixInstead"
constexpr int STDCPU_VENDOR_OTHER = 3; // any other vendor, or no CPUID

constexpr int STDCPU_FLAG_MMX = 1 << 0;

constexpr int STDCPU_VENDOR_SIZE = 64;

struct tCpuInfo
{
    int cpuClass;                    // STDCPU_CLASS_*
    int vendorIndex;                 // STDCPU_VENDOR_*
    int flags;                       // STDCPU_FLAG_*
    char vendor[STDCPU_VENDOR_SIZE]; // the 12-character CPUID vendor text, empty without CPUID
};

// The processor as the entry point found it, before the game starts.
extern tCpuInfo stdCpu_info;

// The two processor questions, as a table so that a test can stand in for the real processor.
struct tCpuProbe
{
    int (*hasCpuid)();
    void (*cpuid)(uint32_t leaf, uint32_t regs[4]); // EAX, EBX, ECX, EDX
};

// Fills info from the real processor. Returns 1 when the CPUID instruction exists, 0 otherwise (and
// 0, touching nothing, for a null info).
int stdCpu_Identify(tCpuInfo* info);

// The same with the given probe; a null probe means the real processor.
int stdCpu_IdentifyWith(tCpuInfo* info, const tCpuProbe* probe);

/*
 * Asks the processor for its CPUID data and reads or loads the x87 control word with inline
 * assembly. CPUID runs behind the flag test in platCpu_HasCpuid, so a processor without it yields
 * zeros instead of an illegal instruction. On other architectures the same calls compile to fixed
 * answers and loading a control word does nothing.
 */
#include "platCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define PLATCPU_X86 1
#else
#define PLATCPU_X86 0
#endif

namespace
{
constexpr uint32_t PLATCPU_EFLAGS_ID = 1u << 21;
}

int platCpu_HasCpuid()
{
#if defined(__x86_64__)
    uint64_t before, after;
    // Leaf functions may keep locals in the 128-byte red zone below the stack pointer, which the
    // pushes would overwrite, so the stack pointer steps past it first.
    asm volatile("add $-128, %%rsp\n\t"
                 "pushfq\n\t"
                 "movq (%%rsp), %0\n\t"
                 "xorq %2, (%%rsp)\n\t"
                 "popfq\n\t"
                 "pushfq\n\t"
                 "popq %1\n\t"
                 "pushq %0\n\t"
                 "popfq\n\t"
                 "sub $-128, %%rsp"
                 : "=&r"(before), "=&r"(after)
                 : "i"(PLATCPU_EFLAGS_ID)
                 : "cc", "memory");
    // The exclusive or keeps the bits that differ between the two readings: a stuck ID bit reads
    // the same twice and gives 0.
    return ((before ^ after) & PLATCPU_EFLAGS_ID) != 0;
#elif defined(__i386__)
    uint32_t before, after;
    // The i386 ABI has no red zone, so the pushes can start right at the stack pointer. The last
    // push and pop put the caller's flags back.
    asm volatile("pushfl\n\t"
                 "movl (%%esp), %0\n\t"
                 "xorl %2, (%%esp)\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "popl %1\n\t"
                 "pushl %0\n\t"
                 "popfl"
                 : "=&r"(before), "=&r"(after)
                 : "i"(PLATCPU_EFLAGS_ID)
                 : "cc", "memory");
    return ((before ^ after) & PLATCPU_EFLAGS_ID) != 0;
#else
    return 0;
#endif
}

void platCpu_Cpuid(uint32_t leaf, uint32_t regs[4])
{
    if (!regs) return;
    // Cleared first, so the early return below leaves four zeros.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if PLATCPU_X86
    if (!platCpu_HasCpuid()) return;
    unsigned int a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
#else
    (void)leaf;
#endif
}

uint16_t platCpu_FpuControlWord()
{
#if PLATCPU_X86
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
#else
    return PLATCPU_FPU_DEFAULT_CONTROL_WORD;
#endif
}

void platCpu_LoadFpuControlWord(uint16_t word)
{
#if PLATCPU_X86
    asm volatile("fldcw %0" : : "m"(word));
#else
    (void)word;
#endif
}

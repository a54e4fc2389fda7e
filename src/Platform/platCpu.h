#pragma once
// The processor itself: the identification instruction and the x87 control word. On machines that are
// not x86 the answers are those of a processor without CPUID and an x87 in its power-on state.

#include <cstdint>

constexpr uint16_t PLATCPU_FPU_DEFAULT_CONTROL_WORD = 0x037F; // extended precision, nearest, all masked

// 1 when bit 21 (ID) of the flags register can be toggled, which is how CPUID announces itself.
int platCpu_HasCpuid();

// Runs CPUID for the given function (sub-function 0): regs receives EAX, EBX, ECX, EDX in that order.
// Without CPUID all four are 0.
void platCpu_Cpuid(uint32_t leaf, uint32_t regs[4]);

uint16_t platCpu_FpuControlWord();
void platCpu_LoadFpuControlWord(uint16_t word);

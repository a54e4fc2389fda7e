#include "platCpu.h"

#include <gtest/gtest.h>

namespace
{
#if defined(__x86_64__) || defined(__i386__)
TEST(platCpu, X86ProcessorAnswersCpuid)
{
    // Every x86-64 processor has CPUID; its function 0 names the vendor in printable characters.
    ASSERT_EQ(platCpu_HasCpuid(), 1);
    uint32_t regs[4];
    platCpu_Cpuid(0, regs);
    EXPECT_GE(regs[0], 1u);
    for (int r : {1, 3, 2})
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t c = (regs[r] >> (8 * i)) & 0xFF;
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "register " << r << " byte " << i;
        }
    // The answer is stable between calls.
    uint32_t again[4];
    platCpu_Cpuid(0, again);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again[i], regs[i]);
}

TEST(platCpu, ControlWordRoundTrips)
{
    const uint16_t saved = platCpu_FpuControlWord();
    // Single precision, round toward zero, the saved exception masks.
    const uint16_t chop = static_cast<uint16_t>((saved & 0x00FF) | 0x0C00);
    platCpu_LoadFpuControlWord(chop);
    const uint16_t loaded = platCpu_FpuControlWord();
    platCpu_LoadFpuControlWord(saved);
    EXPECT_EQ(loaded & 0x1F3F, chop & 0x1F3F); // bit 6 and the top three bits are fixed by the unit
    EXPECT_EQ(platCpu_FpuControlWord(), saved);
}
#else
TEST(platCpu, OtherProcessorsReportNoCpuid)
{
    EXPECT_EQ(platCpu_HasCpuid(), 0);
    uint32_t regs[4] = {1, 2, 3, 4};
    platCpu_Cpuid(0, regs);
    EXPECT_EQ(regs[0] | regs[1] | regs[2] | regs[3], 0u);
    EXPECT_EQ(platCpu_FpuControlWord(), PLATCPU_FPU_DEFAULT_CONTROL_WORD);
}
#endif
} // namespace

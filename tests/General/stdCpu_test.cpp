/*
 * Runs stdCpu against a pretend processor, then against the real one. The code under test asks its
 * questions through a probe of two plain functions, and the fake ones answer from a single global
 * record that a test fills before it calls Identify. The fixture resets that record before each of
 * its tests, so a test states only what differs from an Intel processor without features. The last
 * test compares the answers for the real processor with what platCpu reports directly.
 */
#include "stdCpu.h"

#include "platCpu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A pretend processor: the vendor text and the answers to functions 0 and 1.
struct FakeCpu
{
    bool hasCpuid = true;
    char vendor[13] = "GenuineIntel";
    uint32_t highestFunction = 1;
    uint32_t signature = 0; // EAX of function 1
    uint32_t features = 0;  // EDX of function 1
    int calls = 0;
};
// Global because the probe functions take no context argument.
FakeCpu fake;

// Packs four characters as a little-endian register holds them: "Genu" becomes 0x756E6547. Going
// through unsigned char keeps a character above 127 from spreading its sign over the higher bytes.
uint32_t Word(const char* text)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

int FakeHasCpuid()
{
    return fake.hasCpuid ? 1 : 0;
}

void FakeCpuid(uint32_t leaf, uint32_t regs[4])
{
    ++fake.calls;
    if (leaf == 0)
    {
        regs[0] = fake.highestFunction;
        // The vendor text is spread over EBX, EDX and ECX in that order, so its second part goes
        // to index 3 and its third to index 2.
        regs[1] = Word(fake.vendor);
        regs[3] = Word(fake.vendor + 4);
        regs[2] = Word(fake.vendor + 8);
    }
    else
    {
        // Like a real processor asked beyond its range: somebody else's data.
        regs[0] = leaf == 1 ? fake.signature : 0x0600;
        regs[1] = 0;
        regs[2] = 0;
        regs[3] = leaf == 1 ? fake.features : 0xFFFFFFFF;
    }
}

const tCpuProbe FAKE_PROBE = {FakeHasCpuid, FakeCpuid};

class stdCpuFake : public ::testing::Test
{
protected:
    void SetUp() override { fake = FakeCpu{}; }

    tCpuInfo Identify(int expectedResult = 1)
    {
        tCpuInfo info;
        // Fills the record with a pattern so that a field left unset shows up as a wrong value
        // instead of a chance zero.
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(stdCpu_IdentifyWith(&info, &FAKE_PROBE), expectedResult);
        return info;
    }
};

// Builds EAX of function 1 with the family in bits 8 to 11 and the model in bits 4 to 7: family 5,
// model 2 gives 0x523.
uint32_t Signature(uint32_t family, uint32_t model)
{
    return family << 8 | model << 4 | 0x3;
}

TEST_F(stdCpuFake, FamilyGivesTheClassAndTheVendorItsIndex)
{
    struct Case
    {
        const char* vendor;
        uint32_t signature;
        int cpuClass, vendorIndex;
    };
    const Case cases[] = {
        {"GenuineIntel", Signature(4, 8), STDCPU_CLASS_UNKNOWN, STDCPU_VENDOR_INTEL},
        {"AuthenticAMD", Signature(4, 3), STDCPU_CLASS_UNKNOWN, STDCPU_VENDOR_AMD},
        {"CyrixInstead", Signature(4, 9), STDCPU_CLASS_UNKNOWN, STDCPU_VENDOR_CYRIX},
        {"GenuineIntel", Signature(5, 2), STDCPU_CLASS_FAMILY5, STDCPU_VENDOR_INTEL},
        {"CyrixInstead", Signature(5, 2), STDCPU_CLASS_FAMILY5, STDCPU_VENDOR_CYRIX},
        {"AuthenticAMD", Signature(6, 1), STDCPU_CLASS_FAMILY6, STDCPU_VENDOR_AMD},
        {"GenuineIntel", Signature(15, 2), STDCPU_CLASS_UNKNOWN, STDCPU_VENDOR_INTEL},
        // Only the base family counts: an extended family with base 6 still reads as family 6, and
        // extended bits above a base of 15 are ignored.
        {"GenuineIntel", Signature(6, 5) | 0x00100000, STDCPU_CLASS_FAMILY6, STDCPU_VENDOR_INTEL},
        {"AuthenticAMD", Signature(15, 1) | 0x00800000, STDCPU_CLASS_UNKNOWN, STDCPU_VENDOR_AMD},
        {"OtherMakerCo", Signature(4, 1), STDCPU_CLASS_UNKNOWN, STDCPU_VENDOR_OTHER},
    };
    for (const Case& c : cases)
    {
        std::memcpy(fake.vendor, c.vendor, 13);
        fake.signature = c.signature;
        const tCpuInfo info = Identify();
        EXPECT_EQ(info.cpuClass, c.cpuClass) << c.vendor << " " << std::hex << c.signature;
        EXPECT_EQ(info.vendorIndex, c.vendorIndex) << c.vendor;
        EXPECT_STREQ(info.vendor, c.vendor);
        EXPECT_EQ(info.flags, 0);
    }
}

TEST_F(stdCpuFake, OnlyTheExactVendorTextMatches)
{
    // Texts that share a beginning with a known name, or a name cut short by a zero byte, are
    // somebody else.
    const char* const texts[] = {"GenuineIntex",        "Genuine\0Intel", "AuthenticAM\0",
                                 "Cyrix\0\0\0\0\0\0\0", "genuineintel",   "GenuineIntel"};
    const int expected[] = {3, 3, 3, 3, 3, 0};
    for (int i = 0; i < 6; ++i)
    {
        // Copies twelve bytes by count because some texts contain zeros; the thirteenth stays the
        // terminator the fixture put there.
        std::memcpy(fake.vendor, texts[i], 12);
        EXPECT_EQ(Identify().vendorIndex, expected[i]) << i;
    }
}

TEST_F(stdCpuFake, MmxBitSetsTheFlag)
{
    fake.features = 1u << 23;
    EXPECT_EQ(Identify().flags, STDCPU_FLAG_MMX);
    // All the other bits are set now, so a test of the wrong bit would raise the flag.
    fake.features = ~(1u << 23);
    EXPECT_EQ(Identify().flags, 0);
}

TEST_F(stdCpuFake, WithoutCpuidNothingIsAsked)
{
    fake.hasCpuid = false;
    fake.features = 1u << 23;
    const tCpuInfo info = Identify(0);
    EXPECT_EQ(info.cpuClass, STDCPU_CLASS_NO_CPUID);
    EXPECT_EQ(info.vendorIndex, STDCPU_VENDOR_OTHER);
    EXPECT_STREQ(info.vendor, "");
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(fake.calls, 0);
}

TEST_F(stdCpuFake, ProcessorWithoutFunctionOneHasNoFamily)
{
    // The vendor comes from function 0 and is still known; family and features need function 1,
    // which this processor does not offer.
    fake.highestFunction = 0;
    const tCpuInfo info = Identify();
    EXPECT_EQ(info.cpuClass, STDCPU_CLASS_UNKNOWN);
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(info.vendorIndex, STDCPU_VENDOR_INTEL);
}

TEST(stdCpu, NullRecordIsRefused)
{
    EXPECT_EQ(stdCpu_Identify(nullptr), 0);
    EXPECT_EQ(stdCpu_IdentifyWith(nullptr, &FAKE_PROBE), 0);
}

TEST(stdCpu, RealProcessorIsIdentifiedFromItsOwnAnswers)
{
    tCpuInfo info;
    const int hasCpuid = stdCpu_Identify(&info);
    tCpuInfo viaNullProbe;
    EXPECT_EQ(stdCpu_IdentifyWith(&viaNullProbe, nullptr), hasCpuid);
    // Both records start uninitialised, so equal bytes require the calls to set the whole record,
    // unused fields included.
    EXPECT_EQ(std::memcmp(&info, &viaNullProbe, sizeof info), 0);

    EXPECT_EQ(hasCpuid, platCpu_HasCpuid());
    // Past this point the test executes CPUID itself, which a processor lacking it cannot do.
    if (!hasCpuid)
    {
        EXPECT_EQ(info.cpuClass, STDCPU_CLASS_NO_CPUID);
        return;
    }
    uint32_t regs[4];
    platCpu_Cpuid(1, regs);
    const uint32_t family = (regs[0] >> 8) & 0xF;
    const int expectedClass = family == 5   ? STDCPU_CLASS_FAMILY5
                              : family == 6 ? STDCPU_CLASS_FAMILY6
                                            : STDCPU_CLASS_UNKNOWN;
    EXPECT_EQ(info.cpuClass, expectedClass);
    EXPECT_EQ(info.flags & STDCPU_FLAG_MMX, (regs[3] >> 23) & 1 ? STDCPU_FLAG_MMX : 0);
    EXPECT_EQ(std::strlen(info.vendor), 12u);
}
} // namespace

/*
 * Checks detectHypervisor against a table of CPUID answers instead of the real processor. The
 * parameterised test fills leaf 1 with the hypervisor bit and the signature leaf with 12
 * characters, then compares presence, kind and dynamic type of the result. Two further tests cover
 * a null accessor and a signature request that fails. The table is declared before the detected
 * object, which keeps a pointer to it.
 */
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUID.h"
#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/Hypervisor.h"
#include "lowlevel/HypervisorMS.h"
#include "lowlevel/HypervisorVmWare.h"
#include "lowlevel/HypervisorXen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// A leaf absent from the map succeeds with four zero registers; a failed request has to be asked
// for through failingLeaf.
class TableCPUID : public CPUID
{
public:
    void setTarget(const CPU*) override {}
    bool cpuid(uint32_t leaf, CPUIDRegisters& regs, bool) override
    {
        if (failingLeaf == static_cast<int64_t>(leaf))
            return false;
        const auto it = leaves.find(leaf);
        regs = it == leaves.end() ? CPUIDRegisters{0, 0, 0, 0} : it->second;
        return true;
    }
    std::map<uint32_t, CPUIDRegisters> leaves;
    // Wider than a leaf number, so -1 equals no uint32_t value and by default no request fails.
    int64_t failingLeaf = -1;
};

// Packs four characters with the first in the lowest byte, as CPUID registers hold text. The loop
// therefore runs from the last character down: "XenV" gives 0x566E6558.
uint32_t word(const char* four)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(four[i]);
    return value;
}

struct HypervisorCase {
    const char* name;
    bool bit;
    const char* signature;  // 12 bytes, EBX ECX EDX
    int present;
    int kind;
};

void PrintTo(const HypervisorCase& c, std::ostream* os)
{
    *os << c.name;
}

class DetectHypervisor : public ::testing::TestWithParam<HypervisorCase> {};

TEST_P(DetectHypervisor, ReadsTheSignature)
{
    const HypervisorCase& c = GetParam();
    TableCPUID cpuid;
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {0, 0, c.bit ? 1u << 31 : 0u, 0};
    cpuid.leaves[CPUFeatures::CPUID_Fn4000_0000] =
        {0x40000001u, word(c.signature), word(c.signature + 4), word(c.signature + 8)};
    std::unique_ptr<Hypervisor> hypervisor(detectHypervisor(&cpuid));
    ASSERT_TRUE(hypervisor);
    EXPECT_EQ(c.present, hypervisor->present());
    EXPECT_EQ(c.kind, hypervisor->kind());
    EXPECT_EQ(&cpuid, hypervisor->cpuid());
    // Kinds 0 and 4 must yield a plain Hypervisor. They are compared by typeid, since a cast to
    // the base class would also succeed for the derived types.
    switch (c.kind) {
    case 1: EXPECT_TRUE(dynamic_cast<HypervisorXen*>(hypervisor.get())); break;
    case 2: EXPECT_TRUE(dynamic_cast<HypervisorVmWare*>(hypervisor.get())); break;
    case 3: EXPECT_TRUE(dynamic_cast<HypervisorMS*>(hypervisor.get())); break;
    default: EXPECT_EQ(typeid(Hypervisor), typeid(*hypervisor)); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Signatures, DetectHypervisor, ::testing::Values(
    HypervisorCase{"Xen", true, "XenVMMXenVMM", 1, 1},
    HypervisorCase{"VmWare", true, "VMwareVMware", 1, 2},
    HypervisorCase{"Microsoft", true, "Microsoft Hv", 1, 3},
    HypervisorCase{"Other", true, "KVMKVMKVM\0\0\0", 1, 4},
    HypervisorCase{"CaseMatters", true, "xenvmmxenvmm", 1, 4},
    HypervisorCase{"EmptySignature", true, "\0\0\0\0\0\0\0\0\0\0\0\0", 0, 0},
    HypervisorCase{"BitClear", false, "XenVMMXenVMM", 0, 0}),
    [](const ::testing::TestParamInfo<HypervisorCase>& info) { return std::string(info.param.name); });

TEST(DetectHypervisor, NullAccessorMeansNone)
{
    std::unique_ptr<Hypervisor> hypervisor(detectHypervisor(nullptr));
    ASSERT_TRUE(hypervisor);
    EXPECT_EQ(0, hypervisor->present());
    EXPECT_EQ(0, hypervisor->kind());
}

TEST(DetectHypervisor, FailedSignatureRequestMeansNone)
{
    TableCPUID cpuid;
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {0, 0, 1u << 31, 0};
    // The hypervisor bit is set above, so it is the refused signature leaf that has to bring the
    // result down to "not present".
    cpuid.failingLeaf = CPUFeatures::CPUID_Fn4000_0000;
    std::unique_ptr<Hypervisor> hypervisor(detectHypervisor(&cpuid));
    EXPECT_EQ(0, hypervisor->present());
}

} // namespace

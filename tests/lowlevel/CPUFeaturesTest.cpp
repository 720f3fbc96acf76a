/*
 * Checks how CPUFeatures turns raw CPUID registers into family, revision, brand and P-state
 * answers, without asking the real processor. A test fills the leaves of a TableCPUID, hands its
 * address to a CPUFeatures and compares the answers. Some tests change the leaves or the refusals
 * after construction, so the queries have to ask the accessor again instead of keeping earlier
 * results. The table has to outlive the CPUFeatures that points to it.
 */
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUID.h"
#include "lowlevel/CPUIDRegisters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Answers CPUID from a table of leaves; an unreachable processor fails every request, and a
// refused leaf fails its own.
class TableCPUID : public CPUID
{
public:
    void setTarget(const CPU*) override {}
    bool cpuid(uint32_t leaf, CPUIDRegisters& regs, bool callerPinned) override
    {
        // Noted before the failure check, so refused requests are logged too. A later request for
        // the same leaf overwrites the entry.
        pinnedByLeaf[leaf] = callerPinned;
        // `regs` is left as it was on failure, so the caller must go by the return value.
        if (unreachable || refused.count(leaf))
            return false;
        const auto it = leaves.find(leaf);
        // A leaf that was not filled in answers with zeros and counts as success, so a test sets
        // only the leaves it cares about.
        regs = it == leaves.end() ? CPUIDRegisters{0, 0, 0, 0} : it->second;
        return true;
    }

    std::map<uint32_t, CPUIDRegisters> leaves;
    bool unreachable = false;
    std::set<uint32_t> refused;
    std::map<uint32_t, bool> pinnedByLeaf;
};

uint32_t signature(uint32_t extFamily, uint32_t extModel, uint32_t family, uint32_t model,
                   uint32_t stepping)
{
    // The parts are not masked, so each must fit its field. signature(1, 0, 0xF, 4, 2) gives
    // 0x100F42.
    return extFamily << 20 | extModel << 16 | family << 8 | model << 4 | stepping;
}

uint32_t word(const char* four)
{
    // Packs the first character into the lowest byte, as CPUID text registers do: "Auth" becomes
    // 0x68747541. The argument must have at least four characters.
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(four[i]);
    return value;
}

// One leaf 1 signature with the answers expected from it; a revision of -1 means that none is
// known for the model.
struct SignatureCase {
    uint32_t eax;
    unsigned int familyNumber;
    int model;
    int stepping;
    CPUFeatures::Family family;
    int revision;
};

// googletest finds this overload by its name and parameter type, and uses it to show the case in
// failure messages.
void PrintTo(const SignatureCase& c, std::ostream* os)
{
    *os << std::hex << "EAX " << c.eax;
}

class CPUFeaturesSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(CPUFeaturesSignature, DecodesLeafOne)
{
    const SignatureCase& c = GetParam();
    TableCPUID cpuid;
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {c.eax, 0, 0, 0};
    CPUFeatures features(&cpuid);
    EXPECT_EQ(c.familyNumber, features.familyNumber());
    EXPECT_EQ(c.model, features.model());
    EXPECT_EQ(c.stepping, features.stepping());
    EXPECT_EQ(c.family, features.family());
    EXPECT_EQ(c.revision, features.revision());
}

// The family number is the base plus the extended family, and the model takes the extended part as
// its high digit: signature(5, 1, 0xF, 0, 0) gives family 0x14 and model 0x10. Families 0x14 and
// 0x15 are split further by the extended model, so Pirk and Pirk2 share a number. The revision is
// looked up by model and is not the model itself; model 0x0A of Vesk gives 4.
INSTANTIATE_TEST_SUITE_P(Families, CPUFeaturesSignature, ::testing::Values(
    SignatureCase{signature(0, 0, 6, 0xF, 2), 0x06, 0x0F, 2, CPUFeatures::Family6, -1},
    // the extended family is added even below base family Fh
    SignatureCase{signature(1, 0, 6, 0, 0), 0x07, 0x00, 0, CPUFeatures::UnknownFamily, -1},
    SignatureCase{signature(0, 0, 0xF, 0, 0), 0x0F, 0x00, 0, CPUFeatures::Brix, 0},
    SignatureCase{signature(0, 1, 0xF, 3, 1), 0x0F, 0x13, 1, CPUFeatures::Brix, 3},
    SignatureCase{signature(0, 3, 0xF, 0xF, 0), 0x0F, 0x3F, 0, CPUFeatures::Brix, 4},
    SignatureCase{signature(0, 4, 0xF, 1, 2), 0x0F, 0x41, 2, CPUFeatures::Brix, 5},
    SignatureCase{signature(0, 0xC, 0xF, 1, 0), 0x0F, 0xC1, 0, CPUFeatures::Brix, 5},
    SignatureCase{signature(0, 8, 0xF, 0, 0), 0x0F, 0x80, 0, CPUFeatures::Brix, 6},
    SignatureCase{signature(0, 9, 0xF, 0, 0), 0x0F, 0x90, 0, CPUFeatures::Brix, -1},
    SignatureCase{signature(1, 0, 0xF, 2, 3), 0x10, 0x02, 3, CPUFeatures::Vesk, 1},
    SignatureCase{signature(1, 0, 0xF, 6, 3), 0x10, 0x06, 3, CPUFeatures::Vesk, 2},
    SignatureCase{signature(1, 0, 0xF, 7, 0), 0x10, 0x07, 0, CPUFeatures::Vesk, -1},
    SignatureCase{signature(1, 0, 0xF, 0xA, 0), 0x10, 0x0A, 0, CPUFeatures::Vesk, 4},
    SignatureCase{signature(2, 0, 0xF, 3, 0), 0x11, 0x03, 0, CPUFeatures::Taly, 1},
    SignatureCase{signature(3, 0, 0xF, 2, 0), 0x12, 0x02, 0, CPUFeatures::Sorn, 1},
    SignatureCase{signature(4, 0, 0xF, 0, 0), 0x13, 0x00, 0, CPUFeatures::UnknownFamily, -1},
    SignatureCase{signature(5, 0, 0xF, 2, 0), 0x14, 0x02, 0, CPUFeatures::Pirk, 2},
    SignatureCase{signature(5, 1, 0xF, 0, 0), 0x14, 0x10, 0, CPUFeatures::Pirk2, 0},
    SignatureCase{signature(5, 2, 0xF, 0, 0), 0x14, 0x20, 0, CPUFeatures::UnknownFamily, -1},
    SignatureCase{signature(6, 0, 0xF, 1, 0), 0x15, 0x01, 0, CPUFeatures::Cadi, 1},
    SignatureCase{signature(6, 0, 0xF, 2, 0), 0x15, 0x02, 0, CPUFeatures::Cadi, -1},
    SignatureCase{signature(6, 1, 0xF, 0, 0), 0x15, 0x10, 0, CPUFeatures::Mure, 0},
    SignatureCase{signature(6, 1, 0xF, 1, 0), 0x15, 0x11, 0, CPUFeatures::Mure, 1},
    SignatureCase{signature(6, 2, 0xF, 0, 0), 0x15, 0x20, 0, CPUFeatures::UnknownFamily, -1}));

TEST(CPUFeatures, FamilyValuesCompareAsSignedNumbers)
{
    // An unknown family must sort below the known ones. Compared as unsigned, a negative value
    // would come out above them and pass a check such as family > Brix.
    EXPECT_LT(CPUFeatures::UnknownFamily, CPUFeatures::Family6);
    EXPECT_GT(CPUFeatures::Pirk2, CPUFeatures::Brix);
    EXPECT_FALSE(CPUFeatures::UnknownFamily > CPUFeatures::Brix);
}

TEST(CPUFeatures, VendorMustMatchExactly)
{
    TableCPUID cpuid;
    CPUFeatures features(&cpuid);
    const auto vendor = [&](const char* ebx, const char* edx, const char* ecx) {
        // The registers are stored as EAX, EBX, ECX, EDX, while the vendor text runs EBX, EDX,
        // ECX, so the last two arguments change places here.
        cpuid.leaves[CPUFeatures::CPUID_Fn0000_0000] = {1, word(ebx), word(ecx), word(edx)};
        return features.isAuthenticXVR();
    };
    EXPECT_TRUE(vendor("Auth", "enti", "cXVR"));
    EXPECT_FALSE(vendor("Auth", "enti", "cXvr"));
    EXPECT_FALSE(vendor("Genu", "ineI", "ntel"));
    EXPECT_FALSE(vendor("Auth", "cXVR", "enti"));  // EBX, EDX, ECX is the order
}

TEST(CPUFeatures, BrandStringEndsAtFirstZero)
{
    TableCPUID cpuid;
    // Twelve characters fill three registers and the zero in EDX ends the name; the two name
    // leaves after it are not set and read as zeros.
    cpuid.leaves[CPUFeatures::CPUID_Fn8000_0002] = {word("XVR "), word("Vesk"), word(" 940"), 0};
    CPUFeatures features(&cpuid);
    char buffer[512];
    // Filled with 'x' so that a missing terminator would show up in the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    features.brandString(buffer);
    EXPECT_STREQ("XVR Vesk 940", buffer);
    features.brandString(nullptr);  // nothing to write, nothing happens
}

TEST(CPUFeatures, BrandStringOfFullLength)
{
    TableCPUID cpuid;
    const std::string name = "0123456789abcdefGHIJKLMNOPQRSTUVwxyz0123456789AB";
    // 48 characters fill all three leaves without a zero byte, so the terminator has to come from
    // brandString and the caller's buffer needs at least 49 bytes.
    ASSERT_EQ(48u, name.size());
    for (int leaf = 0; leaf < 3; ++leaf) {
        const char* p = name.c_str() + 16 * leaf;
        cpuid.leaves[CPUFeatures::CPUID_Fn8000_0002 + leaf] =
            {word(p), word(p + 4), word(p + 8), word(p + 12)};
    }
    char buffer[512];
    std::memset(buffer, 'x', sizeof buffer);
    CPUFeatures(&cpuid).brandString(buffer);
    EXPECT_EQ(name, std::string(buffer));
}

TEST(CPUFeatures, BrandIdentifiers)
{
    TableCPUID cpuid;
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {0, 0x12345678u, 0, 0};
    cpuid.leaves[CPUFeatures::CPUID_Fn8000_0001] = {0, 0xABCD1234u, 0, 0};
    CPUFeatures features(&cpuid);
    // Both identifiers are cut from EBX: the low 8 bits of 0x12345678 and the low 16 bits of
    // 0xABCD1234.
    EXPECT_EQ(0x78, features.brandId());
    EXPECT_EQ(0x1234, features.extendedBrandId());
}

// `eax` is the signature that selects the family, and `edx` the register of leaf 8000_0007 whose
// bits are judged by that family's rule.
struct PStateControlCase {
    uint32_t eax;
    uint32_t edx;
    bool supported;
};

void PrintTo(const PStateControlCase& c, std::ostream* os)
{
    *os << std::hex << "EAX " << c.eax << ", EDX " << c.edx;
}

class CPUFeaturesPStateControl : public ::testing::TestWithParam<PStateControlCase> {};

TEST_P(CPUFeaturesPStateControl, ReadsTheFamilysBits)
{
    TableCPUID cpuid;
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {GetParam().eax, 0, 0, 0};
    cpuid.leaves[CPUFeatures::CPUID_Fn8000_0007] = {0, 0, 0, GetParam().edx};
    EXPECT_EQ(GetParam().supported, CPUFeatures(&cpuid).pstateControlSupported(false));
}

const uint32_t VESK = signature(1, 0, 0xF, 4, 0);
const uint32_t BRIX = signature(0, 4, 0xF, 1, 0);
const uint32_t FAMILY6 = signature(0, 0, 6, 0xF, 0);
const uint32_t UNKNOWN = signature(4, 0, 0xF, 0, 0);

// Vesk and the family 0x15 row go by bit 7 alone. Brix and family 6 need bits 1 and 2 together, so
// 0x6 passes while 0x2 or 0x4 does not. An unknown family is unsupported even with bit 7 set.
INSTANTIATE_TEST_SUITE_P(Families, CPUFeaturesPStateControl, ::testing::Values(
    PStateControlCase{VESK, 1u << 7, true},
    PStateControlCase{VESK, 0x6u, false},
    PStateControlCase{signature(6, 1, 0xF, 0, 0), 0x80u, true},
    PStateControlCase{BRIX, 0x6u, true},
    PStateControlCase{BRIX, 0x2u, false},
    PStateControlCase{BRIX, 0x80u, false},
    PStateControlCase{FAMILY6, 0x6u, true},
    PStateControlCase{FAMILY6, 0x4u, false},
    PStateControlCase{UNKNOWN, 0x80u, false}));

TEST(CPUFeatures, PStateControlPassesCallerPinned)
{
    TableCPUID cpuid;
    CPUFeatures features(&cpuid);
    features.pstateControlSupported(true);
    EXPECT_TRUE(cpuid.pinnedByLeaf[CPUFeatures::CPUID_Fn8000_0007]);
    // every other query lets the accessor pin
    EXPECT_FALSE(cpuid.pinnedByLeaf[CPUFeatures::CPUID_Fn0000_0001]);
}

TEST(CPUFeatures, UnreachableProcessorAnswersZeros)
{
    TableCPUID cpuid;
    // The leaves hold valid data on purpose: the zeros expected below can then come only from the
    // failed requests, not from an empty table.
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {VESK, 0xFFu, 0, 0};
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0000] = {1, word("Auth"), word("cXVR"), word("enti")};
    cpuid.unreachable = true;
    CPUFeatures features(&cpuid);
    EXPECT_EQ(CPUFeatures::UnknownFamily, features.family());
    EXPECT_EQ(-1, features.revision());
    EXPECT_EQ(0, features.brandId());
    EXPECT_FALSE(features.isAuthenticXVR());
    // The starting text shows that a failed read clears the name and does not leave the buffer as
    // it was.
    char buffer[64] = "unchanged";
    features.brandString(buffer);
    EXPECT_STREQ("", buffer);
}

struct RefusedLeafCase {
    uint32_t refused;
    bool signatureRead;
    bool brandIdRead;
    bool extendedBrandIdRead;
    bool nameRead;
};

// The reads tell whether the leaves they need answered: a refused leaf gives its values 0 (the
// name empty) and no other.
TEST(CPUFeatures, ReadsReportARefusedLeaf)
{
    // A leaf that these reads do not ask for, so the first row shows the answers with nothing
    // refused.
    const uint32_t NO_LEAF = 0x12345678u;
    // The signature leaf also carries the brand identifier, so refusing it fails both. Refusing
    // the last name leaf fails the name although its text ends in the first one: all name leaves
    // must answer, and no partial name is returned.
    const RefusedLeafCase cases[] = {
        {NO_LEAF, true, true, true, true},
        {CPUFeatures::CPUID_Fn0000_0001, false, false, true, true},
        {CPUFeatures::CPUID_Fn8000_0001, true, true, false, true},
        {CPUFeatures::CPUID_Fn8000_0002, true, true, true, false},
        {CPUFeatures::CPUID_Fn8000_0004, true, true, true, false},
    };
    TableCPUID cpuid;
    cpuid.leaves[CPUFeatures::CPUID_Fn0000_0001] = {signature(1, 0, 0xF, 4, 2), 0x12345678u, 0, 0};
    cpuid.leaves[CPUFeatures::CPUID_Fn8000_0001] = {0, 0xABCD1234u, 0, 0};
    cpuid.leaves[CPUFeatures::CPUID_Fn8000_0002] = {word("XVR "), word("Vesk"), word(" 940"), 0};
    const CPUFeatures features(&cpuid);
    for (const RefusedLeafCase& c : cases) {
        SCOPED_TRACE(c.refused);
        // The assignment replaces the whole set, so the refusal of the previous row does not carry
        // over.
        cpuid.refused = {c.refused};
        // The outputs start at 9, which no row expects, so a read that leaves its output untouched
        // is caught.
        unsigned int familyNumber = 9;
        int model = 9;
        int stepping = 9;
        EXPECT_EQ(c.signatureRead, features.readFamilyModelStepping(familyNumber, model, stepping));
        EXPECT_EQ(c.signatureRead ? 0x10u : 0u, familyNumber);
        EXPECT_EQ(c.signatureRead ? 4 : 0, model);
        EXPECT_EQ(c.signatureRead ? 2 : 0, stepping);
        int revision = 9;
        EXPECT_EQ(c.signatureRead, features.readRevision(revision));
        // Failure gives -1 here and not 0, because 0 is a real revision for some models.
        EXPECT_EQ(c.signatureRead ? 2 : -1, revision);
        int brandId = 9;
        EXPECT_EQ(c.brandIdRead, features.readBrandId(brandId));
        EXPECT_EQ(c.brandIdRead ? 0x78 : 0, brandId);
        int extendedBrandId = 9;
        EXPECT_EQ(c.extendedBrandIdRead, features.readExtendedBrandId(extendedBrandId));
        EXPECT_EQ(c.extendedBrandIdRead ? 0x1234 : 0, extendedBrandId);
        char name[512] = "unchanged";
        EXPECT_EQ(c.nameRead, features.readBrandString(name));
        EXPECT_STREQ(c.nameRead ? "XVR Vesk 940" : "", name);
    }
}

} // namespace

/*
 * Builds simulated processor profiles from the brix preset by rewriting the CPUID, MSR and PCI
 * values that tell one variant from another. The variants take a profile by value and return the
 * changed copy, so calls can be nested, as in withBrand(withRevision(4), 9).
 */
#include "tests/pstates/BrixTestProfiles.h"

namespace brixtest {

namespace {

constexpr uint32_t MSR_C001_0042 = 0xC0010042u;
constexpr uint32_t REVISION4_SIGNATURE = 0x00020FB2u;
constexpr uint32_t REVISION6_SIGNATURE = 0x00060FB2u;
constexpr uint64_t REVISION4_MIN_VID = 0x1Eull << 56;
constexpr uint64_t MAX_FID_FIELD = 0x3Full << 16;
constexpr uint64_t MAX_VID_FIELD = 0x3Full << 48;

// Both the standard and the extended leaf carry the signature and are kept alike. The extended
// model is in bits 19 to 16: 2 in 0x00020FB2, 6 in 0x00060FB2.
void setSignature(sim::Profile& profile, uint32_t signature)
{
    for (sim::CpuProfile& cpu : profile.cpus) {
        cpu.cpuid[0x00000001].eax = signature;
        cpu.cpuid[0x80000001].eax = signature;
    }
}

} // namespace

sim::Profile withRevision(int revision)
{
    sim::Profile profile = sim::Profile::preset("brix");
    if (revision == 4) {
        setSignature(profile, REVISION4_SIGNATURE);
        for (sim::CpuProfile& cpu : profile.cpus)
            cpu.msrs[MSR_C001_0042] |= REVISION4_MIN_VID;
    } else if (revision == 6) {
        setSignature(profile, REVISION6_SIGNATURE);
    }
    return profile;
}

sim::Profile withBrand(sim::Profile profile, int brandId)
{
    // brandId must fit in eight bits; a larger value would spill into the neighbouring fields of
    // EBX.
    for (sim::CpuProfile& cpu : profile.cpus)
        cpu.cpuid[0x00000001].ebx = (cpu.cpuid[0x00000001].ebx & ~0xFFu) | static_cast<uint32_t>(brandId);
    return profile;
}

sim::Profile withLimits(sim::Profile profile, uint8_t maxFid, uint8_t maxVid)
{
    for (sim::CpuProfile& cpu : profile.cpus) {
        uint64_t& status = cpu.msrs[MSR_C001_0042];
        status = (status & ~(MAX_FID_FIELD | MAX_VID_FIELD)) | (uint64_t(maxFid) << 16)
                 | (uint64_t(maxVid) << 48);
    }
    return profile;
}

sim::Profile withLink(sim::Profile profile, uint32_t code, uint32_t extension)
{
    profile.setNodePciAll(0, 0x88, code << 8);
    profile.setNodePciAll(0, 0x9C, extension);
    return profile;
}

} // namespace brixtest

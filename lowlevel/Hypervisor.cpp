/*
 * Decides which Hypervisor object describes the machine by asking CPUID for the hypervisor bit and
 * then for the twelve-character vendor signature. A known signature selects a subclass, an unknown
 * one gives KIND_OTHER, and an earlier stop gives an object that is not present.
 */
#include "lowlevel/Hypervisor.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUID.h"
#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/HypervisorMS.h"
#include "lowlevel/HypervisorVmWare.h"
#include "lowlevel/HypervisorXen.h"

#include <cstring>

namespace {

// Leaf-1 ECX[31]: running under a hypervisor.
constexpr uint32_t CPUID_Fn0000_0001_ECX_HYPERVISOR = 1u << 31;

constexpr int SIGNATURE_LENGTH = 12;

// Writes the lowest byte first, the order in which CPUID packs text: 0x566E6558 becomes "XenV".
void putBytes(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

bool query(CPUID* cpuid, uint32_t leaf, CPUIDRegisters& regs)
{
    // Clearing the registers first keeps values of an earlier leaf from being taken for this
    // one's.
    regs.eax = regs.ebx = regs.ecx = regs.edx = 0;
    return cpuid->cpuid(leaf, regs, false);
}

} // namespace

const char* const Hypervisor::SIGNATURE_XEN = "XenVMMXenVMM";
const char* const Hypervisor::SIGNATURE_VMWARE = "VMwareVMware";
const char* const Hypervisor::SIGNATURE_MS = "Microsoft Hv";

Hypervisor::Hypervisor(CPUID* cpuid, int present, int kind)
    : m_cpuid(cpuid), m_present(present), m_kind(kind)
{
}

Hypervisor::~Hypervisor() = default;

Hypervisor* detectHypervisor(CPUID* cpuid)
{
    CPUIDRegisters regs;
    // The order matters: the signature leaf is queried only after leaf 1 has shown the hypervisor
    // bit.
    if (!cpuid || !query(cpuid, CPUFeatures::CPUID_Fn0000_0001, regs)
        || !(regs.ecx & CPUID_Fn0000_0001_ECX_HYPERVISOR)
        || !query(cpuid, CPUFeatures::CPUID_Fn4000_0000, regs))
        return new Hypervisor(cpuid);

    // The thirteenth byte stays zero and terminates the text for strcmp.
    char signature[SIGNATURE_LENGTH + 1] = {};
    putBytes(signature, regs.ebx);
    putBytes(signature + 4, regs.ecx);
    putBytes(signature + 8, regs.edx);
    if (signature[0] == '\0')
        return new Hypervisor(cpuid);
    if (std::strcmp(signature, Hypervisor::SIGNATURE_XEN) == 0)
        return new HypervisorXen(cpuid);
    if (std::strcmp(signature, Hypervisor::SIGNATURE_VMWARE) == 0)
        return new HypervisorVmWare(cpuid);
    if (std::strcmp(signature, Hypervisor::SIGNATURE_MS) == 0)
        return new HypervisorMS(cpuid);
    return new Hypervisor(cpuid, 1, Hypervisor::KIND_OTHER);
}

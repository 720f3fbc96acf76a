/*
 * Builds a simulated machine for a chosen family and hands out thermal views on it, along with raw
 * access to function 3 registers and a list of the northbridge accesses made. Every family starts
 * from the Vesk preset with its CPUID signature replaced, so tests compare families on otherwise
 * nearly equal machines. The views are chosen by the family given to the constructor, not by
 * detection, and work on the same simulated registers that reg and setReg reach directly.
 */
#include "tests/features/ThermalTestMachine.h"

#include "app/FamilyFactory.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"

#include <utility>

namespace thermaltest {

namespace {

using F = CPUFeatures;
using Param = std::pair<const PCI*, const Node*>;

constexpr uint32_t SIGNATURE_LEAF = 0x00000001u;
constexpr uint32_t EXTENDED_SIGNATURE_LEAF = 0x80000001u;
constexpr int THERMAL_FUNCTION = 3;
constexpr uint16_t D18F3x138 = 0x138;

// CPUID 1 EAX of each family's preset.
uint32_t signatureOf(F::Family family)
{
    // The family is the extended family in bits 27:20 plus F. Pirk and Pirk2 both come to 5 + F =
    // 14 and differ in the model: 00500F10 is model 01, 00510F00 is model 10. Vesk and any family
    // not listed take the default.
    switch (family) {
    case F::Taly: return 0x00200F31u;
    case F::Sorn: return 0x00300F10u;
    case F::Pirk: return 0x00500F10u;
    case F::Pirk2: return 0x00510F00u;
    case F::Cadi: return 0x00600F12u;
    case F::Mure: return 0x00610F01u;
    default: return 0x00100FA0u;
    }
}

} // namespace

// Also used as a test name suffix, so it must stay free of spaces and hyphens. Families outside
// the list share "other" and could not be told apart there.
const char* familyName(F::Family family)
{
    switch (family) {
    case F::Vesk: return "Vesk";
    case F::Taly: return "Taly";
    case F::Sorn: return "Sorn";
    case F::Pirk: return "Pirk";
    case F::Pirk2: return "Pirk2";
    case F::Cadi: return "Cadi";
    case F::Mure: return "Mure";
    default: return "other";
    }
}

sim::Profile familyProfile(F::Family family)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    // Both leaves carry the signature and have to agree. The leaf is copied first so that its
    // other three registers keep the preset's values.
    for (uint32_t leaf : {SIGNATURE_LEAF, EXTENDED_SIGNATURE_LEAF}) {
        sim::CpuidLeaf value = profile.cpu(0)->cpuid[leaf];
        value.eax = signatureOf(family);
        profile.setCpuid(leaf, value);
    }
    // Adds the local HTC register, starting at 0, for the three families given it here.
    if (family == F::Sorn || family == F::Pirk || family == F::Pirk2)
        profile.setNodePciAll(THERMAL_FUNCTION, D18F3x138, 0);
    return profile;
}

ThermalTestMachine::ThermalTestMachine(F::Family family)
    : ThermalTestMachine(familyProfile(family), family)
{
}

// The family is passed beside the profile because the views are chosen by it alone; a caller with
// its own profile must keep the two in step.
ThermalTestMachine::ThermalTestMachine(const sim::Profile& profile, F::Family family)
    : family(family), platform(profile)
{
}

// Searches by id and not by position, and returns null when no node has that id; the view methods
// pass the result on unchecked.
const Node* ThermalTestMachine::node(int id) const
{
    for (const Node* node : platform.topology().nodes())
        if (node->id == id)
            return node;
    return nullptr;
}

// Each call creates a new view that the caller owns. Settings carry over from one view to the next
// only through the machine's registers.
std::unique_ptr<HTC> ThermalTestMachine::htc(int nodeId) const
{
    return std::unique_ptr<HTC>(FamilyFactory<HTC, Param>::createForFamily(
        family, Param(platform.accessor().pci(), node(nodeId))));
}

std::unique_ptr<STC> ThermalTestMachine::stc(int nodeId) const
{
    return std::unique_ptr<STC>(FamilyFactory<STC, Param>::createForFamily(
        family, Param(platform.accessor().pci(), node(nodeId))));
}

std::unique_ptr<Temperature> ThermalTestMachine::temperature(int nodeId) const
{
    return std::unique_ptr<Temperature>(FamilyFactory<Temperature, Param>::createForFamily(
        family, Param(platform.accessor().pci(), node(nodeId))));
}

// Peeks at the machine directly, so the look leaves no entry in the access list.
uint32_t ThermalTestMachine::reg(uint16_t offset, int nodeId) const
{
    return machine().peekNode(nodeId, THERMAL_FUNCTION, offset);
}

// Stores the value untraced and without the write-one-to-clear rule, which is how a test can raise
// a status bit.
void ThermalTestMachine::setReg(uint16_t offset, uint32_t value, int nodeId) const
{
    machine().pokeNode(nodeId, THERMAL_FUNCTION, offset, value);
}

// Keeps the trace's order and leaves out entries that are not PCI or belong to no node. Returns a
// copy, so a list taken earlier is not changed by clearAccesses.
std::vector<ThermalTestMachine::Access> ThermalTestMachine::accesses() const
{
    std::vector<Access> result;
    for (const sim::TraceEntry& e : machine().trace())
        if (e.space == sim::Space::Pci && e.node >= 0)
            result.push_back({e.write, e.node, e.device, e.function, e.reg, uint32_t(e.value)});
    return result;
}

// Empties the machine's whole trace, including the entries that accesses() leaves out.
void ThermalTestMachine::clearAccesses() const
{
    machine().clearTrace();
}

} // namespace thermaltest

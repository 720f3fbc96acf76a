/*
 * Models Taly's frequencies and puts a gate in front of the fused P-state registers, on top of
 * PStateModel. Both PCI hooks ask whether the register is a fused one and whether a CPU of the
 * node has opened the gate, and pass whatever is not hidden to the base class. The gate is not
 * cached: it is read from the CPUs' stored MSRs at each access to a fused register.
 */
#include "platform/sim/TalyModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonValue>

#include <algorithm>

namespace sim {

namespace {
constexpr uint64_t FID_MASK = 0x3F;   // [5:0]
constexpr unsigned DID_SHIFT = 6;     // [8:6]
constexpr uint64_t DID_MASK = 0x7;
constexpr uint32_t FID_BASE = 8;
constexpr uint32_t MHZ_PER_FID = 100;
} // namespace

static FamilyModelRegistration talyRegistration("taly", [](const Profile& profile) {
    return std::unique_ptr<FamilyModel>(new TalyModel(profile));
});

TalyModel::TalyModel(const Profile& profile)
    : PStateModel("taly", profile)
{
}

int TalyModel::boostedCount(Machine&, int) const
{
    return 0;
}

uint32_t TalyModel::frequencyOf(Machine&, int, uint64_t fields) const
{
    const uint32_t fid = static_cast<uint32_t>(fields & FID_MASK);
    const uint32_t did = static_cast<uint32_t>((fields >> DID_SHIFT) & DID_MASK);
    // Fields of 0x48 hold FID 8 and DID 1, which gives 100 * (8 + 8) >> 1 = 800 MHz.
    return (MHZ_PER_FID * (fid + FID_BASE)) >> did;
}

bool TalyModel::fusedRegistersVisible(Machine& machine, int node)
{
    const std::vector<CpuProfile>& cpus = machine.profile().cpus;
    const int nodes = std::max(machine.nodeCount(), 1);
    const int count = static_cast<int>(cpus.size());
    for (int i = 0; i < count; ++i) {
        // With 4 CPUs on 2 nodes, positions 0 and 1 give node 0, and 2 and 3 give node 1. An empty
        // CPU list skips the loop, so count is not 0 in the division.
        if (i * nodes / count != node)
            continue;
        if ((machine.peekMsr(cpus[i].osIndex, MSR_C001_001F) >> NBCFG_FUSED_ACCESS_BIT) & 1u)
            return true;
    }
    return false;
}

bool TalyModel::isFusedRegister(int function, uint16_t offset)
{
    return function == NB_FUNCTION4 && offset >= D18F4x1E0 && offset <= D18F4x1FC;
}

Hook TalyModel::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value)
{
    if (!isFusedRegister(function, offset) || fusedRegistersVisible(machine, node))
        return PStateModel::readPci(machine, node, function, offset, value);
    value = 0;
    return Hook::Handled;
}

Hook TalyModel::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    if (!isFusedRegister(function, offset) || fusedRegistersVisible(machine, node))
        return PStateModel::writePci(machine, node, function, offset, value);
    return Hook::Handled;
}

} // namespace sim

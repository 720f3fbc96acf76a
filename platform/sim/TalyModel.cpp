#include "platform/sim/TalyModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonValue>

#include <algorithm>

namespace sim {

namespace {

constexpr uint64_t PSTATE_NUMBER_MASK = 0x7;
constexpr unsigned CURPSTATE_SHIFT = 16;   // C001_0070/71 [18:16]
// FID [5:0], DID [8:6], VID [15:9]: the COF/VID fields, alike in the P-state registers,
// C001_0070 and C001_0071.
constexpr uint64_t COFVID_FIELDS_MASK = 0xFFFFull;

} // namespace

static FamilyModelRegistration talyRegistration("taly", [](const Profile& profile) {
    return std::unique_ptr<FamilyModel>(new TalyModel(profile));
});

TalyModel::TalyModel(const Profile& profile)
{
    const QJsonValue start = profile.behaviour.value(QLatin1String("startPState"));
    m_startPState = start.isDouble() ? start.toInt(0) : 0;
}

void TalyModel::attach(Machine& machine)
{
    const int hardware = std::clamp(m_startPState, 0, PSTATE_REGISTERS - 1);
    for (const CpuProfile& cpu : machine.profile().cpus)
        applyState(machine, cpu.osIndex, hardware);
}

void TalyModel::applyState(Machine& machine, int cpu, int hardware)
{
    const uint64_t fields = machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(hardware))
                            & COFVID_FIELDS_MASK;
    const uint64_t number = static_cast<uint64_t>(hardware) & PSTATE_NUMBER_MASK;
    const uint64_t lowMask = COFVID_FIELDS_MASK | (PSTATE_NUMBER_MASK << CURPSTATE_SHIFT);
    for (uint32_t msr : {MSR_C001_0070, MSR_C001_0071}) {
        uint64_t old = 0;
        if (!machine.peekMsr(cpu, msr, old))
            continue;
        machine.pokeMsr(cpu, msr, (old & ~lowMask) | fields | (number << CURPSTATE_SHIFT));
    }
    uint64_t status = 0;
    if (machine.peekMsr(cpu, MSR_C001_0063, status))
        machine.pokeMsr(cpu, MSR_C001_0063, number);
}

bool TalyModel::fusedRegistersVisible(Machine& machine, int node)
{
    const std::vector<CpuProfile>& cpus = machine.profile().cpus;
    const int nodes = std::max(machine.nodeCount(), 1);
    const int count = static_cast<int>(cpus.size());
    for (int i = 0; i < count; ++i) {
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
        return Hook::Default;
    value = 0;
    return Hook::Handled;
}

Hook TalyModel::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t)
{
    if (!isFusedRegister(function, offset) || fusedRegistersVisible(machine, node))
        return Hook::Default;
    return Hook::Handled;
}

} // namespace sim

#include "platform/sim/PStateModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonValue>

#include <algorithm>

namespace sim {

namespace {

constexpr int NB_FUNCTION4 = 4;
constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;    // D18F4x15C [4:2]
constexpr uint32_t NUMBOOSTSTATES_MASK = 0x7;
constexpr unsigned CURPSTATE_SHIFT = 16;        // C001_0070/71 [18:16]
constexpr uint64_t PSTATE_NUMBER_MASK = 0x7;
constexpr uint64_t LOW_STATUS_FIELDS = 0xFFFF;  // FID/DID/VID fields of most families

} // namespace

PStateModel::PStateModel(const QString& name, const Profile& profile)
    : m_name(name), m_parts(createFamilyModelParts(name, profile))
{
    const QJsonValue start = profile.behaviour.value(QLatin1String("startPState"));
    m_startPState = start.isDouble() ? start.toInt(0) : 0;
}

PStateModel::~PStateModel() = default;

int PStateModel::boostedCount(Machine& machine) const
{
    return static_cast<int>((machine.peekNode(0, NB_FUNCTION4, D18F4x15C) >> NUMBOOSTSTATES_SHIFT) & NUMBOOSTSTATES_MASK);
}

uint64_t PStateModel::statusFields(uint64_t pstate) const
{
    return pstate & LOW_STATUS_FIELDS;
}

uint64_t PStateModel::statusFieldsMask() const
{
    return LOW_STATUS_FIELDS;
}

void PStateModel::attach(Machine& machine)
{
    std::lock_guard<std::recursive_mutex> guard(machine.lock());
    const int hardware = std::clamp(m_startPState + boostedCount(machine), 0, PSTATE_REGISTERS - 1);
    for (const CpuProfile& cpu : machine.profile().cpus)
        applyState(machine, cpu.osIndex, hardware);
    for (const auto& p : m_parts)
        p->attach(machine);
}

void PStateModel::applyState(Machine& machine, int cpu, int hardware)
{
    const uint64_t fields = statusFields(machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(hardware)));
    const uint64_t mask = statusFieldsMask() | (PSTATE_NUMBER_MASK << CURPSTATE_SHIFT);
    const uint64_t number = (static_cast<uint64_t>(hardware) & PSTATE_NUMBER_MASK) << CURPSTATE_SHIFT;
    for (uint32_t msr : {MSR_C001_0070, MSR_C001_0071}) {
        uint64_t old = 0;
        if (machine.peekMsr(cpu, msr, old))
            machine.pokeMsr(cpu, msr, (old & ~mask) | fields | number);
    }
    const int software = std::max(hardware - boostedCount(machine), 0);
    machine.pokeMsr(cpu, MSR_C001_0063, static_cast<uint64_t>(software));
}

Hook PStateModel::readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value)
{
    for (const auto& p : m_parts) {
        const Hook hook = p->readMsr(machine, cpu, msr, value);
        if (hook != Hook::Default)
            return hook;
    }
    return Hook::Default;
}

Hook PStateModel::writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value)
{
    for (const auto& p : m_parts) {
        const Hook hook = p->writeMsr(machine, cpu, msr, value);
        if (hook != Hook::Default)
            return hook;
    }
    return Hook::Default;
}

Hook PStateModel::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value)
{
    for (const auto& p : m_parts) {
        const Hook hook = p->readPci(machine, node, function, offset, value);
        if (hook != Hook::Default)
            return hook;
    }
    return Hook::Default;
}

Hook PStateModel::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    for (const auto& p : m_parts) {
        const Hook hook = p->writePci(machine, node, function, offset, value);
        if (hook != Hook::Default)
            return hook;
    }
    return Hook::Default;
}

} // namespace sim

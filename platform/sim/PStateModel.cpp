/*
 * Keeps the P-state registers of a simulated machine consistent and passes register accesses on to
 * whatever serves them. At attach every CPU gets its start state; after that an MSR access goes to
 * the core request model first and then to the parts in list order, and the first answer other
 * than Default ends the search. PCI accesses go to the parts alone. State changes pass through
 * applyState and applyFields, so that C001_0063, C001_0070 and C001_0071 change together. CPUs are
 * mapped to nodes by their place in the profile's list, worked out anew on each call.
 */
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
constexpr int NB_FUNCTION3 = 3;
constexpr uint16_t D18F3xDC = 0xDC;
constexpr unsigned PSTATEMAXVAL_SHIFT = 8;      // D18F3xDC [10:8]
constexpr uint32_t BOOSTSRC_MASK = 0x3;         // D18F4x15C [1:0]
constexpr uint32_t MSR_C001_0015 = 0xC0010015u; // HWCR, CpbDis in [25]
constexpr unsigned CPBDIS_SHIFT = 25;
constexpr uint64_t FID_MASK = 0x3F;             // [5:0]
constexpr unsigned DID_SHIFT = 6;               // [8:6]
constexpr uint64_t DID_MASK = 0x7;
constexpr uint32_t FID_BASE = 16;
constexpr uint32_t MHZ_PER_FID = 100;

} // namespace

PStateModel::PStateModel(const QString& name, const Profile& profile)
    : m_name(name), m_requests(profile), m_parts(createFamilyModelParts(name, profile))
{
    m_boostOnP0 = profile.behaviour.value(QLatin1String("boostOnP0")).toBool(false);
    // A value that is not a number, or is not a whole one, gives state 0.
    const QJsonValue start = profile.behaviour.value(QLatin1String("startPState"));
    m_startPState = start.isDouble() ? start.toInt(0) : 0;
}

PStateModel::~PStateModel() = default;

int PStateModel::boostedCount(Machine& machine, int node) const
{
    return static_cast<int>((machine.peekNode(node, NB_FUNCTION4, D18F4x15C) >> NUMBOOSTSTATES_SHIFT) & NUMBOOSTSTATES_MASK);
}

int PStateModel::boostedCountOf(Machine& machine, int cpu) const
{
    return boostedCount(machine, nodeOf(machine, cpu));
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
    // The lock is held until the last part is attached; being recursive, it can be taken again by
    // the same thread further down.
    std::lock_guard<std::recursive_mutex> guard(machine.lock());
    for (const CpuProfile& cpu : machine.profile().cpus) {
        // The key counts software states, while the registers count hardware ones, boosted states
        // first: start state 1 with 2 boosted states is hardware 3. The clamp keeps the number
        // within the eight state registers.
        const int hardware = std::clamp(m_startPState + boostedCountOf(machine, cpu.osIndex), 0, PSTATE_REGISTERS - 1);
        applyState(machine, cpu.osIndex, hardware);
    }
    // Requests and parts attach after the loop, so the status registers already hold the start
    // state by then.
    m_requests.attach(machine, *this);
    for (const auto& p : m_parts)
        p->attach(machine);
}

void PStateModel::applyState(Machine& machine, int cpu, int hardware)
{
    // The hardware number indexes the register bank directly: 3 reads C001_0067.
    applyFields(machine, cpu, statusFields(machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(hardware))), hardware);
}

void PStateModel::applyFields(Machine& machine, int cpu, uint64_t fields, int hardware)
{
    // Fields from a caller are cut to the family's mask, so that stray bits cannot spill into the
    // rest of the register.
    fields &= statusFieldsMask();
    // With the default fields the mask is 0x7FFFF; bits above it keep their old value. Hardware
    // state 3 puts 0x30000 into the number field.
    const uint64_t mask = statusFieldsMask() | (PSTATE_NUMBER_MASK << CURPSTATE_SHIFT);
    const uint64_t number = (static_cast<uint64_t>(hardware) & PSTATE_NUMBER_MASK) << CURPSTATE_SHIFT;
    for (uint32_t msr : {MSR_C001_0070, MSR_C001_0071}) {
        uint64_t old = 0;
        // A status register that cannot be peeked is skipped, not created; C001_0063 below is
        // written regardless.
        if (machine.peekMsr(cpu, msr, old))
            machine.pokeMsr(cpu, msr, (old & ~mask) | fields | number);
    }
    // Boosted states have no software number of their own: hardware 1 with 2 boosted states would
    // be -1 and becomes 0.
    const int software = std::max(hardware - boostedCountOf(machine, cpu), 0);
    machine.pokeMsr(cpu, MSR_C001_0063, static_cast<uint64_t>(software));
}

bool PStateModel::boostsOnP0(Machine& machine, int cpu) const
{
    const uint32_t control = machine.peekNode(nodeOf(machine, cpu), NB_FUNCTION4, D18F4x15C);
    const bool source = (control & BOOSTSRC_MASK) != 0;
    // The disable bit is read from the CPU's own register, while the boost source and the state
    // count are shared by its node.
    const bool disabled = (machine.peekMsr(cpu, MSR_C001_0015) >> CPBDIS_SHIFT) & 1u;
    return boostedCountOf(machine, cpu) > 0 && source && !disabled && m_boostOnP0;
}

uint32_t PStateModel::frequencyOf(Machine&, int, uint64_t fields) const
{
    const uint32_t fid = static_cast<uint32_t>(fields & FID_MASK);
    const uint32_t did = static_cast<uint32_t>((fields >> DID_SHIFT) & DID_MASK);
    // FID 16 with DID 1 gives 100 * 32 >> 1 = 1600 MHz.
    return (MHZ_PER_FID * (fid + FID_BASE)) >> did;
}

int PStateModel::pstateMaximum(Machine& machine, int cpu) const
{
    uint32_t dc = 0;
    // Without the register the highest state number, 7, is the limit.
    if (!machine.peekPci(0, NODE_DEVICE_BASE + nodeOf(machine, cpu), NB_FUNCTION3, D18F3xDC, dc))
        return PSTATE_REGISTERS - 1;
    return static_cast<int>((dc >> PSTATEMAXVAL_SHIFT) & PSTATE_NUMBER_MASK);
}

int PStateModel::nodeOf(Machine& machine, int cpu)
{
    const std::vector<CpuProfile>& cpus = machine.profile().cpus;
    const int nodes = std::max(machine.nodeCount(), 1);
    const int count = std::max(static_cast<int>(cpus.size()), 1);
    for (int i = 0; i < static_cast<int>(cpus.size()); ++i) {
        if (cpus[i].osIndex == cpu)
            return i * nodes / count;
    }
    // An unknown CPU is treated as one of node 0.
    return 0;
}

int PStateModel::coreIdOf(Machine& machine, int cpu)
{
    const std::vector<CpuProfile>& cpus = machine.profile().cpus;
    const int node = nodeOf(machine, cpu);
    int core = 0;
    // Counts the CPUs of the same node listed before this one: position 6 of 8 on 2 nodes is core
    // 2.
    for (const CpuProfile& other : cpus) {
        if (other.osIndex == cpu)
            return core;
        if (nodeOf(machine, other.osIndex) == node)
            ++core;
    }
    return 0;
}

Hook PStateModel::readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value)
{
    // Asked first, so a part sees only those MSR accesses the request model leaves at Default.
    const Hook own = m_requests.readMsr(machine, *this, cpu, msr, value);
    if (own != Hook::Default)
        return own;
    for (const auto& p : m_parts) {
        const Hook hook = p->readMsr(machine, cpu, msr, value);
        if (hook != Hook::Default)
            return hook;
    }
    return Hook::Default;
}

bool PStateModel::readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok)
{
    // Only the request model takes part here; the parts are not asked.
    return m_requests.readWhileBusy(machine, cpu, msr, value, ok);
}

Hook PStateModel::writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value)
{
    const Hook own = m_requests.writeMsr(machine, *this, cpu, msr, value);
    if (own != Hook::Default)
        return own;
    for (const auto& p : m_parts) {
        const Hook hook = p->writeMsr(machine, cpu, msr, value);
        if (hook != Hook::Default)
            return hook;
    }
    return Hook::Default;
}

Hook PStateModel::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value)
{
    // The order of the parts decides when two of them would answer for the same register.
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

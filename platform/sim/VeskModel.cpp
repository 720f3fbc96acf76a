/*
 * Simulates P-state changes that take effect with a delay. A write to C001_0062 or C001_0070
 * becomes the CPU's pending request, which settles after a number of status reads or once its
 * deadline has passed, whichever comes first. Settling updates the status registers and the rate
 * of the APERF counter together, through applyState(). attach() must run first, as it creates the
 * per-CPU state; for a CPU without it the MSR hooks leave the access to the default handling. PCI
 * writes go to the boost helper.
 */
#include "platform/sim/VeskModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/PStateModel.h"

#include <QJsonValue>

#include <algorithm>

namespace sim {

namespace {

constexpr uint64_t PSTATE_NUMBER_MASK = 0x7;
constexpr unsigned CURPSTATE_SHIFT = 16;        // C001_0070/71 [18:16]
constexpr unsigned PSTATEMAXVAL_SHIFT = 8;      // D18F3xDC [10:8]
constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;    // D18F4x15C [2]
constexpr uint32_t BOOSTSRC_MASK = 0x3;         // D18F4x15C [1:0]
constexpr unsigned CPBDIS_SHIFT = 25;           // C001_0015 [25]
constexpr uint64_t FID_MASK = 0x3F;             // [5:0]
constexpr unsigned DID_SHIFT = 6;               // [8:6]
constexpr uint64_t DID_MASK = 0x7;
// FID, DID, VID, NbDid and NbVid: the COF/VID fields, alike in the P-state registers,
// C001_0070 and C001_0071.
constexpr uint64_t COFVID_FIELDS_MASK = 0x3Full | (0x7ull << 6) | (0x7Full << 9) | (0x1ull << 22) | (0x7Full << 25);
constexpr int PSTATE_REGISTERS = 5;
constexpr int NB_FUNCTION3 = 3;
constexpr int NB_FUNCTION4 = 4;

int intKey(const QJsonObject& object, const char* key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key, a value that is not a number and a number with a fraction all give the
    // fallback.
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

} // namespace

static FamilyModelRegistration veskRegistration("vesk", [](const Profile& profile) {
    return std::unique_ptr<FamilyModel>(new VeskModel(profile));
});

VeskModel::VeskModel(const Profile& profile)
    : m_boost(profile)
{
    const QJsonObject& b = profile.behaviour;
    m_settleReads = intKey(b, "settleReads", 2);
    // A maximum of -1 lies below the minimum, which turns the random range off; see request().
    m_settleReadsMax = intKey(b, "settleReadsMax", -1);
    m_settleMicroseconds = intKey(b, "settleMicroseconds", 2000);
    m_never = b.value(QLatin1String("neverSettle")).toBool(false);
    m_startPState = intKey(b, "startPState", 0);
    // The fixed default seed makes runs repeatable.
    m_random.seed(static_cast<uint32_t>(intKey(b, "seed", 1)));
}

// Affects later requests only: a pending one keeps the count it was given when it was made.
void VeskModel::setSettleReads(int reads, int readsMax)
{
    m_settleReads = reads;
    m_settleReadsMax = readsMax;
}

// Counts requests as they are made, including those replaced or never settled. Slots are empty for
// CPU numbers that the profile skips.
uint64_t VeskModel::requestCount() const
{
    uint64_t total = 0;
    for (const std::unique_ptr<CoreState>& entry : m_cores)
        if (entry)
            total += entry->requests.load(std::memory_order_relaxed);
    return total;
}

// The deadline and the never flag are copied into a request when it is made, so these two setters
// do not touch a pending one. The wrong state is looked up on settling and does apply to it; a
// negative number turns it off.
void VeskModel::setSettleMicroseconds(int64_t us) { m_settleMicroseconds = us; }
void VeskModel::setNeverSettle(bool never) { m_never = never; }
void VeskModel::setWrongState(int hardwareNumber) { m_wrongState = hardwareNumber; }

uint32_t VeskModel::frequencyOf(uint64_t fields)
{
    const uint32_t fid = static_cast<uint32_t>(fields & FID_MASK);
    const uint32_t did = static_cast<uint32_t>((fields >> DID_SHIFT) & DID_MASK);
    // Fields of 0x50 hold FID 0x10 and DID 1, which gives 100 * (16 + 16) >> 1 = 1600 MHz.
    return (100u * (fid + 0x10u)) >> did;
}

VeskModel::CoreState* VeskModel::core(int cpu)
{
    // Null for a negative number, one past the table or a gap in it; callers use this to tell
    // whether the CPU is simulated.
    return cpu >= 0 && static_cast<size_t>(cpu) < m_cores.size() ? m_cores[static_cast<size_t>(cpu)].get() : nullptr;
}

// Each CPU follows the registers of its own node, as the processor does.
int VeskModel::boostedCount(Machine& machine, int cpu) const
{
    const int node = PStateModel::nodeOf(machine, cpu);
    return static_cast<int>((machine.peekNode(node, NB_FUNCTION4, D18F4x15C) >> NUMBOOSTSTATES_SHIFT) & 1u);
}

bool VeskModel::boostOn(Machine& machine, int cpu) const
{
    const int node = PStateModel::nodeOf(machine, cpu);
    const bool source = (machine.peekNode(node, NB_FUNCTION4, D18F4x15C) & BOOSTSRC_MASK) != 0;
    const bool disabled = (machine.peekMsr(cpu, MSR_C001_0015) >> CPBDIS_SHIFT) & 1u;
    // Boost needs all three: a boosted state, a nonzero boost source on the node, and the disable
    // bit clear on this CPU.
    return boostedCount(machine, cpu) > 0 && source && !disabled;
}

int VeskModel::pstateMaximum(Machine& machine, int cpu) const
{
    uint32_t dc = 0;
    // Without the register the limit is the last P-state register, number 4.
    if (!machine.peekPci(0, NODE_DEVICE_BASE + PStateModel::nodeOf(machine, cpu), NB_FUNCTION3, D18F3xDC, dc))
        return PSTATE_REGISTERS - 1;
    return static_cast<int>((dc >> PSTATEMAXVAL_SHIFT) & PSTATE_NUMBER_MASK);
}

void VeskModel::attach(Machine& machine)
{
    std::lock_guard<std::recursive_mutex> guard(machine.lock());
    for (const CpuProfile& cpu : machine.profile().cpus) {
        if (cpu.osIndex < 0)
            continue;
        const int boosted = boostedCount(machine, cpu.osIndex);
        if (static_cast<size_t>(cpu.osIndex) >= m_cores.size())
            m_cores.resize(static_cast<size_t>(cpu.osIndex) + 1);
        std::unique_ptr<CoreState>& slot = m_cores[static_cast<size_t>(cpu.osIndex)];
        // An existing state is kept, so attaching again does not reset the request count.
        if (!slot)
            slot.reset(new CoreState);
        CoreState& core = *slot;
        core.counters.setClock(&machine.counterClock());
        // The start state is a software number, so the boosted states are added: 0 with one
        // boosted state is hardware state 1, and 4 is held at 4 instead of 5.
        const int hardware = std::clamp(m_startPState + boosted, 0, PSTATE_REGISTERS - 1);
        // MPERF runs at the frequency of the first state that is not boosted, whatever the current
        // state; only APERF follows the changes.
        core.counters.restart(CoreCounters::MSR_MPERF, 0,
                              frequencyOf(machine.peekMsr(cpu.osIndex, MSR_C001_0064 + static_cast<uint32_t>(boosted))));
        applyState(machine, cpu.osIndex, machine.peekMsr(cpu.osIndex, MSR_C001_0064 + static_cast<uint32_t>(hardware)), hardware);
    }
}

void VeskModel::applyState(Machine& machine, int cpu, uint64_t fields, int hardware)
{
    const uint64_t numberMask = PSTATE_NUMBER_MASK << CURPSTATE_SHIFT;
    const uint64_t old = machine.peekMsr(cpu, MSR_C001_0071);
    // Only the COF/VID fields and the current P-state number are replaced; the other bits of the
    // status register stay as stored.
    const uint64_t status = (old & ~(COFVID_FIELDS_MASK | numberMask)) | (fields & COFVID_FIELDS_MASK)
                            | ((static_cast<uint64_t>(hardware) & PSTATE_NUMBER_MASK) << CURPSTATE_SHIFT);
    machine.pokeMsr(cpu, MSR_C001_0071, status);
    // Software numbers start after the boosted states: with one of them, hardware state 3 is
    // reported as 2, and both 0 and 1 as 0.
    const int software = std::max(hardware - boostedCount(machine, cpu), 0);
    machine.pokeMsr(cpu, MSR_C001_0063, static_cast<uint64_t>(software));

    CoreState* state = core(cpu);
    if (!state)
        return;
    state->counters.setAperfFrequency(frequencyOf(fields));
}

void VeskModel::request(Machine& machine, int cpu, uint64_t fields, int hardware)
{
    CoreState* state = core(cpu);
    if (!state)
        return;
    state->requests.fetch_add(1, std::memory_order_relaxed);
    // Each CPU has one pending request, so a new one replaces an unsettled one, whose target is
    // then never applied.
    Pending& pending = state->pending;
    pending.active = true;
    pending.never = m_never.load();
    pending.fields = fields;
    pending.hardware = hardware;
    const int low = m_settleReads.load();
    const int high = m_settleReadsMax.load();
    pending.readsLeft = low;
    // A maximum above the minimum draws the count from the range, both ends included. The
    // generator is shared by all CPUs and needs its own lock.
    if (high > low) {
        std::lock_guard<std::mutex> guard(m_randomLock);
        pending.readsLeft = std::uniform_int_distribution<int>(low, high)(m_random);
    }
    pending.deadline = Clock::now() + std::chrono::microseconds(m_settleMicroseconds.load());
    // With a count of 0 or less the change is complete before the write returns, unless requests
    // are set never to settle.
    if (pending.readsLeft <= 0 && !pending.never)
        settle(machine, cpu);
}

void VeskModel::settle(Machine& machine, int cpu)
{
    // Callers have already made sure that the CPU has a state, as the pointer is not checked here.
    Pending& pending = core(cpu)->pending;
    pending.active = false;
    int hardware = pending.hardware;
    uint64_t fields = pending.fields;
    const int wrong = m_wrongState.load();
    // A wrong state brings the fields of its own P-state register along, so the status registers
    // still agree with each other while differing from the request.
    if (wrong >= 0) {
        hardware = wrong;
        fields = machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(wrong));
    }
    applyState(machine, cpu, fields, hardware);
}

// A request settles by time when its CPU is next accessed: nothing else can see it.
void VeskModel::settleIfExpired(Machine& machine, int cpu)
{
    const CoreState* state = core(cpu);
    if (!state)
        return;
    const Pending& pending = state->pending;
    if (pending.active && !pending.never && Clock::now() >= pending.deadline)
        settle(machine, cpu);
}

void VeskModel::statusRead(Machine& machine, int cpu)
{
    Pending& pending = core(cpu)->pending;
    if (!pending.active || pending.never)
        return;
    // With a count of 2 the first status read still finds the old state, and the second settles
    // the request before its value is fetched.
    if (--pending.readsLeft <= 0)
        settle(machine, cpu);
}

Hook VeskModel::readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value)
{
    if (!core(cpu))
        return Hook::Default;
    // Expired requests are applied first, so that this access already finds the new state,
    // whichever MSR it names.
    settleIfExpired(machine, cpu);
    switch (msr) {
    case MSR_C001_0063:
    case MSR_C001_0071:
        statusRead(machine, cpu);
        return Hook::Default;
    case CoreCounters::MSR_APERF:
    case CoreCounters::MSR_MPERF:
        if (!CoreCounters::presentOn(machine, cpu))
            return Hook::Default;
        value = core(cpu)->counters.value(msr);
        return Hook::Handled;
    default:
        return Hook::Default;
    }
}

// Without the CPU's lock: the registers as they stand, the counters from a consistent
// snapshot. Such a read does not count towards settling a pending change.
bool VeskModel::readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok)
{
    const CoreState* state = core(cpu);
    if (!state)
        return false;
    if (CoreCounters::isCounter(msr) && CoreCounters::presentOn(machine, cpu)) {
        // A failed counter snapshot returns false, whereas for other registers the method returns
        // true and reports a missing register through ok alone.
        ok = state->counters.snapshot(msr, value);
        return ok;
    }
    ok = machine.peekMsr(cpu, msr, value);
    return true;
}

Hook VeskModel::writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value)
{
    if (!core(cpu))
        return Hook::Default;
    settleIfExpired(machine, cpu);
    switch (msr) {
    case MSR_C001_0062: {
        const int software = static_cast<int>(value & PSTATE_NUMBER_MASK);
        // With one boosted state, software state 1 means hardware state 2. Software state 0 means
        // hardware state 0 while boost is on, and 1 while it is off.
        int hardware = software + boostedCount(machine, cpu);
        if (software == 0 && boostOn(machine, cpu))
            hardware = 0;
        // The processor stops at PstateMaxVal, boosted states or not.
        hardware = std::min(hardware, pstateMaximum(machine, cpu));
        machine.pokeMsr(cpu, MSR_C001_0062, value);
        uint64_t fields = 0;
        // The command register keeps the written value in any case, but a change is requested only
        // if the target's P-state register exists.
        if (machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(hardware), fields))
            request(machine, cpu, fields, hardware);
        return Hook::Handled;
    }
    case MSR_C001_0070:
        machine.pokeMsr(cpu, MSR_C001_0070, value);
        // Here the written value itself supplies the fields and the hardware number, so neither
        // the boost offset nor the P-state limit is applied.
        request(machine, cpu, value & COFVID_FIELDS_MASK,
                static_cast<int>((value >> CURPSTATE_SHIFT) & PSTATE_NUMBER_MASK));
        return Hook::Handled;
    case CoreCounters::MSR_APERF:
    case CoreCounters::MSR_MPERF:
        if (!CoreCounters::presentOn(machine, cpu))
            return Hook::Default;
        core(cpu)->counters.write(msr, value);
        return Hook::Handled;
    default:
        return Hook::Default;
    }
}

Hook VeskModel::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    return m_boost.writePci(machine, node, function, offset, value);
}

} // namespace sim

/*
 * Turns P-state command writes into delayed state changes, one pending request per CPU. The attach
 * step fills the map of cores; writeMsr then records a request, and later accesses to that CPU
 * settle it once its status reads or its time run out. Settling hands the fields to the
 * PStateModel and moves APERF to the new frequency. The hooks change a core's state under that
 * CPU's lock, while readWhileBusy goes without it and leaves the pending request alone.
 */
#include "platform/sim/CoreRequestModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/PStateModel.h"
#include "platform/sim/Profile.h"

#include <QJsonValue>

#include <algorithm>

namespace sim {

namespace {

constexpr uint64_t PSTATE_NUMBER_MASK = 0x7;
constexpr unsigned CURPSTATE_SHIFT = 16;        // C001_0070/71 [18:16]

// A missing key, a value that is not a number and a number with a fraction such as 2.5 all give
// the fallback.
int intKey(const QJsonObject& object, const char* key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

} // namespace

CoreRequestModel::CoreRequestModel(const Profile& profile)
{
    const QJsonObject& b = profile.behaviour;
    m_settleReads = intKey(b, "settleReads", 2);
    // The default of -1 lies below the minimum, which turns the random range off.
    m_settleReadsMax = intKey(b, "settleReadsMax", -1);
    m_settleMicroseconds = intKey(b, "settleMicroseconds", 2000);
    m_never = b.value(QLatin1String("neverSettle")).toBool(false);
    m_random.seed(static_cast<uint32_t>(intKey(b, "seed", 1)));
}

void CoreRequestModel::setSettleReads(int reads, int readsMax)
{
    m_settleReads = reads;
    m_settleReadsMax = readsMax;
}

void CoreRequestModel::setSettleMicroseconds(int64_t us) { m_settleMicroseconds = us; }
void CoreRequestModel::setNeverSettle(bool never) { m_never = never; }
void CoreRequestModel::setWrongState(int hardwareNumber) { m_wrongState = hardwareNumber; }

uint64_t CoreRequestModel::requestCount() const
{
    uint64_t total = 0;
    // The sum is taken without stopping the cores, so a request made meanwhile may or may not be
    // included.
    for (const auto& entry : m_cores)
        total += entry.second.requests.load(std::memory_order_relaxed);
    return total;
}

CoreRequestModel::CoreState* CoreRequestModel::core(int cpu)
{
    // Uses find and not the index operator, so that looking up an unknown CPU never adds an entry
    // to a map that other threads may be reading.
    auto it = m_cores.find(cpu);
    return it == m_cores.end() ? nullptr : &it->second;
}

// Runs under the machine's lock, before any access: the map is complete afterwards.
void CoreRequestModel::attach(Machine& machine, PStateModel& model)
{
    for (const CpuProfile& cpu : machine.profile().cpus) {
        CoreState& state = m_cores[cpu.osIndex];
        state.hasCounters = CoreCounters::presentOn(machine, cpu.osIndex);
        state.counters.setClock(&machine.counterClock());
        const int boosted = model.boostedCountOf(machine, cpu.osIndex);
        // Software P0 comes after the boosted states: with two of them MPERF counts at the
        // frequency of C001_0066.
        const uint64_t p0 = machine.peekMsr(cpu.osIndex, MSR_C001_0064 + static_cast<uint32_t>(boosted));
        state.counters.restart(CoreCounters::MSR_MPERF, 0, model.frequencyOf(machine, cpu.osIndex, model.statusFields(p0)));
        // APERF starts at the frequency of the state the core is in now, which may differ from P0.
        const uint64_t current = machine.peekMsr(cpu.osIndex, MSR_C001_0071) & model.statusFieldsMask();
        state.counters.restart(CoreCounters::MSR_APERF, 0, model.frequencyOf(machine, cpu.osIndex, current));
    }
}

void CoreRequestModel::request(Machine& machine, PStateModel& model, int cpu, uint64_t fields, int hardware)
{
    // The CPU must be in the map, as the result is not checked; writeMsr has made sure of it.
    CoreState& state = *core(cpu);
    state.requests.fetch_add(1, std::memory_order_relaxed);
    // A request that arrives while another is pending replaces it and starts its reads and time
    // afresh; the earlier state is then never applied.
    state.pending = true;
    // The setting is copied here, so a later setNeverSettle affects new requests and not this one.
    state.never = m_never.load();
    state.fields = fields;
    state.hardware = hardware;
    const int low = m_settleReads.load();
    const int high = m_settleReadsMax.load();
    state.readsLeft = low;
    if (high > low) {
        // The generator is shared by all CPUs, whose own locks do not protect it. Limits of 2 and
        // 5 give 2, 3, 4 or 5 reads.
        std::lock_guard<std::mutex> guard(m_randomLock);
        state.readsLeft = std::uniform_int_distribution<int>(low, high)(m_random);
    }
    state.deadline = Clock::now() + std::chrono::microseconds(m_settleMicroseconds.load());
    // With a read count of zero the change takes effect within the write itself.
    if (state.readsLeft <= 0 && !state.never)
        settle(machine, model, cpu);
}

void CoreRequestModel::settle(Machine& machine, PStateModel& model, int cpu)
{
    CoreState& state = *core(cpu);
    state.pending = false;
    int hardware = state.hardware;
    uint64_t fields = state.fields;
    const int wrong = m_wrongState.load();
    // A wrong state of zero or more replaces the requested one: its fields come from that P-state
    // register, and APERF follows them too.
    if (wrong >= 0) {
        hardware = wrong;
        fields = model.statusFields(machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(wrong)));
    }
    model.applyFields(machine, cpu, fields, hardware);
    if (state.hasCounters)
        state.counters.setAperfFrequency(model.frequencyOf(machine, cpu, fields));
}

// A request settles by time when its CPU is next accessed: nothing else can see it.
void CoreRequestModel::settleIfDue(Machine& machine, PStateModel& model, int cpu, bool statusRead)
{
    CoreState& state = *core(cpu);
    if (!state.pending || state.never)
        return;
    // The deadline is tested first, and other accesses do not use up reads. With two reads left,
    // the first status read still sees the old state; the second brings the count to 0 and settles
    // before its value is fetched, so it sees the new one.
    if (Clock::now() >= state.deadline || (statusRead && --state.readsLeft <= 0))
        settle(machine, model, cpu);
}

Hook CoreRequestModel::readMsr(Machine& machine, PStateModel& model, int cpu, uint32_t msr, uint64_t& value)
{
    CoreState* state = core(cpu);
    if (!state)
        return Hook::Default;
    // Must come before the value is taken, so that both a status register and a counter reflect a
    // request that has just settled.
    settleIfDue(machine, model, cpu, msr == MSR_C001_0063 || msr == MSR_C001_0071);
    if (!CoreCounters::isCounter(msr) || !state->hasCounters)
        return Hook::Default;
    value = state->counters.value(msr);
    return Hook::Handled;
}

// Without the CPU's lock: the registers as they stand, the counters from a consistent
// snapshot. Such a read does not count towards settling a pending request.
bool CoreRequestModel::readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok)
{
    const CoreState* state = core(cpu);
    if (!state)
        return false;
    if (CoreCounters::isCounter(msr) && state->hasCounters) {
        // If no consistent snapshot was had, returning false tells the caller to wait for the
        // lock.
        ok = state->counters.snapshot(msr, value);
        return ok;
    }
    // Here true means the read was answered, and ok says whether the register exists.
    ok = machine.peekMsr(cpu, msr, value);
    return true;
}

Hook CoreRequestModel::writeMsr(Machine& machine, PStateModel& model, int cpu, uint32_t msr, uint64_t value)
{
    CoreState* state = core(cpu);
    if (!state)
        return Hook::Default;
    // An earlier request that is due takes effect before this write can replace it. Writes pass
    // false, so they never count as status reads.
    settleIfDue(machine, model, cpu, false);
    switch (msr) {
    case MSR_C001_0062: {
        const int software = static_cast<int>(value & PSTATE_NUMBER_MASK);
        // Commands count from the first state that is not boosted: with two boosted states,
        // command 1 means hardware state 3, register C001_0067. Command 0 means state 2, or state
        // 0 when the core boosts on P0.
        int hardware = software + model.boostedCountOf(machine, cpu);
        if (software == 0 && model.boostsOnP0(machine, cpu))
            hardware = 0;
        hardware = std::min(hardware, model.pstateMaximum(machine, cpu));
        // The command register keeps the value as written, even when the state was limited to the
        // maximum.
        machine.pokeMsr(cpu, MSR_C001_0062, value);
        uint64_t pstate = 0;
        // When the target P-state register does not exist, the command is stored but no request
        // starts.
        if (machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(hardware), pstate))
            request(machine, model, cpu, model.statusFields(pstate), hardware);
        return Hook::Handled;
    }
    case MSR_C001_0070:
        machine.pokeMsr(cpu, MSR_C001_0070, value);
        // The fields come straight from the written value, with no P-state register read and no
        // boosted offset: 00030000h names hardware state 3.
        request(machine, model, cpu, value & model.statusFieldsMask(),
                static_cast<int>((value >> CURPSTATE_SHIFT) & PSTATE_NUMBER_MASK));
        return Hook::Handled;
    case CoreCounters::MSR_APERF:
    case CoreCounters::MSR_MPERF:
        if (!state->hasCounters)
            return Hook::Default;
        state->counters.write(msr, value);
        return Hook::Handled;
    default:
        return Hook::Default;
    }
}

} // namespace sim

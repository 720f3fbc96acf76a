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
constexpr uint32_t CPUID_Fn0000_0006 = 0x00000006u;
constexpr uint32_t EFFFREQ_BIT = 1u << 0;       // CPUID 6 ECX[0]: APERF/MPERF present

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
    for (const auto& entry : m_cores)
        total += entry.second.requests.load(std::memory_order_relaxed);
    return total;
}

CoreRequestModel::CoreState* CoreRequestModel::core(int cpu)
{
    auto it = m_cores.find(cpu);
    return it == m_cores.end() ? nullptr : &it->second;
}

bool CoreRequestModel::hasCounters(Machine& machine, int cpu)
{
    uint64_t value = 0;
    if (machine.peekMsr(cpu, MSR_APERF, value))
        return true;
    const CpuProfile* profile = machine.cpu(cpu);
    if (!profile)
        return false;
    auto leaf = profile->cpuid.find(CPUID_Fn0000_0006);
    return leaf != profile->cpuid.end() && (leaf->second.ecx & EFFFREQ_BIT);
}

int64_t CoreRequestModel::nanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

uint64_t CoreRequestModel::counterValue(const Counter& counter)
{
    const int64_t elapsed = nanosecondsNow() - counter.since.load(std::memory_order_relaxed);
    return counter.base.load(std::memory_order_relaxed)
        + static_cast<uint64_t>(elapsed) * counter.mhz.load(std::memory_order_relaxed) / 1000u;
}

// Runs under the CPU's lock (or in attach, before any access).
void CoreRequestModel::restartCounter(CoreState& state, Counter& counter, uint64_t base, uint32_t mhz)
{
    const uint32_t changes = state.counterChanges.load(std::memory_order_relaxed);
    state.counterChanges.store(changes + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    counter.base.store(base, std::memory_order_relaxed);
    counter.since.store(nanosecondsNow(), std::memory_order_relaxed);
    counter.mhz.store(mhz, std::memory_order_relaxed);
    state.counterChanges.store(changes + 2, std::memory_order_release);
}

// False when a change was in progress on every try: the caller then waits for the lock.
bool CoreRequestModel::counterSnapshot(const CoreState& state, const Counter& counter, uint64_t& value)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint32_t before = state.counterChanges.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        const uint64_t read = counterValue(counter);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (state.counterChanges.load(std::memory_order_relaxed) == before) {
            value = read;
            return true;
        }
    }
    return false;
}

// Runs under the machine's lock, before any access: the map is complete afterwards.
void CoreRequestModel::attach(Machine& machine, PStateModel& model)
{
    for (const CpuProfile& cpu : machine.profile().cpus) {
        CoreState& state = m_cores[cpu.osIndex];
        state.counters = hasCounters(machine, cpu.osIndex);
        const int boosted = model.boostedCountOf(machine, cpu.osIndex);
        const uint64_t p0 = machine.peekMsr(cpu.osIndex, MSR_C001_0064 + static_cast<uint32_t>(boosted));
        restartCounter(state, state.mperf, 0, model.frequencyOf(machine, cpu.osIndex, model.statusFields(p0)));
        const uint64_t current = machine.peekMsr(cpu.osIndex, MSR_C001_0071) & model.statusFieldsMask();
        restartCounter(state, state.aperf, 0, model.frequencyOf(machine, cpu.osIndex, current));
    }
}

void CoreRequestModel::request(Machine& machine, PStateModel& model, int cpu, uint64_t fields, int hardware)
{
    CoreState& state = *core(cpu);
    state.requests.fetch_add(1, std::memory_order_relaxed);
    state.pending = true;
    state.never = m_never.load();
    state.fields = fields;
    state.hardware = hardware;
    const int low = m_settleReads.load();
    const int high = m_settleReadsMax.load();
    state.readsLeft = low;
    if (high > low) {
        std::lock_guard<std::mutex> guard(m_randomLock);
        state.readsLeft = std::uniform_int_distribution<int>(low, high)(m_random);
    }
    state.deadline = Clock::now() + std::chrono::microseconds(m_settleMicroseconds.load());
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
    if (wrong >= 0) {
        hardware = wrong;
        fields = model.statusFields(machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(wrong)));
    }
    model.applyFields(machine, cpu, fields, hardware);
    if (state.counters)
        restartCounter(state, state.aperf, counterValue(state.aperf), model.frequencyOf(machine, cpu, fields));
}

// A request settles by time when its CPU is next accessed: nothing else can see it.
void CoreRequestModel::settleIfDue(Machine& machine, PStateModel& model, int cpu, bool statusRead)
{
    CoreState& state = *core(cpu);
    if (!state.pending || state.never)
        return;
    if (Clock::now() >= state.deadline || (statusRead && --state.readsLeft <= 0))
        settle(machine, model, cpu);
}

Hook CoreRequestModel::readMsr(Machine& machine, PStateModel& model, int cpu, uint32_t msr, uint64_t& value)
{
    CoreState* state = core(cpu);
    if (!state)
        return Hook::Default;
    settleIfDue(machine, model, cpu, msr == MSR_C001_0063 || msr == MSR_C001_0071);
    if ((msr != MSR_APERF && msr != MSR_MPERF) || !state->counters)
        return Hook::Default;
    value = counterValue(msr == MSR_APERF ? state->aperf : state->mperf);
    return Hook::Handled;
}

// Without the CPU's lock: the registers as they stand, the counters from a consistent
// snapshot. Such a read does not count towards settling a pending request.
bool CoreRequestModel::readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok)
{
    const CoreState* state = core(cpu);
    if (!state)
        return false;
    if ((msr == MSR_APERF || msr == MSR_MPERF) && state->counters) {
        ok = counterSnapshot(*state, msr == MSR_APERF ? state->aperf : state->mperf, value);
        return ok;
    }
    ok = machine.peekMsr(cpu, msr, value);
    return true;
}

Hook CoreRequestModel::writeMsr(Machine& machine, PStateModel& model, int cpu, uint32_t msr, uint64_t value)
{
    CoreState* state = core(cpu);
    if (!state)
        return Hook::Default;
    settleIfDue(machine, model, cpu, false);
    switch (msr) {
    case MSR_C001_0062: {
        const int software = static_cast<int>(value & PSTATE_NUMBER_MASK);
        int hardware = software + model.boostedCountOf(machine, cpu);
        if (software == 0 && model.boostsOnP0(machine, cpu))
            hardware = 0;
        hardware = std::min(hardware, model.pstateMaximum(machine, cpu));
        machine.pokeMsr(cpu, MSR_C001_0062, value);
        uint64_t pstate = 0;
        if (machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(hardware), pstate))
            request(machine, model, cpu, model.statusFields(pstate), hardware);
        return Hook::Handled;
    }
    case MSR_C001_0070:
        machine.pokeMsr(cpu, MSR_C001_0070, value);
        request(machine, model, cpu, value & model.statusFieldsMask(),
                static_cast<int>((value >> CURPSTATE_SHIFT) & PSTATE_NUMBER_MASK));
        return Hook::Handled;
    case MSR_APERF:
    case MSR_MPERF: {
        if (!state->counters)
            return Hook::Default;
        Counter& counter = msr == MSR_APERF ? state->aperf : state->mperf;
        restartCounter(*state, counter, value, counter.mhz.load(std::memory_order_relaxed));
        return Hook::Handled;
    }
    default:
        return Hook::Default;
    }
}

} // namespace sim

// Speed of the transition engine on the other families' machines:
//   - transitions per second per core on cadi-64, unsynchronized and in each
//     synchronisation mode;
//   - the time from a stop request to every thread joined on cadi-64;
//   - the SystemTransitioner's construction, register backup included, on cadi and cadi-64;
//   - the cost of the ForceBoost and ForceThrottle updates: sorn in automatic mode against
//     its standard mode.
// The machines run with the program's settings: access trace and driver request log on, the
// preset's settle reads; the runs are unlogged.
#include "platform/sim/Machine.h"
#include "pstates/CorePStateTable.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"
#include "tests/support/SimulatedPlatform.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr auto RUN_TIME = std::chrono::milliseconds(300);

// The up order, counting the targets it gave: one per transition.
class CountingOrderer : public PStateTransitionOrderer
{
public:
    CountingOrderer(CoreTransitioner* core, std::atomic<uint64_t>& steps) : m_up(core), m_steps(steps) {}
    CorePState* next() override
    {
        m_steps.fetch_add(1, std::memory_order_relaxed);
        return m_up.next();
    }
    bool canServe() const override { return m_up.canServe(); }

private:
    PStateUpOrderer m_up;
    std::atomic<uint64_t>& m_steps;
};

class Bench
{
public:
    explicit Bench(const char* preset) : m_platform(QString(preset)), m_steps(0)
    {
        m_transitioner.reset(new SystemTransitioner(&m_platform.accessor(), CorePStateTable::Auto));
        for (CoreTransitioner* core : m_transitioner->coreTransitioners())
            core->setOrderer(new CountingOrderer(core, m_steps));
        m_transitioner->setLogFilePath("");
    }
    ~Bench() { m_transitioner.reset(); }

    SystemTransitioner& transitioner() { return *m_transitioner; }
    uint64_t steps() const { return m_steps.load(); }
    size_t cores() const { return m_transitioner->coreTransitioners().size(); }

private:
    SimulatedPlatform m_platform;
    std::unique_ptr<SystemTransitioner> m_transitioner;
    std::atomic<uint64_t> m_steps;
};

PStateTransitionSynchronizer* synchronizerFor(int mode, const std::vector<CoreTransitioner*>& cores)
{
    switch (mode) {
    case 1: return new SimultaneousTransitionSynchronizer(static_cast<int>(cores.size()), nullptr);
    case 2: return new SequentialTransitionSynchronizer(cores);
    case 3: return new AllComboTransitionSynchronizer(cores);
    default: return nullptr;
    }
}

void runFor(Bench& bench, int mode, double& seconds, uint64_t& transitions)
{
    const uint64_t before = bench.steps();
    const auto start = std::chrono::steady_clock::now();
    bench.transitioner().executeAll(synchronizerFor(mode, bench.transitioner().coreTransitioners()));
    std::this_thread::sleep_for(RUN_TIME);
    bench.transitioner().stopAll(false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    transitions += bench.steps() - before;
}

// range(0): 0 unsynchronized, 1 simultaneous, 2 sequential, 3 all combinations.
void BM_Cadi64TransitionsPerCore(benchmark::State& state)
{
    Bench bench("cadi-64");
    uint64_t transitions = 0;
    double seconds = 0;
    for (auto _ : state)
        runFor(bench, static_cast<int>(state.range(0)), seconds, transitions);
    state.counters["cores"] = static_cast<double>(bench.cores());
    state.counters["transitions/s/core"] = transitions / seconds / static_cast<double>(bench.cores());
}
BENCHMARK(BM_Cadi64TransitionsPerCore)
    ->DenseRange(0, 3)
    ->ArgName("mode")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Cadi64StopLatency(benchmark::State& state)
{
    Bench bench("cadi-64");
    for (auto _ : state) {
        state.PauseTiming();
        bench.transitioner().executeAll(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
        bench.transitioner().stopAll(false);
    }
}
BENCHMARK(BM_Cadi64StopLatency)->Iterations(10)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The machine is built outside the timing: only the coordinator (backup, tables, domains,
// NB part) is measured.
void BM_Construction(benchmark::State& state, const char* preset)
{
    SimulatedPlatform platform{QString(preset)};
    for (auto _ : state) {
        std::unique_ptr<SystemTransitioner> transitioner(
            new SystemTransitioner(&platform.accessor(), CorePStateTable::Auto));
        benchmark::DoNotOptimize(transitioner.get());
        state.PauseTiming();
        transitioner.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_Construction, cadi, "cadi")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Construction, cadi_64, "cadi-64")->Iterations(10)->Unit(benchmark::kMillisecond);

// range(0): 0 standard mode, 1 automatic mode (ForceBoost and ForceThrottle before each
// request, under the node's register lock).
void BM_SornForceBoostCost(benchmark::State& state)
{
    Bench bench("sorn");
    bench.transitioner().setAutomaticMode(state.range(0) == 1);
    uint64_t transitions = 0;
    double seconds = 0;
    for (auto _ : state)
        runFor(bench, 0, seconds, transitions);
    state.counters["transitions/s/core"] = transitions / seconds / static_cast<double>(bench.cores());
}
BENCHMARK(BM_SornForceBoostCost)->DenseRange(0, 1)->ArgName("automatic")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

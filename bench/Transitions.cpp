// Speed of the transition engine on the simulated machine, with the settings the program runs
// with (access trace and driver request log on, the preset's settle reads):
//   - transitions per second per core, unsynchronized and in each synchronisation mode, for
//     the 4-core vesk and the 64-core vesk-64 machines;
//   - the engine's cost per transition (CoreTransitioner through the Vesk driver) against a
//     bare loop of the same request and status reads through the same accessors (ratio per
//     iteration, the two in alternating order; the median is reported);
//   - the time from a stop request to every thread joined.
#include "bench/Spread.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/sim/VeskModel.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"
#include "tests/support/SimulatedPlatform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using spread::median;

constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr auto RUN_TIME = std::chrono::milliseconds(300);

// A machine with the platform objects and the coordinator, as start-up builds them.
class Bench
{
public:
    explicit Bench(const char* preset)
        : m_platform(QString(preset))
    {
        m_transitioner.reset(new SystemTransitioner(&m_platform.accessor(), CorePStateTable::Auto));
        for (CoreTransitioner* core : m_transitioner->coreTransitioners())
            core->setOrderer(new PStateUpOrderer(core));
    }
    ~Bench() { m_transitioner.reset(); }

    SystemTransitioner& transitioner() { return *m_transitioner; }
    SystemAccessor& accessor() { return m_platform.accessor(); }
    sim::Machine& machine() { return m_platform.machine(); }
    uint64_t requests() { return dynamic_cast<sim::VeskModel&>(m_platform.machine().model()).requestCount(); }

private:
    SimulatedPlatform m_platform;
    std::unique_ptr<SystemTransitioner> m_transitioner;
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

// range(0): 4 or 64 cores; range(1): 0 unsynchronized, 1 simultaneous, 2 sequential,
// 3 all combinations.
void BM_TransitionsPerCore(benchmark::State& state)
{
    Bench bench(state.range(0) == 64 ? "vesk-64" : "vesk");
    const size_t cores = bench.transitioner().coreTransitioners().size();
    uint64_t transitions = 0;
    double seconds = 0;
    for (auto _ : state) {
        const uint64_t before = bench.requests();
        const auto start = std::chrono::steady_clock::now();
        bench.transitioner().executeAll(
            synchronizerFor(static_cast<int>(state.range(1)), bench.transitioner().coreTransitioners()));
        std::this_thread::sleep_for(RUN_TIME);
        bench.transitioner().stopAll(false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        transitions += bench.requests() - before;
    }
    state.counters["cores"] = static_cast<double>(cores);
    state.counters["transitions/s/core"] = transitions / seconds / static_cast<double>(cores);
}
BENCHMARK(BM_TransitionsPerCore)
    ->ArgsProduct({{4, 64}, {0, 1, 2, 3}})
    ->ArgNames({"cores", "mode"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The engine's transition of one core against the bare request and status reads of the same
// transition through the same MSR accessor; "ratio" is engine time over bare time.
void BM_EngineOverhead(benchmark::State& state)
{
    Bench bench("vesk");
    CoreTransitioner* core = bench.transitioner().coreTransitioners().front();
    CorePStateTransitionerVesk* driver = dynamic_cast<CorePStateTransitionerVesk*>(core->driver());
    driver->setTransitionSource(CorePStateTransitionerVesk::PStateControl);
    const CPU* cpu = bench.accessor().topology()->cpus().front();
    MSR* msr = bench.accessor().msr(cpu);
    const int n = 2000;
    // Register accesses of one engine transition, from a short traced sample.
    bench.machine().clearTrace();
    for (int i = 0; i < 100; ++i)
        core->transitionTo(core->nextDown());
    double msrAccesses = 0;
    const std::vector<sim::TraceEntry> trace = bench.machine().trace();
    for (const sim::TraceEntry& entry : trace)
        msrAccesses += entry.space == sim::Space::Msr;

    state.counters["msr_accesses/transition"] = msrAccesses / 100;
    state.counters["accesses/transition"] = static_cast<double>(trace.size()) / 100;
    auto engineLoop = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(core->transitionTo(core->nextDown()));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto bareLoop = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            const uint32_t target = static_cast<uint32_t>(i % 4);
            msr->write(MSR_C001_0062, 0, target, 0, 0, false);
            uint32_t high = 0;
            uint32_t low = 0;
            do {
                msr->read(MSR_C001_0063, high, low, 0, 0, false);
            } while ((low & 7u) != target);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> engine, bare, ratios;
    for (auto _ : state) {
        const bool engineFirst = engine.size() % 2 == 0;
        const double first = engineFirst ? engineLoop() : bareLoop();
        const double second = engineFirst ? bareLoop() : engineLoop();
        engine.push_back(engineFirst ? first : second);
        bare.push_back(engineFirst ? second : first);
        ratios.push_back(engine.back() / bare.back());
    }
    state.counters["engine_us"] = median(engine) / n * 1e6;
    state.counters["bare_us"] = median(bare) / n * 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_EngineOverhead)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the stop request of a running run to every thread joined.
void BM_StopLatency(benchmark::State& state)
{
    Bench bench(state.range(0) == 64 ? "vesk-64" : "vesk");
    for (CoreTransitioner* core : bench.transitioner().coreTransitioners())
        core->setDelay(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.transitioner().executeAll(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
        bench.transitioner().stopAll(false);
    }
}
BENCHMARK(BM_StopLatency)
    ->ArgsProduct({{4, 64}, {0, 500}})
    ->ArgNames({"cores", "delay_ms"})
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

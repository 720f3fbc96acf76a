// CPU time of one 100 ms refresh tick of the P-state grid: every core column reads its
// core's current P-state (through the simulated MSRs, or the state its worker last
// confirmed while the core is busy) and sets its buttons' colours, the System Information
// window refreshes, and the shown window repaints what changed. The machine runs with the
// program's settings (access trace and driver request log on); the ticks come every 100 ms,
// as the program's timer gives them. Measured on the default four-core machine and on the
// 64-core presets; the goal is under 5 ms at 64 cores.
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerVesk.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"
#include "transition/SystemTransitioner.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaObject>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The platform objects as start-up builds them, on one preset, with the table controller
// in a window.
class GridMachine
{
public:
    explicit GridMachine(const char* preset)
        : m_platform(QString::fromLatin1(preset))
    {
        m_table.reset(new PStateTableController(&m_platform.accessor(), &m_window));
        m_window.resize(m_table->sizeHint());
        m_window.show();
        QApplication::processEvents();
        // The benchmark drives the ticks itself, at the timer's cadence.
        m_table->updateTimer().stop();
    }

    ~GridMachine()
    {
        m_table.reset();
    }

    // One tick, exactly as the timer delivers it to everything connected to it, and the
    // repaint it asked for.
    bool tick()
    {
        const bool delivered = QMetaObject::invokeMethod(&m_table->updateTimer(), "timeout", Qt::DirectConnection);
        QApplication::processEvents();
        return delivered;
    }
    size_t columns() const { return m_table->coreControllers().size(); }

private:
    SimulatedPlatform m_platform;
    QWidget m_window;
    std::unique_ptr<PStateTableController> m_table;
};

// Five repetitions, reported as median, lowest and highest.
void withSpread(benchmark::internal::Benchmark* bench)
{
    bench->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

double threadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void refreshTick(benchmark::State& state, const char* preset)
{
    Configuration::resetForTesting();
    GridMachine machine(preset);
    if (!machine.tick()) {
        state.SkipWithError("the update timer's timeout() could not be invoked");
        return;
    }
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        const double start = threadCpuSeconds();
        machine.tick();
        state.SetIterationTime(threadCpuSeconds() - start);
    }
    state.counters["cores"] = static_cast<double>(machine.columns());
}

// Thirty ticks, three seconds of the program's cadence, per case; the time is the GUI
// thread's CPU time.
BENCHMARK_CAPTURE(refreshTick, vesk_4_cores, "vesk")->Iterations(30)->Apply(withSpread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refreshTick, vesk_64_cores, "vesk-64")->Iterations(30)->Apply(withSpread)->UseManualTime()->Unit(benchmark::kMillisecond);
// Eight NB columns beside the 64 core columns.
BENCHMARK_CAPTURE(refreshTick, cadi_64_cores, "cadi-64")->Iterations(30)->Apply(withSpread)->UseManualTime()->Unit(benchmark::kMillisecond);

// The "CPU Info" tree alone: every tenth tick samples the effective frequencies of all
// cores, the others only read tables, registers and thermal values. Each iteration runs ten
// ticks, 100 ms apart, and reports the CPU time of the one asked for (0: the sampling tick,
// 1: a plain one).
void cpuInfoTick(benchmark::State& state, const char* preset, int measured)
{
    SimulatedPlatform platform{QString::fromLatin1(preset)};
    CPUEffectiveFrequencyRegistry::resetForTests();
    SystemTransitioner transitioner(&platform.accessor(), CorePStateTable::Msr);
    QTreeWidget tree;
    // The constructor's refresh is the first sampling tick; nine plain ones follow.
    CPUInfoControllerVesk controller(&platform.accessor(), &transitioner, &tree, nullptr);
    for (int tick = 1; tick < 10; ++tick)
        controller.onUpdate();
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        double spent = 0;
        for (int tick = 0; tick < 10; ++tick) {
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
            const double start = threadCpuSeconds();
            controller.onUpdate();
            if (tick == measured)
                spent = threadCpuSeconds() - start;
        }
        state.SetIterationTime(spent);
    }
    CPUEffectiveFrequencyRegistry::resetForTests();
}

BENCHMARK_CAPTURE(cpuInfoTick, vesk_64_sampling, "vesk-64", 0)
    ->Iterations(5)
    ->Apply(withSpread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpuInfoTick, vesk_64_plain, "vesk-64", 1)
    ->Iterations(5)
    ->Apply(withSpread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

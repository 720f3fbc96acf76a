// The transition engine under load, on the simulated machine with the settings the program
// itself runs with (access trace and driver request log on, the preset's settle reads):
//   overhead  the real worker threads (Unsynchronized, delay 0) against one bare thread per
//             core doing the same request write and status reads through the same accessors,
//             on vesk with 1 and 4 cores running and on vesk-64 with 64;
//   scaling   total transitions per second with 1, 4 and 8 cores running on vesk-64;
//   refresh   the 64-core grid's refresh tick (CPU and wall time) while all 64 workers run,
//             and the time from Stop All to every thread stopped, in every sync mode.
// Figures are medians of interleaved rounds (engine and bare alternate).
//   bench_EngineLoad [rounds] [milliseconds per round]   (default 5 rounds of 300 ms)
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/sim/VeskModel.h"
#include "pstates/CorePStateTable.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"
#include "tests/support/SimulatedPlatform.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr uint32_t PSTATE_NUMBER_MASK = 7u;

int g_rounds = 5;
std::chrono::milliseconds g_roundTime(300);

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile90(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[(values.size() * 9) / 10];
}

double spread(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    return *std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end());
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The platform objects and the coordinator as start-up builds them; every core steps up
// through the software P-state register, as the bare loop does.
class Engine
{
public:
    explicit Engine(const char* preset)
        : m_platform(QString::fromLatin1(preset))
    {
        m_transitioner.reset(new SystemTransitioner(&m_platform.accessor(), CorePStateTable::Auto));
        for (CoreTransitioner* core : m_transitioner->coreTransitioners()) {
            core->setOrderer(new PStateUpOrderer(core));
            core->setDelay(0);
        }
        driver().setTransitionSource(CorePStateTransitionerVesk::PStateControl);
    }
    ~Engine() { m_transitioner.reset(); }

    CorePStateTransitionerVesk& driver()
    {
        return dynamic_cast<CorePStateTransitionerVesk&>(*m_transitioner->coreTransitioners().front()->driver());
    }
    SystemTransitioner& transitioner() { return *m_transitioner; }
    uint64_t requests() { return dynamic_cast<sim::VeskModel&>(m_platform.machine().model()).requestCount(); }

    // Transitions per second of the first `cores` workers, Unsynchronized, delay 0.
    double engineRate(size_t cores)
    {
        const std::vector<CoreTransitioner*>& all = m_transitioner->coreTransitioners();
        const uint64_t before = requests();
        const Clock::time_point start = Clock::now();
        if (cores == all.size()) {
            m_transitioner->executeAll(nullptr);
        } else {
            for (size_t i = 0; i < cores; ++i)
                all[i]->start(nullptr);
        }
        std::this_thread::sleep_for(g_roundTime);
        const uint64_t done = requests() - before;
        const double elapsed = seconds(start);
        m_transitioner->stopAll(false);
        return static_cast<double>(done) / elapsed;
    }

    // The same register work without the engine: per core one thread writes the request and
    // reads the status until it shows the target.
    double bareRate(size_t cores)
    {
        std::vector<const CPU*> cpus;
        for (size_t i = 0; i < cores; ++i)
            cpus.push_back(m_transitioner->coreTransitioners()[i]->cpus()->front());
        std::atomic<bool> running{true};
        std::atomic<uint64_t> total{0};
        std::vector<std::thread> threads;
        const Clock::time_point start = Clock::now();
        for (const CPU* cpu : cpus) {
            MSR* msr = m_platform.accessor().msr(cpu);
            threads.emplace_back([msr, &running, &total] {
                uint64_t done = 0;
                for (uint32_t target = 0; running.load(std::memory_order_relaxed); target = (target + 1) % 4) {
                    msr->write(MSR_C001_0062, 0, target, 0, 0, false);
                    uint32_t high = 0;
                    uint32_t low = 0;
                    do {
                        msr->read(MSR_C001_0063, high, low, 0, 0, false);
                    } while ((low & PSTATE_NUMBER_MASK) != target && running.load(std::memory_order_relaxed));
                    ++done;
                }
                total += done;
            });
        }
        std::this_thread::sleep_for(g_roundTime);
        running = false;
        const double elapsed = seconds(start);
        for (std::thread& thread : threads)
            thread.join();
        return static_cast<double>(total.load()) / elapsed;
    }

private:
    SimulatedPlatform m_platform;
    std::unique_ptr<SystemTransitioner> m_transitioner;
};

struct Rates
{
    std::vector<double> engine;
    std::vector<double> bare;
};

Rates measure(const char* preset, size_t cores)
{
    Engine engine(preset);
    Rates rates;
    for (int round = 0; round < g_rounds; ++round) {
        rates.engine.push_back(engine.engineRate(cores));
        rates.bare.push_back(engine.bareRate(cores));
    }
    return rates;
}

void overhead()
{
    std::printf("\n== Engine overhead (transitions/s, median of %d rounds of %lld ms; goal: time ratio <= 1.2 "
                "with one core, <= 1.5 with all)\n",
                g_rounds, static_cast<long long>(g_roundTime.count()));
    struct Case { const char* preset; size_t cores; };
    for (const Case& c : {Case{"vesk", 1}, Case{"vesk", 4}, Case{"vesk-64", 64}}) {
        Rates rates = measure(c.preset, c.cores);
        const double engine = median(rates.engine);
        const double bare = median(rates.bare);
        std::printf("%-8s %2zu cores: engine %9.0f/s (spread %7.0f)  bare %9.0f/s (spread %7.0f)  "
                    "engine time / bare time %.2f\n",
                    c.preset, c.cores, engine, spread(rates.engine), bare, spread(rates.bare), bare / engine);
    }
}

void scaling()
{
    std::printf("\n== Scaling on vesk-64 (total transitions/s, median; host has %u cores; goal: 4 cores >= 2.5x, "
                "8 cores >= 4x one core)\n",
                std::thread::hardware_concurrency());
    double engineOne = 0;
    double bareOne = 0;
    for (size_t cores : {size_t(1), size_t(4), size_t(8)}) {
        Rates rates = measure("vesk-64", cores);
        const double engine = median(rates.engine);
        const double bare = median(rates.bare);
        if (cores == 1) {
            engineOne = engine;
            bareOne = bare;
        }
        std::printf("%zu cores: engine %9.0f/s (%.2fx one core, spread %7.0f)  bare %9.0f/s (%.2fx, spread %7.0f)\n",
                    cores, engine, engine / engineOne, spread(rates.engine), bare, bare / bareOne,
                    spread(rates.bare));
    }
}

PStateTransitionSynchronizer* synchronizerFor(int mode, const std::vector<CoreTransitioner*>& cores)
{
    switch (mode) {
    case 1: return new SimultaneousTransitionSynchronizer(static_cast<int>(cores.size()), nullptr);
    case 2: return new SequentialTransitionSynchronizer(cores);
    case 3: return new AllComboTransitionSynchronizer(cores);
    default: return nullptr;
    }
}

void refreshAndStop()
{
    std::printf("\n== vesk-64 under load: refresh tick while 64 workers run Unsynchronized with delay 0 "
                "(goal: < 5 ms CPU, < 20 ms wall), Stop All until every thread stopped (goal: < delay + 50 ms)\n");
    Configuration::resetForTesting();
    SimulatedPlatform platform(QString::fromLatin1("vesk-64"));
    QWidget window;
    std::unique_ptr<PStateTableController> table(new PStateTableController(&platform.accessor(), &window));
    table->updateTimer().stop();
    SystemTransitioner& transitioner = *table->systemTransitioner();
    transitioner.setLogFilePath(std::string()); // an unlogged run: the window's share is measured
    const std::vector<CoreTransitioner*>& cores = transitioner.coreTransitioners();
    for (CoreTransitioner* core : cores)
        core->setOrderer(new PStateUpOrderer(core));
    auto tick = [&] {
        QMetaObject::invokeMethod(&table->updateTimer(), "timeout", Qt::DirectConnection);
    };

    std::vector<double> cpu;
    std::vector<double> wall;
    for (CoreTransitioner* core : cores)
        core->setDelay(0);
    transitioner.executeAll(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 20 * g_rounds; ++i) {
        const double cpuStart = threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        tick();
        wall.push_back(seconds(start) * 1e3);
        cpu.push_back((threadCpuSeconds() - cpuStart) * 1e3);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Clock::time_point stopStart = Clock::now();
    transitioner.stopAll(false);
    const double firstStop = seconds(stopStart) * 1e3;
    std::printf("tick: CPU %.2f ms median (90th percentile %.2f, max %.2f), wall %.2f ms median (90th percentile "
                "%.2f, max %.2f), %zu ticks\n",
                median(cpu), percentile90(cpu), *std::max_element(cpu.begin(), cpu.end()), median(wall),
                percentile90(wall), *std::max_element(wall.begin(), wall.end()), cpu.size());
    std::printf("Stop All, Unsynchronized, delay 0: %.1f ms\n", firstStop);

    const char* modes[] = {"Unsynchronized", "Simultaneous", "Sequential", "AllCombinations"};
    for (int delay : {0, 500}) {
        for (int mode = 0; mode < 4; ++mode) {
            std::vector<double> stops;
            for (int round = 0; round < g_rounds; ++round) {
                for (CoreTransitioner* core : cores) {
                    core->setDelay(delay);
                    core->setSyncDelay(delay);
                }
                transitioner.executeAll(synchronizerFor(mode, cores));
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + 37 * round));
                const Clock::time_point start = Clock::now();
                transitioner.stopAll(false);
                stops.push_back(seconds(start) * 1e3);
            }
            std::printf("Stop All, %-15s delay %3d ms: median %.1f ms, max %.1f ms\n", modes[mode], delay,
                        median(stops), *std::max_element(stops.begin(), stops.end()));
        }
    }
    table.reset();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        g_rounds = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        g_roundTime = std::chrono::milliseconds(std::max(10, std::atoi(argv[2])));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("host: %u hardware threads; trace and request log on; preset settle reads\n",
                std::thread::hardware_concurrency());
    overhead();
    scaling();
    refreshAndStop();
    return 0;
}

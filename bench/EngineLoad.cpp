// The transition engine under load, on the simulated machine with the settings the program
// itself runs with (access trace and driver request log on, the preset's settle reads):
//   overhead  the real worker threads (Unsynchronized, delay 0, order Up) against one bare
//             thread per core doing the same register work (one request write, status reads
//             until the status shows the target) through the same accessors, on vesk with 1
//             and 4 cores running and on vesk-64 with 64;
//   scaling   total transitions per second with 1, 4 and 8 cores running on vesk-64;
//   refresh   the window of vesk-64, then of cadi-64, shown, its 100 ms timer running as in
//             the program, while all 64 workers run: per tick the GUI thread's CPU and wall time from the timer
//             event until the event loop goes idle again (the repaint included), and Stop All
//             from the moment it is queued to every thread stopped.
// Method: every round measures both contenders (or every core count) back to back, in an
// order that alternates from round to round, and gives one ratio; threads are started and
// warmed up before the timed window opens and stopped after it closes. Transitions are
// counted when done (the status showed the target), never as requests. Printed: the median
// ratio over the rounds and its range.
//   bench_EngineLoad [rounds] [milliseconds per window] [overhead|scaling|refresh|<preset>]
//   (default 9 rounds of 300 ms, every part; a preset measures only its refresh)
#include "bench/Spread.h"
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePStateTable.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateTransitionOrderer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"
#include "tests/support/SimulatedPlatform.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using spread::median;
using spread::percentile90;
using spread::lowest;
using spread::highest;
using spread::summary;

using Clock = std::chrono::steady_clock;

constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr uint32_t PSTATE_NUMBER_MASK = 7u;
// Threads run this long before a window opens: their start is not measured.
constexpr std::chrono::milliseconds WARM_UP(50);
constexpr int REFRESH_MS = 100;

int g_rounds = 9;
std::chrono::milliseconds g_window(300);

double secondsSince(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One counter per thread on a cache line of its own, read by the timing thread.
struct alignas(64) Counter
{
    std::atomic<uint64_t> value{0};
};

uint64_t total(const std::vector<std::unique_ptr<Counter>>& counters)
{
    uint64_t sum = 0;
    for (const auto& counter : counters)
        sum += counter->value.load(std::memory_order_relaxed);
    return sum;
}

// Transitions per second done between two readings of the counters, the threads already
// running: the window opens after the warm-up and closes before anything is stopped.
double windowRate(const std::vector<std::unique_ptr<Counter>>& counters)
{
    std::this_thread::sleep_for(WARM_UP);
    const uint64_t before = total(counters);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(g_window);
    const uint64_t after = total(counters);
    return static_cast<double>(after - before) / secondsSince(start);
}

// The up order, counting a transition each time the worker comes back for the next target:
// its previous transition has returned. With the preset's settle reads (a request settles
// after two status reads) the confirmation loop always ends on the target.
class CountingOrderer : public PStateTransitionOrderer
{
public:
    CountingOrderer(CoreTransitioner* core, Counter& done) : m_up(core), m_done(done) {}
    CorePState* next() override
    {
        if (m_started)
            m_done.value.store(m_done.value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_started = true;
        return m_up.next();
    }
    bool canServe() const override { return m_up.canServe(); }

private:
    PStateUpOrderer m_up;
    Counter& m_done;
    bool m_started = false;
};

// The platform objects and the coordinator as start-up builds them; every core steps up
// through the software P-state register, as the bare loop does.
class Engine
{
public:
    explicit Engine(const char* preset)
        : m_platform(QString::fromLatin1(preset))
    {
        m_transitioner.reset(new SystemTransitioner(&m_platform.accessor(), CorePStateTable::Auto));
        for (CoreTransitioner* core : m_transitioner->coreTransitioners())
            core->setDelay(0);
        dynamic_cast<CorePStateTransitionerVesk&>(*m_transitioner->coreTransitioners().front()->driver())
            .setTransitionSource(CorePStateTransitionerVesk::PStateControl);
    }
    ~Engine() { m_transitioner.reset(); }

    // Transitions per second of the first `cores` workers.
    double engineRate(size_t cores)
    {
        const std::vector<CoreTransitioner*>& all = m_transitioner->coreTransitioners();
        std::vector<std::unique_ptr<Counter>> counters;
        for (size_t i = 0; i < all.size(); ++i) {
            counters.emplace_back(new Counter);
            all[i]->setOrderer(new CountingOrderer(all[i], *counters.back()));
        }
        if (cores == all.size()) {
            m_transitioner->executeAll(nullptr);
        } else {
            for (size_t i = 0; i < cores; ++i)
                all[i]->start(nullptr);
        }
        const double rate = windowRate(counters);
        m_transitioner->stopAll(false);
        return rate;
    }

    // The same register work without the engine. A transition counts when the status shows
    // its target, so one cut short by the stop does not.
    double bareRate(size_t cores)
    {
        const std::vector<CoreTransitioner*>& all = m_transitioner->coreTransitioners();
        const uint32_t states = static_cast<uint32_t>(std::max(1, all.front()->selectableCount()));
        std::atomic<bool> running{true};
        std::vector<std::unique_ptr<Counter>> counters;
        std::vector<std::thread> threads;
        for (size_t i = 0; i < cores; ++i) {
            counters.emplace_back(new Counter);
            MSR* msr = m_platform.accessor().msr(all[i]->cpus()->front());
            Counter* done = counters.back().get();
            threads.emplace_back([msr, states, done, &running] {
                for (uint32_t target = 0; running.load(std::memory_order_relaxed); target = (target + 1) % states) {
                    msr->write(MSR_C001_0062, 0, target, 0, 0, false);
                    uint32_t high = 0;
                    uint32_t low = 0;
                    do {
                        msr->read(MSR_C001_0063, high, low, 0, 0, false);
                    } while ((low & PSTATE_NUMBER_MASK) != target && running.load(std::memory_order_relaxed));
                    if ((low & PSTATE_NUMBER_MASK) == target)
                        done->value.store(done->value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                }
            });
        }
        const double rate = windowRate(counters);
        running = false;
        for (std::thread& thread : threads)
            thread.join();
        return rate;
    }

private:
    SimulatedPlatform m_platform;
    std::unique_ptr<SystemTransitioner> m_transitioner;
};

void overhead()
{
    std::printf("\n== Engine overhead: engine time / bare time per transition, per round (the two back to back, "
                "order alternating); median [range] of %d rounds of %lld ms; goal <= 1.2 with one core, <= 1.5 "
                "with all\n",
                g_rounds, static_cast<long long>(g_window.count()));
    struct Case { const char* preset; size_t cores; };
    for (const Case& c : {Case{"vesk", 1}, Case{"vesk", 4}, Case{"vesk-64", 64}}) {
        Engine engine(c.preset);
        std::vector<double> ratios, engineRates, bareRates;
        for (int round = 0; round < g_rounds; ++round) {
            double engineRate = 0;
            double bareRate = 0;
            if (round % 2 == 0) {
                engineRate = engine.engineRate(c.cores);
                bareRate = engine.bareRate(c.cores);
            } else {
                bareRate = engine.bareRate(c.cores);
                engineRate = engine.engineRate(c.cores);
            }
            engineRates.push_back(engineRate / 1e3);
            bareRates.push_back(bareRate / 1e3);
            ratios.push_back(bareRate / engineRate);
        }
        std::printf("%-8s %2zu cores: ratio %s   engine %s k/s   bare %s k/s\n", c.preset, c.cores,
                    summary(ratios).c_str(), summary(engineRates, "%.0f").c_str(),
                    summary(bareRates, "%.0f").c_str());
    }
}

void scaling()
{
    std::printf("\n== Scaling on vesk-64: total transitions/s with n cores running / with 1, per round (1, 4 and 8 "
                "back to back, order rotating); median [range] of %d rounds; host has %u hardware threads; goal: "
                "4 cores >= 2.5x, 8 cores >= 4x\n",
                g_rounds, std::thread::hardware_concurrency());
    const size_t counts[] = {1, 4, 8};
    for (bool bare : {false, true}) {
        Engine engine("vesk-64");
        std::vector<double> ratios[3];
        std::vector<double> one;
        for (int round = 0; round < g_rounds; ++round) {
            double rates[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const int which = (round + k) % 3;
                rates[which] = bare ? engine.bareRate(counts[which]) : engine.engineRate(counts[which]);
            }
            one.push_back(rates[0] / 1e3);
            for (int which = 0; which < 3; ++which)
                ratios[which].push_back(rates[which] / rates[0]);
        }
        std::printf("%-6s 1 core %s k/s   4 cores %sx   8 cores %sx\n", bare ? "bare" : "engine",
                    summary(one, "%.0f").c_str(), summary(ratios[1]).c_str(), summary(ratios[2]).c_str());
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

// The application, timing every refresh tick the GUI thread handles: the update timer's
// event opens a tick, and every event the thread handles until the next one (the repaints
// the tick asked for among them) adds to it. Wall time runs from the timer event to the end
// of the tick's last event.
class ProbeApplication : public QApplication
{
public:
    ProbeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void watch(QTimer* timer)
    {
        m_timer = timer;
        m_open = false;
        m_previous = Clock::time_point();
    }
    // The ticks closed so far, taken out.
    void take(std::vector<double>& cpu, std::vector<double>& wall, std::vector<double>& late)
    {
        cpu.swap(m_cpu);
        wall.swap(m_wall);
        late.swap(m_late);
        m_cpu.clear();
        m_wall.clear();
        m_late.clear();
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || !m_timer)
            return QApplication::notify(receiver, event);
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuSeconds();
        if (receiver == m_timer && event->type() == QEvent::Timer)
            open(start);
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        if (m_open) {
            m_tickCpu += threadCpuSeconds() - cpuStart;
            m_tickEnd = Clock::now();
        }
        return handled;
    }

private:
    void open(Clock::time_point now)
    {
        if (m_open) {
            m_cpu.push_back(m_tickCpu * 1e3);
            m_wall.push_back(std::chrono::duration<double, std::milli>(m_tickEnd - m_tickStart).count());
        }
        if (m_previous != Clock::time_point())
            m_late.push_back(std::chrono::duration<double, std::milli>(now - m_previous).count() - REFRESH_MS);
        m_previous = now;
        m_open = true;
        m_tickStart = now;
        m_tickEnd = now;
        m_tickCpu = 0;
    }

    QTimer* m_timer = nullptr;
    int m_depth = 0;
    bool m_open = false;
    Clock::time_point m_previous;
    Clock::time_point m_tickStart;
    Clock::time_point m_tickEnd;
    double m_tickCpu = 0;
    std::vector<double> m_cpu;  // ms
    std::vector<double> m_wall; // ms
    std::vector<double> m_late; // ms after the previous tick's start plus the interval
};

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void refreshAndStop(ProbeApplication& app, const char* preset)
{
    std::printf("\n== %s, window shown, its 100 ms refresh running, 64 workers Unsynchronized with delay 0 "
                "(an unlogged run): per tick the GUI thread from the timer event to idle, repaint included; "
                "goal < 5 ms CPU at the 90th percentile, < 20 ms wall at the median\n",
                preset);
    Configuration::resetForTesting();
    SimulatedPlatform platform(QString::fromLatin1(preset));
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    PStateTableController* table = new PStateTableController(&platform.accessor(), &window);
    layout->addWidget(table);
    window.show();
    runEventLoopFor(300);
    SystemTransitioner& transitioner = *table->systemTransitioner();
    transitioner.setLogFilePath(std::string());
    const std::vector<CoreTransitioner*>& cores = transitioner.coreTransitioners();
    for (CoreTransitioner* core : cores) {
        core->setOrderer(new PStateUpOrderer(core));
        core->setDelay(0);
    }
    app.watch(&table->updateTimer());

    // Stop All as a click queues it, at a moment unrelated to the ticks; handled when the
    // GUI thread comes back to its event loop. Timed until the run's stop signal, which
    // follows every thread's end.
    std::vector<double> stops;
    Clock::time_point queued;
    Clock::time_point stopped;
    QObject::connect(table, &PStateTableController::stopAll, table, [&stopped] { stopped = Clock::now(); },
                     Qt::DirectConnection);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(0, REFRESH_MS - 1);
    std::vector<double> idleCpu, cpuMedians, cpuP90s, wallMedians, wallP90s, lateMedians;
    for (int round = 0; round < g_rounds; ++round) {
        std::vector<double> cpu, wall, late;
        app.take(cpu, wall, late);
        table->onExecuteAll();
        runEventLoopFor(20 * REFRESH_MS + offset(random));
        app.take(cpu, wall, late);
        queued = Clock::now();
        QMetaObject::invokeMethod(table, "onStopAll", Qt::QueuedConnection);
        while (stopped < queued && secondsSince(queued) < 5)
            runEventLoopFor(5);
        stops.push_back(std::chrono::duration<double, std::milli>(stopped - queued).count());
        cpuMedians.push_back(median(cpu));
        cpuP90s.push_back(percentile90(cpu));
        wallMedians.push_back(median(wall));
        wallP90s.push_back(percentile90(wall));
        lateMedians.push_back(median(late));
        std::printf("round %d: %3zu ticks  CPU ms median %.2f p90 %.2f max %.2f   wall ms median %.2f p90 %.2f "
                    "max %.2f   timer late ms median %.1f max %.1f   Stop All %.1f ms\n",
                    round, cpu.size(), median(cpu), percentile90(cpu), highest(cpu), median(wall), percentile90(wall),
                    highest(wall), median(late), highest(late), stops.back());
        app.take(cpu, wall, late);
        runEventLoopFor(REFRESH_MS * 3);
        app.take(cpu, wall, late);
        idleCpu.insert(idleCpu.end(), cpu.begin(), cpu.end());
    }
    std::printf("per round, median [range] over the rounds: tick CPU median %s ms, p90 %s ms; wall median %s ms, "
                "p90 %s ms; timer late median %s ms\n",
                summary(cpuMedians).c_str(), summary(cpuP90s).c_str(), summary(wallMedians).c_str(),
                summary(wallP90s).c_str(), summary(lateMedians, "%.1f").c_str());
    std::printf("Stop All queued to every thread stopped: %s ms\n", summary(stops, "%.1f").c_str());
    std::printf("idle ticks after the runs: CPU %s ms\n", summary(idleCpu).c_str());
    QObject::disconnect(table, &PStateTableController::stopAll, table, nullptr);
    app.watch(nullptr);

    std::printf("\n== Stop All to every thread stopped, called directly, %s, all 64 workers; median [range] of "
                "%d rounds; goal < delay + 50 ms\n",
                preset, g_rounds);
    table->updateTimer().stop();
    const char* modes[] = {"Unsynchronized", "Simultaneous", "Sequential", "AllCombinations"};
    for (int delay : {0, 500}) {
        for (int mode = 0; mode < 4; ++mode) {
            std::vector<double> times;
            for (int round = 0; round < g_rounds; ++round) {
                for (CoreTransitioner* core : cores) {
                    core->setDelay(delay);
                    core->setSyncDelay(delay);
                }
                transitioner.executeAll(synchronizerFor(mode, cores));
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + 37 * round));
                const Clock::time_point start = Clock::now();
                transitioner.stopAll(false);
                times.push_back(secondsSince(start) * 1e3);
            }
            std::printf("%-15s delay %3d ms: %s ms\n", modes[mode], delay, summary(times, "%.1f").c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProbeApplication app(argc, argv);
    if (argc > 1)
        g_rounds = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        g_window = std::chrono::milliseconds(std::max(10, std::atoi(argv[2])));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("host: %u hardware threads; trace and request log on; preset settle reads\n",
                std::thread::hardware_concurrency());
    const std::string only = argc > 3 ? argv[3] : "";
    const bool part = only.empty() || only == "overhead" || only == "scaling" || only == "refresh";
    if (!part) {
        refreshAndStop(app, only.c_str());
        return 0;
    }
    if (only.empty() || only == "overhead")
        overhead();
    if (only.empty() || only == "scaling")
        scaling();
    if (only.empty() || only == "refresh") {
        refreshAndStop(app, "vesk-64");
        refreshAndStop(app, "cadi-64");
    }
    return 0;
}

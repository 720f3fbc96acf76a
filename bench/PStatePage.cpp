// The Vesk "PState Configuration" page on the 64-core preset: building the page (64 edit
// views, the initial keys and the register snapshot) and one Cancel, which rebuilds every
// view from its table on the GUI thread. The goal is under 1 s for each.
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/editors/PStateConfigControllerVesk.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/support/SimulatedPlatform.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// Owns one simulated platform and the P-state tables made for it, and hands out pages that point
// at both. Each benchmark function builds its own machine before its timed loop, so platform and
// table set-up stay out of the figures, and it stops with an error when no tables came.
class PageMachine
{
public:
    explicit PageMachine(const char* preset)
        : m_platform(QString::fromLatin1(preset))
    {
        Configuration::resetForTesting();
        // Trace and request log are off so that recording accesses does not count in the page's
        // times.
        m_platform.machine().setTracing(false);
        m_platform.machine().setRequestLogging(false);
        CorePStateTableListFactoryParam param(&m_platform.accessor(), CorePStateTable::Msr, true, false);
        m_tables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            m_platform.accessor(), param));
    }

    // The caller owns the page and must delete it before this machine, whose accessor and tables
    // it receives as raw pointers.
    PStateConfigControllerVesk* newPage() { return new PStateConfigControllerVesk(&m_platform.accessor(), m_tables.get(), nullptr); }
    bool ready() const { return m_tables && !m_tables->empty(); }

private:
    // Declared before the tables, so it is destroyed after them.
    SimulatedPlatform m_platform;
    std::unique_ptr<CorePStateTable::CorePStateTableList> m_tables;
};

void construction(benchmark::State& state, const char* preset)
{
    PageMachine machine(preset);
    if (!machine.ready()) {
        state.SkipWithError("no P-state tables");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<PStateConfigControllerVesk> page(machine.newPage());
        benchmark::DoNotOptimize(page.get());
        // The page is destroyed with the clock stopped, so only construction counts.
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}

void cancel(benchmark::State& state, const char* preset)
{
    PageMachine machine(preset);
    if (!machine.ready()) {
        state.SkipWithError("no P-state tables");
        return;
    }
    // One page serves every iteration: each Cancel after the first starts from what the previous
    // one left.
    std::unique_ptr<PStateConfigControllerVesk> page(machine.newPage());
    for (auto _ : state)
        page->onCancel();
}

BENCHMARK_CAPTURE(construction, vesk_64, "vesk-64")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cancel, vesk_64, "vesk-64")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; a non-empty
    // value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Configuration::resetForTesting();
    return 0;
}

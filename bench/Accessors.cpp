// Cost of the hardware accessors over the simulated machine:
//   - the full PCI device scan (256 buses, every device and function probed);
//   - one pinned MSR read through the whole stack (accessor, pin, driver client, Win32
//     layer, device) against a bare call into the simulated device; the ratio is printed.
#include "lowlevel/CPU.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/PciDeviceScanner.h"
#include "lowlevel/ToolsInterface.h"
#include "platform/sim/Machine.h"
#include "platform/sim/ToolsDevice.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

const uint32_t MSR_P0 = 0xC0010064;

// Four CPUs, one node with functions 0-5, a few other devices, no limit on the bus range.
const char* const PROFILE = R"({
  "name": "accessor-bench",
  "cpuCount": 4,
  "cpuid": {
    "00000000": ["00000001", "68747541", "52565863", "69746E65"],
    "00000001": ["00100FA0", "00040800", "00802009", "178BFBFF"]
  },
  "msrs": { "C0010064": "8000004B3E001812" },
  "nodeCount": 1,
  "nodePci": { "F0x000": "12001022", "F0x00C": "00800000", "F1x000": "12011022",
               "F2x000": "12021022", "F3x000": "12031022", "F4x000": "12041022",
               "F5x000": "12051022" },
  "pciDevices": [
    { "bus": 0, "device": 0, "function": 0, "regs": { "000": "96001022" } },
    { "bus": 3, "device": 5, "function": 0, "regs": { "000": "43851002", "00C": "00800000" } },
    { "bus": 3, "device": 5, "function": 2, "regs": { "000": "43861002" } }
  ],
  "extendedConfig": { "route": "cf8" }
})";

std::shared_ptr<sim::Machine> benchMachine()
{
    QString error;
    sim::Profile profile = sim::Profile::fromJson(QJsonDocument::fromJson(PROFILE).object(), &error);
    std::shared_ptr<sim::Machine> machine = sim::Machine::create(profile, &error);
    if (!machine) {
        std::fprintf(stderr, "bench machine: %s\n", qPrintable(error));
        std::exit(2);
    }
    // Measure the accessors, not the machine's bookkeeping.
    machine->setTracing(false);
    machine->setRequestLogging(false);
    return machine;
}

void BM_PciDeviceScan(benchmark::State& state)
{
    sim::ScopedMachine machine(benchMachine());
    PCI_win pci;
    size_t found = 0;
    for (auto _ : state) {
        PciDeviceScanner scanner(&pci);
        found = scanner.devices().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["functions"] = double(found);
}
BENCHMARK(BM_PciDeviceScan)->Unit(benchmark::kMillisecond);

void BM_MsrReadPinnedThroughStack(benchmark::State& state)
{
    sim::ScopedMachine machine(benchMachine());
    CPU target;
    target.processorIndex = 1;
    target.apicId = 1;
    MSR_win msr(&target);
    for (auto _ : state) {
        uint32_t high = 0, low = 0;
        benchmark::DoNotOptimize(msr.read(MSR_P0, high, low, 0, 0, false));
        benchmark::DoNotOptimize(low);
    }
}
BENCHMARK(BM_MsrReadPinnedThroughStack);

void BM_MsrReadBareDevice(benchmark::State& state)
{
    sim::ScopedMachine machine(benchMachine());
    ToolsInterface::MSRRecord record = {};
    for (auto _ : state) {
        record.msr = MSR_P0;
        uint8_t in[sizeof record];
        uint8_t out[sizeof record];
        std::memcpy(in, &record, sizeof record);
        uint32_t returned = 0;
        uint32_t error = 0;
        benchmark::DoNotOptimize(machine->device().request(sim::TOOLS_IOCTL_READ_MSR, in, sizeof in,
                                                           out, sizeof out, returned, &error));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MsrReadBareDevice);

// Remembers each benchmark's time per iteration so that the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double stack = reporter.times["BM_MsrReadPinnedThroughStack"];
    const double bare = reporter.times["BM_MsrReadBareDevice"];
    if (stack > 0 && bare > 0)
        std::printf("Pinned MSR read through the stack / bare device call: %.1fx\n", stack / bare);
    benchmark::Shutdown();
    return 0;
}

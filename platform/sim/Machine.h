#ifndef PLATFORM_SIM_MACHINE_H
#define PLATFORM_SIM_MACHINE_H

#include "platform/sim/CounterClock.h"
#include "platform/sim/FairMutex.h"
#include "platform/sim/FamilyModel.h"
#include "platform/sim/Profile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace sim {

class ToolsDevice;

// Kinds of register access, for the fault plan and the trace.
enum class Space
{
    Msr,
    Pci,    // register = (function << 12) | offset; node = device - 18h (or -1 for other devices)
    Port,   // register = port number
    Memory, // register = physical address (low 32 bits), value = length in bytes
    Cpuid,  // register = leaf (fault plan: the processor refuses the leaf)
    Ioctl   // register = request code (fault plan: a driver request code fails)
};

enum class Access
{
    Read,
    Write,
    Any
};

// One rule of the fault plan. An access matches when space, register, access and (where
// given) CPU or node match; a matching access fails according to the mode.
struct Fault
{
    enum Mode
    {
        Always,
        Once,    // the first matching access fails, later ones succeed
        AfterN,  // the first n matching accesses succeed, every later one fails
        Rate     // each matching access fails with probability `rate` (seeded, reproducible)
    };
    Space space = Space::Msr;
    uint32_t reg = 0;
    Access access = Access::Any;
    int cpu = -1;     // Msr/Port/Cpuid: the executing CPU's osIndex; -1 any
    int node = -1;    // Pci: the node; -1 any device
    int bus = -1;     // Pci of other devices: bus/device, -1 any
    int device = -1;
    Mode mode = Always;
    int n = 0;
    double rate = 0.0;
    // bookkeeping
    int seen = 0;
    bool spent = false;

    static Fault msr(uint32_t msr, Access access = Access::Any, int cpu = -1, Mode mode = Always, int n = 0);
    static Fault pci(int node, int function, uint16_t offset, Access access = Access::Any,
                     Mode mode = Always, int n = 0);
    static Fault port(uint16_t port, Access access = Access::Any, Mode mode = Always, int n = 0);
    static Fault cpuid(uint32_t leaf, int cpu = -1, Mode mode = Always, int n = 0);
    static Fault ioctl(uint32_t code, Mode mode = Always, int n = 0);
};

// One traced access.
struct TraceEntry
{
    int thread = 0;   // small per-thread number, see Machine::threadNumber()
    int cpu = -1;     // osIndex of the CPU that executed it (-1: not CPU bound)
    Space space = Space::Msr;
    int node = -1;    // Pci: node (device - 18h) or -1; bus/device/function below
    int bus = 0;
    int device = 0;
    int function = 0;
    uint32_t reg = 0; // MSR number, PCI offset, port, address, leaf
    uint64_t value = 0;
    bool write = false;
    bool ok = true;
};

// One request seen by the tools-driver device, bytes as sent and as returned.
struct DriverRequest
{
    int thread = 0;
    int cpu = -1;
    QString path;        // device path it was opened by
    uint32_t code = 0;
    QByteArray in;       // input buffer as sent
    QByteArray out;      // output buffer as returned (empty when the request failed early)
    bool succeeded = false;
};

// The simulated machine: CPUs with CPUID and MSR files, northbridges and other PCI devices,
// I/O ports (CF8h/CFCh, port 80h), sparse physical memory with the memory-mapped configuration
// range, the tools-driver device, virtual thread affinity, a fault plan and an access trace.
// All accesses are thread safe, and accesses of different CPUs do not wait for each other:
// each CPU and each node has its own lock (see FamilyModel.h for the order of the locks);
// the machine's own lock guards only what all CPUs share by nature (the CF8h address
// register, port 80h, memory, other PCI devices, the device's handles and settings).
class Machine
{
public:
    // Builds a machine from a profile (ACPI tables are built, the family model attached).
    // Returns null with *error set when the profile cannot be realised.
    static std::shared_ptr<Machine> create(const Profile& profile, QString* error = nullptr);
    ~Machine();

    // ---- the machine the Win32 layer talks to ------------------------------------------
    // The installed machine; on first use, the one named by VANTREL_MACHINE (preset name or
    // JSON path), else the preset "vesk". A profile that cannot be loaded is reported on
    // standard error and the process exits with code 2.
    static std::shared_ptr<Machine> current();
    // The same machine for immediate use, without touching anything shared by other threads
    // while nothing is installed meanwhile: valid until the calling thread's next call after
    // an install, or its end.
    static Machine& installed();
    static void install(std::shared_ptr<Machine> machine);
    // Convenience for tests: build from a profile and install; throws std::runtime_error with
    // the loader's message when the profile is bad.
    static std::shared_ptr<Machine> installProfile(const Profile& profile);
    static std::shared_ptr<Machine> installPreset(const QString& name);

    const Profile& profile() const { return m_profile; }
    uint64_t id() const { return m_id; }

    // ---- processors and affinity -----------------------------------------------------------
    int cpuCount() const { return int(m_profile.cpus.size()); }
    int osProcessorCount() const;
    uint64_t processMask() const;
    // The system's processors: a bit for every CPU's "os" index (0-63).
    uint64_t systemMask() const { return m_cpuMask; }
    bool hasCpu(int osIndex) const;
    const CpuProfile* cpu(int osIndex) const;
    // Virtual affinity of the calling thread: the process mask until the thread sets one.
    uint64_t threadMask() const;
    bool threadPinned() const;
    // Sets the calling thread's mask; returns the previous mask, 0 (and nothing changes) when
    // the mask is 0 or not inside the process mask.
    uint64_t setThreadMask(uint64_t mask);
    // The CPU (osIndex) that runs the calling thread: the highest CPU of its mask. An unpinned
    // thread thus runs on the last CPU of the process mask. -1 when the machine has no CPU.
    int currentCpu() const;
    static int threadNumber(); // small stable number of the calling thread

    // ---- hooked accesses (fault plan, family model, trace) --------------------------------
    bool cpuid(int cpu, uint32_t leaf, uint32_t subleaf, CpuidLeaf& out);
    bool readMsr(int cpu, uint32_t msr, uint64_t& value);
    bool writeMsr(int cpu, uint32_t msr, uint64_t value);
    // Configuration space, width 1, 2 or 4, offset 000h-FFFh. Reads of an absent device
    // return all ones and succeed (as a bus does); reads of a register that a northbridge
    // lacks fail. `cpu` is the executing CPU (for the fault plan and trace), -1 when none.
    bool readPci(int bus, int device, int function, uint16_t offset, int width, uint32_t& value, int cpu = -1);
    bool writePci(int bus, int device, int function, uint16_t offset, int width, uint32_t value, int cpu = -1);
    // I/O ports as the executing CPU sees them: CF8h/CFCh configuration mechanism (with the
    // extended register bits [27:24] while that CPU's NB_CFG bit 46 is set and the profile
    // offers that route), port 80h (writes recorded).
    bool readPort(int cpu, uint16_t port, int width, uint32_t& value);
    bool writePort(int cpu, uint16_t port, int width, uint32_t value);
    // Physical memory; unbacked memory reads as zero. The memory-mapped configuration range
    // (while enabled) is served from configuration space.
    bool readPhysical(uint64_t address, void* buffer, size_t length);
    bool writePhysical(uint64_t address, const void* buffer, size_t length);
    // Byte-pattern search as the driver does it: tried at start + k*step within the range.
    bool findPattern(uint64_t start, uint32_t length, const uint8_t* pattern, uint32_t patternLength,
                     uint32_t step, uint64_t& match);
    // The memory-mapped configuration range: base and size when enabled (C001_0058 Enable on
    // CPU 0 for the MSR route, always for the MCFG route), else false.
    bool mmioConfigRange(uint64_t& base, uint64_t& size) const;

    // ---- raw register file: no faults, no hooks, no trace (profiles, models, test checks) ---
    bool peekMsr(int cpu, uint32_t msr, uint64_t& value) const;
    uint64_t peekMsr(int cpu, uint32_t msr) const; // 0 when absent
    void pokeMsr(int cpu, uint32_t msr, uint64_t value);
    void removeMsr(int cpu, uint32_t msr);
    bool peekPci(int bus, int device, int function, uint16_t offset, uint32_t& value) const;
    uint32_t peekNode(int node, int function, uint16_t offset) const; // 0 when absent
    void pokePci(int bus, int device, int function, uint16_t offset, uint32_t value);
    void pokeNode(int node, int function, uint16_t offset, uint32_t value);
    void removePci(int bus, int device, int function, uint16_t offset);
    void setCpuid(int cpu, uint32_t leaf, const CpuidLeaf& value);
    void pokeMemory(uint64_t address, const QByteArray& bytes);
    QByteArray peekMemory(uint64_t address, size_t length) const;
    int nodeCount() const;

    // ---- family model -----------------------------------------------------------------------
    FamilyModel& model() { return *m_model; }
    void setModel(std::unique_ptr<FamilyModel> model); // attaches it
    // The machine's own lock (shared I/O state); held while a model attaches.
    std::recursive_mutex& lock() const { return m_lock; }
    // The lock of one CPU's hooked accesses, held while its MSR hooks run; and that of one
    // node's configuration registers, held while its PCI hooks run. An empty lock when the
    // CPU or node does not exist. Order: machine lock, CPU lock, node lock (FamilyModel.h).
    std::unique_lock<FairMutex> lockCpu(int cpu) const;
    std::unique_lock<std::recursive_mutex> lockNode(int node) const;

    // The time the cores' APERF and MPERF count by.
    CounterClock& counterClock() { return m_counterClock; }

    // ---- fault plan ---------------------------------------------------------------------------
    void addFault(const Fault& fault);
    void clearFaults();
    // Seed of the generator used by Rate faults.
    void setFaultSeed(uint32_t seed);
    // The tools driver's device interfaces: 0 = driver missing.
    void setDriverDevices(int count);
    int driverDevices() const;

    // ---- trace ----------------------------------------------------------------------------------
    void setTracing(bool on);
    std::vector<TraceEntry> trace() const;
    void clearTrace();
    std::vector<uint8_t> port80() const; // bytes written to port 80h, in order
    void clearPort80();

    // ---- tools-driver device --------------------------------------------------------------------
    ToolsDevice& device() { return *m_device; }
    // Executes one request record as the device does for DeviceIoControl, on the calling
    // thread's CPU. The batch executor uses it for the records embedded in a batch.
    // On failure *error (when given) receives the Windows error code.
    bool driverRequest(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                       uint32_t outLength, uint32_t& returned, const QString& path = QString(),
                       uint32_t* error = nullptr);
    void setRequestLogging(bool on);
    std::vector<DriverRequest> requests() const;
    void clearRequests();
    int openDeviceHandles() const;
    int deviceOpenCount() const;     // successful CreateFileA calls on the device, ever
    std::vector<QString> openedPaths() const;
    // Called by the Win32 layer.
    void noteDeviceOpened(const QString& path);
    void noteDeviceClosed();
    // A filter that may change a reply (or its success) after the device produced it.
    using ReplyFilter = std::function<void(uint32_t code, QByteArray& out, bool& succeeded)>;
    void setReplyFilter(ReplyFilter filter);

    // Internal: faults and trace for accesses made by the device or the batch executor.
    bool faultHits(Space space, Access access, uint32_t reg, int cpu, int bus, int device);
    void record(const TraceEntry& entry);

private:
    struct CpuState;
    struct NodeState;
    struct Journal;
    static constexpr int MAX_NODES = 8; // devices 18h-1Fh of bus 0

    explicit Machine(const Profile& profile);
    bool build(QString* error);
    // The faults the profile names, in place before anything runs.
    void addProfileFaults();
    CpuState* cpuState(int osIndex) const;
    NodeState* nodeState(int bus, int device) const;
    Journal& journal(); // the calling thread's
    std::vector<Journal*> journals() const;
    bool configRead(int bus, int device, int function, uint16_t offset, uint32_t& dword, int cpu);
    bool configWrite(int bus, int device, int function, uint16_t offset, uint32_t dword, int cpu);
    int functionKind(int bus, int device, int function) const;
    std::unique_lock<std::recursive_mutex> lockConfig(int bus, int device) const;
    bool extendedCf8(int cpu) const;

    Profile m_profile;
    uint64_t m_id;
    mutable std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<CpuState>> m_cpus;                  // by osIndex; fixed after build
    uint64_t m_cpuMask = 0;                                         // CPUs with osIndex 0-63
    uint64_t m_processMask = 0;
    std::unique_ptr<NodeState> m_nodes[MAX_NODES];
    std::map<uint64_t, uint32_t> m_pci;                             // other devices: key(bus,dev,fn,offset)
    std::map<uint32_t, bool> m_pciStrict;                           // key(bus,dev,fn) -> strict
    std::map<uint64_t, std::vector<uint8_t>> m_pages;               // page number -> 4 KiB
    std::unique_ptr<FamilyModel> m_model;
    std::unique_ptr<ToolsDevice> m_device;
    CounterClock m_counterClock;
    mutable std::mutex m_faultLock;                                 // the plan and its generator
    std::atomic<size_t> m_faultCount{0};
    std::vector<Fault> m_faults;
    std::mt19937 m_random;
    // Trace and request log: one journal per thread, merged in the order of their stamps.
    std::atomic<bool> m_tracing{true}; // bounded: the oldest half is dropped when full
    std::atomic<bool> m_logRequests{true};
    mutable std::mutex m_journalsLock;
    std::vector<std::unique_ptr<Journal>> m_journals;
    std::map<std::thread::id, Journal*> m_threadJournals;
    size_t m_traceLimit = 200000; // per journal, set by build()
    size_t m_requestLimit = 20000;
    std::vector<uint8_t> m_port80;
    uint32_t m_cf8 = 0;
    int m_driverDevices = 1;
    int m_openHandles = 0;
    int m_openCount = 0;
    std::vector<QString> m_openedPaths;
    std::atomic<bool> m_hasReplyFilter{false};
    ReplyFilter m_replyFilter;
};

// Installs a machine for the life of a scope and puts the previous one back. Scopes that end
// out of order leave the newest live one installed.
class ScopedMachine
{
public:
    explicit ScopedMachine(std::shared_ptr<Machine> machine);
    explicit ScopedMachine(const Profile& profile);   // throws std::runtime_error on a bad profile
    explicit ScopedMachine(const QString& presetName); // likewise
    ~ScopedMachine();
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;
    Machine& operator*() const { return *m_machine; }
    Machine* operator->() const { return m_machine.get(); }
    std::shared_ptr<Machine> get() const { return m_machine; }

private:
    std::shared_ptr<Machine> m_machine;
    std::shared_ptr<Machine> m_previous;
};

// Register numbers the machine itself interprets.
constexpr uint32_t MSR_C001_001F = 0xC001001Fu; // NB_CFG
constexpr uint32_t MSR_C001_0058 = 0xC0010058u; // MMIO configuration base address
constexpr uint64_t NB_CFG_ENABLE_CF8_EXT_CFG = 1ull << 46;
constexpr uint64_t MMIO_CFG_ENABLE = 1ull << 0;
constexpr int MMIO_CFG_BUS_RANGE_SHIFT = 2;
constexpr uint64_t MMIO_CFG_BUS_RANGE_MASK = 0xFull << 2;
constexpr uint64_t MMIO_CFG_BASE_MASK = 0x0000FFFFFFF00000ull; // [47:20]
constexpr uint16_t PORT_CF8 = 0xCF8;
constexpr uint16_t PORT_CFC = 0xCFC;
constexpr uint16_t PORT_80 = 0x80;
constexpr int NODE_DEVICE_BASE = 0x18;

} // namespace sim

#endif

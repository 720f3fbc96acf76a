/*
 * Simulates a computer's CPUs, node registers, PCI configuration space, I/O ports and physical
 * memory, built from a profile. An MSR or configuration access normally takes the lock of its CPU
 * or node, asks the fault plan, then the family model, then the raw register file, and is traced
 * before the lock is released. Peeks and pokes go straight to the stored registers. Port and
 * memory accesses run under the machine-wide lock and turn into configuration accesses where the
 * address says so. One machine is installed for the whole process, and each thread caches it.
 */
#include "platform/sim/Machine.h"

#include "platform/sim/AcpiTableBuilder.h"
#include "platform/sim/RegisterFile.h"
#include "platform/sim/ThermalRegisters.h"
#include "platform/sim/ToolsDevice.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

constexpr uint64_t PAGE_SIZE = 4096;
constexpr size_t TRACE_LIMIT = 200000;
constexpr size_t REQUEST_LIMIT = 20000;
// Floors for one journal's share: with 100 CPUs the trace share would be 200000 / 101 = 1980
// entries, so 4096 is used instead.
constexpr size_t MIN_JOURNAL_TRACE = 4096;
constexpr size_t MIN_JOURNAL_REQUESTS = 512;
constexpr uint16_t CONFIG_SPACE_END = 0x1000;
constexpr uint32_t CF8_ENABLE = 0x80000000u;
constexpr int CF8_BUS_SHIFT = 16;
constexpr int CF8_DEVICE_SHIFT = 11;
constexpr int CF8_FUNCTION_SHIFT = 8;
constexpr uint32_t CF8_REGISTER_MASK = 0xFC;
constexpr int CF8_EXT_REGISTER_SHIFT = 24;
constexpr uint32_t CF8_EXT_REGISTER_MASK = 0xF;
constexpr int MMIO_BUS_SHIFT = 20;
constexpr int MMIO_DEVICE_SHIFT = 15;
constexpr int MMIO_FUNCTION_SHIFT = 12;
constexpr uint64_t MMIO_BYTES_PER_BUS = 1ull << 20;
constexpr int MAX_BUS_RANGE = 8;
// Every register of a node's eight functions (8 x 1024 dwords) fits in its register file.
constexpr size_t NODE_REGISTER_SLOTS = 11000;

// IDs start at 1, so the 0 that the thread-local caches start with matches no machine.
std::atomic<uint64_t> g_nextId{1};
std::atomic<int> g_nextThread{1};

// A thread's affinity belongs to one machine. Under any other machine's ID it counts as not set,
// and the process mask applies.
struct ThreadAffinity
{
    uint64_t machine = 0;
    uint64_t mask = 0;
};
thread_local ThreadAffinity t_affinity;

std::mutex g_currentLock;
// Raised by each install, so that a thread can tell without the lock that its cached machine is
// out of date.
std::atomic<uint64_t> g_installs{0};

// The shared pointer keeps the machine alive for the reference that installed() handed out, even
// when another machine is installed meanwhile, until this thread calls installed() again.
struct InstalledCache
{
    uint64_t installs = ~0ull;
    std::shared_ptr<Machine> machine;
};
thread_local InstalledCache t_installed;
// Never destroyed: handles and accessors may still reach the machine while statics go away.
std::shared_ptr<Machine>& g_current = *new std::shared_ptr<Machine>;

// Packs bus, device and function above a 16-bit offset: bus 0, device 18h, function 3, offset A4h
// becomes 0xC300A4.
uint64_t pciKey(int bus, int device, int function, uint16_t offset)
{
    return (uint64_t(bus & 0xFF) << 24) | (uint64_t(device & 0x1F) << 19)
        | (uint64_t(function & 7) << 16) | offset;
}

// The key of a whole function, without an offset: bus 0, device 18h, function 3 becomes (0x18 <<
// 3) | 3 = 0xC3.
uint32_t functionKey(int bus, int device, int function)
{
    return (uint32_t(bus & 0xFF) << 8) | (uint32_t(device & 0x1F) << 3) | uint32_t(function & 7);
}

// The number is not checked against MAX_NODES here; nodeState does that.
int nodeOf(int bus, int device)
{
    return bus == 0 && device >= NODE_DEVICE_BASE ? device - NODE_DEVICE_BASE : -1;
}

// An access must stay inside one dword: offset 2 with width 2 passes (2 + 2 = 4), offset 3 with
// width 2 does not.
bool validWidth(uint16_t offset, int width)
{
    return (width == 1 || width == 2 || width == 4) && offset < CONFIG_SPACE_END
        && (offset & 3) + width <= 4;
}

uint32_t widthMask(int width)
{
    // Width 4 has its own case because shifting a 32-bit value by 32 is undefined; width 2 gives
    // (1 << 16) - 1 = 0xFFFF.
    return width == 4 ? 0xFFFFFFFFu : ((1u << (8 * width)) - 1);
}

// Dropping half at a time keeps the costly erase rare: a log with a limit of 4096 shrinks to 2048
// and takes 2048 more entries before the next one.
template <typename T> void trimHalf(std::vector<T>& log, size_t limit)
{
    if (log.size() >= limit)
        log.erase(log.begin(), log.begin() + std::ptrdiff_t(limit / 2));
}

} // namespace

// What one thread traced and asked of the driver, each entry stamped.
struct Machine::Journal
{
    std::mutex lock; // the owning thread's, but for those who read the trace or clear it
    QString path; // a copy of the device path used last, owned by this journal
    std::vector<std::pair<uint64_t, TraceEntry>> trace;
    std::vector<std::pair<uint64_t, DriverRequest>> requests;
};

// One CPU: its register files and the lock of its hooked accesses.
struct Machine::CpuState
{
    // Points into m_profile.cpus, so that vector must not be changed while the machine lives.
    const CpuProfile* profile = nullptr;
    FairMutex access;             // one hooked access (and its hooks) at a time
    RegisterFile msrs;
    mutable std::mutex file;      // leaf: the CPUID leaves below
    std::map<uint32_t, CpuidLeaf> cpuid;
};

// One node's configuration registers (bus 0, device 18h + node).
struct Machine::NodeState
{
    NodeState() : regs(NODE_REGISTER_SLOTS)
    {
        // Every function starts out as not answering; build() or the first poke of one of its
        // registers changes that.
        for (std::atomic<int>& k : kind)
            k.store(-1, std::memory_order_relaxed);
    }
    std::recursive_mutex access;  // one hooked access (and its hooks) at a time
    // Read without a lock, as the MSRs are: every core's accesses read node 0's boost and
    // P-state limits. Keyed (function << 12) | offset.
    RegisterFile regs;
    // Per function: -1 nothing answers, 1 unlisted registers fail, 0 unlisted registers read 0.
    std::atomic<int> kind[8];
};

namespace {

// The low two offset bits are dropped, so each byte of a dword leads to the same register:
// function 3, offset A6h gives 0x30A4.
uint32_t nodeRegister(int function, uint16_t offset)
{
    return (uint32_t(function & 7) << 12) | (offset & 0xFFCu);
}

// When an entry was made: the monotonic clock, read while the access holds its CPU's (or
// node's) lock, so an access that waited for another one is stamped later. Nothing is shared
// between threads, unlike a counter.
// A thread's own stamps always increase, whatever the clock's resolution.
uint64_t stamp()
{
    thread_local uint64_t last = 0;
    uint64_t now = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch()).count());
    if (now <= last)
        now = last + 1;
    last = now;
    return now;
}

// Entries of all journals in stamp order (a thread's own entries keep their order), the
// newest `limit` of them.
template <typename T>
std::vector<T> merged(std::vector<std::pair<uint64_t, T>>& all, size_t limit)
{
    // A stable sort, so that entries of different threads with equal stamps keep the order in
    // which the journals were collected.
    std::stable_sort(all.begin(), all.end(),
              [](const std::pair<uint64_t, T>& a, const std::pair<uint64_t, T>& b) { return a.first < b.first; });
    size_t skip = all.size() > limit ? all.size() - limit : 0;
    std::vector<T> out;
    out.reserve(all.size() - skip);
    for (size_t i = skip; i < all.size(); ++i)
        out.push_back(std::move(all[i].second));
    return out;
}

} // namespace

// ---- Fault helpers --------------------------------------------------------------------------

Fault Fault::msr(uint32_t msr, Access access, int cpu, Mode mode, int n)
{
    // In these helpers n matters to AfterN alone. None of them sets rate, so a caller that picks
    // the Rate mode fills in that field itself.
    Fault f;
    f.space = Space::Msr;
    f.reg = msr;
    f.access = access;
    f.cpu = cpu;
    f.mode = mode;
    f.n = n;
    return f;
}

Fault Fault::pci(int node, int function, uint16_t offset, Access access, Mode mode, int n)
{
    Fault f;
    f.space = Space::Pci;
    // The same form in which configRead and configWrite ask faultHits. They ask by dword, so a
    // fault given for offset A6h is stored as A4h and hits an access to any byte of that dword.
    f.reg = (uint32_t(function) << 12) | (offset & 0xFFCu);
    f.access = access;
    f.node = node;
    f.mode = mode;
    f.n = n;
    return f;
}

Fault Fault::port(uint16_t port, Access access, Mode mode, int n)
{
    Fault f;
    f.space = Space::Port;
    f.reg = port;
    f.access = access;
    f.mode = mode;
    f.n = n;
    return f;
}

Fault Fault::cpuid(uint32_t leaf, int cpu, Mode mode, int n)
{
    Fault f;
    f.space = Space::Cpuid;
    f.reg = leaf;
    f.cpu = cpu;
    f.mode = mode;
    f.n = n;
    return f;
}

Fault Fault::ioctl(uint32_t code, Mode mode, int n)
{
    Fault f;
    f.space = Space::Ioctl;
    f.reg = code;
    f.mode = mode;
    f.n = n;
    return f;
}

// ---- construction -------------------------------------------------------------------------

Machine::Machine(const Profile& profile)
    : m_profile(profile), m_id(g_nextId++), m_model(new PlainModel), m_random(1)
{
    m_device.reset(new ToolsDevice(*this));
}

Machine::~Machine() = default;

std::shared_ptr<Machine> Machine::create(const Profile& profile, QString* error)
{
    // An invalid profile still passes when it lists CPUs; one that is invalid and has none is
    // refused.
    if (!profile.isValid() && profile.cpus.empty()) {
        if (error)
            *error = "the machine profile was not loaded";
        return nullptr;
    }
    std::shared_ptr<Machine> machine(new Machine(profile));
    if (!machine->build(error))
        return nullptr;
    return machine;
}

// The order of the steps matters. Registers and memory are loaded first, then the firmware tables
// are built, then the family model is made and attached on top of that state. The profile's faults
// are added last, so none of them is in force during the earlier steps. A failure returns false,
// and create() then drops the half-built machine.
bool Machine::build(QString* error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<int> apicIds;
    for (const CpuProfile& cpu : m_profile.cpus) {
        // APIC IDs must be unique over all listed CPUs, including those skipped below for want of
        // an OS index.
        if (std::find(apicIds.begin(), apicIds.end(), cpu.apicId) != apicIds.end()) {
            if (error)
                *error = QString("two CPUs have APIC ID %1").arg(cpu.apicId);
            return false;
        }
        apicIds.push_back(cpu.apicId);
        // Such a CPU stays in the profile but gets no state here, so accesses cannot reach it.
        if (cpu.osIndex < 0)
            continue;
        // m_cpus is indexed by OS index and may have gaps: CPUs 0 and 2 give a size of 3 with a
        // null entry at 1.
        if (size_t(cpu.osIndex) >= m_cpus.size())
            m_cpus.resize(size_t(cpu.osIndex) + 1);
        // A second profile entry with the same OS index changes nothing; the first one's registers
        // and CPUID leaves stay.
        if (!m_cpus[size_t(cpu.osIndex)]) {
            m_cpus[size_t(cpu.osIndex)].reset(new CpuState);
            m_cpus[size_t(cpu.osIndex)]->profile = &cpu;
            m_cpus[size_t(cpu.osIndex)]->msrs.assign(cpu.msrs);
            m_cpus[size_t(cpu.osIndex)]->cpuid = cpu.cpuid;
        }
        // Affinity masks have 64 bits, so a CPU with an index of 64 or more has state but is never
        // picked by currentCpu().
        if (cpu.osIndex < 64)
            m_cpuMask |= uint64_t(1) << cpu.osIndex;
    }
    // Every slot gets a state, whether the profile has the node or not; the kind of -1 is what
    // makes a node absent.
    for (auto& node : m_nodes)
        node.reset(new NodeState);
    // One share for each CPU slot and one more: with 4 slots a journal holds 200000 / 5 = 40000
    // trace entries and 20000 / 5 = 4000 requests.
    const size_t journalCount = m_cpus.size() + 1;
    m_traceLimit = std::max<size_t>(TRACE_LIMIT / journalCount, MIN_JOURNAL_TRACE);
    m_requestLimit = std::max<size_t>(REQUEST_LIMIT / journalCount, MIN_JOURNAL_REQUESTS);
    for (const NodeProfile& node : m_profile.nodes) {
        NodeState* state = nodeState(0, NODE_DEVICE_BASE + node.id);
        if (!state)
            continue;
        for (const auto& function : node.functions) {
            // A function the profile lists answers; its unlisted registers do not exist.
            state->kind[function.first & 7] = 1;
            for (const auto& reg : function.second)
                state->regs.set(nodeRegister(function.first, reg.first), reg.second);
        }
    }
    for (const PciFunctionProfile& f : m_profile.pciDevices) {
        // A device listed here may be a node. Its registers then join the node's file, and its
        // kind replaces the one set above; a function of kind 0 is served without asking the
        // model.
        if (NodeState* state = nodeState(f.bus, f.device)) {
            state->kind[f.function & 7] = f.strict ? 1 : 0;
            for (const auto& reg : f.dwords)
                state->regs.set(nodeRegister(f.function, reg.first), reg.second);
            continue;
        }
        m_pciStrict[functionKey(f.bus, f.device, f.function)] = f.strict;
        for (const auto& reg : f.dwords)
            m_pci[pciKey(f.bus, f.device, f.function, reg.first)] = reg.second;
    }
    for (const MemoryBlock& block : m_profile.memory)
        pokeMemory(block.address, block.bytes);
    // A profile without the driver has no devices, whatever count it gives.
    m_driverDevices = m_profile.driverPresent ? m_profile.driverDevices : 0;
    if (m_profile.route == ExtendedRoute::Mmio) {
        // All CPUs start with the same base, bus range and enable bit; mmioConfigRange() takes the
        // window apart again from one of them.
        uint64_t value = (m_profile.mmioBase & MMIO_CFG_BASE_MASK)
            | (uint64_t(m_profile.busRange) << MMIO_CFG_BUS_RANGE_SHIFT) | MMIO_CFG_ENABLE;
        for (auto& cpu : m_cpus)
            if (cpu)
                cpu->msrs.set(MSR_C001_0058, value);
    }
    QString acpiError;
    if (!buildAcpiTables(*this, m_profile, &acpiError)) {
        if (error)
            *error = acpiError.isEmpty() ? QString("the firmware tables cannot be built") : acpiError;
        return false;
    }
    // An unknown model is no error, since createFamilyModel falls back to the plain register file.
    if (m_profile.model != "plain" && !hasFamilyModel(m_profile.model))
        qWarning("machine profile \"%s\": no behaviour model \"%s\", plain registers are used",
                 qPrintable(m_profile.name), qPrintable(m_profile.model));
    m_processMask = m_profile.os.processMask;
    if (m_processMask == 0)
        for (const CpuProfile& cpu : m_profile.cpus)
            m_processMask |= uint64_t(1) << (unsigned(cpu.osIndex) & 63u);
    // attach runs under m_lock and before create() returns the machine, so no other thread can be
    // in an access yet.
    m_model = createFamilyModel(m_profile.model, m_profile);
    m_model->attach(*this);
    addProfileFaults();
    if (error)
        error->clear();
    return true;
}

void Machine::addProfileFaults()
{
    for (const FaultProfile& f : m_profile.faults) {
        if (f.kind == FaultProfile::Cpuid) {
            addFault(Fault::cpuid(f.reg, f.cpu));
            continue;
        }
        // A profile fault whose direction is neither Read nor Write hits both.
        const Access access = f.access == FaultProfile::Read    ? Access::Read
                              : f.access == FaultProfile::Write ? Access::Write
                                                                : Access::Any;
        if (f.kind == FaultProfile::Pci)
            addFault(Fault::pci(f.node, f.function, uint16_t(f.reg), access));
        else
            addFault(Fault::msr(f.reg, access, f.cpu));
    }
}

// ---- the installed machine -----------------------------------------------------------------

std::shared_ptr<Machine> Machine::current()
{
    {
        std::lock_guard<std::mutex> guard(g_currentLock);
        if (g_current)
            return g_current;
    }
    QByteArray chosen = qgetenv("VANTREL_MACHINE");
    QString name = chosen.isEmpty() ? QString("vesk") : QString::fromLocal8Bit(chosen);
    QString error;
    Profile profile = Profile::load(name, &error);
    std::shared_ptr<Machine> machine;
    if (profile.isValid())
        machine = create(profile, &error);
    if (!machine) {
        // Nothing can run without a machine, so a default that cannot be set up ends the process
        // with status 2.
        std::fprintf(stderr, "Vantrel: cannot set up the machine \"%s\": %s\n", qPrintable(name),
                     qPrintable(error));
        std::exit(2);
    }
    std::lock_guard<std::mutex> guard(g_currentLock);
    // The lock was free while the profile loaded, so another thread may have stored a machine by
    // now. That one stays and the one made here is dropped, which gives every caller the same
    // machine.
    if (!g_current)
        g_current = machine;
    return g_current;
}

void Machine::install(std::shared_ptr<Machine> machine)
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    g_current = std::move(machine);
    // The count goes up after the pointer has changed, so a thread that sees the new count finds
    // the new machine under the lock.
    ++g_installs;
}

Machine& Machine::installed()
{
    // The count is read before the machine. If an install falls in between, the newer machine is
    // cached under the older count and the next call merely looks again; read the other way round,
    // an old machine could be cached under the new count and stay.
    const uint64_t installs = g_installs.load(std::memory_order_acquire);
    if (t_installed.machine && t_installed.installs == installs)
        return *t_installed.machine;
    std::shared_ptr<Machine> machine = current();
    t_installed.installs = installs;
    t_installed.machine = std::move(machine);
    return *t_installed.machine;
}

std::shared_ptr<Machine> Machine::installProfile(const Profile& profile)
{
    QString error;
    std::shared_ptr<Machine> machine = create(profile, &error);
    // Throws where create() returns null, and does so before install(), so a failure leaves the
    // machine installed so far in place.
    if (!machine)
        throw std::runtime_error(("machine profile: " + error).toStdString());
    install(machine);
    return machine;
}

std::shared_ptr<Machine> Machine::installPreset(const QString& name)
{
    QString error;
    Profile profile = Profile::preset(name, &error);
    if (!profile.isValid())
        throw std::runtime_error(error.toStdString());
    return installProfile(profile);
}

// Unlike current(), this does not build the default machine: a scope opened before any access
// remembers null and later puts null back.
static std::shared_ptr<Machine> currentOrNull()
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    return g_current;
}

// The live scopes, oldest first. Scopes may end in any order (a fixture that makes the next
// machine before dropping the last one): a scope that ends under a newer one hands what it
// would have put back to the scope above it, so the newest live machine stays installed.
static std::mutex g_scopesLock;
static std::vector<ScopedMachine*> g_scopes;

ScopedMachine::ScopedMachine(std::shared_ptr<Machine> machine)
    : m_machine(std::move(machine))
{
    // Held over both the look at the installed machine and the install, so that no other scope
    // comes between them and the chain of previous machines stays whole. g_currentLock is taken
    // inside it.
    std::lock_guard<std::mutex> guard(g_scopesLock);
    m_previous = currentOrNull();
    g_scopes.push_back(this);
    Machine::install(m_machine);
}

// Evaluated as an argument of the delegating constructors, so a profile that cannot be built
// throws before the scope has registered or installed anything.
static std::shared_ptr<Machine> createOrThrow(const Profile& profile)
{
    QString error;
    std::shared_ptr<Machine> machine = Machine::create(profile, &error);
    if (!machine)
        throw std::runtime_error(("machine profile: " + error).toStdString());
    return machine;
}

static Profile presetOrThrow(const QString& name)
{
    QString error;
    Profile profile = Profile::preset(name, &error);
    if (!profile.isValid())
        throw std::runtime_error(error.toStdString());
    return profile;
}

ScopedMachine::ScopedMachine(const Profile& profile) : ScopedMachine(createOrThrow(profile))
{
}

ScopedMachine::ScopedMachine(const QString& presetName)
    : ScopedMachine(createOrThrow(presetOrThrow(presetName)))
{
}

ScopedMachine::~ScopedMachine()
{
    std::lock_guard<std::mutex> guard(g_scopesLock);
    auto self = std::find(g_scopes.begin(), g_scopes.end(), this);
    if (self == g_scopes.end())
        return;
    // With scopes A, B and C remembering null, A and B, ending B first makes C remember A. Nothing
    // is installed then, because C's machine is still the newest.
    auto above = self + 1;
    if (above != g_scopes.end()) {
        (*above)->m_previous = std::move(m_previous);
        g_scopes.erase(self);
        return;
    }
    g_scopes.erase(self);
    // The newest scope puts back what was there before it. That may be null, in which case the
    // next current() builds the default machine.
    Machine::install(std::move(m_previous));
}

// ---- processors and affinity ----------------------------------------------------------------

int Machine::osProcessorCount() const
{
    // A negative count in the profile means that none is given.
    return m_profile.os.processorCount >= 0 ? m_profile.os.processorCount : cpuCount();
}

uint64_t Machine::processMask() const
{
    return m_processMask;
}

bool Machine::hasCpu(int osIndex) const
{
    return cpuState(osIndex) != nullptr;
}

const CpuProfile* Machine::cpu(int osIndex) const
{
    const CpuState* state = cpuState(osIndex);
    return state ? state->profile : nullptr;
}

// Null for an index out of range and for a gap in m_cpus; callers treat both as a CPU that does
// not exist.
Machine::CpuState* Machine::cpuState(int osIndex) const
{
    return osIndex >= 0 && size_t(osIndex) < m_cpus.size() ? m_cpus[size_t(osIndex)].get() : nullptr;
}

// Null for a device that is not a node and for a node number of MAX_NODES or more; the registers
// of those devices are in m_pci, under m_lock.
Machine::NodeState* Machine::nodeState(int bus, int device) const
{
    int node = nodeOf(bus, device);
    return node >= 0 && node < MAX_NODES ? m_nodes[node].get() : nullptr;
}

// For a CPU that does not exist the result owns no lock. A caller tests owns_lock() for that, as
// writeMsr does.
std::unique_lock<FairMutex> Machine::lockCpu(int cpu) const
{
    CpuState* state = cpuState(cpu);
    return state ? std::unique_lock<FairMutex>(state->access) : std::unique_lock<FairMutex>();
}

std::unique_lock<std::recursive_mutex> Machine::lockNode(int node) const
{
    NodeState* state = nodeState(0, NODE_DEVICE_BASE + node);
    return state ? std::unique_lock<std::recursive_mutex>(state->access) : std::unique_lock<std::recursive_mutex>();
}

uint64_t Machine::threadMask() const
{
    return t_affinity.machine == m_id ? t_affinity.mask : processMask();
}

bool Machine::threadPinned() const
{
    return t_affinity.machine == m_id;
}

// Returns the previous mask, or 0 when the new one is refused. It must be non-empty and within the
// process mask: with a process mask of 0xF, 0x3 is accepted and 0x10 is not.
uint64_t Machine::setThreadMask(uint64_t mask)
{
    uint64_t process = processMask();
    if (mask == 0 || (mask & ~process) != 0)
        return 0;
    uint64_t previous = threadMask();
    t_affinity.machine = m_id;
    t_affinity.mask = mask;
    return previous;
}

int Machine::currentCpu() const
{
    uint64_t mask = threadMask() & m_processMask & m_cpuMask;
    // Takes the highest CPU allowed: mask 0b0110 has 61 leading zeros, which gives CPU 2. The
    // builtin is undefined for 0, so an empty mask is answered with -1 before it.
    return mask ? 63 - __builtin_clzll(mask) : -1;
}

int Machine::threadNumber()
{
    // Given out at the thread's first call and kept for its lifetime, so traces of several
    // machines name a thread alike.
    thread_local int number = g_nextThread++;
    return number;
}

// ---- fault plan and trace -------------------------------------------------------------------

bool Machine::faultHits(Space space, Access access, uint32_t reg, int cpu, int bus, int device)
{
    // A machine without faults pays one atomic read for each access and never takes the lock all
    // CPUs share.
    if (m_faultCount.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> guard(m_faultLock);
    // The first fault that fires ends the search, so faults further down the list are neither
    // counted nor used up by this access.
    for (Fault& f : m_faults) {
        if (f.space != space || (f.access != Access::Any && f.access != access))
            continue;
        // A PCI fault is matched by register and then by node, bus and device, where a negative
        // field matches any. The CPU plays no part in it.
        if (space == Space::Pci) {
            if (f.reg != reg)
                continue;
            if (f.node >= 0 && nodeOf(bus, device) != f.node)
                continue;
            if (f.bus >= 0 && f.bus != bus)
                continue;
            if (f.device >= 0 && f.device != device)
                continue;
        } else if (f.reg != reg) {
            continue;
        }
        if (space != Space::Pci && f.cpu >= 0 && f.cpu != cpu)
            continue;
        switch (f.mode) {
        case Fault::Always:
            return true;
        case Fault::Once:
            if (!f.spent) {
                f.spent = true;
                return true;
            }
            break;
        case Fault::AfterN:
            // With n = 2 the first two matching accesses pass (seen is 1, then 2); the third and
            // all later ones fail.
            if (++f.seen > f.n)
                return true;
            break;
        case Fault::Rate:
            // The seed fixes the sequence of draws, but which access gets which draw depends on
            // the order in which the threads arrive here.
            if (std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < f.rate)
                return true;
            break;
        }
    }
    return false;
}

void Machine::addFault(const Fault& fault)
{
    std::lock_guard<std::mutex> guard(m_faultLock);
    m_faults.push_back(fault);
    m_faultCount.store(m_faults.size(), std::memory_order_release);
}

// Drops the faults that came with the profile as well as those added later.
void Machine::clearFaults()
{
    std::lock_guard<std::mutex> guard(m_faultLock);
    m_faults.clear();
    m_faultCount.store(0, std::memory_order_release);
}

void Machine::setFaultSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> guard(m_faultLock);
    m_random.seed(seed);
}

void Machine::setDriverDevices(int count)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_driverDevices = std::max(0, count);
}

int Machine::driverDevices() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_driverDevices;
}

// Each thread appends to a journal of its own, so a thread reading a CPU never waits for the
// worker of that CPU to append.
Machine::Journal& Machine::journal()
{
    // The cache is compared by machine ID and not by address, so a new machine that lands where an
    // old one was does not match. A thread that switches between two machines misses each time and
    // finds its journal again through the map.
    thread_local uint64_t cachedMachine = 0;
    thread_local Journal* cached = nullptr;
    if (cachedMachine == m_id)
        return *cached;
    std::lock_guard<std::mutex> guard(m_journalsLock);
    // A reference into the map: a thread seen for the first time gets a null slot, which the lines
    // below fill.
    Journal*& own = m_threadJournals[std::this_thread::get_id()];
    if (!own) {
        m_journals.emplace_back(new Journal);
        own = m_journals.back().get();
    }
    cachedMachine = m_id;
    cached = own;
    return *own;
}

// Copies the pointers, so callers can lock one journal after another without keeping new threads
// from making theirs. Journals are only ever added, which keeps the pointers good while the
// machine lives.
std::vector<Machine::Journal*> Machine::journals() const
{
    std::lock_guard<std::mutex> guard(m_journalsLock);
    std::vector<Journal*> all;
    for (const std::unique_ptr<Journal>& journal : m_journals)
        all.push_back(journal.get());
    return all;
}

// Each journal keeps its share of the limit (at least a few thousand entries), so the trace
// stays bounded whatever the number of CPUs; the oldest half of a full journal is dropped.
template <typename T>
void append(std::vector<std::pair<uint64_t, T>>& log, size_t limit, T&& entry)
{
    // The whole share is reserved at once. trimHalf keeps the size below the limit before each
    // append, so the log does not grow past this block and no later append moves the entries.
    if (log.capacity() < limit)
        log.reserve(limit);
    trimHalf(log, limit);
    uint64_t when = stamp();
    if (!log.empty() && when <= log.back().first)
        when = log.back().first + 1; // a journal's entries stay in the order they came
    log.emplace_back(when, std::forward<T>(entry));
}

// The stamp is taken while the access still holds its CPU's (or node's) lock, so the merged
// trace keeps the order in which the accesses happened.
void Machine::record(const TraceEntry& entry)
{
    if (!m_tracing.load(std::memory_order_relaxed))
        return;
    Journal& own = journal();
    std::lock_guard<std::mutex> guard(own.lock);
    // The explicit copy is needed for the template: a const reference would make T a reference
    // type that disagrees with the entry type of the log.
    append(own.trace, m_traceLimit, TraceEntry(entry));
}

void Machine::setTracing(bool on)
{
    m_tracing = on;
}

std::vector<TraceEntry> Machine::trace() const
{
    std::vector<std::pair<uint64_t, TraceEntry>> all;
    // The journals are read one after another, so an access another thread makes meanwhile may or
    // may not be included.
    for (Journal* journal : journals()) {
        std::lock_guard<std::mutex> own(journal->lock);
        all.insert(all.end(), journal->trace.begin(), journal->trace.end());
    }
    return merged(all, TRACE_LIMIT);
}

void Machine::clearTrace()
{
    for (Journal* journal : journals()) {
        std::lock_guard<std::mutex> own(journal->lock);
        journal->trace.clear();
    }
}

std::vector<uint8_t> Machine::port80() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_port80;
}

void Machine::clearPort80()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_port80.clear();
}

// ---- CPUID and MSRs ------------------------------------------------------------------------------

bool Machine::cpuid(int cpuIndex, uint32_t leaf, uint32_t subleaf, CpuidLeaf& out)
{
    (void)subleaf;
    // A CPU that does not exist fails here without a trace entry, whereas readMsr records such a
    // failure.
    CpuState* state = cpuState(cpuIndex);
    if (!state)
        return false;
    const bool ok = !faultHits(Space::Cpuid, Access::Read, leaf, cpuIndex, -1, -1);
    if (ok) {
        // No hook answers CPUID, so it needs no turn of the CPU's accesses.
        std::lock_guard<std::mutex> file(state->file);
        // Leaves are stored by leaf number alone, which is why the subleaf has no effect. A leaf
        // that is not listed still succeeds and gives a default CpuidLeaf.
        auto it = state->cpuid.find(leaf);
        out = it == state->cpuid.end() ? CpuidLeaf() : it->second;
    } else {
        out = CpuidLeaf();
    }
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Cpuid;
    e.reg = leaf;
    e.value = out.eax;
    e.ok = ok;
    record(e);
    return ok;
}

// A read made while another thread is in an access of the same CPU is answered by the model
// from the registers as they stand, when it can: it is ordered before that access instead of
// waiting for it, as a processor never keeps a reader waiting for another thread's access.
bool Machine::readMsr(int cpuIndex, uint32_t msr, uint64_t& value)
{
    CpuState* state = cpuState(cpuIndex);
    std::unique_lock<FairMutex> guard;
    // Whether this attempt succeeds decides the path below: with the lock the model's readMsr runs
    // at once, without it readWhileBusy is asked first.
    if (state)
        guard = std::unique_lock<FairMutex>(state->access, std::try_to_lock);
    uint64_t v = 0;
    bool ok = false;
    if (state && !faultHits(Space::Msr, Access::Read, msr, cpuIndex, -1, -1)) {
        // The thread queues for the lock only after readWhileBusy has declined. When it does
        // answer, ok is its verdict and the read finishes without the lock.
        if (guard.owns_lock() || !m_model->readWhileBusy(*this, cpuIndex, msr, v, ok)) {
            if (!guard.owns_lock())
                guard.lock();
            Hook hook = m_model->readMsr(*this, cpuIndex, msr, v);
            // A Default answer falls through to the register file, where an absent register makes
            // the read fail; a Fail answer never gets that far.
            ok = hook == Hook::Handled || (hook == Hook::Default && peekMsr(cpuIndex, msr, v));
        }
    }
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Msr;
    e.reg = msr;
    // A failed read is traced as 0, and the caller's variable is left alone.
    e.value = ok ? v : 0;
    e.ok = ok;
    record(e);
    if (ok)
        value = v;
    return ok;
}

bool Machine::writeMsr(int cpuIndex, uint32_t msr, uint64_t value)
{
    std::unique_lock<FairMutex> guard = lockCpu(cpuIndex);
    if (msr == MSR_C001_001F && m_profile.route != ExtendedRoute::Cf8)
        value &= ~NB_CFG_ENABLE_CF8_EXT_CFG; // the route is not offered: the bit does not stick
    bool ok = false;
    // For a CPU that does not exist the guard owns nothing. This test is therefore also what keeps
    // the cpuState() call below from giving a null pointer.
    if (guard.owns_lock() && !faultHits(Space::Msr, Access::Write, msr, cpuIndex, -1, -1)) {
        Hook hook = m_model->writeMsr(*this, cpuIndex, msr, value);
        if (hook == Hook::Handled) {
            ok = true;
        } else if (hook == Hook::Default) {
            ok = cpuState(cpuIndex)->msrs.update(msr, value);
        }
    }
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Msr;
    e.reg = msr;
    // For MSR_C001_001F this is the value after the masking above, that is, what the hook and the
    // register file were given.
    e.value = value;
    e.write = true;
    e.ok = ok;
    record(e);
    return ok;
}

// ---- configuration space -------------------------------------------------------------------------

int Machine::functionKind(int bus, int device, int function) const
{
    // Node functions keep their kind in an atomic, so this path takes no lock; other devices are
    // looked up under m_lock. Both give -1 for nothing there, 1 for strict and 0 for a function
    // whose unlisted registers read 0.
    if (NodeState* node = nodeState(bus, device)) {
        return node->kind[function & 7].load(std::memory_order_acquire);
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto strict = m_pciStrict.find(functionKey(bus, device, function));
    return strict == m_pciStrict.end() ? -1 : (strict->second ? 1 : 0);
}

// Nodes have a lock each and can be accessed at the same time; all other devices share m_lock.
// Both kinds are recursive, which the code below relies on: configWrite and peekPci take m_lock
// again while the caller holds it.
std::unique_lock<std::recursive_mutex> Machine::lockConfig(int bus, int device) const
{
    NodeState* node = nodeState(bus, device);
    return std::unique_lock<std::recursive_mutex>(node ? node->access : m_lock);
}

// Callers hold lockConfig(bus, device).
bool Machine::configRead(int bus, int device, int function, uint16_t offset, uint32_t& dword, int cpuIndex)
{
    // Absence is settled before the fault plan is asked, so an access to a function that is not
    // there neither fails nor uses up a fault.
    const int kind = functionKind(bus, device, function);
    if (kind < 0) {
        dword = 0xFFFFFFFFu; // nothing answers: the bus reads all ones
        return true;
    }
    if (faultHits(Space::Pci, Access::Read, (uint32_t(function) << 12) | offset, cpuIndex, bus, device))
        return false;
    int node = nodeOf(bus, device);
    // Only strict functions of a node reach the model; the rest go straight to the stored
    // registers.
    if (node >= 0 && kind == 1) {
        Hook hook = m_model->readPci(*this, node, function, offset, dword);
        if (hook != Hook::Default)
            return hook == Hook::Handled;
    }
    uint32_t value = 0;
    if (peekPci(bus, device, function, offset, value)) {
        dword = value;
        return true;
    }
    if (kind == 1)
        return false;
    dword = 0;
    return true;
}

// Callers hold lockConfig(bus, device).
bool Machine::configWrite(int bus, int device, int function, uint16_t offset, uint32_t dword, int cpuIndex)
{
    const int kind = functionKind(bus, device, function);
    if (kind < 0)
        return true; // nothing answers: the write goes nowhere
    if (faultHits(Space::Pci, Access::Write, (uint32_t(function) << 12) | offset, cpuIndex, bus, device))
        return false;
    int node = nodeOf(bus, device);
    if (node >= 0 && kind == 1) {
        // ThermalRegisters sees the value first, and both the model's hook and the register file
        // get what it returns.
        dword = ThermalRegisters::written(*this, node, function, offset, dword);
        Hook hook = m_model->writePci(*this, node, function, offset, dword);
        if (hook != Hook::Default)
            return hook == Hook::Handled;
    }
    if (NodeState* state = nodeState(bus, device)) {
        const uint32_t key = nodeRegister(function, offset);
        if (kind == 1)
            return state->regs.update(key, dword);
        state->regs.set(key, dword);
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    uint64_t key = pciKey(bus, device, function, offset);
    // A strict function refuses a register that is not stored. Any other function takes it, and
    // the register reads back from then on.
    if (kind == 1 && m_pci.find(key) == m_pci.end())
        return false;
    m_pci[key] = dword;
    return true;
}

bool Machine::readPci(int bus, int device, int function, uint16_t offset, int width, uint32_t& value, int cpuIndex)
{
    std::unique_lock<std::recursive_mutex> guard = lockConfig(bus, device);
    uint32_t dword = 0;
    // The range checks come first in the chain, so configRead sees valid numbers and a
    // dword-aligned offset, and a bad request does not touch the fault plan.
    bool ok = validWidth(offset, width) && bus >= 0 && bus < 256 && device >= 0 && device < 32
        && function >= 0 && function < 8
        && configRead(bus, device, function, uint16_t(offset & ~3u), dword, cpuIndex);
    // Offset A6h with width 2 on the dword 0x11223344 shifts by 16 and masks with 0xFFFF, which
    // gives 0x1122.
    uint32_t v = ok ? (dword >> (8 * (offset & 3))) & widthMask(width) : 0;
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Pci;
    e.node = nodeOf(bus, device);
    e.bus = bus;
    e.device = device;
    e.function = function;
    e.reg = offset;
    e.value = v;
    e.ok = ok;
    record(e);
    if (ok)
        value = v;
    return ok;
}

bool Machine::writePci(int bus, int device, int function, uint16_t offset, int width, uint32_t value, int cpuIndex)
{
    std::unique_lock<std::recursive_mutex> guard = lockConfig(bus, device);
    bool ok = validWidth(offset, width) && bus >= 0 && bus < 256 && device >= 0 && device < 32
        && function >= 0 && function < 8;
    uint16_t aligned = uint16_t(offset & ~3u);
    uint32_t dword = value;
    if (ok && width != 4) {
        // A narrow write changes only its bytes of the register.
        uint32_t old = 0;
        // The old bytes come from the raw register, so the merge does not count as a read for the
        // fault plan. Where nothing answers there is nothing to merge, and configWrite drops the
        // write.
        ok = peekPci(bus, device, function, aligned, old) || functionKind(bus, device, function) < 0;
        int shift = 8 * (offset & 3);
        // Writing 0xAB at byte offset 1 over 0x11223344 uses the mask 0xFF00 and gives 0x1122AB44.
        uint32_t mask = widthMask(width) << shift;
        dword = (old & ~mask) | ((value << shift) & mask);
    }
    ok = ok && configWrite(bus, device, function, aligned, dword, cpuIndex);
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Pci;
    e.node = nodeOf(bus, device);
    e.bus = bus;
    e.device = device;
    e.function = function;
    e.reg = offset;
    // The trace keeps the caller's own value and offset, not the merged dword.
    e.value = value;
    e.write = true;
    e.ok = ok;
    record(e);
    return ok;
}

// ---- I/O ports -------------------------------------------------------------------------------------

bool Machine::extendedCf8(int cpuIndex) const
{
    // Extended offsets need both the profile's route and the enable bit, which is looked up in the
    // MSR of the CPU making the access.
    if (m_profile.route != ExtendedRoute::Cf8)
        return false;
    uint64_t nbCfg = 0;
    return peekMsr(cpuIndex, MSR_C001_001F, nbCfg) && (nbCfg & NB_CFG_ENABLE_CF8_EXT_CFG) != 0;
}

bool Machine::readPort(int cpuIndex, uint16_t port, int width, uint32_t& value)
{
    // Held until the configuration access is done, so the address in m_cf8 cannot change under it.
    // It does not join a caller's separate writes of the address and data ports into one step.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool ok = (width == 1 || width == 2 || width == 4)
        && !faultHits(Space::Port, Access::Read, port, cpuIndex, -1, -1);
    // A port that nothing serves reads as all ones, cut to the width below.
    uint32_t v = 0xFFFFFFFFu;
    if (ok && port == PORT_CF8 && width == 4) {
        v = m_cf8;
    } else if (ok && port >= PORT_CFC && port + width <= PORT_CFC + 4 && (m_cf8 & CF8_ENABLE)) {
        // The address gives the dword and the port gives the byte: with m_cf8 at 0x8100C3A4, a
        // read two ports above PORT_CFC reaches device 18h, function 3, offset A6h. With extended
        // offsets on, bits [27:24] supply offset bits [11:8] and make it 1A6h.
        uint16_t reg = uint16_t((m_cf8 & CF8_REGISTER_MASK) | (port - PORT_CFC));
        if (extendedCf8(cpuIndex))
            reg |= uint16_t(((m_cf8 >> CF8_EXT_REGISTER_SHIFT) & CF8_EXT_REGISTER_MASK) << 8);
        // This leaves a PCI entry of its own in the trace, ahead of the port entry recorded below.
        ok = readPci(int((m_cf8 >> CF8_BUS_SHIFT) & 0xFF), int((m_cf8 >> CF8_DEVICE_SHIFT) & 0x1F),
                     int((m_cf8 >> CF8_FUNCTION_SHIFT) & 7), reg, width, v, cpuIndex);
    }
    v &= widthMask(width);
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Port;
    e.reg = port;
    e.value = v;
    e.ok = ok;
    record(e);
    if (ok)
        value = v;
    return ok;
}

bool Machine::writePort(int cpuIndex, uint16_t port, int width, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool ok = (width == 1 || width == 2 || width == 4)
        && !faultHits(Space::Port, Access::Write, port, cpuIndex, -1, -1);
    // A refused write keeps its whole value for the trace, since its width may not be one that has
    // a mask.
    value &= ok ? widthMask(width) : 0xFFFFFFFFu;
    if (ok && port == PORT_CF8 && width == 4) {
        m_cf8 = value;
    } else if (ok && port == PORT_80) {
        // The low byte is what is kept, whatever the width of the write.
        m_port80.push_back(uint8_t(value));
    } else if (ok && port >= PORT_CFC && port + width <= PORT_CFC + 4 && (m_cf8 & CF8_ENABLE)) {
        // The address is decoded as in readPort, and the two must stay alike so that a written
        // register reads back at the same place.
        uint16_t reg = uint16_t((m_cf8 & CF8_REGISTER_MASK) | (port - PORT_CFC));
        if (extendedCf8(cpuIndex))
            reg |= uint16_t(((m_cf8 >> CF8_EXT_REGISTER_SHIFT) & CF8_EXT_REGISTER_MASK) << 8);
        ok = writePci(int((m_cf8 >> CF8_BUS_SHIFT) & 0xFF), int((m_cf8 >> CF8_DEVICE_SHIFT) & 0x1F),
                      int((m_cf8 >> CF8_FUNCTION_SHIFT) & 7), reg, width, value, cpuIndex);
    }
    TraceEntry e;
    e.thread = threadNumber();
    e.cpu = cpuIndex;
    e.space = Space::Port;
    e.reg = port;
    e.value = value;
    e.write = true;
    e.ok = ok;
    record(e);
    return ok;
}

// ---- physical memory -----------------------------------------------------------------------------

bool Machine::mmioConfigRange(uint64_t& base, uint64_t& size) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // On this route the window is fixed by the profile. On the Mmio route it is read from the MSR
    // at every call, so a write to that register moves the window or closes it.
    if (m_profile.route == ExtendedRoute::Mcfg) {
        base = m_profile.mmioBase;
        // Each step of the bus range doubles the window: 0 gives 1 MB for one bus and 8 gives 256
        // MB for 256 buses. A larger range is cut to 8.
        size = MMIO_BYTES_PER_BUS << std::min(m_profile.busRange, MAX_BUS_RANGE);
        return true;
    }
    if (m_profile.route != ExtendedRoute::Mmio || m_profile.cpus.empty())
        return false;
    // The CPU with the lowest OS index speaks for the machine; the other CPUs' copies of the
    // register are not consulted.
    int first = m_profile.cpus.front().osIndex;
    for (const CpuProfile& c : m_profile.cpus)
        first = std::min(first, c.osIndex);
    uint64_t msr = 0;
    if (!peekMsr(first, MSR_C001_0058, msr) || !(msr & MMIO_CFG_ENABLE))
        return false;
    base = msr & MMIO_CFG_BASE_MASK;
    int range = int((msr & MMIO_CFG_BUS_RANGE_MASK) >> MMIO_CFG_BUS_RANGE_SHIFT);
    size = MMIO_BYTES_PER_BUS << std::min(range, MAX_BUS_RANGE);
    // A base of 0 counts as no window, even with the enable bit set.
    return base != 0;
}

bool Machine::readPhysical(uint64_t address, void* buffer, size_t length)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The fault plan is asked once for the whole transfer, with the low 32 bits of its first
    // address.
    bool ok = !faultHits(Space::Memory, Access::Read, uint32_t(address), -1, -1, -1);
    uint64_t base = 0, size = 0;
    bool config = mmioConfigRange(base, size);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; ok && i < length; ++i) {
        uint64_t a = address + i;
        if (config && a >= base && a - base < size) {
            // Offset C30A5h in the window is bus 0, device 18h, function 3, register A4h, byte 1.
            uint64_t off = a - base;
            uint32_t dword = 0;
            int bus = int(off >> MMIO_BUS_SHIFT), device = int((off >> MMIO_DEVICE_SHIFT) & 0x1F);
            std::unique_lock<std::recursive_mutex> config = lockConfig(bus, device);
            // Each byte is a configuration read of its own, so reading a dword asks the fault plan
            // and the model four times. No CPU is known here, hence the -1.
            ok = configRead(bus, device, int((off >> MMIO_FUNCTION_SHIFT) & 7), uint16_t(off & 0xFFC), dword, -1);
            out[i] = uint8_t(dword >> (8 * (off & 3)));
            continue;
        }
        auto page = m_pages.find(a / PAGE_SIZE);
        // Memory without a page reads as 0, and reading does not create the page.
        out[i] = page == m_pages.end() ? 0 : page->second[a % PAGE_SIZE];
    }
    TraceEntry e;
    e.thread = threadNumber();
    e.space = Space::Memory;
    e.reg = uint32_t(address);
    e.value = length;
    e.ok = ok;
    record(e);
    return ok;
}

bool Machine::writePhysical(uint64_t address, const void* buffer, size_t length)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    bool ok = !faultHits(Space::Memory, Access::Write, uint32_t(address), -1, -1, -1);
    uint64_t base = 0, size = 0;
    bool config = mmioConfigRange(base, size);
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    // The step depends on the target: one byte in memory, up to four in the configuration window.
    for (size_t i = 0; ok && i < length;) {
        uint64_t a = address + i;
        if (config && a >= base && a - base < size) {
            uint64_t off = a - base;
            int bus = int(off >> MMIO_BUS_SHIFT), device = int((off >> MMIO_DEVICE_SHIFT) & 0x1F);
            int function = int((off >> MMIO_FUNCTION_SHIFT) & 7);
            uint16_t reg = uint16_t(off & 0xFFC);
            uint32_t dword = 0;
            std::unique_lock<std::recursive_mutex> config = lockConfig(bus, device);
            size_t first = size_t(off & 3);
            // Bytes are grouped by dword so that a register sees one write: 6 bytes from byte
            // offset 2 become a piece of 2 and a piece of 4.
            size_t n = std::min<size_t>(4 - first, length - i);
            // A partial dword is read first so that its other bytes survive. A full one needs no
            // read and so cannot fail on one.
            if (first != 0 || n != 4)
                ok = configRead(bus, device, function, reg, dword, -1);
            for (size_t k = 0; ok && k < n; ++k) {
                uint32_t shift = uint32_t(8 * (first + k));
                dword = (dword & ~(0xFFu << shift)) | (uint32_t(in[i + k]) << shift);
            }
            // A failure ends the loop but undoes nothing: the bytes written before it stay.
            ok = ok && configWrite(bus, device, function, reg, dword, -1);
            i += n;
            continue;
        }
        // The first write to a page creates it filled with zeros, so the bytes around the written
        // ones read as they did before.
        std::vector<uint8_t>& page = m_pages[a / PAGE_SIZE];
        if (page.empty())
            page.assign(PAGE_SIZE, 0);
        page[a % PAGE_SIZE] = in[i];
        ++i;
    }
    TraceEntry e;
    e.thread = threadNumber();
    e.space = Space::Memory;
    e.reg = uint32_t(address);
    e.value = length;
    e.write = true;
    e.ok = ok;
    record(e);
    return ok;
}

bool Machine::findPattern(uint64_t start, uint32_t length, const uint8_t* pattern,
                          uint32_t patternLength, uint32_t step, uint64_t& match)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (patternLength == 0 || step == 0 || patternLength > length || start > ~0ull - length)
        return false; // also a range that would run past the end of the address space
    // Memory without a page reads as zeros and so matches a pattern of zeros, which therefore has
    // to be tried at every position.
    bool allZero = std::all_of(pattern, pattern + patternLength, [](uint8_t b) { return b == 0; });
    std::vector<uint8_t> window(patternLength);
    // The window is put together byte by byte because it may run across pages, and some of them
    // may not exist.
    auto matches = [&](uint64_t at) {
        for (uint32_t i = 0; i < patternLength; ++i) {
            uint64_t a = at + i;
            auto page = m_pages.find(a / PAGE_SIZE);
            window[i] = page == m_pages.end() ? 0 : page->second[a % PAGE_SIZE];
        }
        return std::memcmp(window.data(), pattern, patternLength) == 0;
    };
    // With start 1000h, length 100h and a pattern of 8 bytes, the last position is 1000h + F8h =
    // 10F8h.
    uint64_t end = start + (length - patternLength); // last position at which it fits
    uint64_t at = start;
    while (true) {
        if (!allZero) {
            // Unbacked memory reads as zeros and cannot hold a non-zero pattern: jump to the
            // first position whose window reaches a backed page.
            auto page = m_pages.lower_bound(at / PAGE_SIZE);
            if (page == m_pages.end())
                return false;
            uint64_t pageStart = page->first * PAGE_SIZE;
            // The first window that touches the page begins patternLength - 1 bytes before it: for
            // 4 bytes and a page at 1000h that is FFDh. The test keeps the subtraction from going
            // below 0.
            uint64_t earliest = pageStart >= patternLength - 1 ? pageStart - (patternLength - 1) : 0;
            if (earliest > at) {
                // Rounded up to whole steps, so that positions stay at start plus a multiple of
                // step: from 0 to FFDh in steps of 16 gives k = 4108 / 16 = 256 and the position
                // 1000h.
                uint64_t k = (earliest - at + step - 1) / step;
                // Counted in steps before moving, so that the position neither passes end nor
                // wraps around.
                if (k > (end - at) / step)
                    return false;
                at += k * step;
            }
        }
        if (matches(at)) {
            match = at;
            return true;
        }
        // Comparing the remaining distance avoids adding step first, which could overflow near the
        // top of the address space.
        if (end - at < step)
            return false;
        at += step;
    }
}

// ---- raw register file -------------------------------------------------------------------------------

bool Machine::peekMsr(int cpuIndex, uint32_t msr, uint64_t& value) const
{
    const CpuState* state = cpuState(cpuIndex);
    if (!state)
        return false;
    return state->msrs.get(msr, value);
}

// Gives 0 for a missing register or CPU as well; use the other overload where that must be told
// apart from a stored 0.
uint64_t Machine::peekMsr(int cpuIndex, uint32_t msr) const
{
    uint64_t value = 0;
    peekMsr(cpuIndex, msr, value);
    return value;
}

void Machine::pokeMsr(int cpuIndex, uint32_t msr, uint64_t value)
{
    if (CpuState* state = cpuState(cpuIndex)) {
        state->msrs.set(msr, value);
    }
}

void Machine::removeMsr(int cpuIndex, uint32_t msr)
{
    if (CpuState* state = cpuState(cpuIndex)) {
        state->msrs.erase(msr);
    }
}

bool Machine::peekPci(int bus, int device, int function, uint16_t offset, uint32_t& value) const
{
    if (const NodeState* node = nodeState(bus, device)) {
        uint64_t stored = 0;
        if (!node->regs.get(nodeRegister(function, offset), stored))
            return false;
        value = static_cast<uint32_t>(stored);
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_pci.find(pciKey(bus, device, function, uint16_t(offset & 0xFFC)));
    if (it == m_pci.end())
        return false;
    value = it->second;
    return true;
}

uint32_t Machine::peekNode(int node, int function, uint16_t offset) const
{
    uint32_t value = 0;
    peekPci(0, NODE_DEVICE_BASE + node, function, offset, value);
    return value;
}

void Machine::pokePci(int bus, int device, int function, uint16_t offset, uint32_t value)
{
    if (NodeState* node = nodeState(bus, device)) {
        // Only a function that did not answer becomes strict; a kind set by the profile stays. The
        // exchange is atomic, so pokes from several threads agree on the result.
        int nothing = -1;
        node->kind[function & 7].compare_exchange_strong(nothing, 1);
        node->regs.set(nodeRegister(function, offset), value);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    uint32_t key = functionKey(bus, device, function);
    // Poking a function nobody listed makes it answer from now on. It is not strict unless its
    // device is numbered like a node beyond the last slot.
    if (m_pciStrict.find(key) == m_pciStrict.end())
        m_pciStrict[key] = nodeOf(bus, device) >= 0;
    m_pci[pciKey(bus, device, function, uint16_t(offset & 0xFFC))] = value;
}

void Machine::pokeNode(int node, int function, uint16_t offset, uint32_t value)
{
    pokePci(0, NODE_DEVICE_BASE + node, function, offset, value);
}

// The function keeps its kind, so a register removed from a strict function fails from then on
// unless the model answers for it.
void Machine::removePci(int bus, int device, int function, uint16_t offset)
{
    if (NodeState* node = nodeState(bus, device)) {
        node->regs.erase(nodeRegister(function, offset));
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pci.erase(pciKey(bus, device, function, uint16_t(offset & 0xFFC)));
}

void Machine::setCpuid(int cpuIndex, uint32_t leaf, const CpuidLeaf& value)
{
    if (CpuState* state = cpuState(cpuIndex)) {
        // The leaf lock that cpuid() reads under, so a leaf is replaced as a whole even while
        // other threads read it.
        std::lock_guard<std::mutex> file(state->file);
        state->cpuid[leaf] = value;
    }
}

// Writes the pages directly, past the fault plan, the trace and the configuration window. Bytes
// put at an address inside an open window are stored, but readPhysical answers from the registers
// there.
void Machine::pokeMemory(uint64_t address, const QByteArray& bytes)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int i = 0; i < bytes.size(); ++i) {
        uint64_t a = address + uint64_t(i);
        std::vector<uint8_t>& page = m_pages[a / PAGE_SIZE];
        if (page.empty())
            page.assign(PAGE_SIZE, 0);
        page[a % PAGE_SIZE] = uint8_t(bytes[i]);
    }
}

// The counterpart of pokeMemory: it shows the stored pages, with zeros where there is none, and
// nothing of the configuration window.
QByteArray Machine::peekMemory(uint64_t address, size_t length) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    QByteArray bytes(int(length), '\0');
    for (size_t i = 0; i < length; ++i) {
        uint64_t a = address + i;
        auto page = m_pages.find(a / PAGE_SIZE);
        if (page != m_pages.end())
            bytes[int(i)] = char(page->second[a % PAGE_SIZE]);
    }
    return bytes;
}

// Counts the nodes the profile lists, not the slots in m_nodes, all of which are filled.
int Machine::nodeCount() const
{
    return int(m_profile.nodes.size());
}

// Null brings back the plain register file. Call it while no access runs: MSR and node accesses
// use m_model under their own locks and not under m_lock.
void Machine::setModel(std::unique_ptr<FamilyModel> model)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_model = model ? std::move(model) : std::unique_ptr<FamilyModel>(new PlainModel);
    m_model->attach(*this);
}

// ---- tools-driver device -------------------------------------------------------------------------

bool Machine::driverRequest(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                            uint32_t outLength, uint32_t& returned, const QString& path, uint32_t* error)
{
    DriverRequest logged;
    // Read once, so that switching the log during a request cannot leave an entry half filled.
    const bool logging = m_logRequests.load(std::memory_order_relaxed);
    int cpuIndex = currentCpu();
    if (logging) {
        logged.thread = threadNumber();
        logged.cpu = cpuIndex;
        logged.code = code;
        if (in)
            logged.in = QByteArray(reinterpret_cast<const char*>(in), int(inLength));
    }
    uint32_t err = 0;
    returned = 0;
    bool ok;
    // An injected failure never reaches the device, so returned stays 0 and the output buffer is
    // as the caller passed it, unless a reply filter changes it below.
    if (faultHits(Space::Ioctl, Access::Any, code, cpuIndex, -1, -1)) {
        ok = false;
        err = 31; // ERROR_GEN_FAILURE
    } else {
        ok = m_device->request(code, in, inLength, out, outLength, returned, &err);
    }
    ReplyFilter filter;
    // The flag spares requests the machine's lock while no filter is set. The filter is copied
    // under the lock and called after its release, so it can take its time without holding up
    // other threads.
    if (m_hasReplyFilter.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        filter = m_replyFilter;
    }
    if (filter && out) {
        // The filter gets the whole output buffer, not just the returned bytes. A longer reply is
        // cut to the buffer, and a shorter one leaves the rest as it was.
        QByteArray reply(reinterpret_cast<const char*>(out), int(outLength));
        bool filtered = ok;
        filter(code, reply, filtered);
        std::memcpy(out, reply.constData(), std::min<size_t>(outLength, size_t(reply.size())));
        // A success that the filter turns into a failure needs an error code of its own. A failure
        // turned into a success ends with error 0 below.
        if (ok && !filtered)
            err = 31;
        ok = filtered;
    }
    if (logging) {
        // The reply is logged after the filter has run, so the log holds what the caller received.
        if (out && ok)
            logged.out = QByteArray(reinterpret_cast<const char*>(out), int(outLength));
        logged.succeeded = ok;
        Journal& own = journal();
        std::lock_guard<std::mutex> guard(own.lock);
        // The journal's own copy: copying the caller's string would count references on data
        // that every thread shares.
        if (own.path != path)
            own.path = QString(path.constData(), path.size());
        logged.path = own.path;
        append(own.requests, m_requestLimit, std::move(logged));
    }
    if (error)
        *error = ok ? 0 : err;
    return ok;
}

void Machine::setRequestLogging(bool on)
{
    m_logRequests = on;
}

std::vector<DriverRequest> Machine::requests() const
{
    std::vector<std::pair<uint64_t, DriverRequest>> all;
    // As with the trace, the journals are copied one at a time and then put in stamp order.
    for (Journal* journal : journals()) {
        std::lock_guard<std::mutex> own(journal->lock);
        all.insert(all.end(), journal->requests.begin(), journal->requests.end());
    }
    return merged(all, REQUEST_LIMIT);
}

void Machine::clearRequests()
{
    for (Journal* journal : journals()) {
        std::lock_guard<std::mutex> own(journal->lock);
        journal->requests.clear();
    }
}

int Machine::openDeviceHandles() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_openHandles;
}

int Machine::deviceOpenCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_openCount;
}

std::vector<QString> Machine::openedPaths() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_openedPaths;
}

void Machine::noteDeviceOpened(const QString& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The first counter is the number of handles open now and falls again in noteDeviceClosed; the
    // second is the total and only grows.
    ++m_openHandles;
    ++m_openCount;
    // The oldest paths are dropped at the limit, so the list can be shorter than
    // deviceOpenCount().
    trimHalf(m_openedPaths, REQUEST_LIMIT);
    m_openedPaths.push_back(path);
}

void Machine::noteDeviceClosed()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    --m_openHandles;
}

void Machine::setReplyFilter(ReplyFilter filter)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The flag must be set before the move below, which leaves the parameter in an unspecified
    // state that can no longer be tested.
    m_hasReplyFilter = bool(filter);
    m_replyFilter = std::move(filter);
}

} // namespace sim

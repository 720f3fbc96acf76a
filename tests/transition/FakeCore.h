/*
 * Runs transition code without hardware. FakeSystem builds CPUs, tables, holders, the ordered set
 * and the core transitioners in dependency order, and its cores share one FakeDriver. A transition
 * through that driver is stamped from a shared atomic counter rather than a clock, so events of
 * different threads can be put in order. The driver also keeps the last successful target per APIC
 * ID, which readCurrent copies into the caller's holder. Failure, readability and latency are
 * atomic switches that a test may flip while threads run.
 */
#ifndef VANTREL_TESTS_TRANSITION_FAKECORE_H
#define VANTREL_TESTS_TRANSITION_FAKECORE_H

// In-test stand-ins for the family classes: core P-states described by plain numbers, a
// table of them, and a driver that records every transition with its thread and timing.

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/Messenger.h"
#include "transition/TransitionMessage.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateOrderedSet.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

class FakeCorePState : public CorePState
{
public:
    // The software index is the hardware index less the boosted count: with boosted = 1, hardware
    // 0 becomes -1 and hardware 1 becomes 0. FID and VID are truncated from the numbers, so 2450
    // MHz at 0.745 V gives 24 and 7.
    FakeCorePState(const CPU* cpu, uint32_t mhz, double volts, int hardware, int boosted = 0)
        : m_cpu(cpu), m_cpus{cpu}, m_mhz(mhz), m_volts(volts), m_hardware(hardware),
          m_software(hardware - boosted), m_fid(static_cast<uint8_t>(mhz / 100)), m_vid(static_cast<uint8_t>(volts * 10))
    {
    }
    FakeCorePState* clone() const override { return new FakeCorePState(*this); }
    std::string name() const override { return "P" + std::to_string(m_software); }
    uint32_t frequency() const override { return m_mhz; }
    double voltage() const override { return m_volts; }
    bool operator==(const PState& other) const override
    {
        // The pointer cast yields null for another PState class, which then compares unequal. The
        // indices take no part in equality. Voltages are compared exactly, which works for copies
        // and for values computed by the same formula.
        const FakeCorePState* o = dynamic_cast<const FakeCorePState*>(&other);
        return o && o->m_cpu == m_cpu && o->m_mhz == m_mhz && o->m_volts == m_volts;
    }
    // Orders by frequency alone, so states of equal frequency on two cores are neither less than
    // the other and yet not equal.
    bool operator<(const PState& other) const override { return m_mhz < other.frequency(); }
    bool isEnabled() const override { return true; }
    int softwareIndex() const override { return m_software; }
    int hardwareIndex() const override { return m_hardware; }
    // Follows from the constructor's subtraction: the first `boosted` entries have a negative
    // software index.
    bool isBoosted() const override { return m_software < 0; }
    uint8_t fid() const override { return m_fid; }
    uint8_t vid() const override { return m_vid; }
    const std::vector<const CPU*>& cpus() const override { return m_cpus; }
    uint32_t nbFrequency() const override { return 0; }
    double nbVoltage() const override { return 0.0; }
    const PSSEntry* pssEntry() const override { return nullptr; }
    const XPSSEntry* xpssEntry() const override { return nullptr; }
    const CPU* cpu() const override { return m_cpu; }
    uint8_t did() const override { return 0; }
    void setEnabled(bool) override {}
    // Changes the stored number only; frequency() and voltage() keep their values.
    void setFid(uint8_t fid) override { m_fid = fid; }
    void setVid(uint8_t vid) override { m_vid = vid; }
    void setDid(uint8_t) override {}
    void setHardwareIndex(int index) override { m_hardware = index; }

    // Becomes a copy of another fake's operating point (what readCurrent reports).
    void becomeLike(const FakeCorePState& other)
    {
        // The CPU pointers are left alone, so a holder stays bound to its own core whatever state
        // it takes on.
        m_mhz = other.m_mhz;
        m_volts = other.m_volts;
        m_hardware = other.m_hardware;
        m_software = other.m_software;
        m_fid = other.m_fid;
        m_vid = other.m_vid;
    }

private:
    const CPU* m_cpu;
    std::vector<const CPU*> m_cpus;
    uint32_t m_mhz;
    double m_volts;
    int m_hardware;
    int m_software;
    uint8_t m_fid;
    uint8_t m_vid;
};

class FakeTable : public CorePStateTable
{
public:
    // As the family tables do, the table deletes its P-states.
    ~FakeTable() override
    {
        for (CorePState* pstate : pstates)
            delete pstate;
    }
    uint32_t maxFrequency() const override { return 5000; }
    double maxVoltage() const override { return 1.5; }
    double minVoltage() const override { return 0.5; }
    uint8_t boostStateCount() const override { return 0; }
    bool writeToHardware(Source) override { return true; }
    uint8_t maxVid() const override { return 0; }
    uint8_t minVid() const override { return 127; }
    // The CPU is taken from the first entry, so an empty table has none.
    const CPU* cpu() const override { return pstates.empty() ? nullptr : pstates.front()->cpu(); }
};

// A table of P-states of the given frequencies (MHz, in table order); the first `boosted`
// entries are boosted. Voltage follows frequency so every entry is distinct.
inline FakeTable* makeTable(const CPU* cpu, const std::vector<uint32_t>& mhz, int boosted = 0)
{
    FakeTable* table = new FakeTable;
    // For {3000, 2000} with one boosted entry, the voltages are 0.8 and 0.7 and the software
    // indices -1 and 0. The hardware index is the position in the list.
    for (size_t i = 0; i < mhz.size(); ++i)
        table->pstates.push_back(new FakeCorePState(cpu, mhz[i], 0.5 + mhz[i] / 10000.0, static_cast<int>(i), boosted));
    return table;
}

// One recorded transition: which core, which target, when it began and ended.
struct TransitionEvent
{
    int apicId;
    int hardware;
    uint32_t mhz;
    // Counter ticks, not time: they tell which event came first, but their difference is no
    // duration, since other threads draw ticks in between.
    uint64_t begin;
    uint64_t end;
};

// Records transitions in one ordered log; can fail them and take random time over them.
class FakeDriver : public CorePStateTransitioner
{
public:
    bool transition(const PState& target, bool) override
    {
        // A state of another class is refused before the hook runs and leaves no event.
        const FakeCorePState* fake = dynamic_cast<const FakeCorePState*>(&target);
        if (!fake)
            return false;
        // Runs before the begin tick is drawn, so time spent in the hook lies outside the recorded
        // interval.
        if (m_onTransition)
            m_onTransition();
        TransitionEvent event{fake->cpu()->apicId, fake->hardwareIndex(), fake->frequency(), tick(), 0};
        const int maxMicros = m_maxLatencyMicros.load();
        if (maxMicros > 0) {
            // One generator per thread, seeded from its ID, so concurrent transitions share no
            // random state and need no lock here. A maximum of 50 sleeps 0 to 50 microseconds.
            thread_local std::mt19937 random(std::hash<std::thread::id>()(std::this_thread::get_id()));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (maxMicros + 1)));
        }
        // Drawn before the lock is taken, so waiting for the mutex does not lengthen the interval.
        // Events therefore enter the log in locking order, which can differ from begin order; a
        // check that needs begin order has to sort.
        event.end = tick();
        const bool ok = !m_fail.load();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
            // A failed transition is logged as well, but the core's remembered state stays what it
            // was.
            if (ok) {
                // emplace does not replace an existing key, so the old state has to go first;
                // operator[] would need a default constructor.
                m_current.erase(fake->cpu()->apicId);
                m_current.emplace(fake->cpu()->apicId, *fake);
            }
        }
        return ok;
    }
    bool readCurrent(PState& holder) override
    {
        FakeCorePState* fake = dynamic_cast<FakeCorePState*>(&holder);
        // An unreadable driver fails without touching the holder.
        if (!fake || !m_readable.load())
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_current.find(fake->cpu()->apicId);
        // A core without a successful transition so far keeps the holder's contents, and the read
        // still succeeds.
        if (it != m_current.end())
            fake->becomeLike(it->second);
        return true;
    }
    void refresh() override {}

    std::vector<TransitionEvent> events() const
    {
        // Returns a copy made under the lock, so a test can examine the log while threads go on
        // recording.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    size_t eventCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }
    void setFailing(bool fail) { m_fail = fail; }
    void setReadable(bool readable) { m_readable = readable; }
    void setMaxLatencyMicros(int us) { m_maxLatencyMicros = us; }
    // Runs at the start of every transition, on the transitioning thread; set before runs.
    void setOnTransition(std::function<void()> hook) { m_onTransition = std::move(hook); }

private:
    // fetch_add hands each caller a different number, so no two stamps tie.
    uint64_t tick() { return m_clock.fetch_add(1); }

    // Guards m_events and m_current; the switches and the counter are atomics instead.
    mutable std::mutex m_mutex;
    std::vector<TransitionEvent> m_events;
    std::map<int, FakeCorePState> m_current;
    std::atomic<uint64_t> m_clock{0};
    std::atomic<bool> m_fail{false};
    std::atomic<bool> m_readable{true};
    std::atomic<int> m_maxLatencyMicros{0};
    std::function<void()> m_onTransition;
};

// CPUs with APIC IDs 0..n-1, kept alive for a test.
inline std::vector<std::unique_ptr<CPU>> makeCPUs(int count)
{
    // The CPUs are held by pointer so that their addresses stay put when the vector grows or
    // moves; P-states keep those addresses.
    std::vector<std::unique_ptr<CPU>> cpus;
    for (int i = 0; i < count; ++i) {
        cpus.emplace_back(new CPU);
        cpus.back()->apicId = i;
        cpus.back()->processorIndex = i;
    }
    return cpus;
}

// N cores over fake tables: CPUs, tables, blank holders, the ordered set, a recording
// driver and one CoreTransitioner per core, as the coordinator would build them.
class FakeSystem
{
public:
    FakeSystem(std::initializer_list<std::vector<uint32_t>> tables, int boosted = 0, int sortMode = 0)
        : FakeSystem(std::vector<std::vector<uint32_t>>(tables), boosted, sortMode)
    {
    }
    FakeSystem(const std::vector<std::vector<uint32_t>>& tables, int boosted = 0, int sortMode = 0)
        : m_cpus(makeCPUs(static_cast<int>(tables.size())))
    {
        for (size_t i = 0; i < tables.size(); ++i) {
            m_tables.push_back(makeTable(m_cpus[i].get(), tables[i], boosted));
            // A blank holder has hardware and software index -1, so it counts as boosted until a
            // read fills it.
            m_holders.emplace_back(new FakeCorePState(m_cpus[i].get(), 0, 0.0, -1));
        }
        // Needs the filled tables, and each core's init needs the set, hence the two loops.
        m_set.reset(new PStateOrderedSet(m_tables, sortMode));
        for (size_t i = 0; i < tables.size(); ++i) {
            m_cores.push_back(new CoreTransitioner(&m_driver));
            m_cores.back()->init(m_holders[i].get(), m_tables[i], m_set.get());
        }
    }
    // A copy would delete the same core transitioners twice.
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;
    ~FakeSystem()
    {
        // The body runs before the members are destroyed, so the driver, set and holders still
        // exist while the cores go.
        for (CoreTransitioner* core : m_cores)
            delete core;
    }

    CoreTransitioner& core(int i) { return *m_cores.at(static_cast<size_t>(i)); }
    std::vector<CoreTransitioner*>& cores() { return m_cores; }
    // at() throws on an index outside the table; a negative one converts to a huge number and
    // throws too.
    CorePState* entry(int core, int index) { return m_tables.at(static_cast<size_t>(core))->pstates.at(static_cast<size_t>(index)); }
    FakeDriver& driver() { return m_driver; }
    PStateOrderedSet& orderedSet() { return *m_set; }

private:
    // Declared first and so destroyed last, after the holders that point to these CPUs.
    std::vector<std::unique_ptr<CPU>> m_cpus;
    CorePStateTable::CorePStateTableList m_tables;
    std::vector<std::unique_ptr<FakeCorePState>> m_holders;
    std::unique_ptr<PStateOrderedSet> m_set;
    FakeDriver m_driver;
    std::vector<CoreTransitioner*> m_cores;
};

// Collects what a worker thread sends.
class RecordingMessenger : public Messenger<TransitionMessage>
{
public:
    void send(const TransitionMessage& message) override
    {
        // send runs on worker threads while the test may be calling messages().
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(message);
    }
    std::vector<TransitionMessage> messages() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }

private:
    mutable std::mutex m_lock;
    std::vector<TransitionMessage> m_messages;
};

// Waits, bounded, until the condition holds; false when it never did.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so even a timeout of 0 tests it once. It runs
    // on the calling thread and must do its own locking for shared data.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#endif

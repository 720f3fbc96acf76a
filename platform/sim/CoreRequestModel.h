#ifndef PLATFORM_SIM_COREREQUESTMODEL_H
#define PLATFORM_SIM_COREREQUESTMODEL_H

#include "platform/sim/CoreCounters.h"
#include "platform/sim/FamilyModel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>

namespace sim {

struct Profile;
class PStateModel;

// Core P-state requests of the families with P-state registers, as the Vesk model has them.
// A request through C001_0062 (software numbering) or C001_0070 (the family's COF/VID fields
// and a hardware number in [18:16]) becomes pending and settles after a number of status
// reads (C001_0063, C001_0071) or after a time, whichever comes first, or never, or on
// another state. Software P-state n settles on hardware n + the boosted count, at most
// D18F3xDC[10:8] (the boosted count is that of the CPU's node); software 0 settles on
// hardware 0 when the family model's boost rule says so. Settled, C001_0063 holds the software number and C001_0071 (and C001_0070) the fields
// and hardware number of the new state. APERF and MPERF count with real time where the CPU
// has them: MPERF at the frequency of software P0, APERF at that of the current state.
//
// Each CPU's state is made in attach and changed only under that CPU's lock; the random
// generator has a lock of its own; the controls are atomics. The counters are also read
// without the CPU's lock (readWhileBusy): their fields are atomics, changed under a sequence
// number so that such a reader gets the fields of one change.
//
// Behaviour keys: "settleReads" (2), "settleReadsMax", "settleMicroseconds" (2000),
// "neverSettle" (false), "seed" (1).
class CoreRequestModel
{
public:
    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_0070 = 0xC0010070u;
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;

    explicit CoreRequestModel(const Profile& profile);

    void attach(Machine& machine, PStateModel& model);
    Hook readMsr(Machine& machine, PStateModel& model, int cpu, uint32_t msr, uint64_t& value);
    // A read while another thread is in an access of the CPU (FamilyModel::readWhileBusy).
    bool readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok);
    Hook writeMsr(Machine& machine, PStateModel& model, int cpu, uint32_t msr, uint64_t value);

    // Test controls; they apply to the next request.
    void setSettleReads(int reads, int readsMax = -1);
    void setSettleMicroseconds(int64_t us);
    void setNeverSettle(bool never);
    // Settle on this hardware P-state number instead of the one requested (-1: off).
    void setWrongState(int hardwareNumber);
    // Requests made so far (both request registers).
    uint64_t requestCount() const;

private:
    using Clock = std::chrono::steady_clock;

    struct CoreState
    {
        bool pending = false;
        bool never = false;
        int readsLeft = 0;
        Clock::time_point deadline;
        uint64_t fields = 0;  // status fields of the new state
        int hardware = 0;     // its hardware number
        CoreCounters counters;
        bool hasCounters = false;
        std::atomic<uint64_t> requests{0};
    };

    CoreState* core(int cpu);
    void request(Machine& machine, PStateModel& model, int cpu, uint64_t fields, int hardware);
    void settle(Machine& machine, PStateModel& model, int cpu);
    void settleIfDue(Machine& machine, PStateModel& model, int cpu, bool statusRead);

    std::map<int, CoreState> m_cores; // filled by attach; each entry belongs to its CPU's lock
    std::mutex m_randomLock;
    std::mt19937 m_random{1};
    std::atomic<int> m_settleReads{2};
    std::atomic<int> m_settleReadsMax{-1};
    std::atomic<int64_t> m_settleMicroseconds{2000};
    std::atomic<bool> m_never{false};
    std::atomic<int> m_wrongState{-1};
};

} // namespace sim

#endif

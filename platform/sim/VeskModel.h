#ifndef PLATFORM_SIM_VESKMODEL_H
#define PLATFORM_SIM_VESKMODEL_H

#include "platform/sim/BoostRegisterModel.h"
#include "platform/sim/CoreCounters.h"
#include "platform/sim/FamilyModel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace sim {

// Vesk (family 10h) P-state behaviour. A request through C001_0062 (software numbering) or
// C001_0070 (COF/VID fields and a hardware number) becomes pending and settles after a
// number of status reads (C001_0063, C001_0071) or after a time, whichever comes first, or
// never (a fault). Settled, C001_0063 holds the software number and C001_0071 the fields and
// hardware number of the new state. A request for software P-state n goes to hardware
// n + the boosted count of the CPU's own node (D18F4x15C[2]), never above that node's
// D18F3xDC[10:8] PstateMaxVal; software P-state 0 goes to the boosted state when the
// processor has one and boost is on (D18F4x15C[1:0] BoostSrc not 0, C001_0015[25] CpbDis
// clear). APERF and MPERF count with real time: MPERF at the frequency
// of software P-state 0, APERF at that of the current state.
//
// Profile "behaviour" keys: "settleReads" (default 2), "settleReadsMax" (a random count in
// [settleReads, settleReadsMax] per request), "settleMicroseconds" (default 2000),
// "neverSettle" (false), "startPState" (software number, default 0), "seed" (1).
class VeskModel : public FamilyModel
{
public:
    static constexpr uint32_t MSR_C001_0015 = 0xC0010015u;  // HWCR, CpbDis in [25]
    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_0070 = 0xC0010070u;
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr uint16_t D18F3xDC = 0xDC;
    static constexpr uint16_t D18F4x15C = 0x15C;

    VeskModel() = default;
    explicit VeskModel(const Profile& profile);

    void attach(Machine& machine) override;
    Hook readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value) override;
    bool readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok) override;
    Hook writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Test controls; they apply to the next request.
    void setSettleReads(int reads, int readsMax = -1);
    void setSettleMicroseconds(int64_t us);
    void setNeverSettle(bool never);
    // Settle on this hardware P-state number instead of the one requested (-1: off).
    void setWrongState(int hardwareNumber);
    // Requests made so far (both request registers), for tests.
    uint64_t requestCount() const;

    // Frequency in MHz of the COF fields of a P-state or COF/VID status value.
    static uint32_t frequencyOf(uint64_t fields);

private:
    using Clock = std::chrono::steady_clock;

    struct Pending
    {
        bool active = false;
        int readsLeft = 0;
        Clock::time_point deadline;
        bool never = false;
        uint64_t fields = 0;   // COF/VID fields of the new state
        int hardware = 0;      // its hardware number
    };

    // Each core's state on cache lines of its own: the workers write it on every request.
    struct alignas(64) CoreState
    {
        Pending pending;
        CoreCounters counters;
        std::atomic<uint64_t> requests{0}; // counted per CPU: one counter would be shared by all
    };

    CoreState* core(int cpu);
    int boostedCount(Machine& machine, int cpu) const;
    bool boostOn(Machine& machine, int cpu) const;
    int pstateMaximum(Machine& machine, int cpu) const;
    void request(Machine& machine, int cpu, uint64_t fields, int hardware);
    void settle(Machine& machine, int cpu);
    void settleIfExpired(Machine& machine, int cpu);
    void statusRead(Machine& machine, int cpu);
    void applyState(Machine& machine, int cpu, uint64_t fields, int hardware);

    std::vector<std::unique_ptr<CoreState>> m_cores; // by CPU, filled by attach; each entry belongs to its CPU's lock
    std::mutex m_randomLock;
    std::mt19937 m_random{1};
    std::atomic<int> m_settleReads{2};
    std::atomic<int> m_settleReadsMax{-1};
    std::atomic<int64_t> m_settleMicroseconds{2000};
    std::atomic<bool> m_never{false};
    std::atomic<int> m_wrongState{-1};
    int m_startPState = 0;
    BoostRegisterModel m_boost;
};

} // namespace sim

#endif

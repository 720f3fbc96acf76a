#ifndef PLATFORM_SIM_NBPSTATEREQUESTPART_H
#define PLATFORM_SIM_NBPSTATEREQUESTPART_H

#include "platform/sim/FamilyModelPart.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>

namespace sim {

// NB P-state requests of the models "sorn", "pirk" and "mure" (Cadi's NB P-states never move,
// so "cadi" has no part):
// - Sorn and Pirk: a D18F6x90 write with bit 28 set asks for the NB P-state in bit 29;
//   settled, D18F6x98[2] holds that bit.
// - Mure: every D18F5x170 write asks for the high active index [7:6] when bit 14 is set, for
//   the low one [4:3] when it is clear; settled, D18F5x174 holds the index in [20:19] and
//   that state's FID [8:3], DID [9] and VID ([18:12] and [23]) from D18F5x160 + 4 * index.
// A request settles after a number of status reads (D18F6x98, D18F5x174 of its node) or
// after a time, whichever comes first, or never. Behaviour keys, shared with the core
// requests: "settleReads" (2), "settleReadsMax", "settleMicroseconds" (2000),
// "neverSettle" (false), "seed" (1); and "nbWrongState" (false): settle on the other state.
class NBPStateRequestPart : public FamilyModelPart
{
public:
    static constexpr int FUNCTION5 = 5;
    static constexpr int FUNCTION6 = 6;
    static constexpr uint16_t D18F6x90 = 0x90;
    static constexpr uint16_t D18F6x98 = 0x98;
    static constexpr uint16_t D18F5x160 = 0x160;
    static constexpr uint16_t D18F5x170 = 0x170;
    static constexpr uint16_t D18F5x174 = 0x174;

    enum Kind { SornPirk, Mure };

    NBPStateRequestPart(Kind kind, const Profile& profile);

    void attach(Machine& machine) override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // Test controls; they apply to the next request.
    void setSettleReads(int reads, int readsMax = -1);
    void setSettleMicroseconds(int64_t us);
    void setNeverSettle(bool never);
    void setWrongState(bool wrong);
    // Requests made and status reads seen so far.
    uint64_t requestCount() const { return m_requests.load(); }
    uint64_t statusReads() const { return m_statusReads.load(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Pending
    {
        bool active = false;
        bool never = false;
        int readsLeft = 0;
        Clock::time_point deadline;
        int target = 0; // SornPirk: the NBP1 bit; Mure: the index
    };

    bool isStatus(int function, uint16_t offset) const;
    void request(Machine& machine, int node, int target, int other);
    void settleExpired(Machine& machine, int node);
    void settle(Machine& machine, int node);
    void settleMure(Machine& machine, int node, int index);
    Pending* pendingOf(int node);

    Kind m_kind;
    // By node, made in attach: each entry belongs to its node's lock, and no hook inserts.
    std::map<int, Pending> m_pending;
    std::mutex m_randomLock; // the generator is shared by every node
    std::mt19937 m_random{1};
    std::atomic<int> m_settleReads{2};
    std::atomic<int> m_settleReadsMax{-1};
    std::atomic<int64_t> m_settleMicroseconds{2000};
    std::atomic<bool> m_never{false};
    std::atomic<bool> m_wrong{false};
    std::atomic<uint64_t> m_requests{0};
    std::atomic<uint64_t> m_statusReads{0};
};

} // namespace sim

#endif

/*
 * Simulates a northbridge state switch that takes time: a configuration write starts it, and the
 * node's status register shows the outcome later. writePci decodes the target and hands it to
 * request, which fills that node's pending record; settle moves the target into the status
 * register once enough status reads are counted or a deadline has passed. No timer runs, so an
 * overdue switch lands on the node's next hooked configuration access. attach must run first,
 * because a request for a node without a record is dropped.
 */
#include "platform/sim/NBPStateRequestPart.h"

#include "platform/sim/Machine.h"

#include <algorithm>
#include "platform/sim/Profile.h"

#include <QJsonObject>
#include <QJsonValue>

namespace sim {

namespace {

constexpr uint32_t D18F6x90_REQUEST_INDEX_BIT = 29;
constexpr uint32_t D18F6x90_REQUEST_BIT = 28;
constexpr uint32_t D18F6x98_NBP1_CURRENT_BIT = 2;
constexpr uint32_t D18F5x170_LOW_INDEX_SHIFT = 3;
constexpr uint32_t D18F5x170_HIGH_INDEX_SHIFT = 6;
constexpr uint32_t D18F5x170_SWITCH_HIGH_BIT = 14;
constexpr uint32_t INDEX_MASK = 3;
// D18F5x160 + 4i: FID [6:1], DID [7], VID [16:10] and [21]; D18F5x174: FID [8:3], DID [9],
// VID [18:12] and [23], index [20:19].
constexpr uint32_t STATE_FID_SHIFT = 1;
constexpr uint32_t STATE_DID_BIT = 7;
constexpr uint32_t STATE_VID_SHIFT = 10;
constexpr uint32_t STATE_VID_LOW_BIT = 21;
constexpr uint32_t STATUS_FID_SHIFT = 3;
constexpr uint32_t STATUS_DID_BIT = 9;
constexpr uint32_t STATUS_VID_SHIFT = 12;
constexpr uint32_t STATUS_VID_LOW_BIT = 23;
constexpr uint32_t STATUS_INDEX_SHIFT = 19;
constexpr uint32_t FID_MASK = 0x3F;
constexpr uint32_t VID_MASK = 0x7F;
// The status bits a settle replaces, 0x9FF3F8 in all; the others keep their value.
constexpr uint32_t STATUS_FIELDS = (FID_MASK << STATUS_FID_SHIFT) | (1u << STATUS_DID_BIT)
                                   | (VID_MASK << STATUS_VID_SHIFT) | (INDEX_MASK << STATUS_INDEX_SHIFT)
                                   | (1u << STATUS_VID_LOW_BIT);

// A missing key, a value that is not a number and a fraction such as 2.5 all yield the fallback.
int intKey(const QJsonObject& object, const char* key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

uint32_t bit(uint32_t value, uint32_t position)
{
    return (value >> position) & 1;
}

std::unique_ptr<FamilyModelPart> makePart(NBPStateRequestPart::Kind kind, const Profile& profile)
{
    return std::unique_ptr<FamilyModelPart>(new NBPStateRequestPart(kind, profile));
}

} // namespace

static FamilyModelPartRegistration sornPirkRegistration(
    "nb-pstates-sornpirk", {"sorn", "pirk"},
    [](const Profile& profile) { return makePart(NBPStateRequestPart::SornPirk, profile); });
static FamilyModelPartRegistration mureRegistration(
    "nb-pstates-mure", {"mure"},
    [](const Profile& profile) { return makePart(NBPStateRequestPart::Mure, profile); });

NBPStateRequestPart::NBPStateRequestPart(Kind kind, const Profile& profile)
    : m_kind(kind)
{
    const QJsonObject& b = profile.behaviour;
    m_settleReads = intKey(b, "settleReads", 2);
    // A maximum not above settleReads, like this default, turns the random range off and leaves a
    // fixed count.
    m_settleReadsMax = intKey(b, "settleReadsMax", -1);
    m_settleMicroseconds = intKey(b, "settleMicroseconds", 2000);
    m_never = b.value(QLatin1String("neverSettle")).toBool(false);
    m_wrong = b.value(QLatin1String("nbWrongState")).toBool(false);
    m_random.seed(uint32_t(intKey(b, "seed", 1)));
}

// The hooks look records up without inserting, so different nodes can use the map at once, each
// under its own node lock. Node 0 gets a record even when the node count is 0.
void NBPStateRequestPart::attach(Machine& machine)
{
    for (int node = 0; node < std::max(machine.nodeCount(), 1); ++node)
        m_pending[node];
}

NBPStateRequestPart::Pending* NBPStateRequestPart::pendingOf(int node)
{
    const auto it = m_pending.find(node);
    return it == m_pending.end() ? nullptr : &it->second;
}

void NBPStateRequestPart::setSettleReads(int reads, int readsMax)
{
    m_settleReads = reads;
    m_settleReadsMax = readsMax;
}

void NBPStateRequestPart::setSettleMicroseconds(int64_t us) { m_settleMicroseconds = us; }
void NBPStateRequestPart::setNeverSettle(bool never) { m_never = never; }
void NBPStateRequestPart::setWrongState(bool wrong) { m_wrong = wrong; }

bool NBPStateRequestPart::isStatus(int function, uint16_t offset) const
{
    return m_kind == SornPirk ? function == FUNCTION6 && offset == D18F6x98
                              : function == FUNCTION5 && offset == D18F5x174;
}

Hook NBPStateRequestPart::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t&)
{
    settleExpired(machine, node);
    if (!isStatus(function, offset))
        return Hook::Default;
    ++m_statusReads;
    Pending* pending = pendingOf(node);
    // With settleReads at 2, the first status read lowers the count to 1 and still shows the old
    // state; the second reaches 0 and settles first, so it already returns the new one.
    if (pending && pending->active && !pending->never && --pending->readsLeft <= 0)
        settle(machine, node);
    // The register file serves the (possibly just settled) status.
    return Hook::Default;
}

Hook NBPStateRequestPart::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    // An overdue switch must reach the status register before a new request overwrites its record,
    // or its result would never show. One still within its deadline is simply replaced.
    settleExpired(machine, node);
    if (m_kind == SornPirk && function == FUNCTION6 && offset == D18F6x90 && bit(value, D18F6x90_REQUEST_BIT)) {
        const int target = int(bit(value, D18F6x90_REQUEST_INDEX_BIT));
        request(machine, node, target, 1 - target);
    } else if (m_kind == Mure && function == FUNCTION5 && offset == D18F5x170) {
        // Writing 0x4088 gives high 2 and low 1; bit 14 is set, so the target is 2 and the
        // wrong-state alternative 1.
        const int high = int((value >> D18F5x170_HIGH_INDEX_SHIFT) & INDEX_MASK);
        const int low = int((value >> D18F5x170_LOW_INDEX_SHIFT) & INDEX_MASK);
        const bool toHigh = bit(value, D18F5x170_SWITCH_HIGH_BIT);
        request(machine, node, toHigh ? high : low, toHigh ? low : high);
    }
    return Hook::Default;
}

// The settings are copied into the record here, so changing one later affects only the next
// request.
void NBPStateRequestPart::request(Machine& machine, int node, int target, int other)
{
    Pending* found = pendingOf(node);
    if (!found)
        return;
    ++m_requests;
    Pending& pending = *found;
    pending.active = true;
    pending.never = m_never.load();
    pending.target = m_wrong.load() ? other : target;
    const int low = m_settleReads.load();
    const int high = m_settleReadsMax.load();
    pending.readsLeft = low;
    if (high > low) {
        // All nodes share the generator, and their hooks hold different node locks, so it needs a
        // lock of its own.
        std::lock_guard<std::mutex> guard(m_randomLock);
        pending.readsLeft = std::uniform_int_distribution<int>(low, high)(m_random);
    }
    pending.deadline = Clock::now() + std::chrono::microseconds(m_settleMicroseconds.load());
    // A count of zero or less settles within the requesting write itself.
    if (pending.readsLeft <= 0 && !pending.never)
        settle(machine, node);
}

void NBPStateRequestPart::settleExpired(Machine& machine, int node)
{
    const Pending* pending = pendingOf(node);
    if (pending && pending->active && !pending->never && Clock::now() >= pending->deadline)
        settle(machine, node);
}

// The node must have a record, which both hooks and request check first. Peek and poke bypass the
// hooks, so settling does not re-enter them.
void NBPStateRequestPart::settle(Machine& machine, int node)
{
    Pending& pending = *pendingOf(node);
    pending.active = false;
    if (m_kind == Mure) {
        settleMure(machine, node, pending.target);
        return;
    }
    const uint32_t status = machine.peekNode(node, FUNCTION6, D18F6x98);
    const uint32_t mask = 1u << D18F6x98_NBP1_CURRENT_BIT;
    machine.pokeNode(node, FUNCTION6, D18F6x98, (status & ~mask) | (uint32_t(pending.target) << D18F6x98_NBP1_CURRENT_BIT));
}

// Repacks the state register's fields at the status register's positions. For index 2 and a state
// of 0x890, FID 8, DID 1 and VID 2 become 0x40, 0x200 and 0x2000, and the index adds 0x100000,
// giving 0x102240.
void NBPStateRequestPart::settleMure(Machine& machine, int node, int index)
{
    const uint32_t state = machine.peekNode(node, FUNCTION5, uint16_t(D18F5x160 + 4 * index));
    const uint32_t status = machine.peekNode(node, FUNCTION5, D18F5x174);
    const uint32_t fields = (((state >> STATE_FID_SHIFT) & FID_MASK) << STATUS_FID_SHIFT)
                            | (bit(state, STATE_DID_BIT) << STATUS_DID_BIT)
                            | (((state >> STATE_VID_SHIFT) & VID_MASK) << STATUS_VID_SHIFT)
                            | (bit(state, STATE_VID_LOW_BIT) << STATUS_VID_LOW_BIT)
                            | (uint32_t(index) << STATUS_INDEX_SHIFT);
    machine.pokeNode(node, FUNCTION5, D18F5x174, (status & ~STATUS_FIELDS) | fields);
}

} // namespace sim

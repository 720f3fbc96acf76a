/*
 * Moves a core to a target P-state through MSR writes, then polls a status register until the
 * target shows. transition() checks the preconditions and picks a request path by the stored
 * source; virtual hooks supply the register fields and the points where families differ. The
 * COFVID path calls readCurrent() to learn the direction of the change, so both rely on the same
 * source and boosted count. Read-modify-writes of node registers are made under that node's lock.
 */
#include "transition/CorePStateTransitionerBase.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/NodeRegisterLock.h"

#include <memory>
#include <mutex>

namespace {
uint64_t pstateNumberAt16(uint64_t value)
{
    return (value >> CorePStateTransitionerBase::CURPSTATE_SHIFT) & CorePStateTransitionerBase::PSTATE_NUMBER_MASK;
}
} // namespace

CorePStateTransitionerBase::CorePStateTransitionerBase(SystemAccessor* accessor, int source)
    : m_accessor(accessor), m_source(source)
{
}

// Stored as given: an unserved source shows as failing transitions, not as a changed setting.
void CorePStateTransitionerBase::setTransitionSource(int source)
{
    m_source = source;
}

uint8_t CorePStateTransitionerBase::boostedCount() const
{
    return m_boostedCount;
}

bool CorePStateTransitionerBase::servesSource(int source) const
{
    return source == PStateControl || source == COFVID || source == BoostAware;
}

bool CorePStateTransitionerBase::prepareHolder(CorePState&)
{
    return true;
}

uint8_t CorePStateTransitionerBase::limitDevice(const CPU* cpu) const
{
    return nodeDevice(cpu);
}

bool CorePStateTransitionerBase::raisesLimitFirst() const
{
    return false;
}

bool CorePStateTransitionerBase::failsEarlyOnBoost() const
{
    return false;
}

void CorePStateTransitionerBase::beforeBoostAwareRequest(const CorePState&)
{
}

uint8_t CorePStateTransitionerBase::nodeDevice(const CPU* cpu)
{
    return NodeRegisterLock::deviceOf(cpu);
}

uint64_t CorePStateTransitionerBase::withPStateNumber(uint64_t value, uint64_t number)
{
    // Bits outside [18:16] survive: value 0x20005 with number 3 gives 0x30005, and a number above
    // 7 loses its upper bits instead of spilling into neighbouring fields.
    const uint64_t mask = PSTATE_NUMBER_MASK << CURPSTATE_SHIFT;
    return (value & ~mask) | ((number & PSTATE_NUMBER_MASK) << CURPSTATE_SHIFT);
}

bool CorePStateTransitionerBase::readMsr(MSR* msr, uint32_t reg, uint64_t& value) const
{
    uint32_t high = 0;
    uint32_t low = 0;
    value = 0;
    if (!msr->read(reg, high, low, 0, 0, false))
        return false;
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool CorePStateTransitionerBase::writeMsr(MSR* msr, uint32_t reg, uint64_t value) const
{
    return msr->write(reg, static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value), 0, 0, false);
}

bool CorePStateTransitionerBase::readNodeRegister(uint8_t device, uint8_t function, uint8_t offset,
                                                  uint32_t& value) const
{
    value = 0;
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    return pci && pci->read(NB_BUS, device, function, offset, value);
}

bool CorePStateTransitionerBase::readExtBoostControl(uint32_t& value) const
{
    value = 0;
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    return pci && pci->readExt32(PCI_SEGMENT, NB_BUS, NB_DEVICE_BASE, NB_FUNCTION4, D18F4x15C, value);
}

// The register is shared by every core of the node and each core's worker thread changes
// its own bits: the read and the write are one step under the node's register lock.
bool CorePStateTransitionerBase::setBoostControlBit(unsigned bit, bool on)
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (!pci)
        return false;
    // Taken before the read: two cores changing their own bits at once could otherwise each write
    // back a value lacking the other's change. The mutex is not recursive, so the caller must not
    // hold it already.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(NB_DEVICE_BASE));
    uint32_t value = 0;
    if (!pci->readExt32(PCI_SEGMENT, NB_BUS, NB_DEVICE_BASE, NB_FUNCTION4, D18F4x15C, value))
        return false;
    const uint32_t mask = 1u << (bit % 32u);
    value = on ? (value | mask) : (value & ~mask);
    return pci->writeExt32(PCI_SEGMENT, NB_BUS, NB_DEVICE_BASE, NB_FUNCTION4, D18F4x15C, value);
}

// The test returns 1 when the target is reached, -1 to give up at once and 0 to read again. A
// failed read uses up one of the MAX_STATUS_READS attempts without a verdict, so the loop ends
// even if no read succeeds, and running out counts as failure.
template <typename Test>
bool CorePStateTransitionerBase::confirm(MSR* msr, uint32_t status, Test test) const
{
    for (int read = 0; read < MAX_STATUS_READS; ++read) {
        uint64_t value = 0;
        if (!readMsr(msr, status, value))
            continue;
        const int verdict = test(value);
        if (verdict != 0)
            return verdict > 0;
    }
    return false;
}

bool CorePStateTransitionerBase::transition(const PState& target, bool)
{
    const CorePState* pstate = familyPState(target);
    // All of these are refused before any register is written. An unread boosted count blocks the
    // three paths alike, because state numbers are offset by it.
    if (!pstate || !m_accessor || !servesSource(m_source) || !m_boostedCountRead)
        return false;
    MSR* msr = m_accessor->msr(pstate->cpu());
    if (!msr)
        return false;
    switch (m_source) {
    case PStateControl:
        return transitionPStateControl(msr, *pstate);
    case BoostAware:
        return transitionBoostAware(msr, *pstate);
    case COFVID:
        return transitionCOFVID(msr, *pstate);
    default:
        return false;
    }
}

// A boosted target is requested as software P-state 0, the number the processor boosts from.
static uint64_t requestNumber(const CorePState& target)
{
    return target.isBoosted() ? 0 : (static_cast<uint64_t>(target.softwareIndex()) & CorePStateTransitionerBase::PSTATE_NUMBER_MASK);
}

bool CorePStateTransitionerBase::transitionPStateControl(MSR* msr, const CorePState& target)
{
    if (!writeMsr(msr, MSR_C001_0062, requestNumber(target)))
        return false;
    const int software = target.softwareIndex();
    // With a negative software index no status matches, so the request ends in failure after the
    // last read.
    return confirm(msr, MSR_C001_0063, [software](uint64_t status) {
        return software >= 0 && (status & PSTATE_NUMBER_MASK) == static_cast<uint64_t>(software) ? 1 : 0;
    });
}

// The early failure for P0 counts only a boosted state the core has moved to: until the
// request settles, the status still shows the state the core is leaving, which may itself be
// boosted. Without a status read before the request there is no early failure.
bool CorePStateTransitionerBase::transitionBoostAware(MSR* msr, const CorePState& target)
{
    beforeBoostAwareRequest(target);
    bool earlyFailure = failsEarlyOnBoost() && target.softwareIndex() == 0;
    uint64_t before = 0;
    // The number must be taken before the write, since afterwards the state being left can no
    // longer be told from a newly entered boosted one.
    if (earlyFailure && !readMsr(msr, MSR_C001_0071, before))
        earlyFailure = false;
    const int leaving = static_cast<int>(pstateNumberAt16(before));
    if (!writeMsr(msr, MSR_C001_0062, requestNumber(target)))
        return false;
    const int hardware = target.hardwareIndex();
    return confirm(msr, MSR_C001_0071, [hardware, earlyFailure, leaving](uint64_t status) {
        const int reported = static_cast<int>(pstateNumberAt16(status));
        if (hardware >= 0 && reported == hardware)
            return 1;
        // With two boosted states P0 is hardware number 2. A core leaving 3 that reports 1 has
        // gone into boost and fails at once; a core leaving 1 that still reports 1 is polled
        // further.
        return earlyFailure && reported != leaving && hardware > reported ? -1 : 0;
    });
}

// Lifts the P-state maximum value (D18F3xDC[10:8]) to B + 1 when it equals B, as one
// read-modify-write under the node's register lock. False, with nothing written, when the
// read fails.
bool CorePStateTransitionerBase::raiseLimit(uint8_t device, uint32_t boosted)
{
    PCI* pci = m_accessor->pci();
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    // The limit is read again under the lock because another core of the node may have raised it
    // since the caller looked; in that case nothing is written and the raise counts as done.
    uint32_t dc = 0;
    if (!pci || !pci->read(NB_BUS, device, NB_FUNCTION3, D18F3xDC, dc))
        return false;
    if (((dc >> PSTATEMAXVAL_SHIFT) & PSTATE_NUMBER_MASK) != boosted)
        return true;
    const uint32_t mask = static_cast<uint32_t>(PSTATE_NUMBER_MASK << PSTATEMAXVAL_SHIFT);
    dc = (dc & ~mask) | (((boosted + 1) & PSTATE_NUMBER_MASK) << PSTATEMAXVAL_SHIFT);
    return pci->write(NB_BUS, device, NB_FUNCTION3, D18F3xDC, dc);
}

// The P-state number written with the fields is always one away from the number the core
// reports, on the side of the frequency change; at the table's edges an intermediate
// request first moves the number inside the range.
bool CorePStateTransitionerBase::transitionCOFVID(MSR* msr, const CorePState& target)
{
    const uint8_t device = limitDevice(target.cpu());
    uint32_t dc = 0;
    uint64_t status = 0;
    if (!readNodeRegister(device, NB_FUNCTION3, D18F3xDC, dc) || !readMsr(msr, MSR_C001_0071, status))
        return false;
    std::unique_ptr<CorePState> current(target.clone());
    if (!readCurrent(*current))
        return false;
    const bool lower = *current < target;
    const bool higher = *current > target;
    if (target.isBoosted() && lower)
        return false;

    const uint64_t boosted = boostedCount();
    uint64_t maximum = (dc >> PSTATEMAXVAL_SHIFT) & PSTATE_NUMBER_MASK;
    // While the limit equals B there is no number above B to step through; these families make
    // room now, whatever the direction of the change.
    if (raisesLimitFirst() && maximum == boosted) {
        if (!raiseLimit(device, static_cast<uint32_t>(boosted)))
            return false;
        maximum = (boosted + 1) & PSTATE_NUMBER_MASK;
    }
    uint64_t number = pstateNumberAt16(status);
    // A rise ends one number lower and a drop one number higher, so a rise must start above B and
    // a drop below the maximum. With B = 2 and a maximum of 2, the limit becomes 3: a rise from 2
    // goes through 3 and ends at 2, a drop from 2 ends at 3.
    if ((lower && number <= boosted) || (higher && number == maximum)) {
        if (!raisesLimitFirst() && maximum == boosted) {
            if (!raiseLimit(device, static_cast<uint32_t>(boosted)))
                return false;
            maximum = (boosted + 1) & PSTATE_NUMBER_MASK;
        }
        number = lower ? ((boosted + 1) & PSTATE_NUMBER_MASK) : ((maximum - 1) & PSTATE_NUMBER_MASK);
        // The status value goes back with only its number changed, so this step asks for no new
        // frequency or voltage.
        if (!writeMsr(msr, MSR_C001_0070, withPStateNumber(status, number)))
            return false;
    }
    const uint64_t fields = cofvidFields(target) & cofvidFieldsMask();
    uint64_t finalNumber = number;
    if (lower) {
        finalNumber = (number - 1) & PSTATE_NUMBER_MASK;
    } else if (higher) {
        finalNumber = (number + 1) & PSTATE_NUMBER_MASK;
    } else if (raisesLimitFirst()) {
        // The state the core is in is requested as a step to its neighbour and back.
        const uint64_t neighbour = number == boosted ? number + 1 : number - 1;
        // With B = 2, number 2 goes to 3 and back, and number 3 goes to 2 and back.
        if (!writeMsr(msr, MSR_C001_0070, withPStateNumber(fields, neighbour)))
            return false;
    }
    const uint64_t request = withPStateNumber(fields, finalNumber);
    if (!writeMsr(msr, MSR_C001_0070, request))
        return false;
    // Status bits outside the family's fields and the number are left out of the comparison; they
    // may differ without the transition having failed.
    const uint64_t compared = cofvidFieldsMask() | (PSTATE_NUMBER_MASK << CURPSTATE_SHIFT);
    return confirm(msr, MSR_C001_0071, [request, compared](uint64_t value) {
        return (value & compared) == (request & compared) ? 1 : 0;
    });
}

// Fills the holder only when every read it needs succeeded.
bool CorePStateTransitionerBase::readCurrent(PState& holder)
{
    const CorePState* own = familyPState(holder);
    if (!own || !m_accessor)
        return false;
    CorePState& pstate = const_cast<CorePState&>(*own);
    if (!prepareHolder(pstate))
        return false;
    // An unserved source still succeeds here, but only what prepareHolder() stored is current; the
    // rest of the holder stays as it was.
    if (!servesSource(m_source))
        return true;
    MSR* msr = m_accessor->msr(pstate.cpu());
    if (!msr || !m_boostedCountRead)
        return false;

    const int boosted = boostedCount();
    uint64_t fields = 0;
    int software = 0;
    int hardware = 0;
    bool fromStatus = false;
    if (m_source == PStateControl) {
        uint64_t status = 0;
        if (!readMsr(msr, MSR_C001_0063, status))
            return false;
        software = static_cast<int>(status & PSTATE_NUMBER_MASK);
        // C001_0063 counts from the first non-boosted state, while the P-state registers start
        // with the boosted ones: with two boosted states, software 1 is hardware 3, read from
        // C0010067.
        hardware = software + boosted;
        if (!readMsr(msr, MSR_C001_0064 + static_cast<uint32_t>(hardware), fields))
            return false;
    } else {
        uint64_t status = 0;
        if (!readMsr(msr, MSR_C001_0071, status))
            return false;
        hardware = static_cast<int>(pstateNumberAt16(status));
        // The reverse conversion: with two boosted states, hardware 1 gives software -1, so a
        // boosted state has a negative software index.
        software = hardware - boosted;
        fields = status;
        fromStatus = m_source == COFVID;
        // COFVID takes the fields from the status itself; boost-aware looks them up in the
        // register of the reported P-state.
        if (!fromStatus && !readMsr(msr, MSR_C001_0064 + static_cast<uint32_t>(hardware), fields))
            return false;
    }
    storeCurrent(pstate, fields, fromStatus, software, hardware);
    return true;
}

#include "transition/CorePStateTransitionerVesk.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t NB_DEVICE_BASE = 0x18;
constexpr uint8_t NB_FUNCTION3 = 3;
constexpr uint8_t NB_FUNCTION4 = 4;
constexpr uint8_t PCI_SEGMENT = 0;

uint64_t pstateNumberAt16(uint64_t value)
{
    return (value >> CorePStateTransitionerVesk::CURPSTATE_SHIFT) & CorePStateTransitionerVesk::PSTATE_NUMBER_MASK;
}

uint64_t withPStateNumberAt16(uint64_t value, uint64_t number)
{
    const uint64_t mask = CorePStateTransitionerVesk::PSTATE_NUMBER_MASK << CorePStateTransitionerVesk::CURPSTATE_SHIFT;
    return (value & ~mask) | ((number & CorePStateTransitionerVesk::PSTATE_NUMBER_MASK) << CorePStateTransitionerVesk::CURPSTATE_SHIFT);
}

uint8_t nodeDevice(const CPU* cpu)
{
    return static_cast<uint8_t>(NB_DEVICE_BASE + (cpu && cpu->node ? cpu->node->id : 0));
}
} // namespace

CorePStateTransitionerVesk::CorePStateTransitionerVesk(SystemAccessor* accessor, int source)
    : m_accessor(accessor), m_boostCapable(false), m_source(source), m_boostedCount(0)
{
    if (revision() == BOOST_REVISION)
        m_boostCapable = true;
    else if (m_source == BoostAware)
        m_source = PStateControl;
    refresh();
}

int CorePStateTransitionerVesk::revision() const
{
    if (!m_accessor || !m_accessor->topology() || m_accessor->topology()->cpus().empty())
        return -1;
    CPUID* cpuid = m_accessor->cpuid(m_accessor->topology()->cpus().front());
    if (!cpuid)
        return -1;
    return CPUFeatures(cpuid).revision();
}

void CorePStateTransitionerVesk::setTransitionSource(int source)
{
    if (source == BoostAware && revision() < BOOST_REVISION)
        m_source = PStateControl;
    else
        m_source = source;
}

// A failed read leaves the count as it was: a failed read is never a value.
void CorePStateTransitionerVesk::refresh()
{
    if (!m_boostCapable || !m_accessor || !m_accessor->pci())
        return;
    uint32_t value = 0;
    if (m_accessor->pci()->readExt32(PCI_SEGMENT, NB_BUS, NB_DEVICE_BASE, NB_FUNCTION4, D18F4x15C, value))
        m_boostedCount = static_cast<uint8_t>((value >> NUMBOOSTSTATES_SHIFT) & 1u);
}

bool CorePStateTransitionerVesk::readMsr(MSR* msr, uint32_t reg, uint64_t& value) const
{
    uint32_t high = 0;
    uint32_t low = 0;
    value = 0;
    if (!msr->read(reg, high, low, 0, 0, false))
        return false;
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool CorePStateTransitionerVesk::writeMsr(MSR* msr, uint32_t reg, uint64_t value) const
{
    return msr->write(reg, static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value), 0, 0, false);
}

bool CorePStateTransitionerVesk::readNodeRegister(const CPU* cpu, uint8_t function, uint8_t offset,
                                                  uint32_t& value) const
{
    value = 0;
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    return pci && pci->read(NB_BUS, nodeDevice(cpu), function, offset, value);
}

uint64_t CorePStateTransitionerVesk::cofvidFields(const CorePStateVesk& pstate)
{
    return ((pstate.fid() & FID_MASK) << FID_SHIFT) | ((pstate.did() & DID_MASK) << DID_SHIFT)
           | ((pstate.vid() & VID_MASK) << VID_SHIFT) | ((pstate.nbDid() & NBDID_MASK) << NBDID_SHIFT)
           | ((static_cast<uint64_t>(pstate.nbVid()) & NBVID_MASK) << NBVID_SHIFT);
}

template <typename Test>
bool CorePStateTransitionerVesk::confirm(MSR* msr, uint32_t status, Test test) const
{
    for (int read = 0; read < MAX_STATUS_READS; ++read) {
        uint64_t value = 0;
        if (readMsr(msr, status, value) && test(value))
            return true;
    }
    return false;
}

// A boosted target is requested as software P-state 0, the number the processor boosts from.
bool CorePStateTransitionerVesk::requestPState(MSR* msr, const CorePStateVesk& target) const
{
    const uint64_t number = target.isBoosted() ? 0 : (static_cast<uint64_t>(target.softwareIndex()) & PSTATE_NUMBER_MASK);
    return writeMsr(msr, MSR_C001_0062, number);
}

bool CorePStateTransitionerVesk::transition(const PState& target, bool)
{
    const CorePStateVesk* vesk = dynamic_cast<const CorePStateVesk*>(&target);
    if (!vesk || !m_accessor)
        return false;
    MSR* msr = m_accessor->msr(vesk->cpu());
    if (!msr)
        return false;
    switch (m_source) {
    case PStateControl: {
        if (!requestPState(msr, *vesk))
            return false;
        const int software = vesk->softwareIndex();
        return confirm(msr, MSR_C001_0063, [software](uint64_t status) {
            return software >= 0 && (status & PSTATE_NUMBER_MASK) == static_cast<uint64_t>(software);
        });
    }
    case BoostAware: {
        if (!requestPState(msr, *vesk))
            return false;
        const int hardware = vesk->hardwareIndex();
        return confirm(msr, MSR_C001_0071, [hardware](uint64_t status) {
            return hardware >= 0 && pstateNumberAt16(status) == static_cast<uint64_t>(hardware);
        });
    }
    case COFVID:
        return transitionCOFVID(msr, *vesk);
    default:
        return false;
    }
}

// Lifts the P-state maximum value (D18F3xDC[10:8]) to B + 1 when it equals B, as one
// read-modify-write under the node's register lock. False, with nothing written, when the
// read fails.
bool CorePStateTransitionerVesk::raisePStateMaximum(const CPU* cpu, uint32_t boosted)
{
    PCI* pci = m_accessor->pci();
    const uint8_t device = nodeDevice(cpu);
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    uint32_t dc = 0;
    if (!pci->read(NB_BUS, device, NB_FUNCTION3, D18F3xDC, dc))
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
bool CorePStateTransitionerVesk::transitionCOFVID(MSR* msr, const CorePStateVesk& target)
{
    uint32_t dc = 0;
    uint64_t status = 0;
    if (!readNodeRegister(target.cpu(), NB_FUNCTION3, D18F3xDC, dc) || !readMsr(msr, MSR_C001_0071, status))
        return false;
    CorePStateVesk current(target);
    if (!readCurrent(current))
        return false;
    const bool lower = current < target;
    const bool higher = current > target;
    if (target.isBoosted() && lower)
        return false;

    const uint64_t boosted = m_boostedCount;
    uint64_t maximum = (dc >> PSTATEMAXVAL_SHIFT) & PSTATE_NUMBER_MASK;
    uint64_t number = pstateNumberAt16(status);
    if ((lower && number <= boosted) || (higher && number == maximum)) {
        if (maximum == boosted) {
            if (!raisePStateMaximum(target.cpu(), static_cast<uint32_t>(boosted)))
                return false;
            maximum = boosted + 1;
        }
        number = lower ? ((boosted + 1) & PSTATE_NUMBER_MASK) : ((maximum - 1) & PSTATE_NUMBER_MASK);
        if (!writeMsr(msr, MSR_C001_0070, withPStateNumberAt16(status, number)))
            return false;
    }
    uint64_t finalNumber = number;
    if (lower)
        finalNumber = (number - 1) & PSTATE_NUMBER_MASK;
    else if (higher)
        finalNumber = (number + 1) & PSTATE_NUMBER_MASK;
    const uint64_t request = cofvidFields(target) | (finalNumber << CURPSTATE_SHIFT);
    if (!writeMsr(msr, MSR_C001_0070, request))
        return false;
    const uint64_t expected = request & (COFVID_FIELDS_MASK | (PSTATE_NUMBER_MASK << CURPSTATE_SHIFT));
    const uint64_t compared = COFVID_FIELDS_MASK | (PSTATE_NUMBER_MASK << CURPSTATE_SHIFT);
    return confirm(msr, MSR_C001_0071, [expected, compared](uint64_t value) {
        return (value & compared) == expected;
    });
}

// Fills the holder only when every read it needs succeeded.
bool CorePStateTransitionerVesk::readCurrent(PState& holder)
{
    CorePStateVesk* vesk = dynamic_cast<CorePStateVesk*>(&holder);
    if (!vesk || !m_accessor)
        return false;
    uint32_t d4 = 0;
    if (!readNodeRegister(vesk->cpu(), NB_FUNCTION3, D18F3xD4, d4))
        return false;
    MSR* msr = m_accessor->msr(vesk->cpu());
    if (!msr)
        return false;

    const int boosted = m_boostedCount;
    uint64_t fields = 0;
    int software = 0;
    int hardware = 0;
    switch (m_source) {
    case PStateControl: {
        uint64_t status = 0;
        if (!readMsr(msr, MSR_C001_0063, status))
            return false;
        software = static_cast<int>(status & PSTATE_NUMBER_MASK);
        hardware = software + boosted;
        if (!readMsr(msr, MSR_C001_0064 + static_cast<uint32_t>(hardware), fields))
            return false;
        break;
    }
    case COFVID:
    case BoostAware: {
        uint64_t status = 0;
        if (!readMsr(msr, MSR_C001_0071, status))
            return false;
        hardware = static_cast<int>(pstateNumberAt16(status));
        software = hardware - boosted;
        fields = status;
        if (m_source == BoostAware && !readMsr(msr, MSR_C001_0064 + static_cast<uint32_t>(hardware), fields))
            return false;
        break;
    }
    default:
        vesk->setNbFid(static_cast<uint8_t>(d4 & NBFID_MASK));
        vesk->setNbFidEnabled(static_cast<uint8_t>((d4 >> NBFID_ENABLED_SHIFT) & 1u));
        return true;
    }
    vesk->setNbFid(static_cast<uint8_t>(d4 & NBFID_MASK));
    vesk->setNbFidEnabled(static_cast<uint8_t>((d4 >> NBFID_ENABLED_SHIFT) & 1u));
    vesk->setDid(static_cast<uint8_t>((fields >> DID_SHIFT) & DID_MASK));
    vesk->setFid(static_cast<uint8_t>((fields >> FID_SHIFT) & FID_MASK));
    vesk->setVid(static_cast<uint8_t>((fields >> VID_SHIFT) & VID_MASK));
    vesk->setNbDid(static_cast<uint8_t>((fields >> NBDID_SHIFT) & NBDID_MASK));
    vesk->setNbVid(static_cast<uint8_t>((fields >> NBVID_SHIFT) & NBVID_MASK));
    vesk->setSoftwareIndex(software);
    vesk->setHardwareIndex(hardware);
    return true;
}

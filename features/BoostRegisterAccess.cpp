/*
 * Reads and writes the boost registers through the PCI and MSR objects that the accessor hands out
 * on each call. A null accessor, PCI or MSR object turns the call into a false result, so callers
 * need no check of their own for these. The accessor is kept as a plain pointer and not deleted
 * here, so it must outlive this object.
 */
#include "features/BoostRegisterAccess.h"

#include "lowlevel/BitField.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"

namespace {

constexpr uint8_t NB_SEGMENT = 0;
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t NB_FUNCTION4 = 4;

} // namespace

BoostRegisterAccess::BoostRegisterAccess(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

bool BoostRegisterAccess::readNode(int nodeId, uint16_t reg, uint32_t& value) const
{
    value = 0;
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    // A negative node id is refused before Node::deviceOf turns it into a device number.
    if (!pci || nodeId < 0)
        return false;
    if (pci->readExt32(NB_SEGMENT, NB_BUS, Node::deviceOf(nodeId), NB_FUNCTION4, reg, value))
        return true;
    // The failed call may have left something in value, so it is zeroed again.
    value = 0;
    return false;
}

bool BoostRegisterAccess::writeNode(int nodeId, uint16_t reg, uint32_t value) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (!pci || nodeId < 0)
        return false;
    return pci->writeExt32(NB_SEGMENT, NB_BUS, Node::deviceOf(nodeId), NB_FUNCTION4, reg, value);
}

bool BoostRegisterAccess::readCpbDis(const CPU* cpu, bool& cpbDis) const
{
    cpbDis = false;
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0015, high, low, 0, 0, false))
        return false;
    cpbDis = field(low, CPBDIS_BIT, CPBDIS_BIT) != 0;
    return true;
}

bool BoostRegisterAccess::writeCpbDis(const CPU* cpu, bool cpbDis) const
{
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    // The write below sends both halves whole, so both must come from a good read; otherwise zeros
    // would replace the other bits.
    if (!msr || !msr->read(MSR_C001_0015, high, low, 0, 0, false))
        return false;
    low = withField(low, CPBDIS_BIT, CPBDIS_BIT, cpbDis ? 1u : 0u);
    return msr->write(MSR_C001_0015, high, low, 0, 0, false);
}

uint32_t BoostRegisterAccess::field(uint32_t value, unsigned int high, unsigned int low)
{
    return bitfield::bits(value, high, low);
}

uint32_t BoostRegisterAccess::withField(uint32_t value, unsigned int high, unsigned int low, uint32_t field)
{
    return bitfield::withBits(value, high, low, field);
}

bool BoostRegisterAccess::fits(uint32_t value, unsigned int high, unsigned int low)
{
    return bitfield::fits(value, high, low);
}

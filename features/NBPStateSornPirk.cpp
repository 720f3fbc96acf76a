/*
 * Models two NB P-states by decoding a VID and a divisor id from the state's own register and
 * dividing the main PLL's frequency by the divisor. Construction from an accessor first reads the
 * PLL and the family, on which frequency() depends; with an index it then reads the state's
 * register and sets the read mark that write() requires. Index 0 selects NBP0 and any other index
 * NBP1, alike in construction, naming and writing. The setters change only the object.
 */
#include "features/NBPStateSornPirk.h"

#include "app/SystemFamily.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/BitField.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/SystemAccessor.h"

#include <mutex>

namespace {
constexpr uint32_t PLL_BASE_ID = 16;
constexpr uint32_t PLL_STEP_MHZ = 100;
constexpr uint32_t PLL_OFF_MHZ = 1600;
constexpr double NO_DIVISOR = -1.0;
constexpr double VID_BASE_VOLTS = 1.55;
constexpr double VID_STEP_VOLTS = 0.0125;
}

NBPStateSornPirk::NBPStateSornPirk(SystemAccessor* accessor, uint8_t index, const Node* node)
    : NBPStateSornPirk(accessor, node)
{
    m_index = index;
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    PCIRegister reg;
    if (index == 0) {
        // The read mark covers the state's own register only; the result of the earlier PLL read
        // is not part of it.
        m_read = access.readF3(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF3xDC());
        m_divisorId = uint8_t(bitfield::field(reg.value, D18F3xDC_DIVISOR_SHIFT, FIELD7_MASK));
        m_vid = uint8_t(bitfield::field(reg.value, D18F3xDC_VID_SHIFT, FIELD7_MASK));
    } else {
        m_read = access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF6x90());
        m_divisorId = uint8_t(bitfield::field(reg.value, D18F6x90_DIVISOR_SHIFT, FIELD7_MASK));
        m_vid = uint8_t(bitfield::field(reg.value, D18F6x90_VID_SHIFT, FIELD7_MASK));
    }
}

NBPStateSornPirk::NBPStateSornPirk(SystemAccessor* accessor, const Node* node)
    : m_node(node), m_divisorId(0), m_vid(0), m_index(0), m_pllEnable(0), m_pllId(0),
      m_family(CPUFeatures::UnknownFamily), m_read(false)
{
    readPll(accessor);
}

void NBPStateSornPirk::readPll(SystemAccessor* accessor)
{
    // The PLL fields then stay 0, which pllFrequency() reports as 1600 MHz, and the family stays
    // unknown, for which divisor() accepts the same ids as for Pirk.
    if (!accessor)
        return;
    PCIAccess access(accessor->pci());
    PCIRegister reg;
    access.readF3(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF3xD4());
    m_pllEnable = uint8_t((reg.value >> D18F3xD4_PLL_ENABLE_BIT) & 1);
    m_pllId = uint8_t(reg.value & D18F3xD4_PLL_ID_MASK);
    m_family = systemFamily(*accessor);
}

NBPStateSornPirk* NBPStateSornPirk::clone() const
{
    return new NBPStateSornPirk(*this);
}

std::string NBPStateSornPirk::name() const
{
    return m_index == 0 ? "NBP0" : "NBP1";
}

uint32_t NBPStateSornPirk::pllFrequency() const
{
    // PLL id 4 gives (4 + 16) * 100 = 2000 MHz; with the enable bit clear the id is ignored.
    return m_pllEnable ? (m_pllId + PLL_BASE_ID) * PLL_STEP_MHZ : PLL_OFF_MHZ;
}

// Sorn knows the quarter steps 8-63 only; Pirk and Pirk2 add half steps from 16 (ids 64-95)
// and whole steps from 32 (ids 96-127).
double NBPStateSornPirk::divisor() const
{
    const unsigned id = m_divisorId;
    // Id 12 is 3.0; ids 0-7 have no divisor in any family.
    if (id >= 8 && id <= 63)
        return id * 0.25;
    if (m_family == CPUFeatures::Sorn)
        return NO_DIVISOR;
    // The ranges join up: id 63 is 15.75, 64 is 16, 95 is 31.5 and 96 is 32.
    if (id >= 64 && id <= 95)
        return (id - 64) * 0.5 + 16;
    if (id >= 96 && id <= 127)
        return double(id - 64);
    return NO_DIVISOR;
}

// A divisor id without a divisor has no frequency: 0, never a wrapped number.
uint32_t NBPStateSornPirk::frequency() const
{
    const double div = divisor();
    if (div <= 0)
        return 0;
    // The fraction is cut off: 2000 MHz over a divisor of 3.0 gives 666.
    return uint32_t(int32_t(pllFrequency() / div));
}

double NBPStateSornPirk::voltage() const
{
    // VID 36 gives 1.55 - 0.45 = 1.10 V.
    return VID_BASE_VOLTS - VID_STEP_VOLTS * m_vid;
}

bool NBPStateSornPirk::operator==(const PState& other) const
{
    const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(&other);
    return state && nbnode::sameNode(m_node, state->m_node) && m_vid == state->m_vid
           && m_divisorId == state->m_divisorId;
}

bool NBPStateSornPirk::operator<(const PState& other) const
{
    const NBPStateSornPirk* state = dynamic_cast<const NBPStateSornPirk*>(&other);
    // Compares whole MHz, so states that differ only in the cut-off fraction are not ordered; a
    // state without a divisor counts as 0 MHz.
    return state && frequency() < state->frequency();
}

// Only the VID is written; a read that failed writes nothing, and neither does a state whose
// own register was never read (its VID would be the 0 of a failed read, 1.55 V).
bool NBPStateSornPirk::write(SystemAccessor* accessor) const
{
    if (!accessor || !m_read)
        return false;
    PCIAccess access(accessor->pci());
    PCIRegister reg;
    // Locks the first device whatever node the state carries, since both registers are accessed
    // there, and keeps the lock until the changed value is written.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::FIRST_DEVICE));
    if (m_index == 0) {
        if (!access.readF3(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF3xDC()))
            return false;
        // Replacing the VID inside the value just read leaves the divisor in the register as it
        // was, even after setDivisorId().
        reg.value = bitfield::withField(reg.value, D18F3xDC_VID_SHIFT, FIELD7_MASK, m_vid);
        return access.writeF3(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
    }
    if (!access.readF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF6x90()))
        return false;
    reg.value = bitfield::withField(reg.value, D18F6x90_VID_SHIFT, FIELD7_MASK, m_vid);
    return access.writeF6(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
}

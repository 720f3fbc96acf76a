/*
 * Translates between a Cadi northbridge P-state register and its separate fields. The indexed
 * constructor reads and splits the register, frequency() and voltage() compute from the stored
 * fields, and write() merges them back into a fresh register value. The read mark set on
 * construction travels with copies and decides whether write() may touch the hardware.
 */
#include "features/NBPStateCadi.h"

#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/BitField.h"
#include "lowlevel/SystemAccessor.h"

#include <mutex>

namespace {
constexpr uint32_t FID_OFFSET = 4;
constexpr uint32_t FID_STEP_MHZ = 200;
constexpr double VID_BASE_VOLTS = 1.55;
constexpr double VID_STEP_VOLTS = 0.0125;
}

NBPStateCadi::NBPStateCadi(SystemAccessor* accessor, uint8_t index, const Node* node)
    : NBPStateCadi(accessor, node)
{
    m_index = index;
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    PCIRegister reg;
    // Index 2 reads offset 0x160 + 2 * 4 = 0x168. write() refuses the state unless this read
    // succeeded.
    m_read = access.readF5(nbnode::BUS, nbnode::deviceOf(node), reg.setOffset(registerOf(index)));
    m_enable = uint8_t(bitfield::bit(reg.value, ENABLE_BIT));
    m_fid = uint8_t((reg.value >> FID_SHIFT) & FID_MASK);
    m_did = uint8_t(bitfield::bit(reg.value, DID_BIT));
    m_vid = uint8_t((reg.value >> VID_SHIFT) & VID_MASK);
    m_flag = uint8_t(bitfield::bit(reg.value, FLAG_BIT));
}

// A blank state touches no register and stays marked as unread, even after its fields are set.
NBPStateCadi::NBPStateCadi(SystemAccessor*, const Node* node)
    : m_node(node), m_fid(0), m_did(0), m_vid(0), m_flag(0), m_enable(0), m_index(0), m_read(false)
{
}

NBPStateCadi::NBPStateCadi(const NBPStateCadi& values, const Node* node)
    : NBPStateCadi(values)
{
    // Only the node changes, so values read on one node can be written to the register of another.
    m_node = node;
}

NBPStateCadi* NBPStateCadi::clone() const
{
    return new NBPStateCadi(*this);
}

std::string NBPStateCadi::name() const
{
    // An index above 3 gives an empty name.
    return m_index < STATE_COUNT ? "NBP" + std::to_string(m_index) : std::string();
}

uint32_t NBPStateCadi::frequency() const
{
    // FID 7 gives (7 + 4) * 200 = 2200 MHz, halved to 1100 MHz when DID is 1.
    return (m_fid + FID_OFFSET) * FID_STEP_MHZ / (m_did ? 2 : 1);
}

double NBPStateCadi::voltage() const
{
    // A higher VID means a lower voltage: VID 36 gives 1.55 - 36 * 0.0125 = 1.10 V.
    return VID_BASE_VOLTS - VID_STEP_VOLTS * m_vid;
}

bool NBPStateCadi::operator==(const PState& other) const
{
    const NBPStateCadi* state = dynamic_cast<const NBPStateCadi*>(&other);
    return state && nbnode::sameNode(m_node, state->m_node) && m_fid == state->m_fid
           && m_did == state->m_did && m_index == state->m_index;
}

bool NBPStateCadi::operator<(const PState& other) const
{
    const NBPStateCadi* state = dynamic_cast<const NBPStateCadi*>(&other);
    return state && slowerThan(*state);
}

// An index beyond the last state would name another register (D18F5x170 for index 4).
bool NBPStateCadi::write(SystemAccessor* accessor) const
{
    // A state whose register was never read would write FID 0, VID 0 and enable 0.
    if (!accessor || !m_read || m_index >= NBPStateCadi::STATE_COUNT)
        return false;
    PCIAccess access(accessor->pci());
    const uint8_t device = nbnode::deviceOf(m_node);
    PCIRegister reg;
    reg.setOffset(registerOf(m_index));
    // Held across both the read and the write, so that no other holder of this device's lock can
    // change the register in between.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    // Without the current value the bits outside the fields would be lost, so a failed read ends
    // here with nothing written.
    if (!access.readF5(nbnode::BUS, device, reg))
        return false;
    // The mask is 0x3FCBF; bits 6, 8, 9 and 18 to 31 keep the value just read.
    const uint32_t fields = (1u << FLAG_BIT) | (1u << DID_BIT) | (FID_MASK << FID_SHIFT)
                            | (1u << ENABLE_BIT) | (VID_MASK << VID_SHIFT);
    reg.value = (reg.value & ~fields) | (uint32_t(m_flag) << FLAG_BIT) | (uint32_t(m_did) << DID_BIT)
                | (uint32_t(m_fid) << FID_SHIFT) | (uint32_t(m_enable) << ENABLE_BIT)
                | (uint32_t(m_vid) << VID_SHIFT);
    return access.writeF5(nbnode::BUS, device, reg);
}

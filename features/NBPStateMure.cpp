/*
 * Decodes a node's NB P-state register into separate fields, turns them into MHz and volts, and
 * packs them back. Construction with an index reads the register and records whether that worked.
 * The setters change only the object; write() then merges the fields into a fresh read of the
 * register under the device's lock. A blank state can carry values and be compared, but write()
 * refuses it because no setter raises its read mark.
 */
#include "features/NBPStateMure.h"

#include "features/NBPStateCadi.h"
#include "features/NBPStateError.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "lowlevel/BitField.h"
#include "lowlevel/SystemAccessor.h"

#include <mutex>

namespace {
constexpr uint32_t FID_OFFSET = 4;
constexpr uint32_t FID_STEP_MHZ = 100;
constexpr double VID_BASE_VOLTS = 1.55;
constexpr double VID_STEP_VOLTS = 0.00625;
constexpr unsigned VID_HIGH_MAX = 127;
constexpr unsigned VID_LOW_MAX = 1;
}

NBPStateMure::NBPStateMure(SystemAccessor* accessor, uint8_t index, const Node* node)
    : NBPStateMure(accessor, node)
{
    m_index = index;
    PCIAccess access(accessor ? accessor->pci() : nullptr);
    PCIRegister reg;
    m_read = access.readF5(nbnode::BUS, nbnode::deviceOf(node), reg.setOffset(NBPStateCadi::registerOf(index)));
    m_enable = uint8_t(bitfield::bit(reg.value, ENABLE_BIT));
    m_fid = uint8_t((reg.value >> FID_SHIFT) & FID_MASK);
    m_did = uint8_t(bitfield::bit(reg.value, DID_BIT));
    m_flag = uint8_t(bitfield::bit(reg.value, FLAG_BIT));
    m_vid = joinVid((reg.value >> VID_HIGH_SHIFT) & VID_HIGH_MASK, bitfield::bit(reg.value, VID_LOW_BIT));
}

NBPStateMure::NBPStateMure(SystemAccessor*, const Node* node)
    : m_node(node), m_fid(0), m_did(0), m_vid(0), m_flag(0), m_enable(0), m_index(0), m_read(false)
{
}

NBPStateMure::NBPStateMure(const NBPStateMure& values, const Node* node)
    : NBPStateMure(values)
{
    // The node decides which device write() addresses, so this retargets the copied values; with
    // the copied read mark, values read on one node can be written to another.
    m_node = node;
}

uint8_t NBPStateMure::joinVid(unsigned high, unsigned low)
{
    // Checked before the shift so that the narrowing to eight bits loses nothing: high 36 and low
    // 1 give 73, while high 128 would wrap to 0 or 1.
    if (high > VID_HIGH_MAX || low > VID_LOW_MAX)
        throw NBPStateError();
    return uint8_t((high << 1) | low);
}

NBPStateMure* NBPStateMure::clone() const
{
    return new NBPStateMure(*this);
}

std::string NBPStateMure::name() const
{
    return m_index < NBPStateCadi::STATE_COUNT ? "NBP" + std::to_string(m_index) : std::string();
}

uint32_t NBPStateMure::frequency() const
{
    // FID 14 gives (14 + 4) * 100 = 1800 MHz, halved to 900 when the DID is 1.
    return (m_fid + FID_OFFSET) * FID_STEP_MHZ / (m_did ? 2 : 1);
}

double NBPStateMure::voltage() const
{
    // VID 72 gives 1.55 - 0.45 = 1.10 V.
    return m_vid < VID_OFF ? VID_BASE_VOLTS - VID_STEP_VOLTS * m_vid : 0.0;
}

bool NBPStateMure::operator==(const PState& other) const
{
    const NBPStateMure* state = dynamic_cast<const NBPStateMure*>(&other);
    return state && nbnode::sameNode(m_node, state->m_node) && m_fid == state->m_fid
           && m_did == state->m_did && m_index == state->m_index;
}

bool NBPStateMure::operator<(const PState& other) const
{
    const NBPStateMure* state = dynamic_cast<const NBPStateMure*>(&other);
    return state && slowerThan(*state);
}

// An index beyond the last state would name another register (D18F5x170 for index 4).
bool NBPStateMure::write(SystemAccessor* accessor) const
{
    // A state whose register was never read would write FID 0, VID 0 and enable 0.
    if (!accessor || !m_read || m_index >= NBPStateCadi::STATE_COUNT)
        return false;
    PCIAccess access(accessor->pci());
    const uint8_t device = nbnode::deviceOf(m_node);
    PCIRegister reg;
    reg.setOffset(NBPStateCadi::registerOf(m_index));
    // Held over both the read and the write, so that another holder of this device's lock cannot
    // change the register in between and have its change overwritten.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    if (!access.readF5(nbnode::BUS, device, reg))
        return false;
    // Bits outside these fields go back as they were just read.
    const uint32_t fields = (1u << FLAG_BIT) | (1u << DID_BIT) | (FID_MASK << FID_SHIFT) | (1u << ENABLE_BIT)
                            | (VID_HIGH_MASK << VID_HIGH_SHIFT) | (1u << VID_LOW_BIT);
    reg.value = (reg.value & ~fields) | (uint32_t(m_flag) << FLAG_BIT) | (uint32_t(m_did) << DID_BIT)
                | (uint32_t(m_fid) << FID_SHIFT) | (uint32_t(m_enable) << ENABLE_BIT)
                | (vidHigh(m_vid) << VID_HIGH_SHIFT) | (vidLow(m_vid) << VID_LOW_BIT);
    return access.writeF5(nbnode::BUS, device, reg);
}

#include "highlevel/ui/editors/NBPStateFastMstateDisGroup.h"

#include "app/LogStream.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"

#include <QCheckBox>

#include <mutex>

namespace {

constexpr uint8_t SEGMENT = 0;
constexpr uint8_t FUNCTION1 = 1;
constexpr uint32_t BIT_MASK = 1;

uint32_t withBit(uint32_t value, uint32_t bit, bool set)
{
    return set ? value | (1u << bit) : value & ~(1u << bit);
}

} // namespace

NBPStateFastMstateDisGroup::NBPStateFastMstateDisGroup(SystemAccessor* accessor, int nodeId, QCheckBox* dct0,
                                                       QCheckBox* dct1)
    : m_accessor(accessor), m_nodeId(nodeId), m_boxes{dct0, dct1}, m_read{false, false}
{
}

QCheckBox* NBPStateFastMstateDisGroup::box(int dct) const
{
    return m_boxes[dct];
}

const char* NBPStateFastMstateDisGroup::keyOf(int dct)
{
    return dct == 0 ? "FastMstateDisDCT0" : "FastMstateDisDCT1";
}

void NBPStateFastMstateDisGroup::eachController(const std::function<void(int dct)>& part) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    // Held across the sequence, so no other update of the select interleaves.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::FIRST_DEVICE));
    uint32_t select = 0;
    if (!pci || !pci->readExt32(SEGMENT, nbnode::BUS, nbnode::FIRST_DEVICE, FUNCTION1, D18F1x10C, select)) {
        logWarn << L"D18F1x10C could not be read; FastMstateDis is left alone" << std::flush;
        return;
    }
    for (int dct = 0; dct < DCT_COUNT; ++dct) {
        const uint32_t selected = withBit(select, DCT_SELECT_BIT, dct == 1);
        if (!pci->writeExt32(SEGMENT, nbnode::BUS, nbnode::FIRST_DEVICE, FUNCTION1, D18F1x10C, selected)) {
            logWarn << L"Selecting DCT" << dct << L" in D18F1x10C failed" << std::flush;
            return;
        }
        part(dct);
    }
}

bool NBPStateFastMstateDisGroup::readF2x2E0(uint32_t& value) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    PCIRegister reg;
    const bool read = access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF2x2E0());
    value = reg.value;
    return read;
}

bool NBPStateFastMstateDisGroup::writeF2x2E0(uint32_t value) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    PCIRegister reg;
    reg.initF2x2E0().value = value;
    return access.writeF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
}

void NBPStateFastMstateDisGroup::show()
{
    m_read[0] = m_read[1] = false;
    eachController([this](int dct) {
        uint32_t value = 0;
        m_read[dct] = readF2x2E0(value);
        if (m_read[dct])
            box(dct)->setChecked((value >> FAST_MSTATE_DIS_BIT) & BIT_MASK);
    });
    for (int dct = 0; dct < DCT_COUNT; ++dct)
        box(dct)->setEnabled(m_read[dct]);
}

void NBPStateFastMstateDisGroup::apply() const
{
    eachController([this](int dct) {
        uint32_t value = 0;
        if (!m_read[dct] || !readF2x2E0(value))
            return;
        if (!writeF2x2E0(withBit(value, FAST_MSTATE_DIS_BIT, box(dct)->isChecked())))
            logWarn << L"Writing D18F2x2E0 of DCT" << dct << L" failed" << std::flush;
    });
}

// The key of a controller whose register cannot be read keeps what it holds.
void NBPStateFastMstateDisGroup::store() const
{
    eachController([this](int dct) {
        uint32_t value = 0;
        if (readF2x2E0(value))
            nbkeys::writeNode(m_nodeId, keyOf(dct), (value >> FAST_MSTATE_DIS_BIT) & BIT_MASK);
    });
}

void NBPStateFastMstateDisGroup::loadFromConfig() const
{
    eachController([this](int dct) {
        uint32_t value = 0;
        const bool read = readF2x2E0(value);
        const unsigned stored = nbkeys::readNode(m_nodeId, keyOf(dct));
        if (!read || !nbkeys::fits(nbkeys::nodePath(m_nodeId, keyOf(dct)), stored, BIT_MASK))
            return;
        if (!writeF2x2E0(withBit(value, FAST_MSTATE_DIS_BIT, stored != 0)))
            logWarn << L"Writing D18F2x2E0 of DCT" << dct << L" failed" << std::flush;
    });
}

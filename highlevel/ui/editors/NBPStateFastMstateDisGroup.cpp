/*
 * Moves one flag bit per DRAM controller between two check boxes, the hardware and the stored
 * configuration. The showing, applying, storing and loading methods each hand a small lambda to
 * eachController, which takes the register lock, selects DCT0 and then DCT1, and runs the lambda
 * after each select. Check boxes and stored keys are handled outside that lock. show also records
 * in m_read which controllers answered, and apply writes only to those, so apply changes nothing
 * until show has run.
 */
#include "highlevel/ui/editors/NBPStateFastMstateDisGroup.h"

#include "app/LogStream.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "highlevel/ui/editors/FieldBoxes.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/BitField.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"

#include <QCheckBox>

#include <mutex>

namespace {

constexpr uint8_t SEGMENT = 0;
constexpr uint8_t FUNCTION1 = 1;
constexpr uint32_t BIT_MASK = 1;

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

void NBPStateFastMstateDisGroup::eachController(const std::function<bool(int dct)>& part) const
{
    // Without an accessor pci is null, selectRead stays false, and the call ends in the warning
    // alone.
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    bool selectRead = false;
    int unselected = -1;
    // Starts as true so that a controller whose part never ran is not reported as a failed write.
    bool written[DCT_COUNT] = {true, true};
    {
        // Held across the sequence, so no other update of the select interleaves.
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::FIRST_DEVICE));
        uint32_t select = 0;
        // Read once: both select values are built from this one, so its other bits go back
        // unchanged. A value of 0x8 is written as 0x8 for DCT0 and 0x9 for DCT1.
        selectRead = pci && pci->readExt32(SEGMENT, nbnode::BUS, nbnode::FIRST_DEVICE, FUNCTION1, D18F1x10C, select);
        for (int dct = 0; selectRead && dct < DCT_COUNT; ++dct) {
            const uint32_t selected = bitfield::withBit(select, DCT_SELECT_BIT, dct == 1);
            // A failed select ends the sequence, because the part would otherwise work on
            // whichever controller was selected before. If DCT0 fails, DCT1 is not tried either.
            if (!pci->writeExt32(SEGMENT, nbnode::BUS, nbnode::FIRST_DEVICE, FUNCTION1, D18F1x10C, selected)) {
                unselected = dct;
                break;
            }
            written[dct] = part(dct);
        }
    }
    // Logged once the lock is released.
    if (!selectRead)
        logWarn << L"D18F1x10C could not be read; FastMstateDis is left alone" << std::flush;
    if (unselected >= 0)
        logWarn << L"Selecting DCT" << unselected << L" in D18F1x10C failed" << std::flush;
    for (int dct = 0; dct < DCT_COUNT; ++dct) {
        if (!written[dct])
            logWarn << L"Writing D18F2x2E0 of DCT" << dct << L" failed" << std::flush;
    }
}

// Meant to be called from a part of eachController: the register that answers is the one of the
// controller selected at that moment.
bool NBPStateFastMstateDisGroup::readF2x2E0(uint32_t& value) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    PCIRegister reg;
    const bool read = access.readF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg.initF2x2E0());
    // Copied even after a failed read, so callers must go by the return value.
    value = reg.value;
    return read;
}

bool NBPStateFastMstateDisGroup::writeF2x2E0(uint32_t value) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    PCIRegister reg;
    // The whole register is replaced, so the value has to come from readF2x2E0 with just the one
    // bit changed.
    reg.initF2x2E0().value = value;
    return access.writeF2(nbnode::BUS, nbnode::FIRST_DEVICE, reg);
}

// The boxes are set once the lock is released.
void NBPStateFastMstateDisGroup::show()
{
    bool set[DCT_COUNT] = {false, false};
    // Cleared first because eachController may run no part at all; an earlier result would then
    // leave the boxes enabled.
    m_read[0] = m_read[1] = false;
    eachController([this, &set](int dct) {
        uint32_t value = 0;
        m_read[dct] = readF2x2E0(value);
        set[dct] = bitfield::bit(value, FAST_MSTATE_DIS_BIT);
        // Nothing was written, and true keeps the warning about a failed write away.
        return true;
    });
    // A controller not read shows no value: neither ticked nor clear.
    for (int dct = 0; dct < DCT_COUNT; ++dct) {
        if (m_read[dct])
            fieldbox::showBit(box(dct), set[dct]);
        else
            fieldbox::showNoValue(box(dct));
        box(dct)->setEnabled(m_read[dct]);
    }
}

void NBPStateFastMstateDisGroup::apply() const
{
    // The boxes are read before the lock is taken, so no widget is touched while it is held.
    const bool set[DCT_COUNT] = {box(0)->isChecked(), box(1)->isChecked()};
    eachController([this, &set](int dct) {
        uint32_t value = 0;
        // A box that show left without a value says nothing about the bit, so its controller is
        // skipped. Skipping counts as success.
        if (!m_read[dct] || !readF2x2E0(value))
            return true;
        // The bit goes into the value read just now, not one kept since show, so changes made to
        // the other bits in between survive.
        return writeF2x2E0(bitfield::withBit(value, FAST_MSTATE_DIS_BIT, set[dct]));
    });
}

// The key of a controller whose register cannot be read holds no value. The keys are written
// once the lock is released.
void NBPStateFastMstateDisGroup::store() const
{
    bool read[DCT_COUNT] = {false, false};
    uint32_t values[DCT_COUNT] = {0, 0};
    eachController([this, &read, &values](int dct) {
        read[dct] = readF2x2E0(values[dct]);
        return true;
    });
    for (int dct = 0; dct < DCT_COUNT; ++dct) {
        if (read[dct])
            nbkeys::writeNode(m_nodeId, keyOf(dct), bitfield::field(values[dct], FAST_MSTATE_DIS_BIT, BIT_MASK));
        else
            nbkeys::clearNode(m_nodeId, keyOf(dct));
    }
}

bool NBPStateFastMstateDisGroup::takeStored(int dct, unsigned& value) const
{
    // The width is checked only when the key has a value. The mask is 1, so a stored 2 is refused
    // with an exception.
    return nbkeys::takeNode(m_nodeId, keyOf(dct), value)
           && nbkeys::fits(nbkeys::nodePath(m_nodeId, keyOf(dct)), value, BIT_MASK);
}

void NBPStateFastMstateDisGroup::checkConfig() const
{
    for (int dct = 0; dct < DCT_COUNT; ++dct) {
        unsigned value = 0;
        // The result is dropped on purpose: the check consists of the exception a too wide value
        // raises.
        takeStored(dct, value);
    }
}

// Both keys are read, and a value too wide refused, before the lock is taken. A key without a
// value leaves its controller alone; without any, nothing is selected.
void NBPStateFastMstateDisGroup::loadFromConfig() const
{
    bool fits[DCT_COUNT];
    unsigned stored[DCT_COUNT] = {0, 0};
    for (int dct = 0; dct < DCT_COUNT; ++dct)
        fits[dct] = takeStored(dct, stored[dct]);
    if (!fits[0] && !fits[1])
        return;
    eachController([this, &fits, &stored](int dct) {
        uint32_t value = 0;
        if (!fits[dct] || !readF2x2E0(value))
            return true;
        return writeF2x2E0(bitfield::withBit(value, FAST_MSTATE_DIS_BIT, stored[dct] != 0));
    });
}

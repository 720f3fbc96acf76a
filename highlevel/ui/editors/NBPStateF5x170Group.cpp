/*
 * Moves six fields of D18F5x170 between the register, a group of check and combo boxes, and a
 * node's stored configuration keys. A field's index ties these together: the same number picks its
 * row in FIELDS and its widget in widgetOf(). show() fills the widgets from the register and
 * remembers whether that read worked, which apply() depends on. store() and loadFromConfig() pass
 * values between register and keys without touching the widgets. Both writers read the register,
 * replace fields and write it back under the device's lock.
 */
#include "highlevel/ui/editors/NBPStateF5x170Group.h"

#include "app/LogStream.h"
#include "features/NBPStateNode.h"
#include "features/PCIAccess.h"
#include "highlevel/ui/editors/FieldBoxes.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "lowlevel/BitField.h"
#include "lowlevel/SystemAccessor.h"

#include <QCheckBox>
#include <QComboBox>

#include <mutex>

namespace {

// The masks are unshifted: they apply after the register value is moved right by the field's
// shift, and they also serve as the largest value a key may hold.
constexpr uint32_t BIT_MASK = 1;
constexpr uint32_t THRESHOLD_MASK = 7;
constexpr uint32_t STATE_MASK = 3;

// A null node counts as node 0 in the configuration keys and in log messages.
int nodeIdOf(const Node* node)
{
    return node ? node->id : 0;
}

} // namespace

// In the order the keys are stored and loaded.
const NBPStateF5x170Group::Field NBPStateF5x170Group::FIELDS[6] = {
    {"NbPstateDisOnP0", NB_PSTATE_DIS_ON_P0_BIT, BIT_MASK},
    {"SwNbPstateLoDis", SW_NB_PSTATE_LO_DIS_BIT, BIT_MASK},
    {"NbPstateThreshold", NB_PSTATE_THRESHOLD_SHIFT, THRESHOLD_MASK},
    {"NbPstateLo", NB_PSTATE_LO_SHIFT, STATE_MASK},
    {"NbPstateHi", NB_PSTATE_HI_SHIFT, STATE_MASK},
    {"NbPstatemaxVal", NB_PSTATE_MAX_VAL_SHIFT, STATE_MASK},
};

NBPStateF5x170Group::NBPStateF5x170Group(SystemAccessor* accessor, const Node* node, const Widgets& widgets)
    : m_accessor(accessor), m_node(node), m_widgets(widgets), m_read(false)
{
}

// Items are added in ascending order from 0, so an item's index equals the field value; valueOf()
// and showValue() rely on this. The masks set the ranges: 0 to 3 for the three state boxes, 0 to 7
// for the threshold. Clearing first keeps a second call from doubling the items.
void NBPStateF5x170Group::fillBoxes()
{
    for (QComboBox* box : {m_widgets.nbPstateLo, m_widgets.nbPstateHi, m_widgets.nbPstateMaxVal,
                           m_widgets.nbPstateThreshold})
        box->clear();
    for (uint32_t value = 0; value <= STATE_MASK; ++value) {
        m_widgets.nbPstateLo->addItem(QString::number(value));
        m_widgets.nbPstateHi->addItem(QString::number(value));
        m_widgets.nbPstateMaxVal->addItem(QString::number(value));
    }
    for (uint32_t value = 0; value <= THRESHOLD_MASK; ++value)
        m_widgets.nbPstateThreshold->addItem(QString::number(value));
}

QWidget* NBPStateF5x170Group::widgetOf(int field) const
{
    // Must keep the order of FIELDS, or a value would land in another field's bits.
    QWidget* const widgets[6] = {m_widgets.nbPstateDisOnP0, m_widgets.swNbPstateLoDis,
                                 m_widgets.nbPstateThreshold, m_widgets.nbPstateLo,
                                 m_widgets.nbPstateHi, m_widgets.nbPstateMaxVal};
    return widgets[field];
}

bool NBPStateF5x170Group::valueOf(int field, uint32_t& value) const
{
    QWidget* widget = widgetOf(field);
    if (QCheckBox* check = qobject_cast<QCheckBox*>(widget)) {
        value = check->isChecked() ? 1 : 0;
        return true;
    }
    // Whatever is not a check box has to be a combo box for this cast to hold. An index of -1
    // means nothing is selected; the field then counts as not chosen and value stays as it was.
    const int index = static_cast<QComboBox*>(widget)->currentIndex();
    if (index < 0)
        return false;
    value = uint32_t(index);
    return true;
}

void NBPStateF5x170Group::showValue(int field, uint32_t value) const
{
    QWidget* widget = widgetOf(field);
    if (QCheckBox* check = qobject_cast<QCheckBox*>(widget))
        fieldbox::showBit(check, value != 0);
    else
        static_cast<QComboBox*>(widget)->setCurrentIndex(int(value));
}

void NBPStateF5x170Group::showNoValue(int field) const
{
    QWidget* widget = widgetOf(field);
    if (QCheckBox* check = qobject_cast<QCheckBox*>(widget))
        fieldbox::showNoValue(check);
    else
        fieldbox::showNoValue(static_cast<QComboBox*>(widget));
}

bool NBPStateF5x170Group::read(const Node* node, PCIRegister& reg) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    return access.readF5(nbnode::BUS, nbnode::deviceOf(node), reg.initF5x170());
}

bool NBPStateF5x170Group::write(const Node* node, const PCIRegister& reg) const
{
    PCIAccess access(m_accessor ? m_accessor->pci() : nullptr);
    return access.writeF5(nbnode::BUS, nbnode::deviceOf(node), reg);
}

// Has to run before apply(), since it alone sets m_read after construction. On a failed read the
// widgets are emptied and disabled.
void NBPStateF5x170Group::show()
{
    PCIRegister reg;
    m_read = read(m_node, reg);
    for (int field = 0; field < 6; ++field) {
        if (m_read)
            showValue(field, (reg.value >> FIELDS[field].shift) & FIELDS[field].mask);
        else
            showNoValue(field);
        widgetOf(field)->setEnabled(m_read);
    }
}

// A register that cannot be read now, or whose widgets were never loaded, is not written. The
// widgets are read before the lock is taken, and a failure logged once it is released.
void NBPStateF5x170Group::apply(const Node* node) const
{
    // The node written may differ from m_node, whose register filled the widgets, so one set of
    // choices can go to several nodes.
    if (!m_read)
        return;
    uint32_t values[6] = {};
    bool chosen[6];
    for (int field = 0; field < 6; ++field)
        chosen[field] = valueOf(field, values[field]);
    bool written = true;
    {
        // Held from read to write, so that another holder of this lock cannot change the register
        // in between and have its change overwritten by the older value.
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::deviceOf(node)));
        PCIRegister reg;
        if (!read(node, reg))
            return;
        for (int field = 0; field < 6; ++field) {
            // A field with no selection goes back as just read: with only NbPstateLo unselected,
            // the other five are replaced and its two bits stay.
            if (chosen[field])
                reg.value = bitfield::withField(reg.value, FIELDS[field].shift, FIELDS[field].mask, values[field]);
        }
        written = write(node, reg);
    }
    if (!written)
        logWarn << L"Writing D18F5x170 of node " << nodeIdOf(node) << L" failed" << std::flush;
}

// The keys of a register that cannot be read hold no value.
void NBPStateF5x170Group::store() const
{
    PCIRegister reg;
    const bool regRead = read(m_node, reg);
    for (const Field& field : FIELDS) {
        if (regRead)
            nbkeys::writeNode(nodeIdOf(m_node), field.key, (reg.value >> field.shift) & field.mask);
        else
            nbkeys::clearNode(nodeIdOf(m_node), field.key);
    }
}

// The width is tested only if the key gave a value. Callers may use value only when this returns
// true.
bool NBPStateF5x170Group::takeStored(int field, unsigned& value) const
{
    const int nodeId = nodeIdOf(m_node);
    return nbkeys::takeNode(nodeId, FIELDS[field].key, value)
           && nbkeys::fits(nbkeys::nodePath(nodeId, FIELDS[field].key), value, FIELDS[field].mask);
}

void NBPStateF5x170Group::checkConfig() const
{
    for (int field = 0; field < 6; ++field) {
        unsigned value = 0;
        // The result is dropped because a missing key is acceptable here; a refused value can
        // reach the caller only as an exception.
        takeStored(field, value);
    }
}

// Every key is read, and a value too wide refused, before the lock is taken. A key without a
// value leaves its field alone; without any, the register is not touched.
void NBPStateF5x170Group::loadFromConfig() const
{
    const int nodeId = nodeIdOf(m_node);
    unsigned values[6] = {};
    bool fits[6];
    bool any = false;
    for (int field = 0; field < 6; ++field) {
        fits[field] = takeStored(field, values[field]);
        // takeStored() runs in its own statement above, so the short circuit here never skips a
        // key.
        any = any || fits[field];
    }
    if (!any)
        return;
    bool written = true;
    {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(nbnode::deviceOf(m_node)));
        PCIRegister reg;
        if (!read(m_node, reg))
            return;
        for (int field = 0; field < 6; ++field) {
            if (fits[field])
                reg.value = bitfield::withField(reg.value, FIELDS[field].shift, FIELDS[field].mask, values[field]);
        }
        written = write(m_node, reg);
    }
    if (!written)
        logWarn << L"Writing D18F5x170 of node " << nodeId << L" failed" << std::flush;
}

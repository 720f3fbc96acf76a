/*
 * Presents node 0's ramp time and three C-state bits as a settings page and moves them between
 * widgets, registers and configuration keys. initialise builds the widgets, fills them from the
 * registers and copies the result into the keys. From then on the widgets are the working copy: a
 * save writes them to the hardware and then to the keys, a cancel refills them from the registers,
 * and a load refills them from the keys. Slam mode and ramp time go through their own getters and
 * setters, while F4x1AC is read and written here as a whole dword.
 */
#include "highlevel/ui/settings/SlamRampSettingsPage.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/NodeNoteLabel.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <mutex>

namespace {

constexpr uint8_t SEGMENT = 0;
constexpr uint8_t BUS = 0;
constexpr uint8_t NODE0_DEVICE = NodeRegisterLock::NB_DEVICE_BASE;
constexpr uint8_t FUNCTION4 = 4;
// The offset lies above 0xFF, past the 256 bytes of conventional PCI configuration space, so this
// register needs the readExt32 and writeExt32 calls.
constexpr uint16_t F4x1AC = 0x1AC;
// The three masks together cover 0x70000000, the only bits that writeCStateBits changes.
constexpr uint32_t PKG_C6_DIS = 1u << 28;
constexpr uint32_t CORE_C6_DIS = 1u << 29;
constexpr uint32_t CST_PMIN_EN = 1u << 30;
// Three bits hold 0 to 7, which matches the eight items of the ramp time box.
constexpr int THREE_BIT_MAX = 7;

// Walks down from the configuration instance on each call, so callers look a key up again for each
// access instead of keeping a reference.
Configuration& key(const char* name)
{
    return Configuration::instance().child("cpuSettings").child("transitionSettings").child(name);
}

QCheckBox* checkBox(const char* name, const QString& text, QWidget* parent)
{
    QCheckBox* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Changes only the given bit: 0x50000000 with bit 29 set becomes 0x70000000, and clearing bit 28
// of that gives 0x60000000.
uint32_t withBit(uint32_t value, uint32_t bit, bool set)
{
    return set ? (value | bit) : (value & ~bit);
}

} // namespace

// Creates no widgets: initialise has to run before any slot that touches the boxes.
SlamRampSettingsPage::SlamRampSettingsPage(SystemAccessor* accessor, QWidget* parent)
    : TransitionSettingsController(parent), m_accessor(accessor)
{
}

// The order matters: the form comes first because the later steps use its widgets, and the
// registers are read before storeConfig so that the keys start out with what the page shows.
void SlamRampSettingsPage::initialise(const Form& form)
{
    buildForm(form);
    m_slamModeSel->hide();
    // activated fires only when the user picks an item, so the setCurrentIndex calls in
    // readRegisters and onConfigLoaded do not report a change.
    connect(m_vsRampSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    readRegisters();
    storeConfig();
}

void SlamRampSettingsPage::buildForm(const Form& form)
{
    // A name set before initialise is kept; the form's name is only the fallback.
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(form.objectName));
    setWindowTitle(QString::fromLatin1(form.windowTitle));
    resize(form.width, form.height);

    QVBoxLayout* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    QGroupBox* groupBox = new QGroupBox(tr("Node Settings"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    outer->addWidget(groupBox);

    QVBoxLayout* rows = new QVBoxLayout;
    rows->setObjectName(QStringLiteral("verticalLayout"));
    rows->setSpacing(6);
    // Both branches inset the rows by 11 pixels once. In the nested form the outer horizontal
    // layout carries the margin, so the rows get 0; otherwise the margins would add up to 22.
    if (form.layout == Nested) {
        QHBoxLayout* nest = new QHBoxLayout(groupBox);
        nest->setObjectName(QStringLiteral("horizontalLayout_3"));
        nest->setSpacing(6);
        nest->setContentsMargins(11, 11, 11, 11);
        rows->setContentsMargins(0, 0, 0, 0);
        nest->addLayout(rows);
    } else {
        rows->setContentsMargins(11, 11, 11, 11);
        groupBox->setLayout(rows);
    }

    rows->addWidget(NodeNoteLabel::create("m_textLabel_nodeSettings", groupBox));
    QHBoxLayout* timeRow = new QHBoxLayout;
    timeRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    timeRow->setSpacing(6);
    m_slamModeSel = checkBox("m_slamModeSel", tr("Slam Mode Select"), groupBox);
    timeRow->addWidget(m_slamModeSel);
    QLabel* label = new QLabel(tr("VSRampSlamTime"), groupBox);
    label->setObjectName(QStringLiteral("m_textLabel_vsRampTime"));
    timeRow->addWidget(label);
    m_vsRampSlamTime = new QComboBox(groupBox);
    m_vsRampSlamTime->setObjectName(QStringLiteral("m_vsRampSlamTime"));
    // The item order is part of the register encoding: the index is written as the field value and
    // stored in the key, so 6.25 µs is 0, 3.13 µs is 3 and 1.00 µs is 7. The texts contain a
    // non-ASCII character, hence fromUtf8.
    for (const char* text : {"6.25 µs", "5.00 µs", "4.17 µs", "3.13 µs", "2.50 µs", "1.67 µs", "1.25 µs", "1.00 µs"})
        m_vsRampSlamTime->addItem(QString::fromUtf8(text));
    timeRow->addWidget(m_vsRampSlamTime);
    rows->addLayout(timeRow);

    QGroupBox* cstates = new QGroupBox(tr("F4x1AC"), groupBox);
    cstates->setObjectName(QStringLiteral("grpCStateFields"));
    QHBoxLayout* bits = new QHBoxLayout(cstates);
    bits->setObjectName(QStringLiteral("horizontalLayout"));
    bits->setSpacing(6);
    bits->setContentsMargins(11, 11, 11, 11);
    chkPkgC6Dis = checkBox("chkPkgC6Dis", tr("PkgC6Dis"), cstates);
    chkCoreC6Dis = checkBox("chkCoreC6Dis", tr("CoreC6Dis"), cstates);
    chkCstPminEn = checkBox("chkCstPminEn", tr("CstPminEn"), cstates);
    bits->addWidget(chkPkgC6Dis);
    bits->addWidget(chkCoreC6Dis);
    bits->addWidget(chkCstPminEn);
    rows->addWidget(cstates);

    // toggled also fires when setChecked changes the state, so the ramp time box follows the slam
    // mode read from the register as well as a click.
    connect(m_slamModeSel, SIGNAL(toggled(bool)), m_vsRampSlamTime, SLOT(setDisabled(bool)));
}

// Refills every box from the hardware and leaves the configuration keys alone; initialise calls
// storeConfig separately for that.
void SlamRampSettingsPage::readRegisters()
{
    m_slamModeSel->setChecked(slamModeSelect() == 1);
    m_vsRampSlamTime->setCurrentIndex(int(vsRampSlamTime()));
    m_slamModeSel->hide();
    uint32_t value = 0;
    readF4x1AC(value);
    chkPkgC6Dis->setChecked(value & PKG_C6_DIS);
    chkCoreC6Dis->setChecked(value & CORE_C6_DIS);
    chkCstPminEn->setChecked(value & CST_PMIN_EN);
}

// Stores the ramp time as its item index, the same number the register field takes. Slam mode has
// no key here, so a configuration load leaves its box unchanged.
void SlamRampSettingsPage::storeConfig()
{
    key("vsRampSlamTime").setValue<int>(m_vsRampSlamTime->currentIndex());
    key("PkgC6Dis").setValue<bool>(chkPkgC6Dis->isChecked());
    key("CoreC6Dis").setValue<bool>(chkCoreC6Dis->isChecked());
    key("CstPminEn").setValue<bool>(chkCstPminEn->isChecked());
}

// Returns false both without a PCI accessor and on a failed read, and value is then 0 in either
// case.
bool SlamRampSettingsPage::readF4x1AC(uint32_t& value) const
{
    value = 0;
    PCI* pci = m_accessor->pci();
    if (pci && pci->readExt32(SEGMENT, BUS, NODE0_DEVICE, FUNCTION4, F4x1AC, value))
        return true;
    // Cleared again in case the failed call has already changed it.
    value = 0;
    return false;
}

// The null test comes first, so a missing PCI accessor is reported as a failed write and not
// dereferenced.
bool SlamRampSettingsPage::writeF4x1AC(uint32_t value) const
{
    PCI* pci = m_accessor->pci();
    return pci && pci->writeExt32(SEGMENT, BUS, NODE0_DEVICE, FUNCTION4, F4x1AC, value);
}

// Bits 28-30 from the check boxes, every other bit as read; nothing when the read fails.
void SlamRampSettingsPage::writeCStateBits(const char* occasion)
{
    // Held from the read to the write: otherwise a change made in between by another user of this
    // lock would be overwritten with the older bits.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(NODE0_DEVICE));
    uint32_t value = 0;
    // The other 29 bits are known only from this read; going on without it would write them as
    // zeros.
    if (!readF4x1AC(value)) {
        logWarn << "Transition settings: D18F4x1AC of node 0 could not be read; not written on " << occasion
                << std::flush;
        return;
    }
    // With 0x40000001 read and only PkgC6Dis ticked, bit 28 is set and bit 30 cleared, so
    // 0x10000001 is written and bit 0 survives.
    value = withBit(value, PKG_C6_DIS, chkPkgC6Dis->isChecked());
    value = withBit(value, CORE_C6_DIS, chkCoreC6Dis->isChecked());
    value = withBit(value, CST_PMIN_EN, chkCstPminEn->isChecked());
    if (!writeF4x1AC(value))
        logWarn << "Transition settings: writing D18F4x1AC of node 0 failed" << std::flush;
}

// Node 0's registers: which CPUs are ticked does not matter beyond there being one.
void SlamRampSettingsPage::onSave(CPUTopology::CPUs& cpus)
{
    if (cpus.empty())
        return;
    setSlamModeSelect(m_slamModeSel->isChecked());
    // An index of -1 means that no item is selected; the ramp time register then keeps its value.
    if (m_vsRampSlamTime->currentIndex() >= 0)
        setVsRampSlamTime(m_vsRampSlamTime->currentIndex());
    writeCStateBits("save");
    storeConfig();
}

// Drops unsaved edits by reading the registers again; the keys are not touched.
void SlamRampSettingsPage::onCancel()
{
    readRegisters();
}

// Nothing to switch: the page shows node 0 whichever CPU is selected.
void SlamRampSettingsPage::onCPUSelected(const CPU*)
{
}

// None of the fields shown here comes from a P-state table.
void SlamRampSettingsPage::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

// The boxes take the loaded values; the C-state bits reach D18F4x1AC at once, the ramp time
// at the next save.
void SlamRampSettingsPage::onConfigLoaded()
{
    int value = 0;
    if (TimingConfigKey::take(key("vsRampSlamTime"), "vsRampSlamTime", THREE_BIT_MAX, value))
        m_vsRampSlamTime->setCurrentIndex(value);
    chkPkgC6Dis->setChecked(key("PkgC6Dis").getValue<bool>());
    chkCoreC6Dis->setChecked(key("CoreC6Dis").getValue<bool>());
    chkCstPminEn->setChecked(key("CstPminEn").getValue<bool>());
    logDebug << "Transition settings: configuration load writes D18F4x1AC bits 28-30 of node 0" << std::flush;
    // Has to follow the three setChecked calls, since the bits to write are taken from the boxes
    // and not from the keys.
    writeCStateBits("configuration load");
}

void SlamRampSettingsPage::onChange()
{
    emit change();
}

#include "highlevel/ui/settings/TransitionSettingsControllerSornPirk.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
#include "highlevel/ui/settings/TimingWriteFailures.h"
#include "highlevel/ui/settings/TransitionTimingRegistersSornPirk.h"
#include "lowlevel/BitField.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <QCheckBox>
#include <QComboBox>

#include <mutex>

namespace {

constexpr uint8_t SEGMENT = 0;
constexpr uint8_t BUS = 0;
constexpr uint8_t NODE0_DEVICE = Node::deviceOf(0);
constexpr uint8_t FUNCTION4 = 4;
constexpr uint16_t F4x1AC = 0x1AC;
constexpr unsigned PKG_C6_DIS_BIT = 28;
constexpr unsigned CORE_C6_DIS_BIT = 29;
constexpr unsigned CST_PMIN_EN_BIT = 30;
constexpr int THREE_BIT_MAX = 7;

Configuration& key(const char* name)
{
    return Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::TRANSITION_SETTINGS).child(name);
}

// A box showing no value (its register's read failed) leaves the bit as read.
bool showsValue(const QCheckBox* box)
{
    return box->checkState() != Qt::PartiallyChecked;
}

uint32_t withBitOfBox(uint32_t value, unsigned bit, const QCheckBox* box)
{
    return showsValue(box) ? bitfield::withBit(value, bit, box->isChecked()) : value;
}

// A bit read shows as ticked or not; a failed read shows as neither.
void showBit(QCheckBox* box, bool read, bool set)
{
    box->setCheckState(!read ? Qt::PartiallyChecked : set ? Qt::Checked : Qt::Unchecked);
}

// A box showing no value leaves its key without one.
void storeBit(Configuration& key, const QCheckBox* box)
{
    if (showsValue(box))
        key.setValue<bool>(box->isChecked());
    else
        key.clear();
}

// A key without a value (its bit was never read) shows as neither, so that the write that
// follows leaves the bit as it is.
void loadBit(QCheckBox* box, const char* name)
{
    bool set = false;
    if (TimingConfigKey::takeBool(key, name, set))
        box->setChecked(set);
    else
        box->setCheckState(Qt::PartiallyChecked);
}

} // namespace

TransitionSettingsControllerSornPirk::TransitionSettingsControllerSornPirk(SystemAccessor* accessor, QWidget* parent)
    : TransitionSettingsController(parent), m_accessor(accessor)
{
}

void TransitionSettingsControllerSornPirk::initialise(const Form& form, TransitionTimingRegistersSornPirk* registers)
{
    m_registers = registers;
    m_slamModeSel = form.slamModeSel;
    m_vsRampSlamTime = form.vsRampSlamTime;
    chkPkgC6Dis = form.pkgC6Dis;
    chkCoreC6Dis = form.coreC6Dis;
    chkCstPminEn = form.cstPminEn;
    m_slamModeSel->hide();
    connect(m_vsRampSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    // The keys get their types at start-up, so that a file carrying them loads; a field whose
    // first read fails then leaves its key without a value (storeConfig).
    key(ConfigKeys::VS_RAMP_SLAM_TIME).setValue<int>(0);
    for (const char* bit : {ConfigKeys::PKG_C6_DIS, ConfigKeys::CORE_C6_DIS, ConfigKeys::CST_PMIN_EN})
        key(bit).setValue<bool>(false);
    readRegisters();
    storeConfig();
}

// A field whose read failed shows no value (no item, a box neither ticked nor clear), so
// that a save leaves it alone.
void TransitionSettingsControllerSornPirk::readRegisters()
{
    bool ok = false;
    const bool slammed = m_registers->slamModeSelect(&ok) == 1;
    m_slamModeRead = ok;
    m_slamModeSel->setChecked(ok && slammed);
    const int rampSlamTime = int(m_registers->vsRampSlamTime(&ok));
    m_rampSlamTimeRead = ok;
    m_vsRampSlamTime->setCurrentIndex(ok ? rampSlamTime : -1);
    m_slamModeSel->hide();
    readCStateBits();
}

void TransitionSettingsControllerSornPirk::readCStateBits()
{
    uint32_t value = 0;
    const bool ok = readF4x1AC(value);
    m_cStateBitsRead = ok;
    showBit(chkPkgC6Dis, ok, bitfield::bit(value, PKG_C6_DIS_BIT));
    showBit(chkCoreC6Dis, ok, bitfield::bit(value, CORE_C6_DIS_BIT));
    showBit(chkCstPminEn, ok, bitfield::bit(value, CST_PMIN_EN_BIT));
}

void TransitionSettingsControllerSornPirk::storeConfig()
{
    TimingConfigKey::store(key(ConfigKeys::VS_RAMP_SLAM_TIME), m_vsRampSlamTime->currentIndex());
    storeBit(key(ConfigKeys::PKG_C6_DIS), chkPkgC6Dis);
    storeBit(key(ConfigKeys::CORE_C6_DIS), chkCoreC6Dis);
    storeBit(key(ConfigKeys::CST_PMIN_EN), chkCstPminEn);
}

bool TransitionSettingsControllerSornPirk::readF4x1AC(uint32_t& value) const
{
    value = 0;
    PCI* pci = m_accessor->pci();
    if (pci && pci->readExt32(SEGMENT, BUS, NODE0_DEVICE, FUNCTION4, F4x1AC, value))
        return true;
    value = 0;
    return false;
}

bool TransitionSettingsControllerSornPirk::writeF4x1AC(uint32_t value) const
{
    PCI* pci = m_accessor->pci();
    return pci && pci->writeExt32(SEGMENT, BUS, NODE0_DEVICE, FUNCTION4, F4x1AC, value);
}

// Bits 28-30 from the check boxes, every other bit as read; nothing when the read fails or
// no box shows a value. False when the register was to be written and was not; a failed read
// is logged once the register lock is released.
bool TransitionSettingsControllerSornPirk::writeCStateBits(const char* occasion)
{
    if (!showsValue(chkPkgC6Dis) && !showsValue(chkCoreC6Dis) && !showsValue(chkCstPminEn))
        return true;
    bool read = false;
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(NODE0_DEVICE));
        uint32_t value = 0;
        read = readF4x1AC(value);
        if (read) {
            value = withBitOfBox(value, PKG_C6_DIS_BIT, chkPkgC6Dis);
            value = withBitOfBox(value, CORE_C6_DIS_BIT, chkCoreC6Dis);
            value = withBitOfBox(value, CST_PMIN_EN_BIT, chkCstPminEn);
            written = writeF4x1AC(value);
        }
    }
    if (!read)
        logWarn << "Transition settings: D18F4x1AC of node 0 could not be read; not written on " << occasion
                << std::flush;
    return written;
}

// The boxes take the loaded bits; those of a register that could not be read, and all three
// when the file holds none, show no value, so that the write that follows leaves the bits as
// they are.
void TransitionSettingsControllerSornPirk::loadCStateBits()
{
    bool set = false;
    const bool loaded = TimingConfigKey::takeBool(key, ConfigKeys::PKG_C6_DIS, set)
        || TimingConfigKey::takeBool(key, ConfigKeys::CORE_C6_DIS, set)
        || TimingConfigKey::takeBool(key, ConfigKeys::CST_PMIN_EN, set);
    if (!loaded || !TimingRegisterField::takesLoadedValue(m_cStateBitsRead, "D18F4x1AC", 0)) {
        for (QCheckBox* box : {chkPkgC6Dis, chkCoreC6Dis, chkCstPminEn})
            box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    loadBit(chkPkgC6Dis, ConfigKeys::PKG_C6_DIS);
    loadBit(chkCoreC6Dis, ConfigKeys::CORE_C6_DIS);
    loadBit(chkCstPminEn, ConfigKeys::CST_PMIN_EN);
}

// The fields a configuration carries: node 0's ramp time, then its C-state bits.
void TransitionSettingsControllerSornPirk::writeRegisters(const char* occasion, TimingWriteFailures& failures)
{
    if (m_vsRampSlamTime->currentIndex() >= 0)
        failures.note(m_registers->setVsRampSlamTime(m_vsRampSlamTime->currentIndex()), "VSRampSlamTime", 0);
    failures.note(writeCStateBits(occasion), "D18F4x1AC", 0);
}

// Node 0's registers: which CPUs are ticked does not matter beyond there being one. The keys
// take what the registers hold after the writes, so a failed write is not saved as done.
void TransitionSettingsControllerSornPirk::onSave(CPUTopology::CPUs& cpus)
{
    if (cpus.empty())
        return;
    TimingWriteFailures failures;
    if (m_slamModeRead)
        failures.note(m_registers->setSlamModeSelect(m_slamModeSel->isChecked()), "SlamModeSelect", 0);
    writeRegisters("save", failures);
    readRegisters();
    storeConfig();
}

void TransitionSettingsControllerSornPirk::onCancel()
{
    readRegisters();
    storeConfig();
}

void TransitionSettingsControllerSornPirk::onCPUSelected(const CPU*)
{
}

void TransitionSettingsControllerSornPirk::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

// The keys as the load takes them, writing nothing: a value wider than its field throws.
void TransitionSettingsControllerSornPirk::checkStoredConfiguration() const
{
    int value = 0;
    TimingConfigKey::take(key, ConfigKeys::VS_RAMP_SLAM_TIME, THREE_BIT_MAX, value);
}

// The boxes take the loaded values, which reach node 0's registers at once, as a save writes
// them; a key without a value leaves its field as it is, and the ramp time key is taken before
// the first write. Boxes and keys then show what the registers hold, also after a write that
// failed, which fails the load.
void TransitionSettingsControllerSornPirk::onConfigLoaded()
{
    int value = 0;
    const bool rampSlamTimeLoaded = TimingConfigKey::take(key, ConfigKeys::VS_RAMP_SLAM_TIME, THREE_BIT_MAX, value)
        && TimingRegisterField::takesLoadedValue(m_rampSlamTimeRead, "VSRampSlamTime", 0);
    m_vsRampSlamTime->setCurrentIndex(rampSlamTimeLoaded ? value : -1);
    loadCStateBits();
    logDebug << "Transition settings: configuration load writes D18F3xD8 and D18F4x1AC bits 28-30 of node 0"
             << std::flush;
    TimingWriteFailures failures;
    writeRegisters("configuration load", failures);
    readRegisters();
    storeConfig();
    failures.failLoadIfAny();
}

void TransitionSettingsControllerSornPirk::onChange()
{
    emit change();
}

#include "highlevel/ui/settings/TransitionSettingsControllerTaly.h"

#include "ui_TransitionSettingsViewTaly.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/SlamTimeItems.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
#include "highlevel/ui/settings/TimingWriteFailures.h"
#include "lowlevel/Node.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <QComboBox>

namespace {

constexpr int THREE_BIT_MAX = 7;

Configuration& key(const char* name)
{
    return Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::TRANSITION_SETTINGS).child(name);
}

// The loaded value of a slam time key; -1 for a key without a value.
int loadedSlamTime(const char* name)
{
    int value = 0;
    return TimingConfigKey::take(key, name, THREE_BIT_MAX, value) ? value : -1;
}

} // namespace

TransitionSettingsControllerTaly::TransitionSettingsControllerTaly(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsController(parent), m_registers(accessor, accessor->topology()->nodes().front()),
      m_ui(new Ui::TransitionSettingsViewTaly)
{
    m_ui->setupUi(this);
    SlamTimeItems::addTo(m_ui->m_vsSlamTime);
    SlamTimeItems::addTo(m_ui->m_altVidSlamTime);
    connect(m_ui->m_altVidSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    connect(m_ui->m_vsSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    // The keys get their types at start-up, so that a file carrying them loads; a field whose
    // first read fails then leaves its key without a value (storeConfig).
    key(ConfigKeys::ALT_VID_SLAM_TIME).setValue<int>(0);
    key(ConfigKeys::VS_SLAM_TIME).setValue<int>(0);
    readRegisters();
    storeConfig();
}

TransitionSettingsControllerTaly::~TransitionSettingsControllerTaly()
{
    delete m_ui;
}

// A field whose read failed shows no value, so that a save leaves it alone.
void TransitionSettingsControllerTaly::readRegisters()
{
    bool altVidRead = false;
    const int altVidSlamTime = int(m_registers.altVidSlamTime(&altVidRead));
    m_ui->m_altVidSlamTime->setCurrentIndex(altVidRead ? altVidSlamTime : -1);
    bool ok = false;
    const int vsSlamTime = int(m_registers.vsSlamTime(&ok));
    m_ui->m_vsSlamTime->setCurrentIndex(ok ? vsSlamTime : -1);
    m_read = altVidRead && ok;
}

void TransitionSettingsControllerTaly::storeConfig()
{
    TimingConfigKey::store(key(ConfigKeys::ALT_VID_SLAM_TIME), m_ui->m_altVidSlamTime->currentIndex());
    TimingConfigKey::store(key(ConfigKeys::VS_SLAM_TIME), m_ui->m_vsSlamTime->currentIndex());
}

// Node-wide fields: which CPUs are ticked does not matter beyond there being one. The keys
// take what the register holds after the writes, so a failed write is not saved as done.
void TransitionSettingsControllerTaly::onSave(CPUTopology::CPUs& cpus)
{
    if (cpus.empty())
        return;
    TimingWriteFailures failures;
    writeRegisters(m_ui->m_altVidSlamTime->currentIndex(), m_ui->m_vsSlamTime->currentIndex(), failures);
    readRegisters();
    storeConfig();
}

// Each value of 0 or more to its field of node 0's D18F3xD8; -1 leaves the field alone.
void TransitionSettingsControllerTaly::writeRegisters(int altVidSlamTime, int vsSlamTime, TimingWriteFailures& failures)
{
    const int node = m_registers.node()->id;
    if (altVidSlamTime >= 0)
        failures.note(m_registers.setAltVidSlamTime(altVidSlamTime), "AltVidSlamTime", node);
    if (vsSlamTime >= 0)
        failures.note(m_registers.setVsSlamTime(vsSlamTime), "VSSlamTime", node);
}

void TransitionSettingsControllerTaly::onCancel()
{
    readRegisters();
    storeConfig();
}

void TransitionSettingsControllerTaly::onCPUSelected(const CPU*)
{
}

void TransitionSettingsControllerTaly::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

// The keys as the load takes them, writing nothing: a value wider than its field throws.
void TransitionSettingsControllerTaly::checkStoredConfiguration() const
{
    loadedSlamTime(ConfigKeys::ALT_VID_SLAM_TIME);
    loadedSlamTime(ConfigKeys::VS_SLAM_TIME);
}

// The loaded values go to node 0's register at once, as a save writes them; a key without a
// value leaves its field as it is, and so does every key while the register's last read failed. Every key is taken before the first write, so that one
// outside its field refuses the load with nothing written. Boxes and keys then show what the
// register holds, also after a write that failed, which fails the load.
void TransitionSettingsControllerTaly::onConfigLoaded()
{
    int altVidSlamTime = loadedSlamTime(ConfigKeys::ALT_VID_SLAM_TIME);
    int vsSlamTime = loadedSlamTime(ConfigKeys::VS_SLAM_TIME);
    if ((altVidSlamTime >= 0 || vsSlamTime >= 0)
        && !TimingRegisterField::takesLoadedValue(m_read, "D18F3xD8", m_registers.node()->id))
        altVidSlamTime = vsSlamTime = -1;
    logDebug << "Transition settings: configuration load writes D18F3xD8 of node " << m_registers.node()->id
             << std::flush;
    TimingWriteFailures failures;
    writeRegisters(altVidSlamTime, vsSlamTime, failures);
    readRegisters();
    storeConfig();
    failures.failLoadIfAny();
}

void TransitionSettingsControllerTaly::onChange()
{
    emit change();
}

#include "highlevel/ui/settings/TransitionSettingsControllerTaly.h"

#include "ui_TransitionSettingsViewTaly.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/settings/SlamTimeItems.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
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
    bool ok = false;
    const int altVidSlamTime = int(m_registers.altVidSlamTime(&ok));
    m_ui->m_altVidSlamTime->setCurrentIndex(ok ? altVidSlamTime : -1);
    const int vsSlamTime = int(m_registers.vsSlamTime(&ok));
    m_ui->m_vsSlamTime->setCurrentIndex(ok ? vsSlamTime : -1);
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
    const int node = m_registers.node()->id;
    if (m_ui->m_altVidSlamTime->currentIndex() >= 0)
        TimingRegisterField::warnUnlessWritten(m_registers.setAltVidSlamTime(m_ui->m_altVidSlamTime->currentIndex()),
                                               "AltVidSlamTime", node);
    if (m_ui->m_vsSlamTime->currentIndex() >= 0)
        TimingRegisterField::warnUnlessWritten(m_registers.setVsSlamTime(m_ui->m_vsSlamTime->currentIndex()),
                                               "VSSlamTime", node);
    readRegisters();
    storeConfig();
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
    int value = 0;
    TimingConfigKey::take(key, ConfigKeys::ALT_VID_SLAM_TIME, THREE_BIT_MAX, value);
    TimingConfigKey::take(key, ConfigKeys::VS_SLAM_TIME, THREE_BIT_MAX, value);
}

// The boxes take the loaded values; the register follows at the next save. A key without a
// value leaves its box as it was, and the keys then follow the boxes.
void TransitionSettingsControllerTaly::onConfigLoaded()
{
    int value = 0;
    if (TimingConfigKey::take(key, ConfigKeys::ALT_VID_SLAM_TIME, THREE_BIT_MAX, value))
        m_ui->m_altVidSlamTime->setCurrentIndex(value);
    if (TimingConfigKey::take(key, ConfigKeys::VS_SLAM_TIME, THREE_BIT_MAX, value))
        m_ui->m_vsSlamTime->setCurrentIndex(value);
    storeConfig();
}

void TransitionSettingsControllerTaly::onChange()
{
    emit change();
}

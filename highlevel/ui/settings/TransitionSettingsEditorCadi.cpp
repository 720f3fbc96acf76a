#include "highlevel/ui/settings/TransitionSettingsEditorCadi.h"

#include "ui_TransitionSettingsViewCadi.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
#include "highlevel/ui/settings/TimingWriteFailures.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QComboBox>

#include <string>

namespace {

constexpr uint8_t F3xD8 = 0xD8;
constexpr TimingRegisterField VS_RAMP_SLAM_TIME{F3xD8, 4, 0x7};

} // namespace

TransitionSettingsEditorCadi::TransitionSettingsEditorCadi(SystemAccessor* accessor, const Node* node,
                                                           QWidget* parent)
    : QWidget(parent), m_accessor(accessor), m_node(node), m_ui(new Ui::TransitionSettingsViewCadiClass)
{
    m_ui->setupUi(this);
    connect(m_ui->m_vsRampSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    // The key gets its type at start-up, so that a file carrying it loads; a first read that
    // fails then leaves it without a value (storeConfig).
    key().setValue<unsigned int>(0);
    readRegisters();
}

TransitionSettingsEditorCadi::~TransitionSettingsEditorCadi()
{
    delete m_ui;
}

// The node's key lies under its PCI device number: Node24 for node 0, Node25 for node 1.
Configuration& TransitionSettingsEditorCadi::key() const
{
    return Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::NODE_TRANSITION_SETTINGS)
        .child(ConfigKeys::numbered(ConfigKeys::NODE, int(m_node->device())))
        .child(ConfigKeys::NODE_VS_RAMP_SLAM_TIME);
}

void TransitionSettingsEditorCadi::readRegisters()
{
    m_ui->m_slamModeSel->hide();
    // A failed read shows no value, so that a save leaves the field alone.
    bool ok = false;
    const int value = int(VS_RAMP_SLAM_TIME.read(m_accessor->pci(), m_node->device(), &ok));
    m_read = ok;
    m_ui->m_vsRampSlamTime->setCurrentIndex(ok ? value : -1);
    storeConfig();
}

bool TransitionSettingsEditorCadi::writeField(const Node* target, unsigned value)
{
    return VS_RAMP_SLAM_TIME.write(m_accessor->pci(), target->device(), value);
}

bool TransitionSettingsEditorCadi::writeRegisters(const Node* target)
{
    const int index = m_ui->m_vsRampSlamTime->currentIndex();
    return index >= 0
        && TimingRegisterField::warnUnlessWritten(writeField(target, unsigned(index)), "VSRampSlamTime", target->id);
}

// A box without a value (its read failed) leaves the key without one.
void TransitionSettingsEditorCadi::storeConfig()
{
    if (m_ui->m_vsRampSlamTime->currentIndex() >= 0)
        key().setValue<unsigned int>(unsigned(m_ui->m_vsRampSlamTime->currentIndex()));
    else
        key().clear();
}

void TransitionSettingsEditorCadi::checkConfig() const
{
    unsigned value = 0;
    const TimingConfigKey::KeyOf keyOf = [this](const char*) -> Configuration& { return key(); };
    TimingConfigKey::takeUnsigned(keyOf, ConfigKeys::NODE_VS_RAMP_SLAM_TIME, VS_RAMP_SLAM_TIME.mask, value);
}

void TransitionSettingsEditorCadi::loadConfig(TimingWriteFailures& failures)
{
    unsigned value = 0;
    const TimingConfigKey::KeyOf keyOf = [this](const char*) -> Configuration& { return key(); };
    if (TimingConfigKey::takeUnsigned(keyOf, ConfigKeys::NODE_VS_RAMP_SLAM_TIME, VS_RAMP_SLAM_TIME.mask, value)
        && TimingRegisterField::takesLoadedValue(m_read, "VSRampSlamTime", m_node->id)) {
        logDebug << "Transition settings: configuration load writes D18F3xD8 of node " << m_node->id
                 << std::flush;
        failures.note(writeField(m_node, value), "VSRampSlamTime", m_node->id);
    }
    readRegisters();
}

void TransitionSettingsEditorCadi::onChange()
{
    emit change();
}

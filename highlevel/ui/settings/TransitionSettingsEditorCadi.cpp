#include "highlevel/ui/settings/TransitionSettingsEditorCadi.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "features/PCIAccess.h"
#include "features/PCIRegister.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <mutex>
#include <string>

namespace {

constexpr uint8_t BUS = 0;
constexpr unsigned VS_RAMP_SLAM_TIME_SHIFT = 4;
constexpr uint32_t VS_RAMP_SLAM_TIME_MASK = 0x7;

uint8_t deviceOf(const Node* node)
{
    return uint8_t(NodeRegisterLock::NB_DEVICE_BASE + node->id);
}

QVBoxLayout* vbox(const char* name)
{
    QVBoxLayout* layout = new QVBoxLayout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(6);
    return layout;
}

QHBoxLayout* hbox(const char* name)
{
    QHBoxLayout* layout = new QHBoxLayout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(6);
    return layout;
}

} // namespace

TransitionSettingsEditorCadi::TransitionSettingsEditorCadi(SystemAccessor* accessor, const Node* node,
                                                           QWidget* parent)
    : QWidget(parent), m_accessor(accessor), m_node(node)
{
    buildForm();
    for (const char* text : {"6.25 micro sec", "5.00 micro sec", "4.17 micro sec", "3.13 micro sec",
                             "2.50 micro sec", "1.67 micro sec", "1.25 micro sec", "1.00 micro sec"})
        m_vsRampSlamTime->addItem(tr(text));
    connect(m_vsRampSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    // The key exists from start-up on, even when the first read fails.
    key().setValue<unsigned int>(0);
    readRegisters();
}

void TransitionSettingsEditorCadi::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TransitionSettingsViewCadiClass"));
    setWindowTitle(tr("TransitionSettingsViewCadi"));
    resize(190, 76);
    QVBoxLayout* verticalLayout_3 = new QVBoxLayout(this);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setContentsMargins(11, 11, 11, 11);
    QHBoxLayout* horizontalLayout_2 = hbox("horizontalLayout_2");
    QVBoxLayout* verticalLayout_2 = vbox("verticalLayout_2");
    QVBoxLayout* verticalLayout = vbox("verticalLayout");
    m_slamModeSel = new QCheckBox(tr("SlamModeSelect"), this);
    m_slamModeSel->setObjectName(QStringLiteral("m_slamModeSel"));
    verticalLayout->addWidget(m_slamModeSel);
    QHBoxLayout* horizontalLayout = hbox("horizontalLayout");
    QLabel* label = new QLabel(tr("VSRampSlamTime"), this);
    label->setObjectName(QStringLiteral("m_VSRampSlamTimetx"));
    horizontalLayout->addWidget(label);
    m_vsRampSlamTime = new QComboBox(this);
    m_vsRampSlamTime->setObjectName(QStringLiteral("m_vsRampSlamTime"));
    horizontalLayout->addWidget(m_vsRampSlamTime);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout_2->addLayout(verticalLayout);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addLayout(verticalLayout_2);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_3->addLayout(horizontalLayout_2);
}

// The node's key lies under its PCI device number: Node24 for node 0, Node25 for node 1.
Configuration& TransitionSettingsEditorCadi::key() const
{
    return Configuration::instance().child("cpuSettings").child("TransitionSettings")
        .child("Node" + std::to_string(int(deviceOf(m_node)))).child("VSRampSlamTime");
}

void TransitionSettingsEditorCadi::readRegisters()
{
    m_slamModeSel->hide();
    PCIRegister reg;
    reg.initF3xD8();
    // A failed read shows no value, so that a save leaves the field alone.
    if (PCIAccess(m_accessor->pci()).readF3(BUS, deviceOf(m_node), reg))
        m_vsRampSlamTime->setCurrentIndex(int((reg.value >> VS_RAMP_SLAM_TIME_SHIFT) & VS_RAMP_SLAM_TIME_MASK));
    else
        m_vsRampSlamTime->setCurrentIndex(-1);
    storeConfig();
}

bool TransitionSettingsEditorCadi::writeField(const Node* target, unsigned value)
{
    const uint8_t device = deviceOf(target);
    PCIAccess access(m_accessor->pci());
    PCIRegister reg;
    reg.initF3xD8();
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    if (!access.readF3(BUS, device, reg))
        return false;
    reg.value &= ~(VS_RAMP_SLAM_TIME_MASK << VS_RAMP_SLAM_TIME_SHIFT);
    reg.value |= (value & VS_RAMP_SLAM_TIME_MASK) << VS_RAMP_SLAM_TIME_SHIFT;
    return access.writeF3(BUS, device, reg);
}

bool TransitionSettingsEditorCadi::writeRegisters(const Node* target)
{
    const int index = m_vsRampSlamTime->currentIndex();
    return index >= 0
        && TimingRegisterField::warnUnlessWritten(writeField(target, unsigned(index)), "VSRampSlamTime", target->id);
}

// A box without a value leaves the key as it was.
void TransitionSettingsEditorCadi::storeConfig()
{
    if (m_vsRampSlamTime->currentIndex() >= 0)
        key().setValue<unsigned int>(unsigned(m_vsRampSlamTime->currentIndex()));
}

void TransitionSettingsEditorCadi::loadConfig()
{
    unsigned value = 0;
    if (TimingConfigKey::takeUnsigned(key(), "VSRampSlamTime", VS_RAMP_SLAM_TIME_MASK, value)) {
        logDebug << "Transition settings: configuration load writes D18F3xD8 of node " << m_node->id
                 << std::flush;
        TimingRegisterField::warnUnlessWritten(writeField(m_node, value), "VSRampSlamTime", m_node->id);
    }
    readRegisters();
}

void TransitionSettingsEditorCadi::onChange()
{
    emit change();
}

#include "highlevel/ui/settings/TransitionSettingsControllerTaly.h"

#include "app/Configuration.h"
#include "highlevel/ui/settings/NodeNoteLabel.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "highlevel/ui/settings/TimingRegisterField.h"
#include "lowlevel/Node.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {

constexpr int THREE_BIT_MAX = 7;

Configuration& key(const char* name)
{
    return Configuration::instance().child("cpuSettings").child("transitionSettings").child(name);
}

QComboBox* slamTimeBox(const char* name, QWidget* parent)
{
    QComboBox* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems({QObject::tr("10 us"), QObject::tr("20 us"), QObject::tr("30 us"), QObject::tr("40 us"),
                   QObject::tr("60 us"), QObject::tr("100 us"), QObject::tr("200 us"), QObject::tr("500 us")});
    return box;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    QLabel* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

} // namespace

TransitionSettingsControllerTaly::TransitionSettingsControllerTaly(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsController(parent), m_registers(accessor, accessor->topology()->nodes().front())
{
    buildForm();
    connect(m_altVidSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    connect(m_vsSlamTime, SIGNAL(activated(int)), this, SLOT(onChange()));
    // The keys exist from start-up on, even when a field's first read fails.
    key("altVIDSlamTime").setValue<int>(0);
    key("vsSlamTime").setValue<int>(0);
    readRegisters();
    storeConfig();
}

void TransitionSettingsControllerTaly::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TransitionSettingsViewTaly"));
    setWindowTitle(tr("TransitionSettingsView_Taly"));
    resize(291, 100);
    QGridLayout* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* groupBox = new QGroupBox(tr("Node Settings"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    gridLayout->addWidget(groupBox, 0, 0);
    QGridLayout* grid = new QGridLayout(groupBox);
    grid->setObjectName(QStringLiteral("gridLayout1"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->addWidget(NodeNoteLabel::create("m_textLabel_nodeSettings", groupBox), 0, 0, 1, 4);
    grid->addWidget(label("m_textLabel_vsSlamTime", tr("VSSlamTime:"), groupBox), 1, 0);
    m_vsSlamTime = slamTimeBox("m_vsSlamTime", groupBox);
    grid->addWidget(m_vsSlamTime, 1, 1);
    grid->addWidget(label("m_textLabel_vsRampTime", tr("AltVidSlamTime:"), groupBox), 1, 2);
    m_altVidSlamTime = slamTimeBox("m_altVidSlamTime", groupBox);
    grid->addWidget(m_altVidSlamTime, 1, 3);
}

// A field whose read failed shows no value, so that a save leaves it alone.
void TransitionSettingsControllerTaly::readRegisters()
{
    bool ok = false;
    const int altVidSlamTime = int(m_registers.altVidSlamTime(&ok));
    m_altVidSlamTime->setCurrentIndex(ok ? altVidSlamTime : -1);
    const int vsSlamTime = int(m_registers.vsSlamTime(&ok));
    m_vsSlamTime->setCurrentIndex(ok ? vsSlamTime : -1);
}

void TransitionSettingsControllerTaly::storeConfig()
{
    TimingConfigKey::store(key("altVIDSlamTime"), m_altVidSlamTime->currentIndex());
    TimingConfigKey::store(key("vsSlamTime"), m_vsSlamTime->currentIndex());
}

// Node-wide fields: which CPUs are ticked does not matter beyond there being one. The keys
// take what the register holds after the writes, so a failed write is not saved as done.
void TransitionSettingsControllerTaly::onSave(CPUTopology::CPUs& cpus)
{
    if (cpus.empty())
        return;
    const int node = m_registers.node()->id;
    if (m_altVidSlamTime->currentIndex() >= 0)
        TimingRegisterField::warnUnlessWritten(m_registers.setAltVidSlamTime(m_altVidSlamTime->currentIndex()),
                                               "AltVidSlamTime", node);
    if (m_vsSlamTime->currentIndex() >= 0)
        TimingRegisterField::warnUnlessWritten(m_registers.setVsSlamTime(m_vsSlamTime->currentIndex()),
                                               "VSSlamTime", node);
    readRegisters();
    storeConfig();
}

void TransitionSettingsControllerTaly::onCancel()
{
    readRegisters();
}

void TransitionSettingsControllerTaly::onCPUSelected(const CPU*)
{
}

void TransitionSettingsControllerTaly::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

// The boxes take the loaded values; the register follows at the next save.
void TransitionSettingsControllerTaly::onConfigLoaded()
{
    int value = 0;
    if (TimingConfigKey::take(key("altVIDSlamTime"), "altVIDSlamTime", THREE_BIT_MAX, value))
        m_altVidSlamTime->setCurrentIndex(value);
    if (TimingConfigKey::take(key("vsSlamTime"), "vsSlamTime", THREE_BIT_MAX, value))
        m_vsSlamTime->setCurrentIndex(value);
}

void TransitionSettingsControllerTaly::onChange()
{
    emit change();
}

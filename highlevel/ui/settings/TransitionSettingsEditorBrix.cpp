#include "highlevel/ui/settings/TransitionSettingsEditorBrix.h"

#include "app/Configuration.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace {

// The first P-state of the first table, when it is a Brix one.
CorePStateBrix* firstPState(const TransitionSettingsEditorBrix::Tables& tables)
{
    if (tables.empty() || !tables.front() || tables.front()->pstates.empty())
        return nullptr;
    return dynamic_cast<CorePStateBrix*>(tables.front()->pstates.front());
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    QLabel* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setWordWrap(false);
    return result;
}

QComboBox* comboBox(const char* name, const QStringList& items, QWidget* parent)
{
    QComboBox* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

} // namespace

TransitionSettingsEditorBrix::TransitionSettingsEditorBrix(SystemAccessor*, const Tables& tables,
                                                           int nodeId, QWidget* parent)
    : QWidget(parent), m_nodeIndex(nodeId)
{
    buildForm();
    if (CorePStateBrix* first = firstPState(tables))
        if (!first->cpus().empty() && first->cpus().front()->node)
            m_nodeIndex = first->cpus().front()->node->id;
    setTables(tables);
    storeConfig();

    connect(m_isochronusReliefTime, SIGNAL(activated(int)), this,
            SLOT(onIsochronusReliefTime(int)));
    connect(m_rampVoltOffset, SIGNAL(activated(int)), this, SLOT(onRampVoltOffset(int)));
    connect(m_stopGrantTimeoutCount, SIGNAL(valueChanged(int)), this,
            SLOT(onStopGrantTimeoutCount(int)));
    connect(m_voltStabilizationTime, SIGNAL(valueChanged(int)), this,
            SLOT(onVoltStabilizationTime(int)));
    connect(m_writeToPort80, SIGNAL(toggled(bool)), this, SLOT(onWriteToPort80(bool)));
}

void TransitionSettingsEditorBrix::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TransitionSettingsViewBrix"));
    setWindowTitle(tr("TransitionSettingsView_Brix"));
    resize(260, 162);

    QGridLayout* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* groupBox = new QGroupBox(tr("Timing Settings"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    gridLayout->addWidget(groupBox, 0, 0);

    QGridLayout* grid = new QGridLayout(groupBox);
    grid->setObjectName(QStringLiteral("gridLayout1"));
    grid->setSpacing(6);
    grid->setContentsMargins(9, 9, 9, 9);

    m_writeToPort80 = new QCheckBox(tr("FID/VID changes on Port 80"), groupBox);
    m_writeToPort80->setObjectName(QStringLiteral("m_writeToPort80"));
    grid->addWidget(m_writeToPort80, 0, 0, 1, 2);

    QLabel* rampLabel = label("textLabel1_4", tr("Ramp Voltage Offset:"), groupBox);
    m_rampVoltOffset = comboBox("m_rampVoltOffset",
                                {tr("0 mV"), tr("25 mV"), tr("50 mV"), tr("75 mV")}, groupBox);
    rampLabel->setBuddy(m_rampVoltOffset);
    grid->addWidget(rampLabel, 1, 0);
    grid->addWidget(m_rampVoltOffset, 1, 1, 1, 2);

    QLabel* reliefLabel = label("textLabel2_3", tr("Isochronous Relief Time:"), groupBox);
    m_isochronusReliefTime = comboBox("m_isochronusReliefTime",
                                      {tr("10 us"), tr("20 us"), tr("40 us"), tr("80 us")},
                                      groupBox);
    reliefLabel->setBuddy(m_isochronusReliefTime);
    grid->addWidget(reliefLabel, 2, 0);
    grid->addWidget(m_isochronusReliefTime, 2, 1, 1, 2);

    QLabel* stabilizationLabel =
        label("textLabel3_2", tr("Voltage Stabilization Time:"), groupBox);
    m_voltStabilizationTime = new QSpinBox(groupBox);
    m_voltStabilizationTime->setObjectName(QStringLiteral("m_voltStabilizationTime"));
    m_voltStabilizationTime->setSuffix(tr(" us"));
    m_voltStabilizationTime->setRange(0, VOLT_STABILIZATION_TIME_MAX);
    stabilizationLabel->setBuddy(m_voltStabilizationTime);
    QLabel* times20 = label("textLabel4_2", tr("x20"), groupBox);
    QSizePolicy fixed = times20->sizePolicy();
    fixed.setHorizontalPolicy(QSizePolicy::Fixed);
    times20->setSizePolicy(fixed);
    grid->addWidget(stabilizationLabel, 3, 0);
    grid->addWidget(m_voltStabilizationTime, 3, 1);
    grid->addWidget(times20, 3, 2);

    QLabel* stopGrantLabel = label("m_textLabel_sgtc", tr("Stop Grant Time-Out Count:"), groupBox);
    m_stopGrantTimeoutCount = new QSpinBox(groupBox);
    m_stopGrantTimeoutCount->setObjectName(QStringLiteral("m_stopGrantTimeoutCount"));
    m_stopGrantTimeoutCount->setRange(0, STOP_GRANT_TIMEOUT_COUNT_MAX);
    stopGrantLabel->setBuddy(m_stopGrantTimeoutCount);
    grid->addWidget(stopGrantLabel, 4, 0);
    grid->addWidget(m_stopGrantTimeoutCount, 4, 1, 1, 2);
}

bool TransitionSettingsEditorBrix::hasPStates() const
{
    return firstPState(m_tables) != nullptr;
}

// The list is the editor's own copy; the tables stay the transition engine's.
void TransitionSettingsEditorBrix::setTables(const Tables& tables)
{
    m_tables = tables;
    setEnabled(hasPStates());
    reloadTimings();
}

void TransitionSettingsEditorBrix::reloadTimings()
{
    const CorePStateBrix* first = firstPState(m_tables);
    m_timings = first ? first->transitionTimings() : TransitionTimingsBrix();
    showTimings();
}

void TransitionSettingsEditorBrix::applyTimings(const TransitionTimingsBrix& timings)
{
    if (!hasPStates()) {
        reloadTimings();
        return;
    }
    m_timings = timings;
    for (CorePStateTable* table : m_tables)
        for (CorePState* pstate : table->pstates)
            if (CorePStateBrix* brix = dynamic_cast<CorePStateBrix*>(pstate))
                brix->setTransitionTimings(timings);
    showTimings();
}

void TransitionSettingsEditorBrix::showTimings()
{
    setWidgets();
    storeConfig();
}

// A check box or spin box that changes emits its signal, so the record takes the widget's
// value again and the dialog learns of a change; setting a combo box index emits nothing.
void TransitionSettingsEditorBrix::setWidgets()
{
    m_writeToPort80->setChecked(m_timings.writeToPort80);
    m_rampVoltOffset->setCurrentIndex(m_timings.rampVoltOffset);
    m_isochronusReliefTime->setCurrentIndex(m_timings.isochronusReliefTime);
    m_voltStabilizationTime->setValue(m_timings.voltStabilizationTime);
    m_stopGrantTimeoutCount->setValue(m_timings.stopGrantTimeoutCount);
}

Configuration& TransitionSettingsEditorBrix::key(const char* name) const
{
    return Configuration::instance().child("cpuSettings").child("transitionSettings")
        .index(unsigned(m_nodeIndex)).child(name);
}

void TransitionSettingsEditorBrix::storeConfig()
{
    key("writeToPort80").setValue<bool>(m_writeToPort80->isChecked());
    key("rampVoltOffset").setValue<int>(m_rampVoltOffset->currentIndex());
    key("isochronusReliefTime").setValue<int>(m_isochronusReliefTime->currentIndex());
    key("voltStabilizationTime").setValue<int>(m_voltStabilizationTime->value());
    key("stopGrantTimeoutCount").setValue<int>(m_stopGrantTimeoutCount->value());
}

// The widgets and the working record from the node's keys; no P-state changes until a save.
// A key outside its field is refused (logged) and the editor keeps its value.
void TransitionSettingsEditorBrix::loadConfig()
{
    m_timings.writeToPort80 = key("writeToPort80").getValue<bool>();
    int value = 0;
    if (TimingConfigKey::take(key("rampVoltOffset"), "rampVoltOffset", CODE_MAX, value))
        m_timings.rampVoltOffset = value;
    if (TimingConfigKey::take(key("isochronusReliefTime"), "isochronusReliefTime", CODE_MAX,
                              value))
        m_timings.isochronusReliefTime = value;
    if (TimingConfigKey::take(key("voltStabilizationTime"), "voltStabilizationTime",
                              VOLT_STABILIZATION_TIME_MAX, value))
        m_timings.voltStabilizationTime = value;
    if (TimingConfigKey::take(key("stopGrantTimeoutCount"), "stopGrantTimeoutCount",
                              STOP_GRANT_TIMEOUT_COUNT_MAX, value))
        m_timings.stopGrantTimeoutCount = value;
    setWidgets();
}

void TransitionSettingsEditorBrix::onWriteToPort80(bool on)
{
    m_timings.writeToPort80 = on;
    emit change();
}

void TransitionSettingsEditorBrix::onRampVoltOffset(int code)
{
    m_timings.rampVoltOffset = code;
    emit change();
}

void TransitionSettingsEditorBrix::onIsochronusReliefTime(int code)
{
    m_timings.isochronusReliefTime = code;
    emit change();
}

void TransitionSettingsEditorBrix::onVoltStabilizationTime(int value)
{
    m_timings.voltStabilizationTime = value;
    emit change();
}

void TransitionSettingsEditorBrix::onStopGrantTimeoutCount(int value)
{
    m_timings.stopGrantTimeoutCount = value;
    emit change();
}

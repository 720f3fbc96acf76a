/*
 * Edits one node's transition timings, which are kept in the P-state objects of the tables. The
 * record of the first P-state fills m_timings, the widgets and the node's configuration keys; a
 * user's edit then changes only m_timings and emits change(). applyTimings gives a record to every
 * Brix P-state and keeps it in m_applied, so that setTables can give it again to a new list.
 * loadConfig builds its record from the keys and ends in applyTimings as well.
 */
#include "highlevel/ui/settings/TransitionSettingsEditorBrix.h"

#include "ui_TransitionSettingsViewBrix.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace {

// The first P-state of the first table, when it is a Brix one.
CorePStateBrix* firstPState(const TransitionSettingsEditorBrix::Tables& tables)
{
    // An empty list, a null first table, a table without P-states and a first P-state of another
    // type all end in null, so callers need a single test.
    if (tables.empty() || !tables.front() || tables.front()->pstates.empty())
        return nullptr;
    return dynamic_cast<CorePStateBrix*>(tables.front()->pstates.front());
}

} // namespace

TransitionSettingsEditorBrix::TransitionSettingsEditorBrix(SystemAccessor*, const Tables& tables,
                                                           int nodeId, QWidget* parent)
    : QWidget(parent), m_nodeIndex(nodeId), m_ui(new Ui::TransitionSettingsViewBrix)
{
    m_ui->setupUi(this);
    // The ranges come before any value, because a spin box clamps setValue to the range it has at
    // that time.
    m_ui->m_voltStabilizationTime->setRange(0, VOLT_STABILIZATION_TIME_MAX);
    m_ui->m_stopGrantTimeoutCount->setRange(0, STOP_GRANT_TIMEOUT_COUNT_MAX);
    // The node of the first P-state's CPU takes the place of nodeId when it is known. This must be
    // settled before setTables, which already stores keys under m_nodeIndex.
    if (CorePStateBrix* first = firstPState(tables))
        if (!first->cpus().empty() && first->cpus().front()->node)
            m_nodeIndex = first->cpus().front()->node->id;
    setTables(tables);
    storeConfig();

    // Connected after the first filling of the widgets, so that building the editor emits no
    // change().
    connect(m_ui->m_isochronusReliefTime, SIGNAL(activated(int)), this,
            SLOT(onIsochronusReliefTime(int)));
    connect(m_ui->m_rampVoltOffset, SIGNAL(activated(int)), this, SLOT(onRampVoltOffset(int)));
    connect(m_ui->m_stopGrantTimeoutCount, SIGNAL(valueChanged(int)), this,
            SLOT(onStopGrantTimeoutCount(int)));
    connect(m_ui->m_voltStabilizationTime, SIGNAL(valueChanged(int)), this,
            SLOT(onVoltStabilizationTime(int)));
    connect(m_ui->m_writeToPort80, SIGNAL(toggled(bool)), this, SLOT(onWriteToPort80(bool)));
}

TransitionSettingsEditorBrix::~TransitionSettingsEditorBrix()
{
    delete m_ui;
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
    // An applied record goes to the new P-states before the reload, which takes its record from
    // the first of them; in the other order the widgets would show the timings the tables came
    // with.
    if (m_applied)
        giveToPStates(*m_applied);
    reloadTimings();
}

TransitionTimingsBrix TransitionSettingsEditorBrix::pstatesRecord() const
{
    const CorePStateBrix* first = firstPState(m_tables);
    // Without a Brix P-state in first place the caller gets a default record, not a failure.
    return first ? first->transitionTimings() : TransitionTimingsBrix();
}

// Drops edits that were not applied: m_timings is taken afresh from the P-states, and widgets and
// keys follow.
void TransitionSettingsEditorBrix::reloadTimings()
{
    m_timings = pstatesRecord();
    showTimings();
}

void TransitionSettingsEditorBrix::applyTimings(const TransitionTimingsBrix& timings)
{
    // Without P-states the given record is not kept in m_applied, so a later setTables does not
    // bring it back.
    if (!hasPStates()) {
        reloadTimings();
        return;
    }
    m_applied = timings;
    m_timings = timings;
    giveToPStates(timings);
    showTimings();
}

void TransitionSettingsEditorBrix::giveToPStates(const TransitionTimingsBrix& timings)
{
    // Every table gets the record, although pstatesRecord reads back only the first P-state of the
    // first one.
    for (CorePStateTable* table : m_tables)
        for (CorePState* pstate : table->pstates)
            if (CorePStateBrix* brix = dynamic_cast<CorePStateBrix*>(pstate))
                brix->setTransitionTimings(timings);
}

void TransitionSettingsEditorBrix::showTimings()
{
    // The widgets go first, since storeConfig takes its values from them and not from m_timings.
    setWidgets();
    storeConfig();
}

// A check box or spin box that changes emits its signal, so the record takes the widget's
// value again and the dialog learns of a change; setting a combo box index emits nothing.
void TransitionSettingsEditorBrix::setWidgets()
{
    // If the box goes from clear to ticked, toggled(true) runs onWriteToPort80, which stores the
    // same true and emits change(); an unchanged value emits nothing.
    m_ui->m_writeToPort80->setChecked(m_timings.writeToPort80);
    m_ui->m_rampVoltOffset->setCurrentIndex(m_timings.rampVoltOffset);
    m_ui->m_isochronusReliefTime->setCurrentIndex(m_timings.isochronusReliefTime);
    m_ui->m_voltStabilizationTime->setValue(m_timings.voltStabilizationTime);
    m_ui->m_stopGrantTimeoutCount->setValue(m_timings.stopGrantTimeoutCount);
}

Configuration& TransitionSettingsEditorBrix::key(const char* name) const
{
    // The keys lie under the node's id, which keeps the values of different nodes apart.
    return Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::TRANSITION_SETTINGS)
        .indexById(unsigned(m_nodeIndex)).child(name);
}

void TransitionSettingsEditorBrix::storeConfig()
{
    key(ConfigKeys::WRITE_TO_PORT80).setValue<bool>(m_ui->m_writeToPort80->isChecked());
    key(ConfigKeys::RAMP_VOLT_OFFSET).setValue<int>(m_ui->m_rampVoltOffset->currentIndex());
    key(ConfigKeys::ISOCHRONUS_RELIEF_TIME).setValue<int>(m_ui->m_isochronusReliefTime->currentIndex());
    key(ConfigKeys::VOLT_STABILIZATION_TIME).setValue<int>(m_ui->m_voltStabilizationTime->value());
    key(ConfigKeys::STOP_GRANT_TIMEOUT_COUNT).setValue<int>(m_ui->m_stopGrantTimeoutCount->value());
}

void TransitionSettingsEditorBrix::checkConfig() const
{
    const TimingConfigKey::KeyOf keyOf = [this](const char* name) -> Configuration& { return key(name); };
    int value = 0;
    // The results are ignored: the calls are made for the throw on a value beyond its maximum, and
    // nothing is applied.
    TimingConfigKey::take(keyOf, ConfigKeys::RAMP_VOLT_OFFSET, CODE_MAX, value);
    TimingConfigKey::take(keyOf, ConfigKeys::ISOCHRONUS_RELIEF_TIME, CODE_MAX, value);
    TimingConfigKey::take(keyOf, ConfigKeys::VOLT_STABILIZATION_TIME, VOLT_STABILIZATION_TIME_MAX, value);
    TimingConfigKey::take(keyOf, ConfigKeys::STOP_GRANT_TIMEOUT_COUNT, STOP_GRANT_TIMEOUT_COUNT_MAX, value);
}

// The fields without a key (the maximum voltage step) stay as the P-states have them. Every
// key is taken before the record is applied.
void TransitionSettingsEditorBrix::loadConfig()
{
    // Starts from the P-states and not from m_timings, so edits not yet applied do not slip into
    // the loaded record.
    TransitionTimingsBrix loaded = pstatesRecord();
    loaded.writeToPort80 = key(ConfigKeys::WRITE_TO_PORT80).getValue<bool>();
    const TimingConfigKey::KeyOf keyOf = [this](const char* name) -> Configuration& { return key(name); };
    int value = 0;
    // The variable is shared by all four calls, so it is copied only when take returns true;
    // otherwise the field keeps the P-state's value.
    if (TimingConfigKey::take(keyOf, ConfigKeys::RAMP_VOLT_OFFSET, CODE_MAX, value))
        loaded.rampVoltOffset = value;
    if (TimingConfigKey::take(keyOf, ConfigKeys::ISOCHRONUS_RELIEF_TIME, CODE_MAX, value))
        loaded.isochronusReliefTime = value;
    if (TimingConfigKey::take(keyOf, ConfigKeys::VOLT_STABILIZATION_TIME, VOLT_STABILIZATION_TIME_MAX, value))
        loaded.voltStabilizationTime = value;
    if (TimingConfigKey::take(keyOf, ConfigKeys::STOP_GRANT_TIMEOUT_COUNT, STOP_GRANT_TIMEOUT_COUNT_MAX, value))
        loaded.stopGrantTimeoutCount = value;
    applyTimings(loaded);
}

void TransitionSettingsEditorBrix::onWriteToPort80(bool on)
{
    // Only the record changes here; P-states and keys keep their values until a record is applied
    // or reloaded.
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

// Reached by the user's edits and by setWidgets; the value already lies within the range set in
// the constructor.
void TransitionSettingsEditorBrix::onVoltStabilizationTime(int value)
{
    m_timings.voltStabilizationTime = value;
    emit change();
}

// With a step of 1, going from 3 to 5 by the arrows comes here twice, with 4 and then 5, and emits
// change() both times.
void TransitionSettingsEditorBrix::onStopGrantTimeoutCount(int value)
{
    m_timings.stopGrantTimeoutCount = value;
    emit change();
}

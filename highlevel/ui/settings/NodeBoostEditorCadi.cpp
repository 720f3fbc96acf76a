#include "highlevel/ui/settings/NodeBoostEditorCadi.h"

#include "ui_NodeBoostEditorCadi.h"

#include "features/CPUBoostSettingsCadi.h"
#include "highlevel/ui/settings/NumberCombo.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"

#include <QIntValidator>

#include <set>

namespace {

// The widest values the line edits accept: D18F4x110[11:0] and [20:13].
constexpr int CSAMPLE_TIMER_MAX = 4095;
constexpr int MIN_RES_TIMER_MAX = 255;
constexpr unsigned int THREE_BIT_ITEMS = 8;   // TdpLimitPState, NumBoostStates, CStateCnt, CStateBoost
constexpr unsigned int BOOST_SRC_ITEMS = 4;

// The combo's number; the model's value when it has no current item.
unsigned int comboValue(const QComboBox* combo, unsigned int modelValue)
{
    return NumberCombo::shown(combo->currentText(), modelValue);
}

} // namespace

NodeBoostEditorCadi::NodeBoostEditorCadi(int nodeId, QWidget* parent, CPUBoostSettings* model)
    : QWidget(parent), m_model(dynamic_cast<CPUBoostSettingsCadi*>(model)), m_nodeId(nodeId),
      m_ui(new Ui::NodeBoostEditorCadiClassClass)
{
    m_ui->setupUi(this);
    m_ui->checkFastCSampleTimer->hide();
    m_ui->checkTdpLimitEn->hide();
    m_ui->lnCSampleTimer->setValidator(new QIntValidator(0, CSAMPLE_TIMER_MAX, m_ui->lnCSampleTimer));
    m_ui->lineMinResTimer->setValidator(new QIntValidator(0, MIN_RES_TIMER_MAX, m_ui->lineMinResTimer));
    connect(m_ui->chkApmMasterEn, SIGNAL(toggled(bool)), this, SLOT(onApmChange(bool)));
    loadFromModel();
}

NodeBoostEditorCadi::~NodeBoostEditorCadi()
{
    delete m_ui;
}

void NodeBoostEditorCadi::loadFromModel()
{
    const int n = m_nodeId;
    NumberCombo::fill(m_ui->cmbNumBoostStates, THREE_BIT_ITEMS, m_model->numBoostStates(n));
    m_ui->lineMinResTimer->setText(QString::number(m_model->minResTimer(n)));
    const bool locked = m_model->boostLock(n);
    m_ui->m_boostLockLbl->setText(locked ? QStringLiteral("Boost Lock Enabled")
                                         : QStringLiteral("Boost Lock Disabled"));
    m_ui->cmbNumBoostStates->setEnabled(!locked);
    m_ui->lineMinResTimer->setEnabled(!locked);
    m_ui->cmbCStateCnt->setEnabled(!locked);
    NumberCombo::fill(m_ui->cmbTdpLimitPState, THREE_BIT_ITEMS, m_model->tdpLimitPState(n));
    NumberCombo::fill(m_ui->cmbBoostSrc, BOOST_SRC_ITEMS, m_model->boostSrc(n));
    m_ui->lnCSampleTimer->setText(QString::number(m_model->cSampleTimer(n)));
    NumberCombo::fill(m_ui->cmbCStateCnt, THREE_BIT_ITEMS, m_model->cStateCnt(n));
    NumberCombo::fill(m_ui->cmbCStateBoost, THREE_BIT_ITEMS, m_model->cStateBoost(n));
    m_ui->chkApmMasterEn->setChecked(m_model->apmMasterEn(n));
    if (m_model->apmMasterEn(n) || locked)
        m_ui->cmbNumBoostStates->setEnabled(false);
    showWhetherBoostRegisterRead(m_model->numBoostStatesRead(n));
}

// The fields of the node's D18F4x15C, as not read while it could not be.
void NodeBoostEditorCadi::showWhetherBoostRegisterRead(bool read)
{
    m_ui->cmbTdpLimitPState->setEnabled(true);
    m_ui->cmbBoostSrc->setEnabled(true);
    m_ui->chkApmMasterEn->setEnabled(true);
    if (read)
        return;
    m_ui->m_boostLockLbl->setText(QStringLiteral("Boost Lock not read"));
    for (QComboBox* combo : {m_ui->cmbNumBoostStates, m_ui->cmbTdpLimitPState, m_ui->cmbBoostSrc})
        NumberCombo::showUnread(combo);
    m_ui->chkApmMasterEn->setChecked(false);
    m_ui->chkApmMasterEn->setEnabled(false);
}

// Several CPUs of one node set its fields several times with the same values.
void NodeBoostEditorCadi::saveToModel(const CPUTopology::CPUs& cpus)
{
    for (const CPU* cpu : cpus)
        saveToNode(cpu->node ? cpu->node->id : 0);
}

// The lock tested is the target node's, not the shown one's. FastCSampleTimer is left as the
// model holds it: its box is never loaded, so its state is nothing the user chose.
void NodeBoostEditorCadi::saveToNode(int n)
{
    if (m_model->numBoostStatesRead(n))
        saveBoostRegisterToNode(n);
    if (!m_model->boostLock(n))
        m_model->setMinResTimer(n, lineValue(m_ui->lineMinResTimer, m_model->minResTimer(n)));
    m_model->setCSampleTimer(n, lineValue(m_ui->lnCSampleTimer, m_model->cSampleTimer(n)));
    m_model->setCStateCnt(n, comboValue(m_ui->cmbCStateCnt, m_model->cStateCnt(n)));
    m_model->setCStateBoost(n, comboValue(m_ui->cmbCStateBoost, m_model->cStateBoost(n)));
}

// An unread D18F4x15C shows no value, so there is nothing the user chose for its fields.
void NodeBoostEditorCadi::saveBoostRegisterToNode(int n)
{
    if (!m_model->boostLock(n))
        m_model->setNumBoostStates(n, comboValue(m_ui->cmbNumBoostStates, m_model->numBoostStates(n)));
    m_model->setTdpLimitPState(n, comboValue(m_ui->cmbTdpLimitPState, m_model->tdpLimitPState(n)));
    m_model->setApmMasterEn(n, m_ui->chkApmMasterEn->isChecked());
    m_model->setBoostSrc(n, comboValue(m_ui->cmbBoostSrc, m_model->boostSrc(n)));
}

// An empty line, or one holding a number its validator still calls intermediate (5000 on a
// 12-bit field), gives no value: the node keeps the model's, never a cut or zeroed one. The
// text is read in the validator's own locale, so a number it accepts with group separators
// ("1,000") is that number.
unsigned int NodeBoostEditorCadi::lineValue(const QLineEdit* line, unsigned int modelValue)
{
    if (!line->hasAcceptableInput() || !line->validator())
        return modelValue;
    bool ok = false;
    const unsigned int value = line->validator()->locale().toUInt(line->text(), &ok);
    return ok ? value : modelValue;
}

void NodeBoostEditorCadi::onApmChange(bool checked)
{
    m_ui->cmbNumBoostStates->setEnabled(!checked && !m_model->boostLock(m_nodeId));
}

void NodeBoostEditorCadi::on_grp110_toggled(bool) {}

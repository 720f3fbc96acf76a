/*
 * Moves the boost fields between the model and the widgets of a Sorn or Pirk form. The derived
 * constructor builds the form and passes its widgets to setUp, which has to run before a load or
 * save. A load shows the mode, then the values, then what the lock and an unread register disable;
 * a save requests the mode before it sets the fields. The slots write lock and mode requests
 * straight into the model and report to the page, and a load can set them off too.
 */
#include "highlevel/ui/settings/NodeBoostEditorSornPirk.h"

#include "features/CPUBoostSettingsSornPirk.h"
#include "highlevel/ui/settings/NodeBoostConfigControllerSornPirk.h"
#include "highlevel/ui/settings/NumberCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The widest values the line edits accept: D18F4x110[23:16] and [11:0].
constexpr int MIN_RES_TIMER_MAX = 255;
constexpr int CSAMPLE_TIMER_MAX = 4095;
constexpr unsigned int NUM_BOOST_STATES_ITEMS = 2;
constexpr unsigned int THROTTLE_CORE_TIMER_ITEMS = 16;
constexpr unsigned int BOOST_SRC_ITEMS = 2;


} // namespace

// The form belongs to the derived class and is not built yet, so m_form holds null pointers until
// setUp. The model must be a CPUBoostSettingsSornPirk: for another class the cast gives null, and
// loadFromModel uses the pointer as it is.
NodeBoostEditorSornPirk::NodeBoostEditorSornPirk(QWidget* parent, CPUBoostSettings* model,
                                                 NodeBoostConfigControllerSornPirk* page)
    : QWidget(parent), m_model(dynamic_cast<CPUBoostSettingsSornPirk*>(model)), m_page(page), m_form()
{
}

void NodeBoostEditorSornPirk::setUp(const Form& form)
{
    m_form = form;
    m_form.boostLock->setEnabled(false);
    // Each validator is a child of its line edit and is freed with it. It limits what can be
    // typed; text set by loadFromModel is not held back by it.
    m_form.cSampleTimer->setValidator(new QIntValidator(0, CSAMPLE_TIMER_MAX, m_form.cSampleTimer));
    m_form.minResTimer->setValidator(new QIntValidator(0, MIN_RES_TIMER_MAX, m_form.minResTimer));
    QWidget* const hidden[] = {m_form.gnbBoostEn,      m_form.minResTimer,       m_form.minResTimerLabel,
                               m_form.throttleOneCore, m_form.boostEnAllCores,   m_form.cSampleTimer,
                               m_form.cSampleTimerLabel, m_form.throttleCoreTimer, m_form.throttleCoreTimerLabel,
                               m_form.standardMode,    m_form.automaticMode,     m_form.boostLock,
                               m_form.fastCSampleTimer};
    for (QWidget* widget : hidden)
        widget->hide();
    loadFromModel();
}

void NodeBoostEditorSornPirk::loadFromModel()
{
    // Comes before the lock box: when that box changes, its slot requests standard mode, and a
    // mode read after that would no longer be the one the model held.
    showMode();
    m_form.boostLock->setChecked(m_model->requestedBoostLock());
    m_form.gnbBoostEn->setChecked(m_model->gnbBoostEn());
    m_form.throttleOneCore->setChecked(m_model->throttleOneCore());
    m_form.boostEnAllCores->setChecked(m_model->boostEnAllCores());
    m_form.fastCSampleTimer->setChecked(m_model->fastCSampleTimer());
    m_form.minResTimer->setText(QString::number(m_model->minResTimer()));
    NumberCombo::fill(m_form.numBoostStates, NUM_BOOST_STATES_ITEMS, m_model->requestedNumBoostStates());
    m_form.cSampleTimer->setText(QString::number(m_model->cSampleTimer()));
    NumberCombo::fill(m_form.throttleCoreTimer, THROTTLE_CORE_TIMER_ITEMS, m_model->throttleCoreTimer());
    NumberCombo::fill(m_form.boostSrc, BOOST_SRC_ITEMS, m_model->boostSrc());
    // Needed besides the slot, since stateChanged fires only on a change: a box already clear
    // stays silent for an unlocked node, and nothing would enable the widgets or tell the page.
    setLocked(m_model->requestedBoostLock());
    // Has to be last: setLocked may just have enabled gnbBoostEn, which stays disabled while the
    // register is unread.
    showWhetherBoostRegisterRead(m_model->numBoostStatesRead(0));
}

// The fields of D18F4x15C, as not read while it could not be.
void NodeBoostEditorSornPirk::showWhetherBoostRegisterRead(bool read)
{
    QComboBox* const combos[] = {m_form.numBoostStates, m_form.boostSrc, m_form.throttleCoreTimer};
    QCheckBox* const boxes[] = {m_form.gnbBoostEn, m_form.throttleOneCore, m_form.boostEnAllCores};
    // Undoes an earlier load that found the register unread. numBoostStates and gnbBoostEn are
    // left out because setLocked has just set them by the lock, and enabling them here would
    // override it.
    m_form.boostSrc->setEnabled(true);
    m_form.throttleCoreTimer->setEnabled(true);
    m_form.throttleOneCore->setEnabled(true);
    m_form.boostEnAllCores->setEnabled(true);
    if (read)
        return;
    for (QComboBox* combo : combos)
        NumberCombo::showUnread(combo);
    for (QCheckBox* box : boxes) {
        box->setChecked(false);
        box->setEnabled(false);
    }
}

// The radios are exclusive: ticking one unticks the other, and the toggle of the standard
// radio requests its mode in the model.
void NodeBoostEditorSornPirk::showMode()
{
    // A requested mode other than AUTOMATIC_MODE is shown as standard.
    if (m_model->requestedStandardMode() == CPUBoostSettingsSornPirk::AUTOMATIC_MODE) {
        m_form.automaticMode->setChecked(true);
        m_form.standardMode->setChecked(false);
    } else {
        // Qt ignores the unticking of the ticked button in an exclusive group, so when automatic
        // was ticked it is the next line that switches over.
        m_form.automaticMode->setChecked(false);
        m_form.standardMode->setChecked(true);
    }
}

// An unread D18F4x15C shows no value, so there is nothing the user chose for its fields.
void NodeBoostEditorSornPirk::saveToModel()
{
    // A locked node is always saved in standard mode: the model refuses a lock with
    // automatic mode.
    if (m_form.automaticMode->isChecked() && !m_form.boostLock->isChecked())
        m_model->setAutomaticMode();
    else
        m_model->setStandardMode();
    // The two timers are fields of D18F4x110, so they are saved even when D18F4x15C was not read.
    m_model->setMinResTimer(NumberCombo::shown(m_form.minResTimer->text(), m_model->minResTimer()));
    m_model->setCSampleTimer(NumberCombo::shown(m_form.cSampleTimer->text(), m_model->cSampleTimer()));
    m_model->setFastCSampleTimer(m_form.fastCSampleTimer->isChecked());
    if (m_model->numBoostStatesRead(0))
        saveBoostRegisterToModel();
}

void NodeBoostEditorSornPirk::saveBoostRegisterToModel()
{
    // The mode has been requested by now, and a ticked lock box has made it standard, so the lock
    // does not meet automatic mode in the model.
    m_model->setBoostLock(m_form.boostLock->isChecked());
    m_model->setGnbBoostEn(m_form.gnbBoostEn->isChecked());
    m_model->setNumBoostStates(
        NumberCombo::shown(m_form.numBoostStates->currentText(), m_model->requestedNumBoostStates()));
    m_model->setThrottleOneCore(m_form.throttleOneCore->isChecked());
    m_model->setBoostEnAllCores(m_form.boostEnAllCores->isChecked());
    m_model->setThrottleCoreTimer(
        NumberCombo::shown(m_form.throttleCoreTimer->currentText(), m_model->throttleCoreTimer()));
    m_model->setBoostSrc(NumberCombo::shown(m_form.boostSrc->currentText(), m_model->boostSrc()));
}

// The page is told at each call, not just on a change. The first call comes from setUp, inside the
// derived constructor, so the page must already be able to take it.
void NodeBoostEditorSornPirk::setLocked(bool locked)
{
    QWidget* const lockable[] = {m_form.standardMode, m_form.automaticMode, m_form.gnbBoostEn, m_form.minResTimer,
                                 m_form.numBoostStates};
    for (QWidget* widget : lockable)
        widget->setEnabled(!locked);
    m_page->emitBoostLock(locked);
}

// A change of the lock always asks for standard mode (a lock with automatic mode is not
// valid); the radios stay as they are.
void NodeBoostEditorSornPirk::on_m_BoostLockCheck_stateChanged(int state)
{
    // Qt passes 0 for an unticked box and 2 for a ticked one, so 2 gives locked = true.
    const bool locked = state != 0;
    m_model->setBoostLock(locked);
    m_model->setStandardMode();
    m_page->emitAutoMode(!locked);
    setLocked(locked);
}

// One radio's signal covers both directions: ticking automatic unticks standard, so checked is
// false, the model gets automatic mode and the page gets emitAutoMode(true).
void NodeBoostEditorSornPirk::on_m_StandardmodeRadio_toggled(bool checked)
{
    if (checked)
        m_model->setStandardMode();
    else
        m_model->setAutomaticMode();
    m_page->emitAutoMode(!checked);
}

void NodeBoostEditorSornPirk::on_m_BoostSrcCmb_textChanged(const QString&) {}

/*
 * Carries CpbDis and the force bits between the boost model and a form supplied by the family's
 * constructor through setUp; until then the form pointers are null. refresh fills the boxes from
 * the model, applyTo stores them back, and setForceEnabled decides whether the force bits take
 * part.
 */
#include "highlevel/ui/settings/PerCPUBoostEditorSornPirk.h"

#include "features/CPUBoostSettingsSornPirk.h"

#include <QCheckBox>
#include <QGroupBox>

PerCPUBoostEditorSornPirk::PerCPUBoostEditorSornPirk(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
    : PerCPUBoostEditor(parent), m_cpu(cpu), m_model(dynamic_cast<CPUBoostSettingsSornPirk*>(model)), m_form(),
      m_forceLocked(false)
{
}

void PerCPUBoostEditorSornPirk::setUp(const Form& form)
{
    m_form = form;
    m_form.forceBoost->hide();
    m_form.forceThrottle->hide();
    m_form.forceGroup->hide();
    // Comes last, as refresh uses the pointers in m_form.
    refresh();
}

void PerCPUBoostEditorSornPirk::applyTo(const CPU* cpu)
{
    m_model->setCpbDis(*cpu, m_form.cpbDis->isChecked());
    // The force bits are D18F4x15C's: unread, they show no value the user could have chosen.
    if (m_forceLocked || !m_model->numBoostStatesRead(0))
        return;
    // Hidden and disabled boxes still report their check state, so the values last refreshed get
    // through.
    m_model->setForceBoost(*cpu, m_form.forceBoost->isChecked());
    m_model->setForceThrottle(*cpu, m_form.forceThrottle->isChecked());
}

void PerCPUBoostEditorSornPirk::refresh()
{
    m_form.cpbDis->setChecked(m_model->cpbDis(*m_cpu));
    m_form.forceBoost->setChecked(m_model->forceBoost(*m_cpu));
    m_form.forceThrottle->setChecked(m_model->forceThrottle(*m_cpu));
    const bool read = m_model->numBoostStatesRead(0);
    if (!read) {
        m_form.forceBoost->setChecked(false);
        m_form.forceThrottle->setChecked(false);
    }
    const bool enabled = read && !m_model->requestedBoostLock() &&
                         m_model->requestedStandardMode() != CPUBoostSettingsSornPirk::AUTOMATIC_MODE;
    m_form.forceBoost->setEnabled(enabled);
    m_form.forceThrottle->setEnabled(enabled);
}

void PerCPUBoostEditorSornPirk::setForceEnabled(bool enabled)
{
    // Unread boost states overrule the request: setForceEnabled(true) then disables the boxes and
    // sets m_forceLocked.
    enabled = enabled && m_model->numBoostStatesRead(0);
    m_form.forceBoost->setEnabled(enabled);
    m_form.forceThrottle->setEnabled(enabled);
    m_forceLocked = !enabled;
}

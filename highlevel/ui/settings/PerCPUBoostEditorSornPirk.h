#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORSORNPIRK_H

#include "highlevel/ui/settings/PerCPUBoostEditor.h"

class CPUBoostSettings;
class CPUBoostSettingsSornPirk;
class QCheckBox;
class QGroupBox;

// The per-CPU boost bits of one CPU on Sorn and Pirk: CpbDis (C001_0015[25]) and, in hidden
// boxes, the core's ForceBoost and ForceThrottle bits of D18F4x15C. The hidden boxes carry the
// values last read to every ticked CPU unless forceLocked keeps them out of the save.
class PerCPUBoostEditorSornPirk : public PerCPUBoostEditor
{
    Q_OBJECT

public:
    // Writes the shown boxes into the model for the given CPU (not necessarily the own one);
    // the force bits only while forceLocked is clear.
    void applyTo(const CPU* cpu) override;
    // Shows the model's values for the own CPU; the force boxes are disabled while a lock or
    // automatic mode is requested. forceLocked stays as it is.
    void refresh() override;
    // Enables or disables the force boxes; forceLocked becomes the opposite of enabled.
    void setForceEnabled(bool enabled);
    bool forceLocked() const { return m_forceLocked; }

protected:
    struct Form
    {
        QCheckBox* cpbDis;
        QGroupBox* forceGroup;
        QCheckBox* forceBoost;
        QCheckBox* forceThrottle;
    };
    template <class Ui>
    static Form formOf(const Ui* ui)
    {
        return Form{ui->m_CpbDisCheck, ui->groupBox, ui->m_ForceboostCheck, ui->m_ForceThrottleCheck};
    }

    PerCPUBoostEditorSornPirk(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);
    // Called by the family's constructor once its form is built.
    void setUp(const Form& form);

private:
    const CPU* m_cpu;
    CPUBoostSettingsSornPirk* m_model;
    Form m_form;
    bool m_forceLocked;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERSORNPIRK_H

#include "highlevel/ui/settings/TransitionSettingsController.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class SystemAccessor;
class TimingWriteFailures;
class TransitionTimingRegistersSornPirk;

// What the Sorn and Pirk transition settings pages share: node 0's slam mode and VSRampSlamTime
// of D18F3xD8 (through the family's register-field object) and the C-state bits 28-30 of
// D18F4x1AC, written by a save and, at once, by a configuration load. Only the form's layout
// differs between the two: each family has its own form.
class TransitionSettingsControllerSornPirk : public TransitionSettingsController
{
    Q_OBJECT

public:
    void readRegisters();
    void storeConfig();
    // D18F4x1AC of node 0 over extended configuration access; false (and 0) when the read fails.
    bool readF4x1AC(uint32_t& value) const;
    bool writeF4x1AC(uint32_t value) const;

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;
    void checkStoredConfiguration() const override;

protected:
    struct Form
    {
        QCheckBox* slamModeSel;
        QComboBox* vsRampSlamTime;
        QCheckBox* pkgC6Dis;
        QCheckBox* coreC6Dis;
        QCheckBox* cstPminEn;
    };
    template <class Ui>
    static Form formOf(const Ui* ui)
    {
        return Form{ui->m_slamModeSel, ui->m_vsRampSlamTime, ui->chkPkgC6Dis, ui->chkCoreC6Dis, ui->chkCstPminEn};
    }

    TransitionSettingsControllerSornPirk(SystemAccessor* accessor, QWidget* parent);
    // Called by the family's constructor once its register-field object (kept by the family)
    // is bound and its form is set up on the page.
    void initialise(const Form& form, TransitionTimingRegistersSornPirk* registers);

private slots:
    void onChange();

private:
    void readCStateBits();
    void loadCStateBits();
    bool writeCStateBits(const char* occasion);
    void writeRegisters(const char* occasion, TimingWriteFailures& failures);

    SystemAccessor* m_accessor;
    TransitionTimingRegistersSornPirk* m_registers = nullptr;
    // The hidden slam mode box holds a value only when its last read succeeded.
    bool m_slamModeRead = false;
    // Whether the last reads of D18F3xD8 and D18F4x1AC succeeded: a load leaves a field that
    // holds no value as it is.
    bool m_rampSlamTimeRead = false;
    bool m_cStateBitsRead = false;
    QCheckBox* m_slamModeSel;
    QComboBox* m_vsRampSlamTime;
    QCheckBox* chkPkgC6Dis;
    QCheckBox* chkCoreC6Dis;
    QCheckBox* chkCstPminEn;
};

#endif

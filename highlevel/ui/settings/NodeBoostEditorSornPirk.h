#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORSORNPIRK_H

#include <QWidget>

class CPUBoostSettings;
class CPUBoostSettingsSornPirk;
class NodeBoostConfigControllerSornPirk;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QString;

// The node boost fields of Sorn and Pirk (D18F4x15C and D18F4x110 of node 0) and the model's
// boost mode. Only NumBoostStates and BoostSrc can be seen and chosen; every other widget is
// hidden for good and carries the model's value from each load to the next save.
class NodeBoostEditorSornPirk : public QWidget
{
    Q_OBJECT

public:
    // Shows the model's values; does not read the hardware.
    void loadFromModel();
    // Puts every widget's value into the model.
    void saveToModel();
    // Enables the lock-dependent widgets exactly when unlocked and tells the page.
    void setLocked(bool locked);

protected:
    // The widgets of the family's form; both forms name them alike.
    struct Form
    {
        QCheckBox* boostLock;
        QRadioButton* standardMode;
        QRadioButton* automaticMode;
        QCheckBox* gnbBoostEn;
        QLabel* minResTimerLabel;
        QLineEdit* minResTimer;
        QComboBox* numBoostStates;
        QCheckBox* throttleOneCore;
        QCheckBox* boostEnAllCores;
        QLabel* cSampleTimerLabel;
        QLineEdit* cSampleTimer;
        QCheckBox* fastCSampleTimer;
        QLabel* throttleCoreTimerLabel;
        QComboBox* throttleCoreTimer;
        QComboBox* boostSrc;
    };
    template <class Ui>
    static Form formOf(const Ui* ui)
    {
        return Form{ui->m_BoostLockCheck,       ui->m_StandardmodeRadio,    ui->m_AutomaticModeRadio,
                    ui->m_GnbBoostEnCheck,      ui->m_MinResLbl,            ui->m_MinResidencyTimerLine,
                    ui->m_NumBoostStatesCmb,    ui->m_ThrottleOneCoreCheck, ui->m_BoostEnAllCoresCheck,
                    ui->m_CSampleTimerTxt,      ui->m_CsampleTimerLine,     ui->m_fastCSampleTimer,
                    ui->m_ThrottleCoreTimerLbl, ui->m_ThrottleCoreTimerCmb, ui->m_BoostSrcCmb};
    }

    NodeBoostEditorSornPirk(QWidget* parent, CPUBoostSettings* model, NodeBoostConfigControllerSornPirk* page);
    // Called by the family's constructor once its form is built: disables and hides what the
    // page never offers, sets the input limits and loads the model.
    void setUp(const Form& form);

private slots:
    void on_m_BoostLockCheck_stateChanged(int state);
    void on_m_StandardmodeRadio_toggled(bool checked);
    // Matches no signal of the combo box, so it stays unconnected.
    void on_m_BoostSrcCmb_textChanged(const QString& text);

private:
    void showMode();
    void showWhetherBoostRegisterRead(bool read);
    void saveBoostRegisterToModel();

    CPUBoostSettingsSornPirk* m_model;
    NodeBoostConfigControllerSornPirk* m_page;
    Form m_form;
};

#endif

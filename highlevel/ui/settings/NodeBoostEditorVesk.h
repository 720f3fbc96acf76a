#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORVESK_H

#include <QWidget>

class CPUBoostSettings;
class CPUBoostSettingsVesk;

namespace Ui {
class NodeBoostEditorVeskClass;
}

// The boost fields of D18F4x15C of node 0 on Vesk: NumBoostStates and BoostSrc. The
// BoostLock box stays hidden and carries the lock last read, so the page never changes it.
class NodeBoostEditorVesk : public QWidget
{
    Q_OBJECT

public:
    NodeBoostEditorVesk(QWidget* parent, CPUBoostSettings* model);
    ~NodeBoostEditorVesk() override;

    // Re-reads the hardware and shows it.
    void loadFromModel();
    // Puts the shown values into the model.
    void saveToModel();
    void setLocked(bool locked);

private slots:
    void on_m_BoostLockCheck_stateChanged(int state);

private:
    void showNumBoostStates();
    void showBoostSrc();

    CPUBoostSettingsVesk* m_model;
    Ui::NodeBoostEditorVeskClass* m_ui;
};

#endif

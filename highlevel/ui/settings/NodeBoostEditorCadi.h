#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORCADI_H

#include "lowlevel/CPUTopology.h"

#include <QWidget>

class CPUBoostSettings;
class CPUBoostSettingsCadi;
class QLineEdit;

namespace Ui {
class NodeBoostEditorCadiClassClass;
}

// The boost fields of one Cadi node: D18F4x15C, D18F4x110 and D18F4x16C of that node. Its
// values are saved to the node of every ticked CPU; NumBoostStates and MinResTimer only to
// nodes whose BoostLock is clear. FastCSampleTimer and NodeTdpLimitEn are never offered and
// keep the values the model holds.
class NodeBoostEditorCadi : public QWidget
{
    Q_OBJECT

public:
    NodeBoostEditorCadi(int nodeId, QWidget* parent, CPUBoostSettings* model);
    ~NodeBoostEditorCadi() override;

    int nodeId() const { return m_nodeId; }
    // Shows the model's values of the own node; does not read the hardware.
    void loadFromModel();
    // Writes the shown values into the model for the node of every CPU of the list.
    void saveToModel(const CPUTopology::CPUs& cpus);

public slots:
    // NumBoostStates can be chosen only while ApmMasterEn is clear and the node unlocked.
    void onApmChange(bool checked);

private slots:
    void on_grp110_toggled(bool on);

private:
    void saveToNode(int node);
    void saveBoostRegisterToNode(int node);
    void showWhetherBoostRegisterRead(bool read);
    // The number in the line; the model's value when the line holds no acceptable number.
    static unsigned int lineValue(const QLineEdit* line, unsigned int modelValue);

    CPUBoostSettingsCadi* m_model;
    int m_nodeId;
    Ui::NodeBoostEditorCadiClassClass* m_ui;
};

#endif

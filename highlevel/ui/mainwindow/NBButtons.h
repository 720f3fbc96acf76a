#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBBUTTONS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBBUTTONS_H

#include "highlevel/ui/mainwindow/ColumnCells.h"
#include "highlevel/ui/mainwindow/EventMessenger.h"
#include "highlevel/ui/mainwindow/NBRunMode.h"
#include "highlevel/ui/mainwindow/NodeNBLabel.h"
#include "transition/NBTransitionMessage.h"

#include <QList>

#include <QPointer>
#include <QWidget>

#include <memory>

class NBPState;
class NBPStateButton;
class NBPStateLabelController;
class NBPStateLabelsController;
class Node;

class NodeNBTransitioner;
class QGridLayout;
class QToolButton;
class SystemAccessor;

// One column of the NB grid: the node id, one button per NB P-state of the node and the
// configure, up, down and run buttons (only configure where NB P-states cannot be stepped).
// Its NB run goes with the cores' runs when SyncOrder is 0 and ExecuteAll 1, or SyncOrder is
// 1; otherwise it is a solo NB run.
class NBButtons : public QWidget
{
    Q_OBJECT

public:
    NBButtons(SystemAccessor* accessor, NodeNBTransitioner* nb, QWidget* parent);
    ~NBButtons() override;

    void addToLayout(NBPStateLabelsController* labels, QGridLayout* grid, int row, int column);

    NodeNBLabel* label() const { return m_label; }
    QWidget* buttonContainer() const { return m_container; }
    const QList<NBPStateButton*>& buttons() const { return m_cells.buttons(); }
    QToolButton* configButton() const { return m_config; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QToolButton* runButton() const { return m_run; }
    bool hasMessenger() const { return m_messenger != nullptr; }
    NodeNBTransitioner* nbTransitioner() const { return m_nb; }

signals:
    void currentNBPStateChanged(NBPState* pstate);
    void nbpstateFailed(NBPState* pstate);
    void runStarted();
    void runStopped();
    void solorunStarted();
    void solorunStopped();
    void showConfigNode(const Node& node);
    void finishedLooping();

public slots:
    void onNBPStateClicked(NBPState* pstate);
    void clearNBPStates();
    void update();
    void onUp();
    void onDown();
    void onSoloUp();
    void onSoloDown();
    void onRunToggled(bool checked);
    void onConfig();
    void onStop();
    void onRunAllToggled(bool running);
    void onConfigChanged();
    void onstopNB();
    void onCoresStarted(int count);
    void onCoresStopped(int count);
    void onSoloNBStarted();
    void onSoloNBStopped();

protected:
    void customEvent(QEvent* event) override;

private:
    void setupButtons();
    bool canStep() const;
    NBPStateButton* newButton(NBPState* entry, NBPStateLabelController* label, bool stepping);
    void step(bool up);
    void updateConfigButton();

    SystemAccessor* m_accessor;
    ColumnCells<NBPStateButton> m_cells;
    QWidget* m_parent;
    int m_maxLoops;
    QPointer<NodeNBLabel> m_label;
    QPointer<QWidget> m_container;
    NodeNBTransitioner* m_nb;
    QToolButton* m_config;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_run;
    NBRunMode m_mode;
    int m_soloNBRuns;
    int m_runningCores;
    // Installed in the node's NB thread; released only after that thread has stopped.
    std::unique_ptr<EventMessenger<NBTransitionMessage>> m_messenger;
};

#endif

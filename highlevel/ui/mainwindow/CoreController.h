#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CORECONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CORECONTROLLER_H

#include "highlevel/ui/mainwindow/ColumnCells.h"
#include "highlevel/ui/mainwindow/EventMessenger.h"
#include "transition/TransitionMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include "highlevel/ui/mainwindow/CoreLabel.h"

#include <memory>

class CPU;
class CoreLabel;
class CorePState;
class CoreTransitioner;
class HTInfo;
class PStateButton;
class PStateLabelController;
class PStateLabelsController;
class QGridLayout;
class QToolButton;
class QWidget;

// Drives one column of the P-state grid: its label, one button per P-state of the core,
// and the configure, up, down and run tool buttons. Receives the messages of the core's
// worker thread as posted events, so everything here runs on the GUI thread.
class CoreController : public QObject
{
    Q_OBJECT

public:
    CoreController(CoreTransitioner* core, HTInfo* htInfo, QWidget* parent);
    ~CoreController() override;

    // Places the column at the given column of the grid, its block starting at startRow;
    // returns the first row below the block.
    int addToLayout(PStateLabelsController* labels, QGridLayout* grid, int startRow, int column);
    // Sets the loop target (0: none) and switches loop counting of the thread to match.
    void setMaxLoops(int loopCount);
    int maxLoops() const { return m_maxLoops; }

    CoreTransitioner* coreTransitioner() const { return m_core; }
    CoreLabel* label() const { return m_label; }
    QWidget* buttonContainer() const { return m_container; }
    const QList<PStateButton*>& buttons() const { return m_cells.buttons(); }
    QToolButton* configButton() const { return m_config; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QToolButton* runButton() const { return m_run; }

signals:
    void currentPStateChanged(CorePState* pstate);
    void currentPStateChanged(CorePState* pstate, int htLinkFrequency);
    void pstateFailed(CorePState* pstate);
    void runStarted();
    void runStopped();
    void showConfigCPU(const CPU& cpu);
    void finishedLooping();

public slots:
    void onPStateClicked(CorePState* pstate);
    void clearPStates();
    void update();
    void onUp();
    void onDown();
    void onRunToggled(bool checked);
    void onConfig();
    void onStop();
    void onRunAllToggled(bool running);
    void onConfigChanged();
    void onCoresStarted(int count);
    void onCoresStopped(int count);
    void onSoloNBStarted();
    void onSoloNBStopped();

protected:
    void customEvent(QEvent* event) override;

private:
    void setupButtons();
    PStateButton* newButton(CorePState* entry, PStateLabelController* label);
    void step(bool up);
    void handleMessage(const TransitionMessage& message);
    void updateConfigButton();
    QWidget* parentWidget() const { return m_parent; }

    ColumnCells<PStateButton> m_cells;
    QWidget* m_parent;
    int m_maxLoops;
    // Children of the grid frame once placed; the frame may delete them first at exit.
    QPointer<CoreLabel> m_label;
    QPointer<QWidget> m_container;
    CoreTransitioner* m_core;
    HTInfo* m_htInfo;
    QToolButton* m_config;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_run;
    int m_runningCores;
    int m_soloNBRuns;
    // Installed in the core's thread; released only after that thread has stopped.
    std::unique_ptr<EventMessenger<TransitionMessage>> m_messenger;
};

#endif

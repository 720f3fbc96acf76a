#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYBUTTONS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYBUTTONS_H

#include <QList>
#include "highlevel/ui/mainwindow/ColumnCells.h"
#include "highlevel/ui/mainwindow/NodeMemoryLabel.h"

#include <QPointer>
#include <QWidget>

class MemoryPState;
class MemoryPStateButton;
class MemoryPStateLabelsController;
class Node;

class NodeMemoryTransitioner;
class QGridLayout;
class QToolButton;
class SystemAccessor;

// One column of the memory grid: the node id, one button per memory P-state (the current one
// lit) and the configure button. Memory P-states are shown, never changed.
class MemoryButtons : public QWidget
{
    Q_OBJECT

public:
    MemoryButtons(SystemAccessor* accessor, NodeMemoryTransitioner* memory, QWidget* parent);
    ~MemoryButtons() override;

    void addToLayout(MemoryPStateLabelsController* labels, QGridLayout* grid, int row, int column);

    NodeMemoryLabel* label() const { return m_label; }
    QWidget* buttonContainer() const { return m_container; }
    const QList<MemoryPStateButton*>& buttons() const { return m_cells.buttons(); }
    QToolButton* configButton() const { return m_config; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QToolButton* runButton() const { return m_run; }

signals:
    void currentMemoryPStateChanged(MemoryPState* pstate);
    void showConfigNode(const Node& node);

public slots:
    void clearMemoryPStates();
    void update();
    void onConfig();
    void onConfigChanged();
    // The gear opens the settings, which stay locked while runs go; it is greyed meanwhile,
    // as the core and NB gears are.
    void onRunLockChanged(bool locked);

private:
    void setupButtons();

    SystemAccessor* m_accessor;
    ColumnCells<MemoryPStateButton> m_cells;
    QWidget* m_parent;
    QPointer<NodeMemoryLabel> m_label;
    QPointer<QWidget> m_container;
    NodeMemoryTransitioner* m_memory;
    QToolButton* m_config;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_run;
};

#endif

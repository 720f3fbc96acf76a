#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NODECOLUMNS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NODECOLUMNS_H

#include <vector>

class ConfigController;
class MemoryButtons;
class MemoryPStateLabelsController;
class NBButtons;
class NBPStateLabelsController;
class NodeMemoryTransitioner;
class NodeNBTransitioner;
class QGridLayout;
class QGroupBox;
class QObject;
class QTimer;
class RunLock;
class SystemAccessor;
class SystemTransitioner;

// The NB and memory grids of the table: a label column and one column per node, each grid in
// its own frame, hidden where the system has no such states, laid out anew when the states
// are reloaded. The columns answer the table controller's signals and report to its slots.
class NodeColumns
{
public:
    NodeColumns(SystemAccessor* accessor, SystemTransitioner* systemTransitioner, QGroupBox* nbFrame,
                QGroupBox* memoryFrame);
    NodeColumns(const NodeColumns&) = delete;
    NodeColumns& operator=(const NodeColumns&) = delete;

    void createNBColumns(QObject* table, ConfigController* configController, QTimer* updateTimer);
    void createMemoryColumns(QObject* table, ConfigController* configController, QTimer* updateTimer,
                             RunLock* runLock);
    // After the table's clear signal has taken the cells out: the grid anew.
    void layOutNB();
    void layOutMemory();
    // Every NB thread stops before its column (and the messenger it posts to) goes.
    void deleteColumns();
    // Each node's NB delay from its settings.
    void applyNBDelays();

    const std::vector<NBButtons*>& nbColumns() const { return m_nbColumns; }
    const std::vector<NBPStateLabelsController*>& nbLabelColumns() const { return m_nbLabelColumns; }
    const std::vector<NodeNBTransitioner*>& nbControllers() const { return m_nbControllers; }
    QGridLayout* nbGrid() const { return m_nbGrid; }
    bool isNBShown() const { return m_nbShown; }
    const std::vector<MemoryButtons*>& memoryColumns() const { return m_memoryColumns; }
    const std::vector<MemoryPStateLabelsController*>& memoryLabelColumns() const { return m_memoryLabelColumns; }
    QGridLayout* memoryGrid() const { return m_memoryGrid; }
    bool isMemoryShown() const { return m_memoryShown; }

private:
    void connectNBColumn(QObject* table, ConfigController* configController, QTimer* updateTimer, NBButtons* column);

    SystemAccessor* m_accessor;
    SystemTransitioner& m_systemTransitioner;
    QGroupBox* m_nbFrame;
    QGroupBox* m_memoryFrame;
    QGridLayout* m_nbGrid;
    std::vector<NBButtons*> m_nbColumns;
    std::vector<NBPStateLabelsController*> m_nbLabelColumns;
    bool m_nbShown;
    std::vector<NodeNBTransitioner*> m_nbControllers;
    std::vector<NodeMemoryTransitioner*> m_memoryControllers;
    QGridLayout* m_memoryGrid;
    std::vector<MemoryButtons*> m_memoryColumns;
    std::vector<MemoryPStateLabelsController*> m_memoryLabelColumns;
    bool m_memoryShown;
};

#endif

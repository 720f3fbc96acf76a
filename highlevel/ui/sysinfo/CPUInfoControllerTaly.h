#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERTALY_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERTALY_H

#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoRefreshGuard.h"

#include <map>

class CorePStateTable;
class CPU;
class Node;
class QTreeWidget;
class QTreeWidgetItem;
class SystemAccessor;
class SystemTransitioner;

// The Taly "CPU Info" tree: flat by node, a top-level "Node %i" per node (also in a package of
// several nodes) with its own thermal rows and "Nb PState Max Value", then its "Core %i"
// items with identification and limits. No effective frequency, no log lines.
class CPUInfoControllerTaly : public CPUInfoController
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerTaly(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerTaly() override;

public slots:
    void onUpdate() override;

private:
    typedef std::map<const CPU*, QTreeWidgetItem*> CPURows;
    typedef std::map<const Node*, QTreeWidgetItem*> NodeRows;

    void addNode(QTreeWidget* tree, const Node* node);
    void addCore(QTreeWidgetItem* nodeItem, const CPU* cpu);

    void refresh();
    void refreshTable(CorePStateTable* table);
    void refreshNode(const Node* node);

    SystemAccessor* m_systemAccessor;
    SystemTransitioner* m_systemTransitioner;

    CPURows m_maxFrequency;
    CPURows m_maxVoltage;
    CPURows m_startupPState;
    CPURows m_pstateMaxValue;
    CPURows m_currentPStateLimit;

    NodeRows m_nbPStateMaxValue;
    NodeRows m_htcPStateLimit;
    NodeRows m_htcTempLimit;
    NodeRows m_stcPStateLimit;
    NodeRows m_stcTempLimit;
    NodeRows m_currentTemp;

    CPUInfoRefreshGuard m_guard;
};

#endif

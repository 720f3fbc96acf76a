#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERVESK_H

#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoRefreshGuard.h"

#include <map>

class CorePStateTable;
class CPU;
class CPUEffectiveFrequencyRegistry;
class Node;
class Package;
class QTreeWidget;
class QTreeWidgetItem;
class SystemAccessor;
class SystemTransitioner;

// The Vesk "CPU Info" tree: a "Package %i" per package of several nodes (with the thermal
// rows of its first node) and its "Node %i" children by internal node number, or a top-level
// "Node %i" per single-node package; under each node its "Core %i" items with identification,
// limits and, when the processor has meters, the effective frequency.
class CPUInfoControllerVesk : public CPUInfoController
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerVesk(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerVesk() override;

public slots:
    void onUpdate() override;

private:
    typedef std::map<const CPU*, QTreeWidgetItem*> CPURows;
    typedef std::map<const Node*, QTreeWidgetItem*> NodeRows;

    void addPackage(QTreeWidget* tree, const Package* package);
    void addThermalRows(QTreeWidgetItem* parent, const Node* node);
    void addNodeRows(QTreeWidgetItem* nodeItem, const Node* node);
    void addCore(QTreeWidgetItem* nodeItem, const CPU* cpu);

    void refresh();
    void refreshTables();
    void refreshTable(CorePStateTable* table);
    void refreshNodes();
    void refreshNode(const Node* node);
    void refreshEffectiveFrequencies();

    SystemAccessor* m_systemAccessor;
    SystemTransitioner* m_systemTransitioner;

    CPURows m_maxFrequency;
    CPURows m_maxVoltage;
    CPURows m_startupPState;
    CPURows m_pstateMaxValue;
    CPURows m_currentPStateLimit;
    CPURows m_effectiveFrequency;

    NodeRows m_nbPStateMaxValue;
    NodeRows m_htcPStateLimit;
    NodeRows m_htcTempLimit;
    NodeRows m_stcPStateLimit;
    NodeRows m_stcTempLimit;
    NodeRows m_currentTemp;

    CPUEffectiveFrequencyRegistry* m_effectiveFrequencyRegistry;
    bool m_effectiveFrequencySupported;

    // Refreshes so far: the meters are sampled on the 1st, 11th, 21st, ... One controller per
    // process, so this keeps the once-a-second rhythm without a process-wide counter.
    unsigned int m_refreshCount;
    CPUInfoRefreshGuard m_guard;
};

#endif

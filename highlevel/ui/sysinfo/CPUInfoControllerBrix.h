#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERBRIX_H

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

// The Brix "CPU Info" tree: a top-level "Node %i" per node with only its "Core %i" items,
// each with identification and the limits and startup state of its P-state table. The values
// come from the tables alone (read from the FID/VID status when they were built), so a refresh
// touches no register. No log lines.
class CPUInfoControllerBrix : public CPUInfoController
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerBrix(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerBrix() override;

public slots:
    void onUpdate() override;

private:
    typedef std::map<const CPU*, QTreeWidgetItem*> CPURows;

    void addCore(QTreeWidgetItem* nodeItem, const CPU* cpu);
    void refresh();
    void refreshTable(CorePStateTable* table);

    SystemAccessor* m_systemAccessor;
    SystemTransitioner* m_systemTransitioner;

    CPURows m_maxFrequency;
    CPURows m_maxVoltage;
    CPURows m_startupFrequency;
    CPURows m_startupVoltage;

    CPUInfoRefreshGuard m_guard;
};

#endif

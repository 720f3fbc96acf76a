#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERPACKAGETREE_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERPACKAGETREE_H

#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoRefreshGuard.h"
#include "highlevel/ui/sysinfo/CPUInfoValues.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>

class CorePStateTable;
class CPU;
class CPUEffectiveFrequencyRegistry;
class HTC;
class Node;
class Package;
class QTreeWidget;
class QTreeWidgetItem;
class STC;
class SystemAccessor;
class SystemTransitioner;

// The "CPU Info" tree of Vesk, Sorn, Pirk, Cadi and Mure: a "Package %i" per package of
// several nodes (with the thermal rows of its first node) and its "Node %i" children by internal
// node number, or a top-level "Node %i" per single-node package; under each node its register
// row and its "Core %i" items, every core with an "Effective Frequency". The families differ in
// the classes their tables are read through, the register of the node row, a few rows (the
// TreeShape) and their log lines.
class CPUInfoControllerPackageTree : public CPUInfoController
{
    Q_OBJECT

public:
    ~CPUInfoControllerPackageTree() override;

public slots:
    void onUpdate() override;

protected:
    // What a family's table gives its core rows, and whether their registers were read.
    struct TableValues {
        const CPU* cpu = nullptr;
        uint32_t maxFrequency = 0;
        double maxVoltage = 0.0;
        bool limitsRead = false;
        unsigned int pstateMaxValue = 0;
        bool pstateMaxValueRead = false;
    };

    // What a family's tree shows beyond the common rows, and how often it samples.
    struct TreeShape {
        TreeShape(const std::wstring& first, const std::wstring& last, bool localHtc = false)
            : firstLog(first), lastLog(last), localHtcRow(localHtc)
        {
        }

        // The log lines that open and close the build.
        std::wstring firstLog;
        std::wstring lastLog;
        QString nodeRowLabel = QStringLiteral("PState Max Value");
        bool localHtcRow;             // "LHTC PState Limit"
        bool stcTempLimitRow = false; // "STC Temp Limit"
        CPUInfoValues::CoreLog coreLog = CPUInfoValues::LogCoreWithNameString;
        // Without meters the cores have no "Effective Frequency" row (else it shows 0 MHz).
        bool frequencyRowNeedsMeters = false;
        // The meters are sampled on the 1st, (n+1)th, (2n+1)th ... refresh.
        unsigned int sampleEvery = 1;
    };

    CPUInfoControllerPackageTree(SystemAccessor* systemAccessor,
                                 SystemTransitioner* systemTransitioner, QObject* parent);

    // Builds the rows and refreshes them once; the family's constructor calls it, so that the
    // family's reads are in place for that refresh.
    void build(QTreeWidget* tree, const TreeShape& shape);

    // The values of a table of the family's class; false for any other table, or one without
    // P-states of the family.
    virtual bool tableValues(const CorePStateTable* table, TableValues& values) const = 0;
    // The node row "PState Max Value"; false, with 0, after a failed read.
    virtual bool nodePStateMaxValue(const Node* node, unsigned int& value) const = 0;
    // The local HTC P-state limit of the family's HTC model, and in read whether its read
    // succeeded; false when the model is of another class. Only called when the tree has the row.
    virtual bool localHtcPStateLimit(const HTC& htc, unsigned int& limit, bool& read) const;

    template <class Table, class PState>
    static bool valuesOf(const CorePStateTable* table, TableValues& values);

    SystemAccessor* systemAccessor() const { return m_systemAccessor; }

private:
    typedef std::map<const CPU*, QTreeWidgetItem*> CPURows;
    typedef std::map<const Node*, QTreeWidgetItem*> NodeRows;

    void addPackage(QTreeWidget* tree, const Package* package);
    void addThermalRows(QTreeWidgetItem* parent, const Node* node);
    void addNodeRows(QTreeWidgetItem* nodeItem, const Node* node);
    void addCore(QTreeWidgetItem* nodeItem, const CPU* cpu);

    void refresh();
    void refreshTable(const CorePStateTable* table);
    void refreshNode(const Node* node);
    void refreshHtc(const HTC& htc, const Node* node);
    void refreshStc(const STC& stc, const Node* node);
    void refreshEffectiveFrequencies();
    bool showsEffectiveFrequency() const;

    SystemAccessor* m_systemAccessor;
    SystemTransitioner* m_systemTransitioner;
    TreeShape m_shape;

    CPURows m_maxFrequency;
    CPURows m_maxVoltage;
    CPURows m_startupPState;
    CPURows m_pstateMaxValue;
    CPURows m_currentPStateLimit;
    CPURows m_effectiveFrequency;

    NodeRows m_nodePStateMaxValue;
    NodeRows m_htcPStateLimit;
    NodeRows m_lhtcPStateLimit;
    NodeRows m_htcTempLimit;
    NodeRows m_stcPStateLimit;
    NodeRows m_stcTempLimit;
    NodeRows m_currentTemp;

    CPUEffectiveFrequencyRegistry* m_effectiveFrequencyRegistry;
    // One controller per process, so this keeps a family's sampling rhythm without a
    // process-wide counter.
    unsigned int m_refreshCount;
    CPUInfoRefreshGuard m_guard;
};

template <class Table, class PState>
bool CPUInfoControllerPackageTree::valuesOf(const CorePStateTable* table, TableValues& values)
{
    const Table* familyTable = dynamic_cast<const Table*>(table);
    if (!familyTable || familyTable->pstates.empty())
        return false;
    const PState* first = dynamic_cast<const PState*>(familyTable->pstates.front());
    if (!first)
        return false;
    values.cpu = first->cpu();
    values.maxFrequency = familyTable->maxFrequency();
    values.maxVoltage = familyTable->maxVoltage();
    values.limitsRead = familyTable->limitsRead();
    uint8_t pstateMaxValue = 0;
    values.pstateMaxValueRead = familyTable->pstateMaxVal(pstateMaxValue);
    values.pstateMaxValue = pstateMaxValue;
    return true;
}

#endif

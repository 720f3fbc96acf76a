#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOVALUES_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOVALUES_H

#include "pstates/CorePStateTable.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class CPU;
class CPUFeatures;
class HTC;
class MSR;
class Node;
class PCI;
class QTreeWidget;
class QTreeWidgetItem;
class STC;
class SystemAccessor;
class SystemTransitioner;
class Temperature;

// The value sources and text formats of the "CPU Info" rows, shared by every family's tree
// so that one row kind reads and looks the same on every machine. Reads zero their result
// first and tell whether they succeeded: a value whose read failed is shown as not read.
class CPUInfoValues
{
public:
    // COFVID status: [34:32] StartupPstate, i.e. bits 2:0 of the high half.
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    // P-state current limit: [2:0] CurPstateLimit.
    static constexpr uint32_t MSR_C001_0061 = 0xC0010061u;
    static constexpr uint32_t PSTATE_FIELD_MASK = 0x7u;

    // Northbridge function 3 of a node, on bus 0.
    static constexpr uint8_t NODE_BUS = 0;
    static constexpr uint8_t NODE_FUNCTION3 = 3;
    // D18F3xD4 [10:8]: the node's "Nb PState Max Value".
    static constexpr uint8_t D18F3xD4 = 0xD4;
    static constexpr unsigned NB_PSTATE_MAX_VALUE_SHIFT = 8;
    // D18F3xDC [10:8]: the node's "PState Max Value" (Cadi, Mure).
    static constexpr uint8_t D18F3xDC = 0xDC;
    static constexpr unsigned PSTATE_MAX_VALUE_SHIFT = 8;

    // Column 1 of a table row before the first refresh that finds its table.
    static const QString INITIAL_VALUE;
    // Column 1 of a row whose register could not be read: empty.
    static const QString NOT_READ;

    // Whether the lines of a core's identification rows go to the debug log.
    enum CoreLog { NoCoreLog, LogCore, LogCoreWithNameString };

    // The identification rows' texts, each NOT_READ when a CPUID leaf it needs was refused.
    // The processor name up to its first zero byte, as read (leading blanks kept).
    static QString brandText(const CPUFeatures& features);
    // "0x%X.%X.%X" of family number, model and stepping.
    static QString familyModelSteppingText(const CPUFeatures& features);
    // "0x%X" of the brand id and of the extended brand id.
    static QString brandIdText(const CPUFeatures& features);
    static QString extendedBrandIdText(const CPUFeatures& features);
    // "0x%X": upper-case digits, no leading zeros.
    static QString hexText(unsigned int value);
    // "Unfused" for 0, else "%i MHz".
    static QString maxFrequencyText(uint32_t megahertz);
    // "%.3f V".
    static QString voltageText(double volts);
    static QString decimalText(unsigned int value);
    // Six significant digits, trailing zeros dropped, then " C" or " MHz".
    static QString temperatureText(double degrees);
    static QString frequencyText(double megahertz);
    // The text when its value was read, else NOT_READ.
    static QString readText(bool read, const QString& text);

    // MSR C001_0071 [34:32] and MSR C001_0061 [2:0] of the accessor's CPU; false, with 0,
    // after a failed read.
    static bool startupPState(MSR* msr, unsigned int& value);
    static bool currentPStateLimit(MSR* msr, unsigned int& value);
    // D18F3xD4 [10:8] of the node; false, with 0, after a failed read.
    static bool nbPStateMaxValue(PCI* pci, const Node* node, unsigned int& value);
    // D18F3xDC [10:8] of the node; false, with 0, after a failed read.
    static bool pstateMaxValue(PCI* pci, const Node* node, unsigned int& value);

    // The transitioner's current table list; null without a transitioner or list.
    static CorePStateTable::CorePStateTableList* tables(SystemTransitioner* transitioner);
    // The CPU of a table's first P-state when the table exists, has P-states and its first
    // one is of the family class PState; else null.
    template <class PState>
    static const CPU* firstCPU(const CorePStateTable* table)
    {
        if (!table || table->pstates.empty())
            return nullptr;
        const PState* first = dynamic_cast<const PState*>(table->pstates.front());
        return first ? first->cpu() : nullptr;
    }

    // The node's thermal models of the running machine's family; null when the family has
    // none of that kind.
    static std::unique_ptr<HTC> htc(SystemAccessor& accessor, const Node* node);
    static std::unique_ptr<STC> stc(SystemAccessor& accessor, const Node* node);
    static std::unique_ptr<Temperature> temperature(SystemAccessor& accessor, const Node* node);

    // A row appended to its parent, with its label and the text of column 1.
    static QTreeWidgetItem* addItem(QTreeWidget* tree, const QString& label);
    static QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& label);
    static QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& label,
                                    const QString& value);
    // "Core %i" (core id within the node, the processor name in column 1) under the node item,
    // with its rows "Family.Model.Stepping", "BrandID" and "BrandID Ext".
    static QTreeWidgetItem* addCoreItem(SystemAccessor& accessor, QTreeWidgetItem* nodeItem,
                                        const CPU* cpu, CoreLog log = NoCoreLog);

    // Row maps: a node or CPU pointer to its row. setRow skips a key without a row.
    template <class Key>
    static bool hasRow(const std::map<const Key*, QTreeWidgetItem*>& rows, const Key* key)
    {
        return rows.find(key) != rows.end();
    }
    template <class Key>
    static void setRow(const std::map<const Key*, QTreeWidgetItem*>& rows, const Key* key,
                       const QString& text)
    {
        auto row = rows.find(key);
        if (row != rows.end())
            setText(row->second, text);
    }

private:
    static void setText(QTreeWidgetItem* item, const QString& text);
};

#endif

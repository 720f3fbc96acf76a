#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITOR_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITOR_H

#include "features/NBPStateTable.h"
#include "highlevel/ui/editors/NBPStateF5x170Group.h"

#include <QWidget>

#include <memory>
#include <vector>

class NBPState;
class NBPStateEditRow;
class Node;
class QTableWidget;
class SystemAccessor;

// The NB settings of one node of a family with per-state codes: a row per NB P-state of the
// node's table and six fields of its D18F5x170. A family adds its rows and, where it has
// them, registers of its own that go with D18F5x170.
class NBPStateEditor : public QWidget
{
    Q_OBJECT

public:
    ~NBPStateEditor() override;

    // Re-reads the register and the node's table, rebuilds the rows and stores the register.
    void refresh();
    // The shown F5x170 fields into the given node's register.
    void applyF5x170(const Node* node);
    // Replaces the table's states with one state per row, on the table's own node.
    void rebuildTable(NBPStateTable* table);
    void loadF5x170FromConfig();
    // What loadF5x170FromConfig reads, read and checked alone: a value wider than its field
    // throws ConfigException; nothing is written.
    void checkF5x170Config() const;
    // The F5x170 keys of the editor's node from its register, and Delay 0.
    void storeF5x170();
    void setTableList(NBPStateTable::NBPStateTableList* tables);
    void validate();

    bool hasRows() const { return !m_rows.empty(); }
    const Node* node() const { return m_node; }

protected:
    NBPStateEditor(QWidget* parent, SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                   const Node* node);

    // Once the family's form is set up: fills the boxes and the rows, hides the family's
    // column and sizes the narrow ones.
    void start(QTableWidget* table, const NBPStateF5x170Group::Widgets& f5x170, const std::vector<int>& narrowColumns);

    virtual NBPStateEditRow* makeRow(int row, QTableWidget* table, NBPStateTable* nbTable, NBPState* state) = 0;
    // The family's registers beside D18F5x170, shown, written, stored and loaded with it.
    virtual void showOwnRegisters() {}
    virtual void applyOwnRegisters() {}
    virtual void storeOwnRegisters() {}
    virtual void loadOwnRegistersFromConfig() {}
    virtual void checkOwnRegistersConfig() const {}

    SystemAccessor* accessor() const { return m_accessor; }

private:
    void clearRows();
    void sizeColumns();

    QTableWidget* m_table;
    std::vector<NBPStateEditRow*> m_rows;
    SystemAccessor* m_accessor;
    NBPStateTable::NBPStateTableList* m_tables;
    const Node* m_node;
    std::unique_ptr<NBPStateF5x170Group> m_f5x170;
    std::vector<int> m_narrowColumns;
};

#endif

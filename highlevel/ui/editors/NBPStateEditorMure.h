#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORMURE_H

#include "features/NBPStateTable.h"
#include "highlevel/ui/editors/NBPStateF5x170Group.h"
#include "highlevel/ui/editors/NBPStateFastMstateDisGroup.h"

#include <QWidget>

#include <memory>
#include <vector>

class NBPStateEditRowMure;
class Node;
class SystemAccessor;

namespace Ui {
class NBPStateEditorMureClass;
}

// The NB settings of one Mure node: a row per NB P-state of the node's table (MemPstate
// included), six fields of its D18F5x170 and FastMstateDis of the two DRAM controllers.
class NBPStateEditorMure : public QWidget
{
    Q_OBJECT

public:
    NBPStateEditorMure(QWidget* parent, SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                       const Node* node);
    ~NBPStateEditorMure() override;

    // Re-reads the register and the node's table, rebuilds the rows and stores the register.
    void refresh();
    // The shown F5x170 fields into the given node's register.
    void applyF5x170(const Node* node);
    // Replaces the table's states with one state per row, on the table's own node.
    void rebuildTable(NBPStateTable* table);
    void loadF5x170FromConfig();
    // The F5x170 and FastMstateDis keys of the editor's node from the registers, and Delay 0.
    void storeF5x170();
    void setTableList(NBPStateTable::NBPStateTableList* tables);
    void validate();

    bool hasRows() const { return !m_rows.empty(); }
    const Node* node() const { return m_node; }

private:
    void clearRows();
    void sizeColumns();

    Ui::NBPStateEditorMureClass* m_ui;
    std::vector<NBPStateEditRowMure*> m_rows;
    SystemAccessor* m_accessor;
    NBPStateTable::NBPStateTableList* m_tables;
    const Node* m_node;
    std::unique_ptr<NBPStateF5x170Group> m_f5x170;
    std::unique_ptr<NBPStateFastMstateDisGroup> m_fastMstateDis;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORCADI_H

#include "highlevel/ui/editors/NBPStateEditor.h"

namespace Ui {
class NBPStateEditorCadiClass;
}

// The NB settings of one Cadi node: a row per NB P-state of the node's table and six fields
// of its D18F5x170.
class NBPStateEditorCadi : public NBPStateEditor
{
    Q_OBJECT

public:
    NBPStateEditorCadi(QWidget* parent, SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                       const Node* node);
    ~NBPStateEditorCadi() override;

protected:
    NBPStateEditRow* makeRow(int row, QTableWidget* table, NBPStateTable* nbTable, NBPState* state) override;

private:
    Ui::NBPStateEditorCadiClass* m_ui;
};

#endif

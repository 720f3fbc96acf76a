#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITORMURE_H

#include "highlevel/ui/editors/NBPStateEditor.h"
#include "highlevel/ui/editors/NBPStateFastMstateDisGroup.h"

#include <memory>

namespace Ui {
class NBPStateEditorMureClass;
}

// The NB settings of one Mure node: a row per NB P-state of the node's table (MemPstate
// included), six fields of its D18F5x170 and FastMstateDis of the two DRAM controllers, which
// go with D18F5x170 wherever it goes.
class NBPStateEditorMure : public NBPStateEditor
{
    Q_OBJECT

public:
    NBPStateEditorMure(QWidget* parent, SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                       const Node* node);
    ~NBPStateEditorMure() override;

protected:
    NBPStateEditRow* makeRow(int row, QTableWidget* table, NBPStateTable* nbTable, NBPState* state) override;
    void showOwnRegisters() override;
    void applyOwnRegisters() override;
    void storeOwnRegisters() override;
    void loadOwnRegistersFromConfig() override;
    void checkOwnRegistersConfig() const override;

private:
    Ui::NBPStateEditorMureClass* m_ui;
    std::unique_ptr<NBPStateFastMstateDisGroup> m_fastMstateDis;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWMURE_H

#include "features/NBPStateMure.h"
#include "features/NBPStateTableMure.h"
#include "highlevel/ui/editors/NBPStateEditRowOf.h"

class QCheckBox;
class SystemAccessor;

// One row of the Mure NB P-state table, its MemPstate bit included.
class NBPStateEditRowMure : public NBPStateEditRowOf<NBPStateTableMure, NBPStateMure>
{
    Q_OBJECT

public:
    static constexpr int MEM_PSTATE_COLUMN = FAMILY_COLUMN;

    // Throws std::runtime_error for a table or state of another family.
    NBPStateEditRowMure(int row, SystemAccessor* accessor, QTableWidget* table, NBPStateTable* nbTable,
                        NBPState* state);

public slots:
    void onMemPStateChange(bool ticked);

private:
    QCheckBox* m_memPState;
};

#endif

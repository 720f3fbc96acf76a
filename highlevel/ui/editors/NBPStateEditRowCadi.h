#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEEDITROWCADI_H

#include "features/NBPStateCadi.h"
#include "features/NBPStateTableCadi.h"
#include "highlevel/ui/editors/NBPStateEditRowOf.h"

class SystemAccessor;

// One row of the Cadi NB P-state table.
class NBPStateEditRowCadi : public NBPStateEditRowOf<NBPStateTableCadi, NBPStateCadi>
{
    Q_OBJECT

public:
    static constexpr int HALF_LINK_WIDTH_COLUMN = FAMILY_COLUMN;

    // Throws std::runtime_error for a table or state of another family.
    NBPStateEditRowCadi(int row, SystemAccessor* accessor, QTableWidget* table, NBPStateTable* nbTable,
                        NBPState* state);
};

#endif

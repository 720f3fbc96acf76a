#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITROWMURE_H

#include "highlevel/ui/editors/PStateEditRowCadi.h"

class CorePStateMure;

// One row of a Mure edit view: the Cadi row over a Mure P-state, whose indexes follow the
// edited table's own boosted count.
class PStateEditRowMure : public PStateEditRowCadi
{
    Q_OBJECT

public:
    // Inserts table-widget row index and fills its cells; pstate null makes a new P-state.
    // Throws std::runtime_error for a table or P-state of another family.
    PStateEditRowMure(int index, SystemAccessor* accessor, QTableWidget* tableWidget, CorePStateTable* table,
                      CorePStateMure* pstate, bool allowUnfusedValues);

    CorePStateMure* pstate() const;

protected:
    // The boosted count the indexes follow: the table's own, taken when the row is made.
    int boostStates() const override;

private:
    int m_tableBoostStates = 0;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERPIRK_H

#include "highlevel/ui/editors/PStateEditView.h"

class SystemAccessor;

// The edit view of one Pirk core P-state table (IddDiv, IddValue and the current shown read-only):
// the indexed families' edit view over the Pirk form, rows and P-states.
class PStateEditControllerPirk : public PStateEditView
{
    Q_OBJECT

public:
    // Without useCOFVID the view holds at most one row per P-state register.
    static constexpr int MAX_ROWS = 8;

    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerPirk(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);

private:
    struct Types;
};

#endif

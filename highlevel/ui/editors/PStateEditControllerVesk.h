#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERVESK_H

#include "highlevel/ui/editors/PStateEditView.h"

class SystemAccessor;

// The edit view of one Vesk core P-state table: the indexed families'
// edit view over the Vesk form, rows and P-states.
class PStateEditControllerVesk : public PStateEditView
{
    Q_OBJECT

public:
    // Without useCOFVID the view holds at most one row per P-state register.
    static constexpr int MAX_ROWS = 5;

    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerVesk(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);

private:
    struct Types;
};

#endif

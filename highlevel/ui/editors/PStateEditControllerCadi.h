#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEEDITCONTROLLERCADI_H

#include "highlevel/ui/editors/PStateEditView.h"

class CorePStateCadi;
class QTableWidget;
class SystemAccessor;

// The edit view of one Cadi core P-state table (the current shown read-only):
// the indexed families' edit view over the Cadi form, rows and P-states.
class PStateEditControllerCadi : public PStateEditView
{
    Q_OBJECT

public:
    // Without useCOFVID the view holds at most one row per P-state register.
    static constexpr int MAX_ROWS = 8;

    // Throws std::runtime_error "Could not find a PState Table for CPU" for a null table.
    PStateEditControllerCadi(SystemAccessor* accessor, CorePStateTable* table, bool allowUnfusedValues,
                             QWidget* parent);

    // How the rows' fields compare, copy and size their columns; Mure's P-states derive from
    // Cadi's and its view shares them.
    struct Fields
    {
        static bool sameFields(const CorePStateCadi& row, const CorePStateCadi& other);
        static void copyFields(const CorePStateCadi& from, CorePStateCadi& to);
        static void fitColumns(QTableWidget* widget);
    };

private:
    struct Types;
};

#endif

/*
 * Builds a Cadi row by giving the shared template NBPStateCadi::VID_MASK as its highest VID.
 */
#include "highlevel/ui/editors/NBPStateEditRowCadi.h"

NBPStateEditRowCadi::NBPStateEditRowCadi(int row, SystemAccessor*, QTableWidget* table, NBPStateTable* nbTable,
                                         NBPState* state)
    : NBPStateEditRowOf(row, table, nbTable, state, NBPStateCadi::VID_MASK)
{
}

/*
 * Adds the MemPstate box to the common row. The base constructor has already cloned the state and
 * placed the other cells, so the box starts from that clone's flag, and later toggles write back
 * to it.
 */
#include "highlevel/ui/editors/NBPStateEditRowMure.h"

#include <QCheckBox>
#include <QTableWidget>

#include <cstdint>

NBPStateEditRowMure::NBPStateEditRowMure(int row, SystemAccessor*, QTableWidget* table, NBPStateTable* nbTable,
                                         NBPState* state)
    : NBPStateEditRowOf(row, table, nbTable, state, UINT8_MAX),
      m_memPState(new QCheckBox(table))
{
    connect(m_memPState, SIGNAL(toggled(bool)), this, SLOT(onMemPStateChange(bool)));
    // The this-> is needed because the constructor's parameter hides the state() method.
    m_memPState->setChecked(this->state().flag() != 0);
    table->setCellWidget(row, MEM_PSTATE_COLUMN, m_memPState);
}

void NBPStateEditRowMure::onMemPStateChange(bool ticked)
{
    editable().setFlag(ticked ? 1 : 0);
    emit changed();
}

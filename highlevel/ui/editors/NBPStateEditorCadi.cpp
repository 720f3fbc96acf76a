/*
 * Gives the common NB editor its Cadi form and rows. The constructor creates the widgets and hands
 * them to start(), which fills them and calls back into makeRow() for each state of the node's
 * table.
 */
#include "highlevel/ui/editors/NBPStateEditorCadi.h"

#include "ui_NBPStateEditorCadi.h"

#include "highlevel/ui/editors/NBPStateEditRowCadi.h"

NBPStateEditorCadi::NBPStateEditorCadi(QWidget* parent, SystemAccessor* accessor,
                                       NBPStateTable::NBPStateTableList* tables, const Node* node)
    : NBPStateEditor(parent, accessor, tables, node), m_ui(new Ui::NBPStateEditorCadiClass)
{
    m_ui->setupUi(this);
    // Called here and not in the base constructor, where makeRow() would still be pure virtual.
    start(m_ui->m_NBPStates,
          {m_ui->m_SwNbPstateLoDis, m_ui->m_NbPstateDisOnP0, m_ui->m_NbPstateThreshold, m_ui->m_NbPstateHi,
           m_ui->m_nbpstatelo, m_ui->m_nbpstatemaxval},
          {NBPStateEditRowCadi::DID_COLUMN, NBPStateEditRowCadi::FID_COLUMN, NBPStateEditRowCadi::ENABLE_COLUMN,
           NBPStateEditRowCadi::FREQUENCY_COLUMN, NBPStateEditRowCadi::VOLTAGE_COLUMN});
}

NBPStateEditorCadi::~NBPStateEditorCadi()
{
    // Frees only the form's pointers; the widgets are children of this editor and outlive the base
    // destructor's clearRows().
    delete m_ui;
}

NBPStateEditRow* NBPStateEditorCadi::makeRow(int row, QTableWidget* table, NBPStateTable* nbTable, NBPState* state)
{
    return new NBPStateEditRowCadi(row, accessor(), table, nbTable, state);
}

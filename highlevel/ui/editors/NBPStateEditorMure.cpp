/*
 * Gives the common NB editor its Mure form and rows, and ties the FastMstateDis boxes to it. The
 * base calls the five OwnRegisters hooks right after its own work on D18F5x170, and they forward
 * to one group object, so both registers are shown, applied, stored, loaded and checked together.
 */
#include "highlevel/ui/editors/NBPStateEditorMure.h"

#include "ui_NBPStateEditorMure.h"

#include "highlevel/ui/editors/NBPStateEditRowMure.h"
#include "lowlevel/Node.h"

NBPStateEditorMure::NBPStateEditorMure(QWidget* parent, SystemAccessor* accessor,
                                       NBPStateTable::NBPStateTableList* tables, const Node* node)
    : NBPStateEditor(parent, accessor, tables, node), m_ui(new Ui::NBPStateEditorMureClass)
{
    m_ui->setupUi(this);
    // Must exist before start(), whose refresh() already calls showOwnRegisters() and
    // storeOwnRegisters(), and both dereference the group. A null node counts as node 0.
    m_fastMstateDis.reset(new NBPStateFastMstateDisGroup(accessor, node ? node->id : 0, m_ui->m_fastMstateDisdct0,
                                                         m_ui->m_fastMstateDisdct1));
    start(m_ui->m_NBPStates,
          {m_ui->m_SwNbPstateLoDis, m_ui->m_NbPstateDisOnP0, m_ui->m_NbPstateThreshold, m_ui->m_NbPstateHi,
           m_ui->m_nbpstatelo, m_ui->m_nbpstatemaxval},
          {NBPStateEditRowMure::DID_COLUMN, NBPStateEditRowMure::FID_COLUMN, NBPStateEditRowMure::ENABLE_COLUMN,
           NBPStateEditRowMure::MEM_PSTATE_COLUMN, NBPStateEditRowMure::FREQUENCY_COLUMN,
           NBPStateEditRowMure::VOLTAGE_COLUMN});
}

NBPStateEditorMure::~NBPStateEditorMure()
{
    delete m_ui;
}

NBPStateEditRow* NBPStateEditorMure::makeRow(int row, QTableWidget* table, NBPStateTable* nbTable, NBPState* state)
{
    return new NBPStateEditRowMure(row, accessor(), table, nbTable, state);
}

void NBPStateEditorMure::showOwnRegisters()
{
    m_fastMstateDis->show();
}

void NBPStateEditorMure::applyOwnRegisters()
{
    // The group got its node id at construction, so the node given to applyF5x170() is not passed
    // on.
    m_fastMstateDis->apply();
}

void NBPStateEditorMure::storeOwnRegisters()
{
    m_fastMstateDis->store();
}

void NBPStateEditorMure::loadOwnRegistersFromConfig()
{
    m_fastMstateDis->loadFromConfig();
}

void NBPStateEditorMure::checkOwnRegistersConfig() const
{
    m_fastMstateDis->checkConfig();
}

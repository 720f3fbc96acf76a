#include "highlevel/ui/editors/NBPStateEditorMure.h"

#include "ui_NBPStateEditorMure.h"

#include "features/NBPStateMure.h"
#include "features/NBPStateTableOnNode.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "highlevel/ui/editors/NBPStateEditRowMure.h"
#include "lowlevel/Node.h"

#include <QHeaderView>

#include <algorithm>

namespace {

const int NARROW_COLUMN_WIDTH = 60;

NBPStateF5x170Group::Widgets f5x170Widgets(const Ui::NBPStateEditorMureClass* ui)
{
    return {ui->m_SwNbPstateLoDis, ui->m_NbPstateDisOnP0, ui->m_NbPstateThreshold,
            ui->m_NbPstateHi, ui->m_nbpstatelo, ui->m_nbpstatemaxval};
}

} // namespace

NBPStateEditorMure::NBPStateEditorMure(QWidget* parent, SystemAccessor* accessor,
                                       NBPStateTable::NBPStateTableList* tables, const Node* node)
    : QWidget(parent),
      m_ui(new Ui::NBPStateEditorMureClass),
      m_accessor(accessor),
      m_tables(tables),
      m_node(node)
{
    m_ui->setupUi(this);
    m_f5x170.reset(new NBPStateF5x170Group(accessor, node, f5x170Widgets(m_ui)));
    m_fastMstateDis.reset(new NBPStateFastMstateDisGroup(accessor, node ? node->id : 0, m_ui->m_fastMstateDisdct0,
                                                         m_ui->m_fastMstateDisdct1));
    m_f5x170->fillBoxes();
    refresh();
    // MemPstate passes through unchanged while its column is hidden.
    m_ui->m_NBPStates->hideColumn(NBPStateEditRowMure::MEM_PSTATE_COLUMN);
    sizeColumns();
}

NBPStateEditorMure::~NBPStateEditorMure()
{
    clearRows();
    delete m_ui;
}

void NBPStateEditorMure::clearRows()
{
    m_ui->m_NBPStates->clearContents();
    m_ui->m_NBPStates->setRowCount(0);
    for (NBPStateEditRowMure* row : m_rows)
        delete row;
    m_rows.clear();
}

void NBPStateEditorMure::refresh()
{
    m_f5x170->show();
    m_fastMstateDis->show();
    clearRows();
    if (NBPStateTable* table = findNBPStateTableForNode(m_tables, m_node)) {
        for (NBPState* state : *table)
            m_rows.push_back(new NBPStateEditRowMure(int(m_rows.size()), m_accessor, m_ui->m_NBPStates, table, state));
    }
    sizeColumns();
    storeF5x170();
}

// The narrow columns are 60 wide, or as wide as their header or a cell needs, so that no
// text is cut off.
void NBPStateEditorMure::sizeColumns()
{
    QTableWidget* table = m_ui->m_NBPStates;
    table->resizeColumnsToContents();
    for (int column : {NBPStateEditRowMure::DID_COLUMN, NBPStateEditRowMure::FID_COLUMN,
                       NBPStateEditRowMure::ENABLE_COLUMN, NBPStateEditRowMure::MEM_PSTATE_COLUMN,
                       NBPStateEditRowMure::FREQUENCY_COLUMN,
                       NBPStateEditRowMure::VOLTAGE_COLUMN})
        table->setColumnWidth(column, std::max(NARROW_COLUMN_WIDTH, table->columnWidth(column)));
    table->resizeRowsToContents();
    // Wide enough for every shown column, so the dialog makes room rather than hiding the
    // last columns behind a scroll bar.
    int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth();
    for (int column = 0; column < table->columnCount(); ++column) {
        if (!table->isColumnHidden(column))
            width += table->columnWidth(column);
    }
    table->setMinimumWidth(width);
}

void NBPStateEditorMure::applyF5x170(const Node* node)
{
    m_f5x170->apply(node);
    m_fastMstateDis->apply();
}

// MemPstate (bit 18) goes with the row's state.
void NBPStateEditorMure::rebuildTable(NBPStateTable* table)
{
    if (!table || table->empty())
        return;
    const Node* node = table->front()->node();
    for (NBPState* state : *table)
        delete state;
    table->clear();
    for (const NBPStateEditRowMure* row : m_rows) {
        const NBPStateMure& shown = row->state();
        // The row's values, with whether they came from a register read, go to this node.
        table->push_back(new NBPStateMure(shown, node));
    }
}

void NBPStateEditorMure::loadF5x170FromConfig()
{
    m_f5x170->loadFromConfig();
    m_fastMstateDis->loadFromConfig();
}

void NBPStateEditorMure::storeF5x170()
{
    m_f5x170->store();
    nbkeys::writeNode(m_node ? m_node->id : 0, "Delay", 0);
    m_fastMstateDis->store();
}

void NBPStateEditorMure::setTableList(NBPStateTable::NBPStateTableList* tables)
{
    m_tables = tables;
}

void NBPStateEditorMure::validate()
{
}

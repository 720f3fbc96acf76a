#include "highlevel/ui/editors/NBPStateEditorCadi.h"

#include "ui_NBPStateEditorCadi.h"

#include "features/NBPStateCadi.h"
#include "features/NBPStateTableOnNode.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "highlevel/ui/editors/NBPStateEditRowCadi.h"
#include "lowlevel/Node.h"

#include <QHeaderView>

#include <algorithm>

namespace {

const int NARROW_COLUMN_WIDTH = 60;

NBPStateF5x170Group::Widgets f5x170Widgets(const Ui::NBPStateEditorCadiClass* ui)
{
    return {ui->m_SwNbPstateLoDis, ui->m_NbPstateDisOnP0, ui->m_NbPstateThreshold,
            ui->m_NbPstateHi, ui->m_nbpstatelo, ui->m_nbpstatemaxval};
}

} // namespace

NBPStateEditorCadi::NBPStateEditorCadi(QWidget* parent, SystemAccessor* accessor,
                                       NBPStateTable::NBPStateTableList* tables, const Node* node)
    : QWidget(parent),
      m_ui(new Ui::NBPStateEditorCadiClass),
      m_accessor(accessor),
      m_tables(tables),
      m_node(node)
{
    m_ui->setupUi(this);
    m_f5x170.reset(new NBPStateF5x170Group(accessor, node, f5x170Widgets(m_ui)));
    m_f5x170->fillBoxes();
    refresh();
    m_ui->m_NBPStates->hideColumn(NBPStateEditRowCadi::HALF_LINK_WIDTH_COLUMN);
    sizeColumns();
}

NBPStateEditorCadi::~NBPStateEditorCadi()
{
    clearRows();
    delete m_ui;
}

void NBPStateEditorCadi::clearRows()
{
    m_ui->m_NBPStates->clearContents();
    m_ui->m_NBPStates->setRowCount(0);
    for (NBPStateEditRowCadi* row : m_rows)
        delete row;
    m_rows.clear();
}

void NBPStateEditorCadi::refresh()
{
    m_f5x170->show();
    clearRows();
    if (NBPStateTable* table = findNBPStateTableForNode(m_tables, m_node)) {
        for (NBPState* state : *table)
            m_rows.push_back(new NBPStateEditRowCadi(int(m_rows.size()), m_accessor, m_ui->m_NBPStates, table, state));
    }
    sizeColumns();
    storeF5x170();
}

// The narrow columns are 60 wide, or as wide as their header or a cell needs, so that no
// text is cut off.
void NBPStateEditorCadi::sizeColumns()
{
    QTableWidget* table = m_ui->m_NBPStates;
    table->resizeColumnsToContents();
    for (int column : {NBPStateEditRowCadi::DID_COLUMN, NBPStateEditRowCadi::FID_COLUMN,
                       NBPStateEditRowCadi::ENABLE_COLUMN, NBPStateEditRowCadi::FREQUENCY_COLUMN,
                       NBPStateEditRowCadi::VOLTAGE_COLUMN})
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

void NBPStateEditorCadi::applyF5x170(const Node* node)
{
    m_f5x170->apply(node);
}

// Bit 17 goes with the row's state, so that a save never changes it.
void NBPStateEditorCadi::rebuildTable(NBPStateTable* table)
{
    if (!table || table->empty())
        return;
    const Node* node = table->front()->node();
    for (NBPState* state : *table)
        delete state;
    table->clear();
    for (const NBPStateEditRowCadi* row : m_rows) {
        const NBPStateCadi& shown = row->state();
        // The row's values, with whether they came from a register read, go to this node.
        table->push_back(new NBPStateCadi(shown, node));
    }
}

void NBPStateEditorCadi::loadF5x170FromConfig()
{
    m_f5x170->loadFromConfig();
}

void NBPStateEditorCadi::storeF5x170()
{
    m_f5x170->store();
    nbkeys::writeNode(m_node ? m_node->id : 0, "Delay", 0);
}

void NBPStateEditorCadi::setTableList(NBPStateTable::NBPStateTableList* tables)
{
    m_tables = tables;
}

void NBPStateEditorCadi::validate()
{
}

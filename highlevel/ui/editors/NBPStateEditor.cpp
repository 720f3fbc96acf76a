#include "highlevel/ui/editors/NBPStateEditor.h"

#include "app/ConfigKeys.h"
#include "features/NBPState.h"
#include "features/NBPStateTableOnNode.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "highlevel/ui/editors/NBPStateEditRow.h"
#include "lowlevel/Node.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace {

const int NARROW_COLUMN_WIDTH = 60;

} // namespace

NBPStateEditor::NBPStateEditor(QWidget* parent, SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                               const Node* node)
    : QWidget(parent), m_table(nullptr), m_accessor(accessor), m_tables(tables), m_node(node)
{
}

NBPStateEditor::~NBPStateEditor()
{
    clearRows();
}

void NBPStateEditor::start(QTableWidget* table, const NBPStateF5x170Group::Widgets& f5x170,
                           const std::vector<int>& narrowColumns)
{
    m_table = table;
    m_narrowColumns = narrowColumns;
    m_f5x170.reset(new NBPStateF5x170Group(m_accessor, m_node, f5x170));
    m_f5x170->fillBoxes();
    refresh();
    // The family's own column passes its bit through unchanged while hidden.
    m_table->hideColumn(NBPStateEditRow::FAMILY_COLUMN);
    sizeColumns();
}

void NBPStateEditor::clearRows()
{
    if (m_table) {
        m_table->clearContents();
        m_table->setRowCount(0);
    }
    for (NBPStateEditRow* row : m_rows)
        delete row;
    m_rows.clear();
}

void NBPStateEditor::refresh()
{
    m_f5x170->show();
    showOwnRegisters();
    clearRows();
    if (NBPStateTable* table = findNBPStateTableForNode(m_tables, m_node)) {
        for (NBPState* state : *table)
            m_rows.push_back(makeRow(int(m_rows.size()), m_table, table, state));
    }
    sizeColumns();
    storeF5x170();
}

// The narrow columns are 60 wide, or as wide as their header or a cell needs, so that no
// text is cut off.
void NBPStateEditor::sizeColumns()
{
    m_table->resizeColumnsToContents();
    for (int column : m_narrowColumns)
        m_table->setColumnWidth(column, std::max(NARROW_COLUMN_WIDTH, m_table->columnWidth(column)));
    m_table->resizeRowsToContents();
    // Wide enough for every shown column, so the dialog makes room rather than hiding the
    // last columns behind a scroll bar.
    int width = m_table->verticalHeader()->sizeHint().width() + 2 * m_table->frameWidth();
    for (int column = 0; column < m_table->columnCount(); ++column) {
        if (!m_table->isColumnHidden(column))
            width += m_table->columnWidth(column);
    }
    m_table->setMinimumWidth(width);
}

void NBPStateEditor::applyF5x170(const Node* node)
{
    m_f5x170->apply(node);
    applyOwnRegisters();
}

// The family's own bit goes with the row's state, so that a save never changes it.
void NBPStateEditor::rebuildTable(NBPStateTable* table)
{
    if (!table || table->empty())
        return;
    const Node* node = table->front()->node();
    for (NBPState* state : *table)
        delete state;
    table->clear();
    // The row's values, with whether they came from a register read, go to this node.
    for (const NBPStateEditRow* row : m_rows)
        table->push_back(row->copyFor(node));
}

void NBPStateEditor::loadF5x170FromConfig()
{
    m_f5x170->loadFromConfig();
    loadOwnRegistersFromConfig();
}

void NBPStateEditor::checkF5x170Config() const
{
    m_f5x170->checkConfig();
    checkOwnRegistersConfig();
}

void NBPStateEditor::storeF5x170()
{
    m_f5x170->store();
    nbkeys::writeNode(m_node ? m_node->id : 0, ConfigKeys::NB_DELAY, 0);
    storeOwnRegisters();
}

void NBPStateEditor::setTableList(NBPStateTable::NBPStateTableList* tables)
{
    m_tables = tables;
}

void NBPStateEditor::validate()
{
}

/*
 * Keeps what the family rows share: ownership of the row's P-state, its numbering and name under
 * an IndexRule, and the cell widgets. The P-state must be owned before a row is numbered or,
 * except under the Position rule, named. User edits reach the two slots, which hand the sending
 * widget and its new code to edit().
 */
#include "highlevel/ui/editors/PStateEditRow.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

using namespace PStatePageSupport;

PStateEditRow::PStateEditRow(SystemAccessor* accessor, QTableWidget* tableWidget, IndexRule rule)
    : QObject(nullptr), m_accessor(accessor), m_tableWidget(tableWidget), m_rule(rule)
{
}

PStateEditRow::~PStateEditRow() = default;

int PStateEditRow::boostStates() const
{
    return boostStateCount(m_accessor);
}

void PStateEditRow::own(CorePState* pstate)
{
    m_pstate.reset(pstate);
}

void PStateEditRow::number(int index)
{
    if (m_rule != IndexRule::Position && m_rule != IndexRule::HardwareIndex && !boostStateCountRead(m_accessor))
        m_pstate->markBoostStateUnread();
    switch (m_rule) {
    case IndexRule::Position:
        break;
    case IndexRule::HardwareIndex:
        m_pstate->setHardwareIndex(index);
        break;
    case IndexRule::Boosted:
        m_pstate->setHardwareIndex(index);
        // With 2 boost states, hardware indexes 0, 1 and 2 get software indexes -2, -1 and 0.
        setSoftwareIndex(index - boostStates());
        break;
    case IndexRule::BoostedAtLeastMinusOne:
        // Only the low 8 bits are stored, so 256 would become 0, while the software index is
        // worked out from the full value.
        m_pstate->setHardwareIndex(index & 0xFF);
        setSoftwareIndex(PStateRowRules::softwareIndex(index, boostStates()));
        break;
    }
}

QString PStateEditRow::nameAt(int index) const
{
    switch (m_rule) {
    case IndexRule::Position:
        return indexedRowName(index);
    case IndexRule::HardwareIndex:
        return indexedRowName(m_pstate->hardwareIndex());
    default:
        return rowName(*m_pstate);
    }
}

void PStateEditRow::setIndex(int index)
{
    // Numbering comes first because, except under the Position rule, the name is read from the
    // P-state's new indexes. insertRow() must have run, as it creates the header item.
    number(index);
    m_name = nameAt(index);
    m_headerItem->setText(m_name);
}

void PStateEditRow::insertRow(int index)
{
    m_tableWidget->insertRow(index);
    m_name = nameAt(index);
    m_headerItem = new QTableWidgetItem(m_name);
    m_tableWidget->setVerticalHeaderItem(index, m_headerItem);
}

QCheckBox* PStateEditRow::addBox(int row, int column, bool ticked)
{
    QCheckBox* box = new QCheckBox(m_tableWidget);
    // Set before connecting, so the initial tick does not arrive as an edit.
    box->setChecked(ticked);
    connect(box, SIGNAL(toggled(bool)), this, SLOT(onBoxChange(bool)));
    m_tableWidget->setCellWidget(row, column, box);
    return box;
}

QComboBox* PStateEditRow::addCombo(int row, int column, unsigned min, unsigned max, unsigned step, unsigned current,
                                   const std::set<unsigned>& leaveOut)
{
    QComboBox* combo = new QComboBox(m_tableWidget);
    // The register fields are 8 bits wide at most.
    const uint8_t low = static_cast<uint8_t>(min), high = static_cast<uint8_t>(max);
    // The step applies only when no codes are left out; the other fill takes no step.
    if (leaveOut.empty())
        fillCodeCombo(combo, low, high, static_cast<uint8_t>(current), static_cast<uint8_t>(step));
    else
        PStateRowRules::fillCombo(combo, low, high, static_cast<uint8_t>(current), leaveOut);
    // textActivated fires on a user's choice only, so filling or setting the combo in code
    // triggers no edit.
    connect(combo, SIGNAL(textActivated(const QString&)), this, SLOT(onCodeChange(QString)));
    m_tableWidget->setCellWidget(row, column, combo);
    return combo;
}

void PStateEditRow::guarded(const std::function<void()>& body)
{
    // If body throws, changed() is not emitted.
    MessageBoxes::guarded(m_tableWidget, [&] {
        body();
        emit changed();
    });
}

void PStateEditRow::onBoxChange(bool ticked)
{
    edit(sender(), ticked ? 1 : 0);
}

void PStateEditRow::onCodeChange(QString text)
{
    edit(sender(), codeOf(text));
}

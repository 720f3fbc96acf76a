/*
 * Works out what table rows show: an index counted after the boosted states, lists of codes and a
 * current in amperes. Code texts come from PStatePageSupport both when an item is added and when
 * it is looked up, so the two match.
 */
#include "highlevel/ui/editors/PStateRowRules.h"

#include "highlevel/ui/editors/PStatePageSupport.h"

#include <QComboBox>
#include <QTableWidget>

#include <algorithm>

namespace PStateRowRules
{
int softwareIndex(int position, int boostStates)
{
    // With 2 boosted states, position 1 gives -1 and position 5 gives 3.
    const int index = position - boostStates;
    return index < 0 ? -1 : index;
}

void fillCombo(QComboBox* combo, unsigned min, unsigned max, unsigned current, const std::set<unsigned>& leaveOut)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    for (unsigned code = min; code <= max; ++code)
        if (!leaveOut.count(code))
            combo->addItem(PStatePageSupport::codeText(code));
    combo->setCurrentIndex(
        combo->findText(PStatePageSupport::codeText(current), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString currentText(double amps)
{
    return QString::asprintf("%.03f A", amps);
}

void fitCodeColumns(QTableWidget* table, int first, int last, int minWidth)
{
    for (int column = first; column <= last; ++column) {
        // Each column is measured afresh from minWidth; cells without a combo are passed over.
        int width = minWidth;
        for (int row = 0; row < table->rowCount(); ++row)
            if (QComboBox* combo = qobject_cast<QComboBox*>(table->cellWidget(row, column)))
                width = std::max(width, combo->sizeHint().width());
        table->setColumnWidth(column, width);
    }
}
} // namespace PStateRowRules

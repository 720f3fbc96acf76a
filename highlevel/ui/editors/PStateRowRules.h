#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEROWRULES_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEROWRULES_H

#include <QString>

#include <set>

class QComboBox;
class QTableWidget;

// What the rows of the Sorn, Pirk, Cadi and Mure pages add to the shared page support: code
// lists with gaps, the software index that never goes below -1, and the Current cell.
namespace PStateRowRules
{
// Position minus the boosted count; every boosted position is stored as -1.
int softwareIndex(int position, int boostStates);

// "0x%02X" items min..max less the codes of leaveOut; the item equal to current is chosen,
// none when current is not offered (the combo then shows nothing).
void fillCombo(QComboBox* combo, unsigned min, unsigned max, unsigned current, const std::set<unsigned>& leaveOut);

// "%.03f A".
QString currentText(double amps);

// Widens the columns first..last to their widest code combo, at least minWidth, so that no
// code is clipped.
void fitCodeColumns(QTableWidget* table, int first, int last, int minWidth);
} // namespace PStateRowRules

#endif

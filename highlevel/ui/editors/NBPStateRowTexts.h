#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEROWTEXTS_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEROWTEXTS_H

#include <QString>

#include <cstdint>

class QComboBox;
class QTableWidgetItem;

// The cell texts and boxes of the Cadi and Mure NB P-state rows.
namespace nbrow {

// "0x%x": lower-case hexadecimal without leading zeros.
QString codeText(unsigned code);
// A box of the codes 0 to count - 1; a code outside the list leaves it without a current item.
void fillCodeBox(QComboBox* box, unsigned count, unsigned code);
// A chosen item's text read back as a number whose base follows its prefix; false when it is
// none.
bool codeOf(const QString& text, unsigned& code);
// "%d MHz" when a row is built; "%d Mhz" after the user changed the divisor or the frequency id.
QString frequencyText(uint32_t mhz);
QString editedFrequencyText(uint32_t mhz);
// "%.03f V".
QString voltageText(double volts);
// A cell the user cannot edit: selectable and enabled only.
QTableWidgetItem* readOnlyItem(const QString& text);

} // namespace nbrow

#endif

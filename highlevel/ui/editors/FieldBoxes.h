#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_FIELDBOXES_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_FIELDBOXES_H

class QCheckBox;
class QComboBox;

// The boxes of register fields on the NB pages. A field whose register could not be read shows
// no value: a combo box without a current item, a check box neither ticked nor clear.
namespace fieldbox {

// A field read: ticked or clear, and a click gives nothing else.
void showBit(QCheckBox* box, bool set);
void showNoValue(QCheckBox* box);
void showNoValue(QComboBox* box);
bool showsValue(const QCheckBox* box);

} // namespace fieldbox

#endif

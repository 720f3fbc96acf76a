#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NUMBERCOMBO_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NUMBERCOMBO_H

class QComboBox;
class QString;

// The boost pages' combo boxes whose items are the numbers a register field can hold.
namespace NumberCombo {

// Items "0" .. count - 1, with the value's item current; a value without an item leaves the
// combo without a current item.
void fill(QComboBox* combo, unsigned int count, unsigned int value);
// The number a combo or a line shows; modelValue when it shows none (a combo without a
// current item, whose register holds a value no item offers), so a save never turns what the
// user could not see into 0.
unsigned int shown(const QString& text, unsigned int modelValue);
// A field whose register could not be read: no current item, and not to be chosen.
void showUnread(QComboBox* combo);

} // namespace NumberCombo

#endif

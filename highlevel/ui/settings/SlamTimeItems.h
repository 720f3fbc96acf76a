#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_SLAMTIMEITEMS_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_SLAMTIMEITEMS_H

class QComboBox;

// The items of a three-bit slam or ramp time field of D18F3xD8 on Vesk and Taly, index = field
// value: "10 us" ... "500 us".
namespace SlamTimeItems {

void addTo(QComboBox* box);

} // namespace SlamTimeItems

#endif

#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODENOTELABEL_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODENOTELABEL_H

class QLabel;
class QWidget;

// The note above the node-wide fields of the transition settings pages: white on dark red,
// boxed, centred and wrapped, of fixed height.
namespace NodeNoteLabel {

QLabel* create(const char* objectName, QWidget* parent);

} // namespace NodeNoteLabel

#endif

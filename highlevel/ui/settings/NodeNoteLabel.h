#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODENOTELABEL_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODENOTELABEL_H

#include <QLabel>

// The note above the node-wide fields of the transition settings pages: white on dark red,
// boxed, centred and wrapped, of fixed height. The forms place it as a promoted label.
class NodeNoteLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NodeNoteLabel(QWidget* parent);
};

#endif

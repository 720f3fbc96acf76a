#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NODENBLABEL_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NODENBLABEL_H

#include <QLabel>

class NBPState;
class NBPStatePopupController;
class Node;

// The head of a NB column: the node id. Its pop-up has no values and is never shown.
class NodeNBLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NodeNBLabel(QWidget* parent = nullptr);

    void setNode(const Node* node);
    NBPStatePopupController* popup() const { return m_popup; }

public slots:
    void currentNBPStateChanged(NBPState* pstate);

private:
    NBPStatePopupController* m_popup;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NODEMEMORYLABEL_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NODEMEMORYLABEL_H

#include <QLabel>

class MemoryPState;
class MemoryPStatePopupController;
class Node;

// The head of a Memory column: the node id. Its pop-up has no values and is never shown.
class NodeMemoryLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NodeMemoryLabel(QWidget* parent = nullptr);

    void setNode(const Node* node);
    MemoryPStatePopupController* popup() const { return m_popup; }

public slots:
    void currentMemoryPStateChanged(MemoryPState* pstate);

private:
    MemoryPStatePopupController* m_popup;
};

#endif

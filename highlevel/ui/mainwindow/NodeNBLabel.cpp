/*
 * Shows a node's id in a centred, boxed label, blank for a null node, and passes NB P-state
 * changes on to its pop-up.
 */
#include "highlevel/ui/mainwindow/NodeNBLabel.h"

#include "highlevel/ui/mainwindow/NBPStatePopupController.h"
#include "lowlevel/Node.h"

NodeNBLabel::NodeNBLabel(QWidget* parent)
    : QLabel(parent),
      m_popup(new NBPStatePopupController(this))
{
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Without the explicit hide, showing the label would show this child too.
    m_popup->hide();
}

void NodeNBLabel::setNode(const Node* node)
{
    setText(node ? QString::number(node->id) : QString());
}

void NodeNBLabel::currentNBPStateChanged(NBPState* pstate)
{
    m_popup->setNBPState(pstate);
}

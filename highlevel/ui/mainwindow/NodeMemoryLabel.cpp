/*
 * Shows a node's id in a centred, boxed label, blank for a null node, and passes Memory P-state
 * changes on to its pop-up.
 */
#include "highlevel/ui/mainwindow/NodeMemoryLabel.h"

#include "highlevel/ui/mainwindow/MemoryPStatePopupController.h"
#include "lowlevel/Node.h"

NodeMemoryLabel::NodeMemoryLabel(QWidget* parent)
    : QLabel(parent),
      m_popup(new MemoryPStatePopupController(this))
{
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // An explicit hide keeps this child from appearing when the label itself is shown.
    m_popup->hide();
}

void NodeMemoryLabel::setNode(const Node* node)
{
    setText(node ? QString::number(node->id) : QString());
}

void NodeMemoryLabel::currentMemoryPStateChanged(MemoryPState* pstate)
{
    m_popup->setMemoryPState(pstate);
}

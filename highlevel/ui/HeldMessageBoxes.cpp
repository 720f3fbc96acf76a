/*
 * Swaps the shared box handler for a recording one and restores it on destruction; overlapping
 * instances must end in reverse order to restore correctly.
 */
#include "highlevel/ui/HeldMessageBoxes.h"

HeldMessageBoxes::HeldMessageBoxes() : m_before(MessageBoxes::installedHandler())
{
    MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
        m_boxes << request.title + QStringLiteral(": ") + request.text;
        return MessageBoxes::defaultAnswer(request);
    });
}

HeldMessageBoxes::~HeldMessageBoxes()
{
    MessageBoxes::setHandler(m_before);
}

QString HeldMessageBoxes::text() const
{
    return m_boxes.join(QLatin1Char('\n'));
}

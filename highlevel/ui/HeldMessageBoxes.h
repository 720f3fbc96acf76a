#ifndef VANTREL_HIGHLEVEL_UI_HELDMESSAGEBOXES_H
#define VANTREL_HIGHLEVEL_UI_HELDMESSAGEBOXES_H

#include "highlevel/ui/MessageBoxes.h"

#include <QString>
#include <QStringList>

// While it lives, the boxes that are asked for are not shown: each is kept as its title and
// text and takes its default answer. For a caller that reports them in a message of its own,
// as the command line says in its one error why a -load file was refused, whichever check
// refused it. The handler installed before (a test's) is put back at the end.
class HeldMessageBoxes
{
public:
    HeldMessageBoxes();
    ~HeldMessageBoxes();

    HeldMessageBoxes(const HeldMessageBoxes&) = delete;
    HeldMessageBoxes& operator=(const HeldMessageBoxes&) = delete;

    // Every box held, "<title>: <text>", one after the other on lines of their own.
    QString text() const;

private:
    MessageBoxes::Handler m_before;
    QStringList m_boxes;
};

#endif

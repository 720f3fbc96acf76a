/*
 * Gives a label its whole look and text in the constructor, with the colours coming from a palette
 * built for each label.
 */
#include "highlevel/ui/settings/NodeNoteLabel.h"

#include <QPalette>

namespace {

const QColor NOTE_TEXT(255, 255, 255);
const QColor NOTE_BACKGROUND(85, 0, 0);
const QColor NOTE_DISABLED_TEXT(118, 116, 108);

// Starts from the application's default palette, so roles not set here keep its colours. Active
// and inactive windows look alike; a disabled label keeps the background and only its text turns
// grey.
QPalette notePalette()
{
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setBrush(group, QPalette::WindowText, QBrush(NOTE_TEXT));
        palette.setBrush(group, QPalette::Base, QBrush(NOTE_TEXT));
        palette.setBrush(group, QPalette::Window, QBrush(NOTE_BACKGROUND));
    }
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(NOTE_DISABLED_TEXT));
    palette.setBrush(QPalette::Disabled, QPalette::Base, QBrush(NOTE_BACKGROUND));
    palette.setBrush(QPalette::Disabled, QPalette::Window, QBrush(NOTE_BACKGROUND));
    return palette;
}

} // namespace

NodeNoteLabel::NodeNoteLabel(QWidget* parent) : QLabel(parent)
{
    setText(tr("Changes to these fields will affect all CPUs on this Node."));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setPalette(notePalette());
    // A label does not paint its own background by default; without this the Window colour of the
    // palette would not show.
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(5);
}

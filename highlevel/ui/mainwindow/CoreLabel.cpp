/*
 * Shows a core's APIC IDs and feeds a hover pop-up with its current P-state. Each state change
 * stores new values and marks them pending; showLatest() passes them on once, immediately if the
 * pop-up is visible, otherwise when popup() is next called.
 */
#include "highlevel/ui/mainwindow/CoreLabel.h"

#include "highlevel/ui/mainwindow/PStatePopupController.h"
#include "lowlevel/CPU.h"

#include <QCursor>
#include <QMouseEvent>
#include <QStringList>

namespace
{
const QPoint POPUP_OFFSET(10, 10);
}

CoreLabel::CoreLabel(QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    // Without tracking, move events come only while a mouse button is held, and the pop-up would
    // not follow the pointer.
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void CoreLabel::setCPUs(const std::vector<const CPU*>& cpus)
{
    QStringList apicIds;
    for (const CPU* cpu : cpus)
        apicIds << QString::number(cpu->apicId);
    // CPUs with APIC IDs 2 and 3 give "2/3".
    setText(apicIds.join(QLatin1Char('/')));
}

PStatePopupController* CoreLabel::popup() const
{
    if (!m_popup) {
        m_popup = new PStatePopupController(const_cast<CoreLabel*>(this));
        m_popup->hide();
    }
    showLatest();
    return m_popup;
}

void CoreLabel::showLatest() const
{
    if (!m_pending || !m_popup)
        return;
    m_pending = false;
    m_popup->setValues(m_latest);
}

void CoreLabel::currentPStateChanged(CorePState* pstate, int htLinkSpeed)
{
    // Values are extracted now because the P-state may be gone once the signal returns.
    m_latest = PStatePopupController::valuesOf(pstate, static_cast<uint32_t>(htLinkSpeed));
    m_pending = true;
    if (m_popup && m_popup->isVisible())
        showLatest();
}

void CoreLabel::enterEvent(QEvent* event)
{
    PStatePopupController* shown = popup();
    shown->move(QCursor::pos() + POPUP_OFFSET);
    shown->show();
    QLabel::enterEvent(event);
}

void CoreLabel::leaveEvent(QEvent* event)
{
    if (m_popup)
        m_popup->hide();
    QLabel::leaveEvent(event);
}

void CoreLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_popup)
        m_popup->move(event->globalPos() + POPUP_OFFSET);
    QLabel::mouseMoveEvent(event);
}

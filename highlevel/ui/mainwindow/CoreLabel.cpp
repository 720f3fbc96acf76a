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
    : QLabel(parent, flags),
      m_popup(new PStatePopupController(this))
{
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    m_popup->hide();
}

void CoreLabel::setCPUs(const std::vector<const CPU*>& cpus)
{
    QStringList apicIds;
    for (const CPU* cpu : cpus)
        apicIds << QString::number(cpu->apicId);
    setText(apicIds.join(QLatin1Char('/')));
}

PStatePopupController* CoreLabel::popup() const
{
    showLatest();
    return m_popup;
}

void CoreLabel::showLatest() const
{
    if (!m_pending)
        return;
    m_pending = false;
    m_popup->setValues(m_latest);
}

void CoreLabel::currentPStateChanged(CorePState* pstate, int htLinkSpeed)
{
    m_latest = PStatePopupController::valuesOf(pstate, static_cast<uint32_t>(htLinkSpeed));
    m_pending = true;
    if (m_popup->isVisible())
        showLatest();
}

void CoreLabel::enterEvent(QEvent* event)
{
    showLatest();
    m_popup->move(QCursor::pos() + POPUP_OFFSET);
    m_popup->show();
    QLabel::enterEvent(event);
}

void CoreLabel::leaveEvent(QEvent* event)
{
    m_popup->hide();
    QLabel::leaveEvent(event);
}

void CoreLabel::mouseMoveEvent(QMouseEvent* event)
{
    m_popup->move(event->globalPos() + POPUP_OFFSET);
    QLabel::mouseMoveEvent(event);
}

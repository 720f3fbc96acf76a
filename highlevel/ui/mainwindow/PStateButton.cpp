/*
 * Gives a core P-state a captioned button whose colour follows the transitions reported to its
 * slots. Clicks leave as pstateClicked with the button's own P-state; the colour changes only when
 * currentPStateChanged, pstateFailed or refreshColors is called. The four colours come from the
 * configuration, under the APIC id of the P-state's first CPU.
 */
#include "highlevel/ui/mainwindow/PStateButton.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStatePopupController.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/UnreadBoostedCount.h"

namespace
{
QColor configuredColor(int apicId, const char* key)
{
    return Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::COLORS)
        .child(ConfigKeys::numbered(ConfigKeys::CPU, apicId))
        .child(key)
        .getValue<QColor>();
}

// Boosted states by their hardware index, the others by their software index; states
// without a hardware index (Brix) have no caption. Where the boosted count could not be read
// neither is known: the register's number alone.
QString captionOf(const CorePState* pstate)
{
    // The order of the tests matters: isBoosted() is asked only once the boosted count is known to
    // have been read. A boosted state with hardware index 0 becomes Pb0; an unboosted one with
    // hardware index 3 and software index 1 becomes P1.
    if (pstate->hardwareIndex() < 0)
        return QString();
    if (!pstate->boostStateRead())
        return QString::fromStdString(UnreadBoostedCount::registerName(pstate->hardwareIndex()));
    return pstate->isBoosted() ? QStringLiteral("Pb%1").arg(pstate->hardwareIndex())
                               : QStringLiteral("P%1").arg(pstate->softwareIndex());
}
}

PStateButton::PStateButton(CorePState* pstate, QWidget* parent)
    : StateButton(captionOf(pstate), parent),
      m_pstate(pstate)
{
    setColor(restingColor());
    if (!pstate->boostStateRead())
        setToolTip(QStringLiteral("Whether this P-state is boosted is not known: the number of boosted P-states "
                                  "(D18F4x15C) could not be read."));
    connect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
}

PStatePopupController* PStateButton::popup() const
{
    return static_cast<PStatePopupController*>(popupWidget());
}

QWidget* PStateButton::makePopup()
{
    PStatePopupController* popup = new PStatePopupController(this);
    // A link frequency of 0 makes the pop-up hide its HT line and fields.
    popup->setPState(m_pstate, 0);
    return popup;
}

QColor PStateButton::restingColor() const
{
    return m_pstate->isEnabled() ? m_colors.inactive : m_colors.disabled;
}

bool PStateButton::isOwn(CorePState* other) const
{
    // Compares by value, so another CorePState object that equals this one also counts as its own;
    // null never does.
    return other && *other == *m_pstate;
}

void PStateButton::onClicked()
{
    emit pstateClicked(m_pstate);
}

void PStateButton::currentPStateChanged(CorePState* current)
{
    showCurrent(isOwn(current), restingColor());
}

void PStateButton::pstateFailed(CorePState* target)
{
    // A failure of some other P-state puts this button back to its resting colour, which also
    // replaces an earlier error colour here.
    if (isOwn(target))
        showFailed();
    else
        setColor(restingColor());
}

void PStateButton::refreshColors()
{
    // Needs a P-state with at least one CPU, since front() on an empty list is undefined.
    int apicId = m_pstate->cpus().front()->apicId;
    m_colors.active = configuredColor(apicId, ConfigKeys::ACTIVE_COLOR);
    m_colors.inactive = configuredColor(apicId, ConfigKeys::INACTIVE_COLOR);
    m_colors.error = configuredColor(apicId, ConfigKeys::ERROR_COLOR);
    m_colors.disabled = configuredColor(apicId, ConfigKeys::DISABLED_COLOR);
    // Only a disabled button is recoloured at once; the others use the new colours the next time a
    // slot sets one.
    if (!m_pstate->isEnabled())
        setColor(m_colors.disabled);
}

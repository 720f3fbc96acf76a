/*
 * Shows the frequency and voltage of a P-state side by side in two coloured labels. The values are
 * read once, in the constructor, so a changed P-state needs a new widget. highlight and
 * unhighlight only switch the palette role used for the background.
 */
#include "highlevel/ui/mainwindow/PStateLabelController.h"

#include "pstates/PState.h"

#include <QHBoxLayout>
#include <QLabel>

namespace
{
const QColor FREQUENCY_TEXT(0, 85, 127);
const QColor VOLTAGE_TEXT(0, 85, 0);
const QColor DISABLED_TEXT(118, 116, 108);

// Active and inactive windows get the same text colour, so the row does not change when the window
// loses focus; only the disabled group differs.
QPalette textPalette(const QPalette& base, const QColor& text)
{
    QPalette palette(base);
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, DISABLED_TEXT);
    return palette;
}
}

PStateLabelController::PStateLabelController(PState* pstate, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // The labels must exist before their texts are set, and setupUi fills them with placeholders
    // that the next two lines replace. A frequency of 3200 shows as 3200 MHz, a voltage of 1.25 as
    // 1.250 V.
    setupUi();
    m_freqLabel->setText(QString::asprintf("%d MHz", static_cast<int>(pstate->frequency())));
    m_voltLabel->setText(QString::asprintf("%.03f V", pstate->voltage()));
}

void PStateLabelController::setupUi()
{
    setObjectName(QStringLiteral("PStateLabel"));
    resize(101, 16);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("Form4"));
    hboxLayout = new QHBoxLayout(this);
    hboxLayout->setSpacing(5);
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    m_freqLabel = new QLabel(this);
    m_freqLabel->setObjectName(QStringLiteral("m_freqLabel"));
    m_freqLabel->setPalette(textPalette(m_freqLabel->palette(), FREQUENCY_TEXT));
    // Each label paints its own background over the parent's, so setBackground has to change the
    // labels as well as the widget.
    m_freqLabel->setAutoFillBackground(true);
    m_freqLabel->setAlignment(Qt::AlignCenter);
    m_freqLabel->setWordWrap(false);
    m_freqLabel->setText(QStringLiteral("#### MHz"));
    hboxLayout->addWidget(m_freqLabel);
    m_voltLabel = new QLabel(this);
    m_voltLabel->setObjectName(QStringLiteral("m_voltLabel"));
    m_voltLabel->setPalette(textPalette(m_voltLabel->palette(), VOLTAGE_TEXT));
    m_voltLabel->setAutoFillBackground(true);
    m_voltLabel->setAlignment(Qt::AlignCenter);
    m_voltLabel->setWordWrap(false);
    m_voltLabel->setText(QStringLiteral("#.### V"));
    hboxLayout->addWidget(m_voltLabel);
}

QString PStateLabelController::frequencyText() const
{
    return m_freqLabel->text();
}

QString PStateLabelController::voltageText() const
{
    return m_voltLabel->text();
}

// Sets the role on both labels and the widget itself; changing the widget alone would leave the
// old colour behind the texts and light up only the gap between them.
void PStateLabelController::setBackground(QPalette::ColorRole role)
{
    m_freqLabel->setBackgroundRole(role);
    m_voltLabel->setBackgroundRole(role);
    setBackgroundRole(role);
}

void PStateLabelController::highlight()
{
    setBackground(QPalette::Light);
}

void PStateLabelController::unhighlight()
{
    setBackground(QPalette::Window);
}

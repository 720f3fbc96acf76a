/*
 * Shows a core P-state's CPUs, frequency, voltage, HT link frequency and NB values in a small
 * tooltip window. setupUi builds each row once with placeholder text. setPState then copies the
 * P-state into a Values record, and setValues writes that record into the labels, hiding the
 * fields whose value is zero. The last record is kept, so repeating the same values costs no label
 * updates or resizing.
 */
#include "highlevel/ui/mainwindow/PStatePopupController.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>

namespace
{
const QColor FREQUENCY_TEXT(0, 85, 127);
const QColor VOLTAGE_TAG_TEXT(0, 85, 0);
const QColor DISABLED_TEXT(118, 116, 108);
const QColor CPU_BACKGROUND(205, 236, 207);

// Sets the same colour for active and inactive windows, as a tooltip window normally does not have
// the focus; disabled text has its own colour.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, color);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, DISABLED_TEXT);
    label->setPalette(palette);
}

// A field is hidden for good once setPState hid it; a child of a pop-up that was never
// shown also counts as hidden for Qt, which must not be mistaken for that.
bool hiddenForGood(const QWidget* widget)
{
    return widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden();
}

void setBold(QLabel* label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
}
}

// The ToolTip flag makes this a separate window although it has a parent, so it is not clipped to
// the parent, which still deletes it.
PStatePopupController::PStatePopupController(QWidget* parent)
    : QWidget(parent, Qt::ToolTip)
{
    setupUi();
}

QLabel* PStatePopupController::addLabel(const char* name, const QString& text, int row, int column)
{
    QLabel* label = new QLabel(text, frame);
    label->setObjectName(QLatin1String(name));
    gridLayout->addWidget(label, row, column);
    return label;
}

// The line spans both columns, the one for names and the one for values.
QFrame* PStatePopupController::addLine(const char* name, int row)
{
    QFrame* line = new QFrame(frame);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gridLayout->addWidget(line, row, 0, 1, 2);
    return line;
}

// The inner grid's rows are fixed: 0 for the CPUs, 1 and 2 for the core values, 3 and 4 for the HT
// line and frequency, 5 to 7 for the NB line and values. The outer grid only holds the white
// frame.
void PStatePopupController::setupUi()
{
    setObjectName(QStringLiteral("PStatePopup"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(144, 150);
    gridLayout_2 = new QGridLayout(this);
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    // Both layouts keep their widget at its size hint, so the pop-up follows its contents and the
    // size given to resize above does not last.
    gridLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QPalette white = frame->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    frame->setPalette(white);
    frame->setAutoFillBackground(true);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    gridLayout_2->addWidget(frame, 0, 0);
    gridLayout = new QGridLayout(frame);
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(5, 5, 5, 5);
    gridLayout->setSizeConstraint(QLayout::SetFixedSize);

    m_cpuLabel = new QLabel(QStringLiteral("CPU0"), frame);
    m_cpuLabel->setObjectName(QStringLiteral("m_cpuLabel"));
    setBold(m_cpuLabel);
    QPalette cpuPalette = m_cpuLabel->palette();
    cpuPalette.setColor(QPalette::Window, CPU_BACKGROUND);
    m_cpuLabel->setPalette(cpuPalette);
    m_cpuLabel->setAutoFillBackground(true);
    m_cpuLabel->setFrameShape(QFrame::Box);
    m_cpuLabel->setAlignment(Qt::AlignCenter);
    m_cpuLabel->setMargin(2);
    gridLayout->addWidget(m_cpuLabel, 0, 0, 1, 2);

    m_freqTag = addLabel("m_freqTag", QStringLiteral("Frequency:"), 1, 0);
    setBold(m_freqTag);
    setTextColor(m_freqTag, FREQUENCY_TEXT);
    m_freqLabel = addLabel("m_freqLabel", QStringLiteral("#### MHz"), 1, 1);
    setTextColor(m_freqLabel, FREQUENCY_TEXT);
    m_voltTag = addLabel("m_voltTag", QStringLiteral("Voltage:"), 2, 0);
    setBold(m_voltTag);
    setTextColor(m_voltTag, VOLTAGE_TAG_TEXT);
    m_voltLabel = addLabel("m_voltLabel", QStringLiteral("#.### V"), 2, 1);
    setTextColor(m_voltLabel, Qt::black);
    m_htLine = addLine("m_htLine", 3);
    m_htFreqTag = addLabel("m_htFreqTag", QStringLiteral("HT Frequency:"), 4, 0);
    m_htFreqLabel = addLabel("m_htFreqLabel", QStringLiteral("#### MHz"), 4, 1);
    m_nbLine = addLine("m_nbLine", 5);
    m_nbFreqTag = addLabel("m_nbFreqTag", QStringLiteral("NB Frequency:"), 6, 0);
    m_nbFreqLabel = addLabel("m_nbFreqLabel", QStringLiteral("#### MHz"), 6, 1);
    m_nbVoltTag = addLabel("m_nbVoltTag", QStringLiteral("NB Voltage:"), 7, 0);
    m_nbVoltLabel = addLabel("m_nbVoltLabel", QStringLiteral("#.### V"), 7, 1);
}

// Frequencies and voltages are compared exactly, without a tolerance, so even a difference too
// small to show in three decimals leads to an update. A field added to Values must be added here
// too, or a change in it alone would be skipped.
bool PStatePopupController::Values::operator==(const Values& other) const
{
    return apicIds == other.apicIds && frequency == other.frequency && voltage == other.voltage
        && htLinkFrequency == other.htLinkFrequency && nbFrequency == other.nbFrequency && nbVoltage == other.nbVoltage;
}

// The link frequency comes from the caller because it is not read from the P-state; the rest is
// copied, so the record stays valid if the P-state changes later.
PStatePopupController::Values PStatePopupController::valuesOf(const CorePState* pstate, uint32_t htLinkFrequency)
{
    Values values;
    for (const CPU* cpu : pstate->cpus())
        values.apicIds.push_back(cpu->apicId);
    values.frequency = pstate->frequency();
    values.voltage = pstate->voltage();
    values.htLinkFrequency = htLinkFrequency;
    values.nbFrequency = pstate->nbFrequency();
    values.nbVoltage = pstate->nbVoltage();
    return values;
}

void PStatePopupController::setPState(CorePState* pstate, uint32_t htLinkFrequency)
{
    setValues(valuesOf(pstate, htLinkFrequency));
}

void PStatePopupController::setValues(const Values& values)
{
    // m_hasShown lets the first call through even when its values equal the initial record;
    // otherwise the placeholders could stay.
    if (m_hasShown && values == m_shown)
        return;
    m_shown = values;
    m_hasShown = true;
    QStringList apicIds;
    for (int apicId : values.apicIds)
        apicIds << QString::number(apicId);
    // APIC ids 0 and 1 give CPU 0/1; an empty list leaves just the word CPU.
    m_cpuLabel->setText(QStringLiteral("CPU ") + apicIds.join(QLatin1Char('/')));

    // Zero stands for a value that is not available here: the label and its tag are hidden
    // together, so no name is left without a value. The same test follows for each of the other
    // values.
    if (values.frequency != 0) {
        m_freqLabel->setText(QString::asprintf("%d Mhz", static_cast<int>(values.frequency)));
    } else {
        m_freqLabel->hide();
        m_freqTag->hide();
    }
    if (values.voltage != 0.0) {
        m_voltLabel->setText(QString::asprintf("%.03f V", values.voltage));
    } else {
        m_voltLabel->hide();
        m_voltTag->hide();
    }
    if (values.htLinkFrequency != 0) {
        m_htFreqLabel->setText(QString::asprintf("%d Mhz", static_cast<int>(values.htLinkFrequency)));
    } else {
        // The HT line separates only this one row, so it is hidden along with it.
        m_htLine->hide();
        m_htFreqLabel->hide();
        m_htFreqTag->hide();
    }
    if (values.nbFrequency != 0) {
        m_nbFreqLabel->setText(QString::asprintf("%d Mhz", static_cast<int>(values.nbFrequency)));
    } else {
        m_nbFreqLabel->hide();
        m_nbFreqTag->hide();
    }
    if (values.nbVoltage != 0.0) {
        m_nbVoltLabel->setText(QString::asprintf("%.03f V", values.nbVoltage));
    } else {
        m_nbVoltLabel->hide();
        m_nbVoltTag->hide();
    }
    // The NB line heads two rows and goes only when both are hidden. With an NB frequency of 2000
    // and an NB voltage of 0, the voltage row disappears but the line stays above the frequency.
    if (hiddenForGood(m_nbVoltLabel) && hiddenForGood(m_nbFreqLabel))
        m_nbLine->hide();
    // Comes last, so that the window is sized for the new texts and without the rows just hidden.
    adjustSize();
}

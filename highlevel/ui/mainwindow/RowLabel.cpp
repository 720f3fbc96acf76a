/*
 * Builds a horizontal row of centred labels: a frequency in whole MHz from the constructor and,
 * once addVoltage has run, a voltage beside it. The texts stay as they were built; later calls
 * only switch the background role between Light and Window. m_voltLabel is null on a row without a
 * voltage, so the methods that read or colour it test it first.
 */
#include "highlevel/ui/mainwindow/RowLabel.h"

#include <QHBoxLayout>
#include <QLabel>

RowLabel::RowLabel(const QString& title, const QSize& size, int mhz, QWidget* parent)
    : QWidget(parent), m_voltLabel(nullptr)
{
    setObjectName(title + QStringLiteral("Class"));
    resize(size);
    setAutoFillBackground(true);
    setWindowTitle(title);
    hboxLayout = new QHBoxLayout(this);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(5);
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    m_freqLabel = addLabel("m_freqLabel", "#### MHz");
    m_freqLabel->setText(QString::asprintf("%d MHz", mhz));
}

void RowLabel::addVoltage(double volts)
{
    m_voltLabel = addLabel("m_voltLabel", "#.### V");
    // Three decimals are always shown: 1.2 becomes "1.200 V".
    m_voltLabel->setText(QString::asprintf("%.03f V", volts));
}

QLabel* RowLabel::addLabel(const char* name, const char* text)
{
    QLabel* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QLatin1String(text));
    hboxLayout->addWidget(label);
    return label;
}

QString RowLabel::frequencyText() const
{
    return m_freqLabel->text();
}

QString RowLabel::voltageText() const
{
    return m_voltLabel ? m_voltLabel->text() : QString();
}

// The labels fill their own backgrounds and would cover the row's colour, so they take the role
// too.
void RowLabel::setBackground(QPalette::ColorRole role)
{
    m_freqLabel->setBackgroundRole(role);
    if (m_voltLabel)
        m_voltLabel->setBackgroundRole(role);
    setBackgroundRole(role);
}

void RowLabel::highlight()
{
    setBackground(QPalette::Light);
}

void RowLabel::unhighlight()
{
    setBackground(QPalette::Window);
}

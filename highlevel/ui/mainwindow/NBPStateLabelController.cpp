#include "highlevel/ui/mainwindow/NBPStateLabelController.h"

#include "features/NBPState.h"

#include <QHBoxLayout>
#include <QLabel>

NBPStateLabelController::NBPStateLabelController(NBPState* pstate, QWidget* parent)
    : QWidget(parent), m_voltLabel(nullptr)
{
    setObjectName(QStringLiteral("NBPStateLabelControllerClass"));
    resize(107, 16);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("NBPStateLabelController"));
    hboxLayout = new QHBoxLayout(this);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(5);
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    m_freqLabel = addLabel("m_freqLabel", "#### MHz");
    m_freqLabel->setText(QString::asprintf("%d MHz", static_cast<int>(pstate->frequency())));
    m_voltLabel = addLabel("m_voltLabel", "#.### V");
    m_voltLabel->setText(QString::asprintf("%.03f V", pstate->voltage()));
}

QLabel* NBPStateLabelController::addLabel(const char* name, const char* text)
{
    QLabel* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QLatin1String(text));
    hboxLayout->addWidget(label);
    return label;
}

QString NBPStateLabelController::frequencyText() const
{
    return m_freqLabel->text();
}

QString NBPStateLabelController::voltageText() const
{
    return m_voltLabel ? m_voltLabel->text() : QString();
}

void NBPStateLabelController::setBackground(QPalette::ColorRole role)
{
    m_freqLabel->setBackgroundRole(role);
    if (m_voltLabel)
        m_voltLabel->setBackgroundRole(role);
    setBackgroundRole(role);
}

void NBPStateLabelController::highlight()
{
    setBackground(QPalette::Light);
}

void NBPStateLabelController::unhighlight()
{
    setBackground(QPalette::Window);
}

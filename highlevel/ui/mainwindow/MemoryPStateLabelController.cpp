#include "highlevel/ui/mainwindow/MemoryPStateLabelController.h"

#include "features/MemoryPState.h"

#include <QHBoxLayout>
#include <QLabel>

MemoryPStateLabelController::MemoryPStateLabelController(MemoryPState* pstate, QWidget* parent)
    : QWidget(parent), m_voltLabel(nullptr)
{
    setObjectName(QStringLiteral("MemoryPStateLabelControllerClass"));
    resize(121, 18);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("MemoryPStateLabelController"));
    hboxLayout = new QHBoxLayout(this);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(5);
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    m_freqLabel = addLabel("m_freqLabel", "#### MHz");
    m_freqLabel->setText(QString::asprintf("%d MHz", static_cast<int>(pstate->frequency())));
}

QLabel* MemoryPStateLabelController::addLabel(const char* name, const char* text)
{
    QLabel* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QLatin1String(text));
    hboxLayout->addWidget(label);
    return label;
}

QString MemoryPStateLabelController::frequencyText() const
{
    return m_freqLabel->text();
}

QString MemoryPStateLabelController::voltageText() const
{
    return m_voltLabel ? m_voltLabel->text() : QString();
}

void MemoryPStateLabelController::setBackground(QPalette::ColorRole role)
{
    m_freqLabel->setBackgroundRole(role);
    if (m_voltLabel)
        m_voltLabel->setBackgroundRole(role);
    setBackgroundRole(role);
}

void MemoryPStateLabelController::highlight()
{
    setBackground(QPalette::Light);
}

void MemoryPStateLabelController::unhighlight()
{
    setBackground(QPalette::Window);
}

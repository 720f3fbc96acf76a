#include "highlevel/ui/settings/PerCPUTransitionController.h"

#include "ui_PerCPUTransitionView.h"

#include "app/Configuration.h"
#include "lowlevel/CPU.h"

#include <string>

namespace {

Configuration& transitionKey(const CPU* cpu, const char* name)
{
    return Configuration::instance()
        .child("cpuSettings")
        .child("genericTransitionSettings")
        .child("CPU" + std::to_string(cpu->apicId))
        .child(name);
}

} // namespace

PerCPUTransitionController::PerCPUTransitionController(const CPU* cpu, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::PerCPUTransitionView), m_cpu(cpu)
{
    m_ui->setupUi(this);
    connect(m_ui->m_transitionOrder, &QComboBox::textActivated, this,
            &PerCPUTransitionController::onOrderActivated);
    connect(m_ui->m_customOrder, SIGNAL(textChanged(QString)), this, SIGNAL(change()));
    connect(m_ui->m_transitionOrder, SIGNAL(activated(int)), this, SIGNAL(change()));
    connect(m_ui->m_delay, SIGNAL(valueChanged(int)), this, SIGNAL(change()));
    copyFrom(this);
}

PerCPUTransitionController::~PerCPUTransitionController()
{
    delete m_ui;
}

void PerCPUTransitionController::copyFrom(const PerCPUTransitionController* source)
{
    transitionKey(m_cpu, "transitionOrder").setValue<std::string>(source->orderText().toStdString());
    transitionKey(m_cpu, "delay").setValue<int>(source->m_ui->m_delay->value());
    transitionKey(m_cpu, "customOrder").setValue<std::string>(source->customOrderText().toStdString());
}

QString PerCPUTransitionController::orderText() const
{
    return m_ui->m_transitionOrder->currentText();
}

QString PerCPUTransitionController::customOrderText() const
{
    return m_ui->m_customOrder->text();
}

void PerCPUTransitionController::reloadFromConfig()
{
    const QString order =
        QString::fromStdString(transitionKey(m_cpu, "transitionOrder").getValue<std::string>());
    m_ui->m_transitionOrder->setCurrentIndex(m_ui->m_transitionOrder->findText(order, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_ui->m_delay->setValue(transitionKey(m_cpu, "delay").getValue<int>());
    m_ui->m_customOrder->setText(
        QString::fromStdString(transitionKey(m_cpu, "customOrder").getValue<std::string>()));
    onOrderActivated(orderText());
}

void PerCPUTransitionController::onOrderActivated(const QString& order)
{
    const bool custom = order == QLatin1String("Custom");
    m_ui->m_customOrderLabel->setEnabled(custom);
    m_ui->m_customOrder->setEnabled(custom);
}

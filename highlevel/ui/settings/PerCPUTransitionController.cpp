#include "highlevel/ui/settings/PerCPUTransitionController.h"

#include "ui_PerCPUTransitionView.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"

#include <list>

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

constexpr int DELAY_MAX_MS = 999999;
const char* const CUSTOM = "Custom";

// At least one P-state index, read as the dialog's save and the command line read them.
bool isCustomOrder(const QString& text)
{
    std::list<int> order;
    return ConfigController::parseCustomOrder(text.toStdString(), order) && !order.empty();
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
    m_order = orderText();
    m_delay = m_ui->m_delay->value();
    m_customOrder = customOrderText();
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
    takeStoredValues();
    m_ui->m_transitionOrder->setCurrentIndex(
        m_ui->m_transitionOrder->findText(m_order, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_ui->m_delay->setValue(m_delay);
    m_ui->m_customOrder->setText(m_customOrder);
    onOrderActivated(orderText());
}

// The runs read these keys as they stand, so a value they cannot use (an order that names
// none, a delay the page cannot show, a custom order that is no list of indexes) is not
// taken: the key gets back the value it held before, and the refusal is logged. The custom
// order counts only with the order "Custom", which needs a usable one.
void PerCPUTransitionController::takeStoredValues()
{
    const QString previousOrder = m_order;
    const QString order = QString::fromStdString(transitionKey(m_cpu, "transitionOrder").getValue<std::string>());
    if (m_ui->m_transitionOrder->findText(order, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        m_order = order;
    else
        refuse("transitionOrder", order, m_order);

    const int delay = transitionKey(m_cpu, "delay").getValue<int>();
    if (delay >= 0 && delay <= DELAY_MAX_MS) {
        m_delay = delay;
    } else {
        refuse("delay", QString::number(delay), QString::number(m_delay));
        transitionKey(m_cpu, "delay").setValue<int>(m_delay);
    }

    const QString custom = QString::fromStdString(transitionKey(m_cpu, "customOrder").getValue<std::string>());
    if (m_order != QLatin1String(CUSTOM) || isCustomOrder(custom)) {
        m_customOrder = custom;
        return;
    }
    refuse("customOrder", custom, m_customOrder);
    if (!isCustomOrder(m_customOrder)) {
        m_order = previousOrder;
        refuse("transitionOrder", QLatin1String(CUSTOM), m_order);
    }
}

void PerCPUTransitionController::refuse(const char* name, const QString& loaded, const QString& kept)
{
    logWarn << "Transition settings of CPU" << m_cpu->apicId << ": " << name << " \"" << loaded.toStdWString()
            << "\" cannot be used; the CPU keeps \"" << kept.toStdWString() << "\"" << std::flush;
    if (std::string(name) != "delay")
        transitionKey(m_cpu, name).setValue<std::string>(kept.toStdString());
}

void PerCPUTransitionController::onOrderActivated(const QString& order)
{
    const bool custom = order == QLatin1String("Custom");
    m_ui->m_customOrderLabel->setEnabled(custom);
    m_ui->m_customOrder->setEnabled(custom);
}

#include "highlevel/ui/settings/PerCPUTransitionSettings.h"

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
constexpr int DEFAULT_DELAY_MS = 500;
const char* const DEFAULT_ORDER = "Down";
const char* const CUSTOM = "Custom";

// At least one P-state index, read as the dialog's save and the command line read them.
bool isCustomOrder(const QString& text)
{
    std::list<int> order;
    return ConfigController::parseCustomOrder(text.toStdString(), order) && !order.empty();
}

} // namespace

PerCPUTransitionSettings::PerCPUTransitionSettings(const CPU* cpu)
    : m_cpu(cpu), m_order(QLatin1String(DEFAULT_ORDER)), m_delay(DEFAULT_DELAY_MS)
{
    store(cpu, m_order, m_delay, m_customOrder);
}

const QStringList& PerCPUTransitionSettings::orders()
{
    static const QStringList names{QStringLiteral("Down"), QStringLiteral("Up"), QLatin1String(CUSTOM),
                                   QStringLiteral("Random")};
    return names;
}

void PerCPUTransitionSettings::store(const CPU* cpu, const QString& order, int delay, const QString& customOrder)
{
    transitionKey(cpu, "transitionOrder").setValue<std::string>(order.toStdString());
    transitionKey(cpu, "delay").setValue<int>(delay);
    transitionKey(cpu, "customOrder").setValue<std::string>(customOrder.toStdString());
}

// The custom order counts only with the order "Custom", which needs a usable one.
void PerCPUTransitionSettings::takeStoredValues()
{
    const QString previousOrder = m_order;
    const QString order = QString::fromStdString(transitionKey(m_cpu, "transitionOrder").getValue<std::string>());
    if (orders().contains(order, Qt::CaseSensitive))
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

void PerCPUTransitionSettings::refuse(const char* name, const QString& loaded, const QString& kept)
{
    logWarn << "Transition settings of CPU" << m_cpu->apicId << ": " << name << " \"" << loaded.toStdWString()
            << "\" cannot be used; the CPU keeps \"" << kept.toStdWString() << "\"" << std::flush;
    if (std::string(name) != "delay")
        transitionKey(m_cpu, name).setValue<std::string>(kept.toStdString());
}

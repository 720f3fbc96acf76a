/*
 * Keeps one CPU's transition order, delay and custom order in step with configuration keys
 * numbered by APIC ID. The constructor stores the defaults, and takeStoredValues later reads the
 * keys and takes over what is usable. A refused value is logged and replaced in the configuration
 * by the one kept, so both sides agree afterwards.
 */
#include "highlevel/ui/settings/PerCPUTransitionSettings.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "highlevel/ui/settings/TimingConfigKey.h"
#include "lowlevel/CPU.h"

#include <list>
#include <string>

namespace {

Configuration& transitionKey(const CPU* cpu, const char* name)
{
    return Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::GENERIC_TRANSITION_SETTINGS)
        .child(ConfigKeys::numbered(ConfigKeys::CPU, cpu->apicId))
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
    // Stored values are not read here; they count only from takeStoredValues on.
    store(cpu, m_order, m_delay, m_customOrder);
}

const QStringList& PerCPUTransitionSettings::orders()
{
    static const QStringList names{QStringLiteral("Down"), QStringLiteral("Up"), QLatin1String(CUSTOM),
                                   QStringLiteral("Random")};
    return names;
}

void PerCPUTransitionSettings::checkStoredDelay(const CPU* cpu)
{
    // The text must spell the same path that transitionKey builds; the lambda puts the lookup off
    // until checkInRange calls it.
    TimingConfigKey::checkInRange([cpu]() -> Configuration& { return transitionKey(cpu, ConfigKeys::DELAY); },
                                  std::string(ConfigKeys::CPU_SETTINGS) + "/" + ConfigKeys::GENERIC_TRANSITION_SETTINGS
                                      + "/" + ConfigKeys::numbered(ConfigKeys::CPU, cpu->apicId) + "/"
                                      + ConfigKeys::DELAY,
                                  DELAY_MAX_MS);
}

void PerCPUTransitionSettings::store(const CPU* cpu, const QString& order, int delay, const QString& customOrder)
{
    transitionKey(cpu, ConfigKeys::TRANSITION_ORDER).setValue<std::string>(order.toStdString());
    transitionKey(cpu, ConfigKeys::DELAY).setValue<int>(delay);
    transitionKey(cpu, ConfigKeys::CUSTOM_ORDER).setValue<std::string>(customOrder.toStdString());
}

// The custom order counts only with the order "Custom", which needs a usable one.
void PerCPUTransitionSettings::takeStoredValues()
{
    // Remembered before m_order changes, for the fallback at the end.
    const QString previousOrder = m_order;
    const QString order
        = QString::fromStdString(transitionKey(m_cpu, ConfigKeys::TRANSITION_ORDER).getValue<std::string>());
    // Case counts: "down" is refused and the order held so far stays.
    if (orders().contains(order, Qt::CaseSensitive))
        m_order = order;
    else
        refuse(ConfigKeys::TRANSITION_ORDER, order, m_order);

    const int delay = transitionKey(m_cpu, ConfigKeys::DELAY).getValue<int>();
    // Both ends are included: 0 and 999999 are taken, -1 and 1000000 refused.
    if (delay >= 0 && delay <= DELAY_MAX_MS) {
        m_delay = delay;
    } else {
        refuse(ConfigKeys::DELAY, QString::number(delay), QString::number(m_delay));
        // refuse writes only text values, so the int is put back here.
        transitionKey(m_cpu, ConfigKeys::DELAY).setValue<int>(m_delay);
    }

    const QString custom
        = QString::fromStdString(transitionKey(m_cpu, ConfigKeys::CUSTOM_ORDER).getValue<std::string>());
    // With another order than "Custom" the text is taken over unchecked, even if it holds no
    // usable order.
    if (m_order != QLatin1String(CUSTOM) || isCustomOrder(custom)) {
        m_customOrder = custom;
        return;
    }
    refuse(ConfigKeys::CUSTOM_ORDER, custom, m_customOrder);
    // Keeps the rule that m_order is "Custom" only beside a usable m_customOrder. Say the CPU has
    // "Down" and no usable custom order, and the keys hold "Custom" with unusable text: the order
    // was already set to "Custom" above, so it returns to "Down", which refuse also stores. Had
    // m_customOrder been usable, "Custom" would stand with that older list.
    if (!isCustomOrder(m_customOrder)) {
        m_order = previousOrder;
        refuse(ConfigKeys::TRANSITION_ORDER, QLatin1String(CUSTOM), m_order);
    }
}

void PerCPUTransitionSettings::refuse(const char* name, const QString& loaded, const QString& kept)
{
    logWarn << "Transition settings of CPU" << m_cpu->apicId << ": " << name << " \"" << loaded.toStdWString()
            << "\" cannot be used; the CPU keeps \"" << kept.toStdWString() << "\"" << std::flush;
    if (std::string(name) != ConfigKeys::DELAY)
        transitionKey(m_cpu, name).setValue<std::string>(kept.toStdString());
}

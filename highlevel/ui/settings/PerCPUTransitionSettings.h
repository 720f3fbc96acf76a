#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUTRANSITIONSETTINGS_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUTRANSITIONSETTINGS_H

#include <QString>
#include <QStringList>

class CPU;

// One CPU's transition order, unsynchronized delay and custom order as the runs may use
// them, kept under cpuSettings/genericTransitionSettings/CPU<APIC ID>. Each CPU has one
// from the settings dialog's start, whether or not its page is ever made.
class PerCPUTransitionSettings
{
public:
    // Writes the CPU's keys with the defaults ("Down", 500, empty), replacing what they held.
    explicit PerCPUTransitionSettings(const CPU* cpu);

    // The orders a CPU can run in, as the page offers them.
    static const QStringList& orders();

    // Takes the stored values. A value the runs cannot use (an order that names none, a
    // delay out of range, a custom order that is no list of indexes while the order is
    // "Custom") is refused: its key gets back the value taken before, and the refusal is
    // logged.
    void takeStoredValues();
    // For the check of a load: a stored delay out of range refuses the whole file (throws
    // ConfigException naming the CPU's key).
    static void checkStoredDelay(const CPU* cpu);
    // Stores the values as `cpu`'s (this CPU's or another's); what was taken stays.
    static void store(const CPU* cpu, const QString& order, int delay, const QString& customOrder);

    const CPU* cpu() const { return m_cpu; }
    const QString& order() const { return m_order; }
    int delay() const { return m_delay; }
    const QString& customOrder() const { return m_customOrder; }

private:
    void refuse(const char* name, const QString& loaded, const QString& kept);

    const CPU* m_cpu;
    QString m_order;
    int m_delay;
    QString m_customOrder;
};

#endif

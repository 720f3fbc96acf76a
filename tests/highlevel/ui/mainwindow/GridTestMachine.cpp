#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/SystemAccessor.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

GridTestMachine::GridTestMachine(const sim::Profile& profile)
    : m_platform(profile)
{
    Configuration::resetForTesting();
}

GridTestMachine::GridTestMachine(const QString& preset)
    : GridTestMachine(sim::Profile::preset(preset))
{
}

GridTestMachine::~GridTestMachine()
{
    m_table.reset();
    Configuration::resetForTesting();
}

PStateTableController& GridTestMachine::table()
{
    if (!m_table)
        m_table.reset(new PStateTableController(&m_platform.accessor(), &m_window));
    return *m_table;
}

// Single-node packages of the low-split kind: the package is the APIC ID divided by 16,
// so every package is one transition domain on Vesk.
sim::Profile GridTestMachine::veskPackages(const std::vector<int>& coresPerPackage)
{
    QJsonArray apicIds;
    int cpus = 0;
    int largest = 0;
    for (size_t package = 0; package < coresPerPackage.size(); ++package) {
        for (int core = 0; core < coresPerPackage[package]; ++core)
            apicIds.append(static_cast<int>(package * 32 + core));
        cpus += coresPerPackage[package];
        largest = std::max(largest, coresPerPackage[package]);
    }
    char ecx[16];
    // CPUID 8000_0008h ECX: ApicIdCoreIdSize 5 (32 APIC IDs per package), NC the core
    // count of a package minus one.
    std::snprintf(ecx, sizeof ecx, "%08X", 5u << 12 | static_cast<unsigned>(largest - 1));
    QJsonObject document{
        {"base", "vesk"},
        {"name", "vesk-packages"},
        {"os", QJsonObject{{"processorCount", cpus}}},
        {"cpuCount", cpus},
        {"apicIds", apicIds},
        {"cpuid", QJsonObject{{"80000008", QJsonArray{"00003030", "00000000", QString::fromLatin1(ecx), "00000000"}}}},
        {"nodeCount", static_cast<int>(coresPerPackage.size())},
    };
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    if (!profile.isValid())
        throw std::runtime_error("bad test profile: " + error.toStdString());
    return profile;
}

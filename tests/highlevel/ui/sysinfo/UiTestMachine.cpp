#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"

#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/SystemAccessor.h"

#include <stdexcept>

UiTestMachine::UiTestMachine(const sim::Profile& profile)
    : m_machine(profile)
{
    build();
}

UiTestMachine::UiTestMachine(const QString& presetName)
    : m_machine(presetName)
{
    build();
}

UiTestMachine::~UiTestMachine()
{
    m_accessor.reset();
    m_pci.reset();
    m_topology.reset();
}

sim::Profile UiTestMachine::presetWith(const QString& presetName, const QJsonObject& changes)
{
    QJsonObject document = changes;
    document.insert("base", presetName);
    document.insert("name", presetName + "-test");
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    if (!profile.isValid())
        throw std::runtime_error("test profile: " + error.toStdString());
    return profile;
}

void UiTestMachine::build()
{
    m_topology.reset(new CPUTopologyXVR);
    m_pci.reset(new PCI_win);
    m_accessor.reset(new SystemAccessor(m_topology.get(), m_pci.get()));
    m_accessor->createMemoryAccessors();
    m_accessor->createCPUIDAccessors();
    m_accessor->createIOAccessors();
    m_accessor->createMSRAccessors();
    m_accessor->createMMIOAccessors();
}

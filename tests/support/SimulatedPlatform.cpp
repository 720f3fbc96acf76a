#include "tests/support/SimulatedPlatform.h"

#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/settings/NodeBoostConfigFactoryVesk.h"
#include "highlevel/ui/settings/PerCPUBoostConfigFactoryVesk.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/PCI_gen.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"

namespace {

// The boost pages decide once per process whether the machine qualifies; each machine is asked
// afresh.
void resetBoostPageVerdicts()
{
    NodeBoostConfigFactoryVesk::resetForTests();
    PerCPUBoostConfigFactoryVesk::resetForTests();
}

// The effective-frequency meters keep the CPUs of the machine they were made for; a machine
// that goes takes its meters with it.
void resetFrequencyMeters()
{
    CPUEffectiveFrequencyRegistry::resetForTests();
}

} // namespace

SimulatedPlatform::SimulatedPlatform(const sim::Profile& profile, Routing routing)
    : m_machine(profile)
{
    build(routing);
}

SimulatedPlatform::SimulatedPlatform(const QString& preset, Routing routing)
    : m_machine(preset)
{
    build(routing);
}

void SimulatedPlatform::build(Routing routing)
{
    // The boost models are process-wide; each machine gets its own, made on first request.
    resetCPUBoostSettingsForTests();
    resetBoostPageVerdicts();
    resetFrequencyMeters();
    m_topology.reset(new CPUTopologyXVR);
    m_pci.reset(new PCI_win);
    m_accessor.reset(new SystemAccessor(m_topology.get(), m_pci.get()));
    m_accessor->createMemoryAccessors();
    m_accessor->createCPUIDAccessors();
    m_accessor->createIOAccessors();
    m_accessor->createMSRAccessors();
    m_accessor->createMMIOAccessors();
    m_accessor->createWriteBrixFIDVIDAccessors();
    if (routing == WithRouting) {
        m_routing.reset(new PCI_gen(m_accessor.get(), m_pci.get()));
        m_accessor->setPCI(m_routing.get());
    }
}

SimulatedPlatform::~SimulatedPlatform()
{
    resetCPUBoostSettingsForTests();
    resetBoostPageVerdicts();
    resetFrequencyMeters();
    m_accessor.reset();
    m_routing.reset();
    m_pci.reset();
    m_topology.reset();
}

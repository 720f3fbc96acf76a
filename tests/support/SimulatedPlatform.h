#ifndef VANTREL_TESTS_SUPPORT_SIMULATEDPLATFORM_H
#define VANTREL_TESTS_SUPPORT_SIMULATEDPLATFORM_H

// A simulated machine installed for the owner's lifetime, with the platform objects built over
// it as start-up builds them: the topology, the driver-backed PCI accessor, a SystemAccessor with
// every per-CPU accessor and, unless asked otherwise, the routing PCI accessor in its place.
// Torn down in the reverse order, before the machine goes.

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QString>

#include <memory>

class CPUTopology;
class PCI;
class SystemAccessor;

class SimulatedPlatform
{
public:
    enum Routing { WithRouting, DriverPCIOnly };

    explicit SimulatedPlatform(const sim::Profile& profile, Routing routing = WithRouting);
    explicit SimulatedPlatform(const QString& preset, Routing routing = WithRouting);
    ~SimulatedPlatform();
    SimulatedPlatform(const SimulatedPlatform&) = delete;
    SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

    // Handles to the objects, like the pointers the program passes around.
    sim::Machine& machine() const { return *m_machine; }
    SystemAccessor& accessor() const { return *m_accessor; }
    CPUTopology& topology() const { return *m_topology; }

private:
    void build(Routing routing);

    sim::ScopedMachine m_machine;
    std::unique_ptr<CPUTopology> m_topology;
    std::unique_ptr<PCI> m_pci;
    std::unique_ptr<SystemAccessor> m_accessor;
    std::unique_ptr<PCI> m_routing;
};

#endif

#ifndef VANTREL_TESTS_HIGHLEVEL_UI_SYSINFO_UITESTMACHINE_H
#define VANTREL_TESTS_HIGHLEVEL_UI_SYSINFO_UITESTMACHINE_H

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "tests/support/SimulatedPlatform.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class CPUTopology;
class PCI;
class SystemAccessor;

// A simulated machine installed for the test's scope, with the topology, the PCI accessor and
// a filled SystemAccessor built over it as start-up builds them.
class UiTestMachine
{
public:
    explicit UiTestMachine(const sim::Profile& profile);
    explicit UiTestMachine(const QString& presetName);
    ~UiTestMachine();

    // A preset with some sections replaced ("base" merging: objects merge key by key).
    static sim::Profile presetWith(const QString& presetName, const QJsonObject& changes);

    SystemAccessor& accessor() { return m_platform.accessor(); }
    CPUTopology& topology() { return m_platform.topology(); }
    sim::Machine& machine() { return m_platform.machine(); }

private:
    SimulatedPlatform m_platform;
};

#endif

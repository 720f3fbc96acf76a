/*
 * Builds simulated machines for UI tests from a profile or a preset name, and derives a changed
 * profile from a preset.
 */
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"

#include <stdexcept>

UiTestMachine::UiTestMachine(const sim::Profile& profile)
    : m_platform(profile, SimulatedPlatform::DriverPCIOnly)
{
}

UiTestMachine::UiTestMachine(const QString& presetName)
    : m_platform(presetName, SimulatedPlatform::DriverPCIOnly)
{
}

UiTestMachine::~UiTestMachine() {}

sim::Profile UiTestMachine::presetWith(const QString& presetName, const QJsonObject& changes)
{
    QJsonObject document = changes;
    // Inserted last, so presetName replaces a "base" or "name" key that changes may carry.
    document.insert("base", presetName);
    document.insert("name", presetName + "-test");
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    if (!profile.isValid())
        throw std::runtime_error("test profile: " + error.toStdString());
    return profile;
}


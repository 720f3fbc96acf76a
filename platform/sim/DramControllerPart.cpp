#include "platform/sim/DramControllerPart.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonObject>

namespace sim {

static FamilyModelPartRegistration dramRegistration("dram-controllers", {"mure"}, [](const Profile& profile) {
    return std::unique_ptr<FamilyModelPart>(new DramControllerPart(profile));
});

DramControllerPart::DramControllerPart(const Profile& profile)
{
    const QString text = profile.behaviour.value(QLatin1String("dct1F2x2E0")).toString();
    bool ok = false;
    const uint32_t value = text.toUInt(&ok, 16);
    if (ok) {
        m_controller1 = value;
        m_configured = true;
    }
}

void DramControllerPart::attach(Machine& machine)
{
    if (m_configured)
        return;
    uint32_t value = 0;
    machine.peekPci(BUS, FIRST_DEVICE, FUNCTION2, D18F2x2E0, value);
    m_controller1 = value;
}

bool DramControllerPart::controller1Selected(Machine& machine, int node) const
{
    uint32_t select = 0;
    machine.peekPci(BUS, FIRST_DEVICE + node, FUNCTION1, D18F1x10C, select);
    return (select >> D18F1x10C_DCT_SELECT_BIT) & 1;
}

Hook DramControllerPart::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value)
{
    if (function != FUNCTION2 || offset != D18F2x2E0 || !controller1Selected(machine, node))
        return Hook::Default;
    value = m_controller1.load();
    return Hook::Handled;
}

Hook DramControllerPart::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    if (function != FUNCTION2 || offset != D18F2x2E0 || !controller1Selected(machine, node))
        return Hook::Default;
    m_controller1 = value;
    return Hook::Handled;
}

} // namespace sim

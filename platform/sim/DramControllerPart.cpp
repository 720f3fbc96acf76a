/*
 * Answers reads and writes of one banked node register from a per-node map while the select bit in
 * function 1 is set, and answers Default for other accesses, which leaves them to the plain
 * register file. attach fills the map first, because the hooks look a node up without inserting.
 * The test setter writes the same map.
 */
#include "platform/sim/DramControllerPart.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonObject>
#include <QJsonValue>

namespace sim {

namespace {

constexpr int FIRST_NB_DEVICE = 0x18;

// A JSON number is converted as it is and a string is read as hex with or without the prefix, so
// "0x1F" and "1F" both give 31. An absent key or text that does not parse gives 0.
uint32_t hexKey(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        return uint32_t(value.toDouble());
    QString text = value.toString();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint32_t parsed = text.toUInt(&ok, 16);
    return ok ? parsed : 0;
}

} // namespace

static FamilyModelPartRegistration dramControllers("dram-controllers", {"mure"}, [](const Profile& profile) {
    return std::unique_ptr<FamilyModelPart>(new DramControllerPart(profile));
});

DramControllerPart::DramControllerPart(const Profile& profile)
    : m_initial(hexKey(profile.behaviour, "dct1F2x2E0"))
{
}

// One copy per node, made before any access so that the hooks only look it up.
void DramControllerPart::attach(Machine& machine)
{
    for (int node = 0; node < machine.nodeCount(); ++node) {
        uint32_t controller0 = 0;
        // The peek tests whether the node has the register at all; the value it reads is dropped.
        if (machine.peekPci(0, FIRST_NB_DEVICE + node, FUNCTION2, D18F2x2E0, controller0))
            m_controller1[node] = m_initial;
    }
}

uint32_t DramControllerPart::controller1(int node) const
{
    const auto copy = m_controller1.find(node);
    return copy == m_controller1.end() ? 0 : copy->second;
}

void DramControllerPart::setController1(uint32_t value, int node)
{
    m_controller1[node] = value;
}

bool DramControllerPart::controller1Selected(Machine& machine, int node) const
{
    // peekNode gives 0 for a register that is absent, which selects controller 0.
    return (machine.peekNode(node, FUNCTION1, D18F1x10C) >> DCT_SELECT_BIT) & 1u;
}

Hook DramControllerPart::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value)
{
    if (function != FUNCTION2 || offset != D18F2x2E0 || !controller1Selected(machine, node))
        return Hook::Default;
    const auto copy = m_controller1.find(node);
    if (copy == m_controller1.end())
        return Hook::Default;
    value = copy->second;
    return Hook::Handled;
}

Hook DramControllerPart::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    if (function != FUNCTION2 || offset != D18F2x2E0 || !controller1Selected(machine, node))
        return Hook::Default;
    const auto copy = m_controller1.find(node);
    if (copy == m_controller1.end())
        return Hook::Default;
    copy->second = value;
    return Hook::Handled;
}

} // namespace sim

#include "platform/sim/SornPirkModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

namespace sim {

namespace {

constexpr int NB_FUNCTION3 = 3;
constexpr int NB_FUNCTION4 = 4;
constexpr uint32_t CPUID_Fn0000_0001 = 0x00000001u;
constexpr uint32_t PIRK_FAMILY = 0x14;
constexpr uint32_t PIRK2_FIRST_MODEL = 0x10;

uint32_t familyOf(uint32_t eax)
{
    return ((eax >> 8) & 0xFu) + ((eax >> 20) & 0xFFu);
}

uint32_t modelOf(uint32_t eax)
{
    return (((eax >> 16) & 0xFu) << 4) | ((eax >> 4) & 0xFu);
}

bool isPirk2(const Profile& profile)
{
    if (profile.cpus.empty())
        return false;
    const auto leaf = profile.cpus.front().cpuid.find(CPUID_Fn0000_0001);
    if (leaf == profile.cpus.front().cpuid.end())
        return false;
    return familyOf(leaf->second.eax) == PIRK_FAMILY && modelOf(leaf->second.eax) >= PIRK2_FIRST_MODEL;
}

std::unique_ptr<FamilyModel> makeSornPirk(const QString& name, const Profile& profile)
{
    return std::unique_ptr<FamilyModel>(new SornPirkModel(name, profile));
}

} // namespace

static FamilyModelRegistration sornRegistration("sorn", [](const Profile& profile) {
    return makeSornPirk("sorn", profile);
});
static FamilyModelRegistration pirkRegistration("pirk", [](const Profile& profile) {
    return makeSornPirk("pirk", profile);
});

SornPirkModel::SornPirkModel(const QString& name, const Profile& profile)
    : PStateModel(name, profile), m_pirk2(isPirk2(profile))
{
}

int SornPirkModel::boostedCount(Machine& machine) const
{
    return m_pirk2 ? 0 : PStateModel::boostedCount(machine);
}

bool SornPirkModel::isFused(int function, uint16_t offset)
{
    return function == NB_FUNCTION4 && offset >= D18F4x1E0 && offset <= D18F4x1FC;
}

bool SornPirkModel::fusedVisible(Machine& machine, int node)
{
    return (machine.peekNode(node, NB_FUNCTION3, D18F3x8C) & FUSED_ACCESS_BIT) != 0;
}

Hook SornPirkModel::readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value)
{
    if (isFused(function, offset) && !fusedVisible(machine, node)) {
        value = 0;
        return Hook::Handled;
    }
    return PStateModel::readPci(machine, node, function, offset, value);
}

Hook SornPirkModel::writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value)
{
    if (isFused(function, offset) && !fusedVisible(machine, node))
        return Hook::Handled;
    if (function == 6 && offset == D18F6x90) {
        // NbPsLock freezes NbPsCtrlDis and the NBP1 VID; the rest of the write goes through.
        const uint32_t current = machine.peekNode(node, function, offset);
        if (current & NB_PS_LOCK_BIT) {
            value = (value & ~NB_LOCKED_FIELDS) | (current & NB_LOCKED_FIELDS);
            const Hook hook = PStateModel::writePci(machine, node, function, offset, value);
            if (hook != Hook::Default)
                return hook;
            machine.pokeNode(node, function, offset, value);
            return Hook::Handled;
        }
    }
    return PStateModel::writePci(machine, node, function, offset, value);
}

} // namespace sim

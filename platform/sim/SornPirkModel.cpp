/*
 * Adds the processor-specific rules of two registered models on top of the shared P-state model.
 * It decides when a P0 request boosts, turns P-state fields into a frequency, and filters
 * northbridge accesses before passing them to the base class. Decisions peek at the machine's
 * current registers, so a register change takes effect at the next call.
 */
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
constexpr uint32_t BOOSTSRC_MASK = 0x3;          // D18F4x15C [1:0]
constexpr uint32_t MSR_C001_0015 = 0xC0010015u;  // HWCR, CpbDis in [25]
constexpr unsigned CPBDIS_SHIFT = 25;
constexpr uint64_t LOW_CODE_MASK = 0xF;          // [3:0]
constexpr unsigned HIGH_CODE_SHIFT = 4;          // [8:4]
constexpr uint64_t HIGH_CODE_MASK = 0x1F;
constexpr uint32_t FID_BASE = 16;
constexpr uint32_t MHZ_PER_FID = 100;
constexpr uint32_t FID_OFFSET_32 = 32;
constexpr unsigned FID_OFFSET_BIT = 30;          // D18F4x15C [30]
constexpr uint16_t D18F3xD4 = 0xD4;              // main PLL: FID [5:0], enabled [6]
constexpr uint32_t MAIN_PLL_FID_MASK = 0x3F;
constexpr uint32_t MAIN_PLL_FID_ENABLED = 1u << 6;
constexpr uint32_t PIRK_PLL_DISABLED_MHZ = 1600;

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
    // EAX 00510F00h gives family Fh + 5h = 14h and model (1h << 4) | 0h = 10h, the lowest model
    // accepted here.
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

// The name picks the frequency formula, while m_pirk2 comes from leaf 1 of the first CPU and stays
// fixed after construction. A profile without CPUs or without that leaf counts as not Pirk2.
SornPirkModel::SornPirkModel(const QString& name, const Profile& profile)
    : PStateModel(name, profile), m_pirk(name == QLatin1String("pirk")), m_pirk2(isPirk2(profile))
{
}

bool SornPirkModel::boostsOnP0(Machine& machine, int cpu) const
{
    const uint32_t control = machine.peekNode(nodeOf(machine, cpu), NB_FUNCTION4, D18F4x15C);
    const unsigned core = static_cast<unsigned>(coreIdOf(machine, cpu));
    // For core 2 these are bits 10 and 18. The modulo keeps the shift below 32, as a longer shift
    // of a 32-bit value is undefined. A set throttle bit wins over a set force bit.
    const bool throttled = (control >> ((FORCETHROTTLE_SHIFT + core) % 32u)) & 1u;
    const bool forced = (control >> ((FORCEBOOST_SHIFT + core) % 32u)) & 1u;
    if (throttled || !(forced || boostOnP0()))
        return false;
    const uint32_t boostSource = control & BOOSTSRC_MASK;
    const bool disabled = (machine.peekMsr(cpu, MSR_C001_0015) >> CPBDIS_SHIFT) & 1u;
    return boostedCountOf(machine, cpu) > 0 && boostSource != 0 && !disabled;
}

double SornPirkModel::sornDivisor(uint32_t did)
{
    // A 0 marks codes 9-13 and 15 as having no divisor; frequencyOf tests for it before dividing.
    static const double divisors[] = {1, 1.5, 2, 3, 4, 6, 8, 12, 16, 0, 0, 0, 0, 0, 16, 0};
    return divisors[did & LOW_CODE_MASK];
}

double SornPirkModel::pirkDivisor(uint32_t didLsd, uint32_t didMsd)
{
    // DidMsd 1 with DidLsd 2 gives 1 + 0.5 + 1 = 2.5. Codes matched neither here nor in the switch
    // yield 1, so the result is never 0.
    if (didLsd <= 3 && didMsd <= 25)
        return didMsd + didLsd * 0.25 + 1.0;
    if (didLsd != 0)
        return 1.0;
    switch (didMsd) {
    case 26: return 32.0;
    case 27: return 64.0;
    case 29: return 128.0;
    case 30: return 512.0;
    default: return 1.0;
    }
}

uint32_t SornPirkModel::frequencyOf(Machine& machine, int cpu, uint64_t fields) const
{
    const uint32_t low = static_cast<uint32_t>(fields & LOW_CODE_MASK);
    const uint32_t high = static_cast<uint32_t>((fields >> HIGH_CODE_SHIFT) & HIGH_CODE_MASK);
    const int node = nodeOf(machine, cpu);
    if (m_pirk) {
        const uint32_t pll = machine.peekNode(node, NB_FUNCTION3, D18F3xD4);
        // A PLL FID of 16 gives (16 + 16) x 100 = 3200 MHz, which a divisor of 2.5 turns into
        // 1280.
        const uint32_t mhz = (pll & MAIN_PLL_FID_ENABLED) ? ((pll & MAIN_PLL_FID_MASK) + FID_BASE) * MHZ_PER_FID
                                                          : PIRK_PLL_DISABLED_MHZ;
        return static_cast<uint32_t>(mhz / pirkDivisor(low, high));
    }
    const bool offset32 = (machine.peekNode(node, NB_FUNCTION4, D18F4x15C) >> FID_OFFSET_BIT) & 1u;
    const double divisor = sornDivisor(low);
    if (divisor == 0)
        return 0;
    // Fields C2h hold DID 2 and FID 12: (12 + 16) / 2 x 100 = 1400, or 2200 with the offset of 32.
    // The cast drops any fraction.
    return static_cast<uint32_t>((high + (offset32 ? FID_OFFSET_32 : FID_BASE)) / divisor * 100.0);
}

int SornPirkModel::boostedCount(Machine& machine, int node) const
{
    return m_pirk2 ? 0 : PStateModel::boostedCount(machine, node);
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
    // Only the returned value is replaced; the stored dword is left alone and is no longer masked
    // once the node's access bit is set.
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
            // With 00100500h stored, writing 40000200h becomes 00000500h: bit 30 stays clear and
            // [14:8] stays 5. Bit 20 is not among the kept fields, so this write also clears the
            // lock and the next one is unrestricted.
            value = (value & ~NB_LOCKED_FIELDS) | (current & NB_LOCKED_FIELDS);
            const Hook hook = PStateModel::writePci(machine, node, function, offset, value);
            if (hook != Hook::Default)
                return hook;
            // The merge exists only in this method's copy of the value, and the caller still holds
            // the unmerged one. When the base class answers Default, the merged dword must
            // therefore be stored here and reported as Handled.
            machine.pokeNode(node, function, offset, value);
            return Hook::Handled;
        }
    }
    return PStateModel::writePci(machine, node, function, offset, value);
}

} // namespace sim

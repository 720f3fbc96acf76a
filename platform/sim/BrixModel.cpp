/*
 * Keeps the current FID and VID of the status register in step with the start state and with later
 * requests. Both attach and changeFidVid work out a FID and VID and pass them to applyState, which
 * fits the VID to each CPU's own field width. The register is the one place where the state is
 * held.
 */
#include "platform/sim/BrixModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/PStateModel.h"
#include "platform/sim/Profile.h"

namespace sim {

namespace {

constexpr uint32_t CPUID_Fn0000_0001 = 0x00000001u;
constexpr unsigned EXT_MODEL_SHIFT = 16;     // leaf 1 EAX [19:16]
constexpr uint32_t EXT_MODEL_MASK = 0xF;
constexpr uint32_t SIX_BIT_VID_EXT_MODEL = 4;
constexpr uint64_t VID6_MASK = 0x3F;
constexpr uint64_t VID5_MASK = 0x1F;
constexpr uint64_t GENERATED_VID_OFFSET = 2;
constexpr uint32_t STATUS_FID_MASK = 0x3F;   // request status [5:0]
constexpr unsigned STATUS_VID_SHIFT = 6;     // request status [11:6]
constexpr uint32_t STATUS_VID_MASK = 0x3F;

} // namespace

static FamilyModelRegistration brixRegistration("brix", [](const Profile& profile) {
    return std::unique_ptr<FamilyModel>(new BrixModel(profile));
});

void BrixModel::attach(Machine& machine)
{
    for (const CpuProfile& cpu : machine.profile().cpus) {
        uint64_t status = 0;
        // A CPU without the status register is skipped and gets no start state.
        if (!machine.peekMsr(cpu.osIndex, MSR_C001_0042, status))
            continue;
        uint64_t fid = (status >> MAX_FID_SHIFT) & FID_MASK;
        // A maxFid of 42 or more selects startFid; 41 is still used as it is.
        if (fid >= FID_LIMIT)
            fid = (status >> START_FID_SHIFT) & FID_MASK;
        const uint64_t mask = vidMask(machine, cpu.osIndex);
        // A maxVid of 08h starts the core at VID 0Ah.
        const uint64_t vid = ((status >> MAX_VID_SHIFT) & mask) + GENERATED_VID_OFFSET;
        applyState(machine, cpu.osIndex, fid, vid);
    }
}

// Each poke is atomic; a reader of another CPU of the node may see the new state a little
// before its neighbours, as on hardware.
bool BrixModel::changeFidVid(Machine& machine, int cpu, uint32_t vidWord, uint32_t control, uint32_t& status)
{
    // The base call must come first: it fills status, from which the new state is decoded. When it
    // fails, no CPU's register is changed here.
    if (!FamilyModel::changeFidVid(machine, cpu, vidWord, control, status))
        return false;
    // A status of 28Eh decodes to FID 0Eh and VID 0Ah.
    const uint64_t fid = status & STATUS_FID_MASK;
    const uint64_t vid = (status >> STATUS_VID_SHIFT) & STATUS_VID_MASK;
    const int node = PStateModel::nodeOf(machine, cpu);
    for (const CpuProfile& other : machine.profile().cpus) {
        if (PStateModel::nodeOf(machine, other.osIndex) == node)
            applyState(machine, other.osIndex, fid, vid);
    }
    return true;
}

uint64_t BrixModel::vidMask(Machine& machine, int cpu)
{
    // An unknown CPU, or one whose profile has no leaf 1, gets the six-bit mask.
    const CpuProfile* profile = machine.cpu(cpu);
    if (!profile)
        return VID6_MASK;
    auto leaf = profile->cpuid.find(CPUID_Fn0000_0001);
    if (leaf == profile->cpuid.end())
        return VID6_MASK;
    const uint32_t extModel = (leaf->second.eax >> EXT_MODEL_SHIFT) & EXT_MODEL_MASK;
    return extModel >= SIX_BIT_VID_EXT_MODEL ? VID6_MASK : VID5_MASK;
}

void BrixModel::applyState(Machine& machine, int cpu, uint64_t fid, uint64_t vid)
{
    const uint64_t mask = vidMask(machine, cpu);
    uint64_t status = machine.peekMsr(cpu, MSR_C001_0042);
    // With the five-bit mask, bit 37 lies outside the field and must survive. FID 0Eh and VID 0Ah
    // set the two fields to 0000000A_0000000Eh.
    status &= ~(CURRENT_FID_MASK | (mask << CURRENT_VID_SHIFT));
    status |= (fid & CURRENT_FID_MASK) | ((vid & mask) << CURRENT_VID_SHIFT);
    machine.pokeMsr(cpu, MSR_C001_0042, status);
}

} // namespace sim

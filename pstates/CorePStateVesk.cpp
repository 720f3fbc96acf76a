/*
 * Builds a family 10h core P-state from a firmware entry, a P-state MSR or a fused register, and
 * turns its codes into frequencies, voltages and a name. Each of these routes stores the CPU
 * first, since later register reads go through it, then takes the boosted P-state count, which
 * links software and hardware numbering. The enable bit is tested before any field is decoded, and
 * a disabled P-state ends construction with an exception unless the caller accepts it. MSR and
 * fused layouts decode into the same members, so the calculations and writeToMsr work alike for
 * both.
 */
#include "pstates/CorePStateVesk.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateReadError.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/RegisterFields.h"

#include <cmath>

namespace {

// The processors whose D18F4x15C counts boosted P-states.
constexpr int BOOST_REVISION = 4;
constexpr size_t XPSS_CONTROL_SIZE = 8;

// value / 2^exponent rounded down; the setters take any code, so no shift may overflow.
uint32_t divideByPowerOfTwo(uint32_t value, uint8_t exponent)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such exponents give 0, which
    // is also the rounded-down quotient.
    return exponent < 32 ? value >> exponent : 0;
}

const CPU* firstCPU(const SystemAccessor& accessor)
{
    const CPUTopology* topology = accessor.topology();
    // A null result makes readBoostStateCount report failure instead of asking for the CPUID of no
    // CPU.
    if (!topology || topology->cpus().empty())
        return nullptr;
    return topology->cpus().front();
}

} // namespace

CorePStateVesk::CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu)
{
    initialise(cpu);
    readNbFields(accessor);
}

CorePStateVesk::CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu,
                               const PSSEntry& entry, bool includeDisabled)
{
    initialise(cpu);
    m_pssEntry = entry;
    // Needed before msrForControl, because firmware numbers P-states from the first non-boosted
    // one. With one boosted P-state, Control 2 selects C001_0067 and gives hardware index 3 and
    // software index 2.
    m_boostStateCount = readBoostStateCount(accessor);
    const uint32_t n = entry.Control;
    uint32_t msr = 0;
    if (!msrForControl(n, m_boostStateCount, msr))
        throw CorePStateError("PSS is referencing PState " + std::to_string(n)
                              + " , which is out of range.");
    buildFromMsr(accessor, msr, includeDisabled,
                 "PSS is referencing PState " + std::to_string(n) + " , which is Disabled.");
    m_softwareIndex = static_cast<int>(n);
    m_hardwareIndex = m_boostStateCount + static_cast<int>(n);
}

CorePStateVesk::CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu,
                               const XPSSEntry& entry, bool includeDisabled)
{
    initialise(cpu);
    m_xpssEntry = entry;
    // The size is checked before the bytes are combined into one 64-bit value.
    if (entry.Control.size() != XPSS_CONTROL_SIZE)
        throw CorePStateError("XPSS Control size incorrect (must be 64 bits)");
    m_boostStateCount = readBoostStateCount(accessor);
    const uint64_t control = XPSSEntry::littleEndianValue(entry.Control);
    const uint32_t n = static_cast<uint32_t>(control);
    // msrForControl accepts n only up to 4, so wherever index is used below it equals n.
    const int index = static_cast<int>(control & 0xFFu);
    uint32_t msr = 0;
    if (!msrForControl(n, m_boostStateCount, msr))
        throw CorePStateError("XPSS is referencing PState " + std::to_string(n)
                              + " , which is out of range.");
    buildFromMsr(accessor, msr, includeDisabled,
                 "XPSS is referencing PState " + std::to_string(index) + " , which is Disabled.");
    m_softwareIndex = index;
    m_hardwareIndex = m_boostStateCount + static_cast<int>(n);
}

CorePStateVesk::CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                               bool includeDisabled)
{
    initialise(cpu);
    m_boostStateCount = readBoostStateCount(accessor);
    // Signed 64-bit arithmetic keeps an address below C001_0064 a negative number in the message
    // instead of a huge wrapped one.
    const int64_t n = static_cast<int64_t>(msr) - static_cast<int64_t>(MSR_C001_0064);
    buildFromMsr(accessor, msr, includeDisabled,
                 "MSR address is referring to PState " + std::to_string(n) + " , which is disabled.");
    m_hardwareIndex = static_cast<int>(n);
    // With one boosted P-state, C001_0064 gets hardware index 0 and software index -1, which is
    // what isBoosted tests for; C001_0065 becomes P0.
    m_softwareIndex = m_hardwareIndex - m_boostStateCount;
}

CorePStateVesk::CorePStateVesk(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                               bool includeDisabled)
{
    initialise(cpu);
    m_boostStateCount = readBoostStateCount(accessor);
    const uint8_t device = NodeRegisterLock::deviceOf(cpu);
    uint32_t fused = 0;
    uint32_t fusedNbVids = 0;
    PCI* pci = accessor.pci();
    // A failed read is no fused value: its zeros would pass for a disabled P-state (or NB
    // VIDs) and could be written back.
    if (!pci || !pci->readExt32(0, 0, device, NB_FUNCTION4, offset, fused)
        || !pci->readExt32(0, 0, device, NB_FUNCTION4, D18F4x1F4, fusedNbVids))
        throw CorePStateReadError("Fused PState registers not readable");
    if (!((fused >> FUSED_ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError("P-State Specification register is referring to disabled PState.");
    readNbFields(accessor);
    decodeFused(fused, fusedNbVids);
    // The registers are four bytes apart: offset 1E8h gives (1E8h - 1E0h) / 4 = 2, and software
    // index 1 when one P-state is boosted.
    m_hardwareIndex = (static_cast<int>(offset) - D18F4x1E0) / 4;
    m_softwareIndex = m_hardwareIndex - m_boostStateCount;
}



CorePStateVesk::~CorePStateVesk() = default;

// The caller owns the copy, which carries the firmware entry and both indexes along with the
// codes.
CorePStateVesk* CorePStateVesk::clone() const
{
    return new CorePStateVesk(*this);
}

std::string CorePStateVesk::name() const
{
    // A boosted P-state has a negative software index, so its name uses the hardware index: Pb0,
    // followed by P0 for the next register.
    if (isBoosted())
        return "Pb" + std::to_string(m_hardwareIndex);
    return "P" + std::to_string(m_softwareIndex);
}

uint32_t CorePStateVesk::frequency() const
{
    // In MHz: FID 16 with DID 1 gives 100 * 32 / 2 = 1600.
    return divideByPowerOfTwo(100u * (m_fid + 16u), m_did);
}

double CorePStateVesk::voltage() const
{
    return RegisterFields::vidVoltage(m_vid);
}

uint32_t CorePStateVesk::nbFrequency() const
{
    // Any value other than 1 counts as not enabled, including the 0 left by a failed D18F3xD4
    // read. Otherwise NB FID 6 gives 2000 MHz with NB DID 0 and 1000 MHz with NB DID 1.
    if (m_nbFidEnabled != 1)
        return 800;
    return divideByPowerOfTwo(200u * (m_nbFid + 4u), m_nbDid);
}

double CorePStateVesk::nbVoltage() const
{
    return RegisterFields::vidVoltage(m_nbVid);
}

bool CorePStateVesk::operator==(const PState& other) const
{
    const CorePStateVesk* vesk = dynamic_cast<const CorePStateVesk*>(&other);
    return vesk && sameCPUAndCodes(*vesk);
}

bool CorePStateVesk::operator<(const PState& other) const
{
    // A P-state of another class yields a null pointer, so it is neither equal to nor slower than
    // this one.
    const CorePStateVesk* vesk = dynamic_cast<const CorePStateVesk*>(&other);
    return vesk && slowerThan(*vesk);
}

bool CorePStateVesk::writeToMsr(const SystemAccessor& accessor, uint32_t msr) const
{
    // Fields go to their MSR positions even when they were decoded from a fused register, whose NB
    // DID, current and enable bits lie elsewhere.
    return RegisterFields::updateMsr(accessor, m_cpu, msr, [this](uint64_t value) {
        value = RegisterFields::place(value, m_enabled ? 1u : 0u, ENABLE_SHIFT, 1u);
        value = RegisterFields::place(value, m_fid, FID_SHIFT, FID_MASK);
        value = RegisterFields::place(value, m_vid, VID_SHIFT, VID_MASK);
        value = RegisterFields::place(value, m_did, DID_SHIFT, DID_MASK);
        value = RegisterFields::place(value, m_nbDid, NBDID_SHIFT, NBDID_MASK);
        value = RegisterFields::place(value, m_nbVid, NBVID_SHIFT, NBVID_MASK);
        value = RegisterFields::place(value, m_iddDiv, IDDDIV_SHIFT, IDDDIV_MASK);
        value = RegisterFields::place(value, m_iddValue, IDDVALUE_SHIFT, IDDVALUE_MASK);
        return value;
    });
}

// A failed read and a processor without boost both give 0 here; the overload with the count
// parameter tells them apart.
uint8_t CorePStateVesk::readBoostStateCount(const SystemAccessor& accessor)
{
    uint8_t count = 0;
    readBoostStateCount(accessor, count);
    return count;
}

bool CorePStateVesk::readBoostStateCount(const SystemAccessor& accessor, uint8_t& count)
{
    count = 0;
    const CPU* first = firstCPU(accessor);
    CPUID* cpuid = first ? accessor.cpuid(first) : nullptr;
    PCI* pci = accessor.pci();
    if (!cpuid || !pci)
        return false;
    // Other revisions have a known count of 0, so this is a success and D18F4x15C is not read.
    if (CPUFeatures(cpuid).revision() != BOOST_REVISION)
        return true;
    uint32_t value = 0;
    if (!pci->readExt32(0, 0, NodeRegisterLock::NB_DEVICE_BASE, NB_FUNCTION4, D18F4x15C, value))
        return false;
    count = static_cast<uint8_t>((value >> NUMBOOSTSTATES_SHIFT) & 1u);
    return true;
}

bool CorePStateVesk::msrForControl(uint64_t control, uint8_t boostStateCount, uint32_t& msr)
{
    // The sum is 64 bits wide, so a 32-bit Control of FFFFFFFFh plus one boosted P-state cannot
    // wrap to 0 and pass the range check. With that boosted P-state, Control 3 is the last one
    // accepted. On failure msr stays unchanged.
    const uint64_t n = control + boostStateCount;
    if (n >= static_cast<uint64_t>(PSTATE_REGISTER_COUNT))
        return false;
    msr = MSR_C001_0064 + static_cast<uint32_t>(n);
    return true;
}

void CorePStateVesk::initialise(const CPU* cpu)
{
    // The pointer is stored but never deleted here, so the CPU must outlive this P-state and its
    // copies.
    m_cpu = cpu;
    m_cpus.assign(1, cpu);
}

// Needs m_cpu to be set, because the CPU decides which node's register is read. These fields
// belong to the node, not to a single P-state register, so neither decoder touches them.
void CorePStateVesk::readNbFields(const SystemAccessor& accessor)
{
    uint32_t value = 0;
    PCI* pci = accessor.pci();
    if (!pci || !pci->read32(0, NodeRegisterLock::deviceOf(m_cpu), NB_FUNCTION3, D18F3xD4, value))
        value = 0;
    m_nbFid = static_cast<uint8_t>(value & NBFID_MASK);
    m_nbFidEnabled = static_cast<uint8_t>((value >> NBFID_ENABLED_SHIFT) & 1u);
}

void CorePStateVesk::decodeMsr(uint64_t value)
{
    m_enabled = (value >> ENABLE_SHIFT) & 1u;
    m_fid = RegisterFields::field(value, FID_SHIFT, FID_MASK);
    m_did = RegisterFields::field(value, DID_SHIFT, DID_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_nbDid = RegisterFields::field(value, NBDID_SHIFT, NBDID_MASK);
    m_nbVid = RegisterFields::field(value, NBVID_SHIFT, NBVID_MASK);
    m_iddValue = RegisterFields::field(value, IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, IDDDIV_SHIFT, IDDDIV_MASK);
}

void CorePStateVesk::decodeFused(uint32_t value, uint32_t fusedNbVids)
{
    m_enabled = (value >> FUSED_ENABLE_SHIFT) & 1u;
    m_fid = RegisterFields::field(value, FID_SHIFT, FID_MASK);
    m_did = RegisterFields::field(value, DID_SHIFT, DID_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_nbDid = RegisterFields::field(value, FUSED_NBDID_SHIFT, NBDID_MASK);
    m_iddValue = RegisterFields::field(value, FUSED_IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, FUSED_IDDDIV_SHIFT, IDDDIV_MASK);
    // Must follow the decoding of m_nbDid, which picks the VID: divisor 0 takes bits [6:0] of
    // fusedNbVids, divisor 1 bits [13:7].
    m_nbVid = RegisterFields::field(fusedNbVids, m_nbDid ? FUSED_NBVID1_SHIFT : 0u, NBVID_MASK);
}

// Leaves both indexes to the calling constructor, which knows whether it started from a software
// or a hardware number.
void CorePStateVesk::buildFromMsr(const SystemAccessor& accessor, uint32_t msr,
                                  bool includeDisabled, const std::string& disabledText)
{
    const uint64_t value = RegisterFields::readPStateMsr(accessor, m_cpu, msr);
    if (!((value >> ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError(disabledText);
    readNbFields(accessor);
    decodeMsr(value);
}

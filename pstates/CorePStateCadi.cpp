/*
 * Builds a P-state from a P-state MSR, picked by address or through a firmware entry, or from a
 * fused PCI register, and can write it back to an MSR. The constructors store the CPU first, then
 * read the number of boosted states, which links the two numberings: hardware index = software
 * index + boosted count. MSR values pass through buildFromMsr, which rejects disabled states
 * unless told otherwise, and decodeMsr, which fills the raw codes. Frequency, voltage and current
 * are computed from those codes when asked for. The VID width chosen at construction governs the
 * MSR field mask and the voltage step.
 */
#include "pstates/CorePStateCadi.h"

#include "lowlevel/CPU.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateReadError.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/RegisterFields.h"

#include <typeinfo>

namespace {

constexpr size_t XPSS_CONTROL_SIZE = 8;
constexpr uint8_t LAST_POWERED_8BIT_VID = 0xF7;  // 8-bit VID F8h-FFh switch the core off

} // namespace

// The public constructors that delegate fix the VID at 7 bits; those taking a VidWidth do the work
// for either width.
CorePStateCadi::CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu)
    : CorePStateCadi(SevenBitVid, accessor, cpu)
{
}

CorePStateCadi::CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                               bool includeDisabled)
    : CorePStateCadi(SevenBitVid, accessor, cpu, entry, includeDisabled)
{
}

CorePStateCadi::CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                               bool includeDisabled)
    : CorePStateCadi(SevenBitVid, accessor, cpu, entry, includeDisabled)
{
}

CorePStateCadi::CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled)
    : CorePStateCadi(SevenBitVid, accessor, cpu, msr, includeDisabled)
{
}

CorePStateCadi::CorePStateCadi(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                               bool includeDisabled)
{
    initialise(cpu);
    m_boostStateCount = readBoostStateCount(accessor);
    uint32_t fused = 0;
    PCI* pci = accessor.pci();
    // A failed read is no fused value: its zeros would pass for a disabled P-state.
    if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(cpu), NB_FUNCTION4, offset, fused))
        throw CorePStateReadError("Fused PState registers not readable");
    // Registers lie 4 bytes apart: an offset of D18F4x1E0 + 4 is hardware index 1, and with one
    // boosted state its software index is 0.
    m_hardwareIndex = (static_cast<int>(offset) - D18F4x1E0) / 4;
    // Tested before decoding, so a disabled register throws here unless the caller asked to
    // include it.
    if (!((fused >> FUSED_ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError("P-State Specification register is referring to disabled PState.");
    decodeFused(fused);
    m_softwareIndex = m_hardwareIndex - m_boostStateCount;
}

CorePStateCadi::CorePStateCadi(VidWidth width, const SystemAccessor&, const CPU* cpu)
    : m_vidWidth(width)
{
    initialise(cpu);
}

CorePStateCadi::CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu,
                               const PSSEntry& entry, bool includeDisabled)
    : m_vidWidth(width)
{
    initialise(cpu);
    m_pssEntry = entry;
    m_boostStateCount = readBoostStateCount(accessor);
    // Control counts from the first non-boosted state, so the boosted count must be known before
    // it can be mapped to a register.
    const uint32_t n = entry.Control;
    uint32_t msr = 0;
    if (!msrForControl(n, m_boostStateCount, msr))
        throw CorePStateError("PSS is referencing PState " + std::to_string(n) + " , which is out of range.");
    m_softwareIndex = static_cast<int>(n);
    buildFromMsr(accessor, msr, includeDisabled,
                 "PSS is referencing PState " + std::to_string(n) + " , which is Disabled.");
    m_hardwareIndex = m_boostStateCount + static_cast<int>(n);
}

CorePStateCadi::CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu,
                               const XPSSEntry& entry, bool includeDisabled)
    : m_vidWidth(width)
{
    initialise(cpu);
    m_xpssEntry = entry;
    // The size is checked first because the value below is joined from exactly eight bytes.
    if (entry.Control.size() != XPSS_CONTROL_SIZE)
        throw CorePStateError("XPSS Control size incorrect (must be 64 bits)");
    m_boostStateCount = readBoostStateCount(accessor);
    const uint64_t control = XPSSEntry::littleEndianValue(entry.Control);
    const uint32_t n = static_cast<uint32_t>(control);
    // The register comes from four Control bytes, the indexes from the first; every Control
    // that selects a P-state register has both agree.
    const int index = static_cast<int>(control & 0xFFu);
    uint32_t msr = 0;
    // The range check sees all four low bytes, so a Control of 0x102 fails here instead of passing
    // as P-state 2.
    if (!msrForControl(n, m_boostStateCount, msr))
        throw CorePStateError("XPSS is referencing PState " + std::to_string(n) + " , which is out of range.");
    m_softwareIndex = index;
    buildFromMsr(accessor, msr, includeDisabled,
                 "XPSS is referencing PState " + std::to_string(index) + " , which is Disabled.");
    m_hardwareIndex = m_boostStateCount + index;
}

CorePStateCadi::CorePStateCadi(VidWidth width, const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                               bool includeDisabled)
    : m_vidWidth(width)
{
    initialise(cpu);
    m_boostStateCount = readBoostStateCount(accessor);
    // Signed 64-bit subtraction, so an address below C001_0064 gives a negative index and does not
    // wrap.
    const int64_t n = static_cast<int64_t>(msr) - static_cast<int64_t>(MSR_C001_0064);
    m_hardwareIndex = static_cast<int>(n);
    buildFromMsr(accessor, msr, includeDisabled,
                 "MSR address is referring to PState " + std::to_string(n) + " , which is disabled.");
    // Negative for a boosted state: register 0 with one boosted state gives -1.
    m_softwareIndex = m_hardwareIndex - m_boostStateCount;
}


CorePStateCadi::~CorePStateCadi() = default;

CorePStateCadi* CorePStateCadi::clone() const
{
    return new CorePStateCadi(*this);
}

// Boosted states are numbered by register and the others by software index: with one boosted
// state, registers 0 and 1 are Pb0 and P0.
std::string CorePStateCadi::name() const
{
    if (isBoosted())
        return "Pb" + std::to_string(m_hardwareIndex);
    return "P" + std::to_string(m_softwareIndex);
}

uint32_t CorePStateCadi::frequency() const
{
    // The setters take any code, so no shift may overflow.
    const uint32_t undivided = (m_fid + 16u) * 100u;
    // FID 12 with DID 1 gives 2800 >> 1 = 1400 MHz; a DID of 32 or more gives 0.
    return m_did < 32 ? undivided >> m_did : 0;
}

double CorePStateCadi::voltage() const
{
    if (m_vidWidth == SevenBitVid)
        return 1.55 - 0.0125 * m_vid;
    // The 8-bit code has half the step, so code 64 here and code 32 in the 7-bit form both mean
    // 1.15 V. Code F7h still gives 0.00625 V.
    return m_vid > LAST_POWERED_8BIT_VID ? 0.0 : 1.55 - 0.00625 * m_vid;
}

bool CorePStateCadi::operator==(const PState& other) const
{
    // The exact class must match, so a derived class never equals this one even with the same
    // codes; the check also makes the cast below valid.
    if (typeid(*this) != typeid(other))
        return false;
    const CorePStateCadi& cadi = static_cast<const CorePStateCadi&>(other);
    if (!m_cpu || !cadi.m_cpu || m_cpu->apicId != cadi.m_cpu->apicId)
        return false;
    return m_fid == cadi.m_fid && m_vid == cadi.m_vid && m_did == cadi.m_did;
}

bool CorePStateCadi::operator<(const PState& other) const
{
    if (typeid(*this) != typeid(other))
        return false;
    const CorePStateCadi& cadi = static_cast<const CorePStateCadi&>(other);
    // Compares the frequency and not the FID, because the divisor counts too: FID 16 with DID 1 is
    // 1600 MHz, slower than FID 8 with DID 0 at 2400 MHz.
    if (frequency() != cadi.frequency())
        return frequency() < cadi.frequency();
    return m_vid > cadi.m_vid;
}

// The divisor code is a power of ten: value 150 with code 1 is 15 A. A code above 2 has no scale
// here and gives 0.
double CorePStateCadi::currentAmps() const
{
    switch (m_iddDiv) {
    case 0:
        return m_iddValue;
    case 1:
        return m_iddValue / 10.0;
    case 2:
        return m_iddValue / 100.0;
    default:
        return 0.0;
    }
}

// Places the same seven fields that decodeMsr reads, with the same shifts and masks, into the
// value updateMsr supplies; a change to one method needs the same change in the other. The target
// register is the caller's choice, and the stored indexes play no part.
bool CorePStateCadi::writeToMsr(const SystemAccessor& accessor, uint32_t msr) const
{
    return RegisterFields::updateMsr(accessor, m_cpu, msr, [this](uint64_t value) {
        value = RegisterFields::place(value, m_enabled ? 1u : 0u, ENABLE_SHIFT, 1u);
        value = RegisterFields::place(value, m_iddDiv, IDDDIV_SHIFT, IDDDIV_MASK);
        value = RegisterFields::place(value, m_iddValue, IDDVALUE_SHIFT, IDDVALUE_MASK);
        value = RegisterFields::place(value, m_nbPState, NBPSTATE_SHIFT, 1u);
        value = RegisterFields::place(value, m_vid, VID_SHIFT, vidMask());
        value = RegisterFields::place(value, m_did, DID_SHIFT, DID_MASK);
        value = RegisterFields::place(value, m_fid, FID_SHIFT, FID_MASK);
        return value;
    });
}

bool CorePStateCadi::msrForControl(uint64_t control, int boosted, uint32_t& msr)
{
    // Control 2 with one boosted state gives n = 3, the fourth register. A negative count is
    // refused separately, since the unsigned sum could wrap back into range.
    const uint64_t n = control + static_cast<uint64_t>(boosted);
    if (boosted < 0 || n >= static_cast<uint64_t>(PSTATE_REGISTER_COUNT))
        return false;
    msr = MSR_C001_0064 + static_cast<uint32_t>(n);
    return true;
}

// Unlike a Brix P-state, this one covers its own CPU only. It must run before the boosted count is
// read, because the PCI device follows from m_cpu.
void CorePStateCadi::initialise(const CPU* cpu)
{
    m_cpu = cpu;
    m_cpus.assign(1, cpu);
}

uint8_t CorePStateCadi::readBoostStateCount(const SystemAccessor& accessor) const
{
    PCI* pci = accessor.pci();
    uint32_t value = 0;
    if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(m_cpu), NB_FUNCTION4, D18F4x15C, value))
        return 0;
    return RegisterFields::field(value, NUMBOOSTSTATES_SHIFT, NUMBOOSTSTATES_MASK);
}

// Used for both reading and writing, so a VID keeps its width on the way back to the register.
uint64_t CorePStateCadi::vidMask() const
{
    return m_vidWidth == SevenBitVid ? VID_MASK : VID_MASK_8BIT;
}

void CorePStateCadi::buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled,
                                  const std::string& disabledText)
{
    const uint64_t value = RegisterFields::readPStateMsr(accessor, m_cpu, msr);
    // The raw bit is tested before any field is stored; disabledText lets each constructor name
    // the source that led to the register.
    if (!((value >> ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError(disabledText);
    decodeMsr(value);
}

void CorePStateCadi::decodeMsr(uint64_t value)
{
    m_enabled = (value >> ENABLE_SHIFT) & 1u;
    m_fid = RegisterFields::field(value, FID_SHIFT, FID_MASK);
    m_did = RegisterFields::field(value, DID_SHIFT, DID_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, vidMask());
    m_nbPState = RegisterFields::field(value, NBPSTATE_SHIFT, 1u);
    m_iddValue = RegisterFields::field(value, IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, IDDDIV_SHIFT, IDDDIV_MASK);
}

// FID, DID and VID sit where the MSR has them, but the enable bit, the NB P-state bit and the
// current fields have their own positions, so decodeMsr cannot be used. The VID is read as 7 bits.
void CorePStateCadi::decodeFused(uint32_t value)
{
    m_enabled = (value >> FUSED_ENABLE_SHIFT) & 1u;
    m_fid = RegisterFields::field(value, FID_SHIFT, FID_MASK);
    m_did = RegisterFields::field(value, DID_SHIFT, DID_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_nbPState = RegisterFields::field(value, FUSED_NBPSTATE_SHIFT, 1u);
    m_iddValue = RegisterFields::field(value, FUSED_IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, FUSED_IDDDIV_SHIFT, IDDDIV_MASK);
}

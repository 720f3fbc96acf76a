/*
 * Decodes one core P-state register, an MSR or its fused copy in PCI configuration space, into
 * fields and derives voltage, frequency and current from them. The PSS, XPSS and MSR constructors
 * meet in buildFromMsr, the first two after turning a Control value into a register address; the
 * fused one reads and decodes its register itself. Each constructor stores the CPU first, because
 * the register and node reads pick their target from it. writeToMsr puts the fields, edited or
 * not, back into an MSR.
 */
#include "pstates/CorePStateSornPirk.h"

#include "lowlevel/CPU.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateReadError.h"
#include "pstates/FusedReadGuard.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/RegisterFields.h"

namespace {

constexpr size_t XPSS_CONTROL_SIZE = 8;
constexpr uint8_t LAST_POWERED_VID = 123;  // VID 124-127 switch the core off
// NB divisor codes count quarters: code 8 stands for 2.0 and code 63 for 15.75.
constexpr double NB_DIVISOR_STEP = 0.25;

// Missing PCI access and a failed read both give 0, so a caller can't tell either from a register
// that holds 0.
uint32_t readPci32(PCI* pci, uint8_t device, uint8_t function, uint8_t reg)
{
    uint32_t value = 0;
    if (!pci || !pci->read32(0, device, function, reg, value))
        return 0;
    return value;
}

uint32_t readPciExt32(PCI* pci, uint8_t device, uint8_t function, uint16_t reg)
{
    uint32_t value = 0;
    if (!pci || !pci->readExt32(0, 0, device, function, reg, value))
        return 0;
    return value;
}

} // namespace

CorePStateSornPirk::CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, bool boostSupported)
    : m_boostSupported(boostSupported)
{
    initialise(cpu);
    readNbFields(accessor);
}

CorePStateSornPirk::CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu,
                                       const PSSEntry& entry, bool includeDisabled, bool boostSupported)
    : m_boostSupported(boostSupported)
{
    initialise(cpu);
    m_pssEntry = entry;
    // Read ahead of the other node values because the register address depends on it: with 2
    // boosted P-states, Control 1 selects C001_0064 + 3.
    const int boosted = readBoostedCount(accessor);
    const uint32_t n = entry.Control;
    uint32_t msr = 0;
    if (!msrForControl(n, boosted, msr))
        throw CorePStateError("PSS is referencing PState " + std::to_string(n) + " , which is out of range.");
    buildFromMsr(accessor, msr, includeDisabled,
                 "PSS is referencing PState " + std::to_string(n) + " , which is Disabled.");
    m_softwareIndex = static_cast<int>(n);
    m_hardwareIndex = boosted + static_cast<int>(n);
}

CorePStateSornPirk::CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu,
                                       const XPSSEntry& entry, bool includeDisabled, bool boostSupported)
    : m_boostSupported(boostSupported)
{
    initialise(cpu);
    m_xpssEntry = entry;
    // A Control of any other length is refused before a register is read.
    if (entry.Control.size() != XPSS_CONTROL_SIZE)
        throw CorePStateError("XPSS Control size incorrect (must be 64 bits)");
    const int boosted = readBoostedCount(accessor);
    const uint32_t n = static_cast<uint32_t>(XPSSEntry::littleEndianValue(entry.Control));
    uint32_t msr = 0;
    if (!msrForControl(n, boosted, msr))
        throw CorePStateError("XPSS is referencing PState " + std::to_string(n) + " , which is out of range.");
    buildFromMsr(accessor, msr, includeDisabled,
                 "XPSS is referencing PState " + std::to_string(n) + " , which is Disabled.");
    m_softwareIndex = static_cast<int>(n);
    m_hardwareIndex = boosted + static_cast<int>(n);
}

CorePStateSornPirk::CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                                       bool includeDisabled, bool boostSupported)
    : m_boostSupported(boostSupported)
{
    initialise(cpu);
    // Signed 64-bit subtraction keeps an address below C001_0064 negative instead of wrapping;
    // C001_0066 gives 2.
    const int64_t n = static_cast<int64_t>(msr) - static_cast<int64_t>(MSR_C001_0064);
    buildFromMsr(accessor, msr, includeDisabled,
                 "MSR address is referring to PState " + std::to_string(n) + " , which is disabled.");
    m_hardwareIndex = static_cast<int>(n);
    // m_boostedCount is valid only after buildFromMsr has read the node values. With 2 boosted
    // P-states, register 1 gets software index -1 and so counts as boosted.
    m_softwareIndex = m_hardwareIndex - m_boostedCount;
}

CorePStateSornPirk::CorePStateSornPirk(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                                       bool includeDisabled, bool boostSupported)
    : m_boostSupported(boostSupported)
{
    initialise(cpu);
    const int boosted = readBoostedCount(accessor);
    uint32_t fused = 0;
    {
        const uint8_t device = NodeRegisterLock::deviceOf(cpu);
        PCI* pci = accessor.pci();
        // The guard lives only as long as this block, so it is gone before the node values are
        // read below.
        FusedReadGuard guard(pci, device);
        // A closed view reads zeros, which would pass for a disabled P-state and could be
        // written back as one.
        if (!guard.isOpen() || !pci->readExt32(0, 0, device, NB_FUNCTION4, offset, fused))
            throw CorePStateReadError("Fused PState registers not readable");
        if (!((fused >> FUSED_ENABLE_SHIFT) & 1u) && !includeDisabled)
            throw CorePStateError("P-State Specification register is referring to disabled PState.");
    }
    readNbFields(accessor);
    decodeFused(fused);
    // Fused registers are four bytes apart: offset 0x1E8 gives (0x1E8 - 0x1E0) / 4 = 2.
    m_hardwareIndex = (static_cast<int>(offset) - D18F4x1E0) / 4;
    m_softwareIndex = m_hardwareIndex - boosted;
}


CorePStateSornPirk::~CorePStateSornPirk() = default;

// Boosted P-states are numbered by register and the others by software index, so with 2 boosted
// ones registers 0 to 2 are named Pb0, Pb1 and P0.
std::string CorePStateSornPirk::name() const
{
    if (isBoosted())
        return "Pb" + std::to_string(m_hardwareIndex);
    return "P" + std::to_string(m_softwareIndex);
}

double CorePStateSornPirk::voltage() const
{
    return m_vid > LAST_POWERED_VID ? 0.0 : RegisterFields::vidVoltage(m_vid);
}

uint32_t CorePStateSornPirk::mainPllFrequency() const
{
    return m_mainPllFidEnabled ? (m_mainPllFid + 16u) * 100u : 1600u;
}

uint32_t CorePStateSornPirk::nbFrequency() const
{
    // An invalid NB divisor code has no frequency.
    if (m_nbDivisor <= 0.0)
        return 0;
    // The fraction is cut off, not rounded: 2000 MHz with divisor 2.75 gives 727.
    return static_cast<uint32_t>(mainPllFrequency() / m_nbDivisor);
}

double CorePStateSornPirk::nbVoltage() const
{
    return RegisterFields::vidVoltage(m_nbVid);
}

double CorePStateSornPirk::currentAmps() const
{
    // An iddValue of 85 reads as 85, 8.5 or 0.85 A for codes 0, 1 and 2.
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

bool CorePStateSornPirk::writeToMsr(const SystemAccessor& accessor, uint32_t msr) const
{
    // The fields are held decoded and placed here with the MSR shifts, so a P-state read from a
    // fused register can be written to an MSR too.
    return RegisterFields::updateMsr(accessor, m_cpu, msr, [this](uint64_t value) {
        value = RegisterFields::place(value, m_enabled ? 1u : 0u, ENABLE_SHIFT, 1u);
        value = RegisterFields::place(value, m_code8to4, HIGH_CODE_SHIFT, HIGH_CODE_MASK);
        value = RegisterFields::place(value, m_vid, VID_SHIFT, VID_MASK);
        value = RegisterFields::place(value, m_code3to0, LOW_CODE_SHIFT, LOW_CODE_MASK);
        value = RegisterFields::place(value, m_iddDiv, IDDDIV_SHIFT, IDDDIV_MASK);
        value = RegisterFields::place(value, m_iddValue, IDDVALUE_SHIFT, IDDVALUE_MASK);
        return value;
    });
}

void CorePStateSornPirk::readNbFields(const SystemAccessor& accessor)
{
    PCI* pci = accessor.pci();
    const uint8_t device = NodeRegisterLock::deviceOf(m_cpu);
    const uint32_t pll = readPci32(pci, device, NB_FUNCTION3, D18F3xD4);
    // A register value of 0x44 gives FID 4 with the in-force bit set, hence a main PLL of 2000
    // MHz.
    m_mainPllFid = static_cast<uint8_t>(pll & MAINPLLFID_MASK);
    m_mainPllFidEnabled = (pll >> MAINPLLFID_ENABLED_SHIFT) & 1u;

    const uint32_t boost = readPciExt32(pci, device, NB_FUNCTION4, D18F4x15C);
    // Without boost support the count is 0 whatever the register holds, which makes software and
    // hardware indexes equal.
    m_boostedCount = m_boostSupported ? RegisterFields::field(boost, NUMBOOSTSTATES_SHIFT, NUMBOOSTSTATES_MASK) : 0;
    m_fidOffset32 = (boost >> FIDOFFSET32_SHIFT) & 1u;

    uint32_t code = 0;
    // This bit chooses the register that supplies both the divisor code and the VID. If reading it
    // fails it counts as 0, and D18F3xDC is used.
    if ((readPci32(pci, device, NB_FUNCTION6, D18F6x98) >> NBVALUES_FROM_F6X90_SHIFT) & 1u) {
        const uint32_t value = readPci32(pci, device, NB_FUNCTION6, D18F6x90);
        code = RegisterFields::field(value, F6X90_NBDIV_SHIFT, NB_CODE_MASK);
        m_nbVid = RegisterFields::field(value, F6X90_NBVID_SHIFT, NB_CODE_MASK);
    } else {
        const uint32_t value = readPci32(pci, device, NB_FUNCTION3, D18F3xDC);
        code = RegisterFields::field(value, F3XDC_NBDIV_SHIFT, NB_CODE_MASK);
        m_nbVid = RegisterFields::field(value, F3XDC_NBVID_SHIFT, NB_CODE_MASK);
    }
    // Code 11 gives 2.75. The -1.0 for codes outside 8-63 is what nbFrequency turns into 0.
    m_nbDivisor = (code >= NBDIV_FIRST_VALID && code <= NBDIV_LAST_VALID) ? code * NB_DIVISOR_STEP : -1.0;
}

bool CorePStateSornPirk::msrForControl(uint64_t control, int boosted, uint32_t& msr)
{
    const uint64_t n = control + static_cast<uint64_t>(boosted);
    // With 2 boosted P-states, Control 5 reaches the last register and 6 is refused. On refusal
    // msr keeps its old value.
    if (boosted < 0 || n >= static_cast<uint64_t>(PSTATE_REGISTER_COUNT))
        return false;
    msr = MSR_C001_0064 + static_cast<uint32_t>(n);
    return true;
}

// The enable bit, current fields and indexes are not compared, so P-states from different
// registers can be equal. A P-state without a CPU equals none, not even another without one.
bool CorePStateSornPirk::sameFields(const CorePStateSornPirk& other) const
{
    if (!m_cpu || !other.m_cpu || m_cpu->apicId != other.m_cpu->apicId)
        return false;
    return m_code3to0 == other.m_code3to0 && m_code8to4 == other.m_code8to4 && m_vid == other.m_vid;
}

// The pointer is kept, not the CPU's data, so the CPU must outlive every later use of this
// P-state.
void CorePStateSornPirk::initialise(const CPU* cpu)
{
    m_cpu = cpu;
    m_cpus.assign(1, cpu);
}

// Returns the count readNbFields would store but leaves m_boostedCount alone, for constructors
// that need it before the node values are read.
uint8_t CorePStateSornPirk::readBoostedCount(const SystemAccessor& accessor) const
{
    const uint32_t boost = readPciExt32(accessor.pci(), NodeRegisterLock::deviceOf(m_cpu), NB_FUNCTION4, D18F4x15C);
    return m_boostSupported ? RegisterFields::field(boost, NUMBOOSTSTATES_SHIFT, NUMBOOSTSTATES_MASK) : 0;
}

// The enable bit is tested on the raw value, so a refused P-state throws before any node read or
// decoding. The caller supplies the text because each numbers the P-state its own way.
void CorePStateSornPirk::buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled,
                                      const std::string& disabledText)
{
    const uint64_t value = RegisterFields::readPStateMsr(accessor, m_cpu, msr);
    if (!((value >> ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError(disabledText);
    readNbFields(accessor);
    decodeMsr(value);
}

// Low bits of 0x3045 split into code 5 in [3:0], code 4 in [8:4] and VID 24 in [15:9].
void CorePStateSornPirk::decodeMsr(uint64_t value)
{
    m_enabled = (value >> ENABLE_SHIFT) & 1u;
    m_code3to0 = RegisterFields::field(value, LOW_CODE_SHIFT, LOW_CODE_MASK);
    m_code8to4 = RegisterFields::field(value, HIGH_CODE_SHIFT, HIGH_CODE_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_iddValue = RegisterFields::field(value, IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, IDDDIV_SHIFT, IDDDIV_MASK);
}

// The fused word has only 32 bits, so the enable bit and current fields sit lower than in the MSR,
// while codes and VID keep their places. 0x0AAA0000 decodes as enabled, iddValue 85 and iddDiv 1,
// which is 8.5 A.
void CorePStateSornPirk::decodeFused(uint32_t value)
{
    m_enabled = (value >> FUSED_ENABLE_SHIFT) & 1u;
    m_code3to0 = RegisterFields::field(value, LOW_CODE_SHIFT, LOW_CODE_MASK);
    m_code8to4 = RegisterFields::field(value, HIGH_CODE_SHIFT, HIGH_CODE_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_iddValue = RegisterFields::field(value, FUSED_IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, FUSED_IDDDIV_SHIFT, IDDDIV_MASK);
}

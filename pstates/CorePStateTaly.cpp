/*
 * Holds one P-state of a CPU, read from its MSR or its fused copy, and turns the register codes
 * into clocks and voltages. The firmware constructors reduce their entry to a register index and
 * then share the MSR path with the register constructor; the fused constructor decodes a 32-bit
 * layout of its own. Both routes fill the same members, which writeToMsr places into the MSR
 * layout. The northbridge fields come from PCI registers and are only read.
 */
#include "pstates/CorePStateTaly.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateReadError.h"
#include "pstates/NbCfgBitGuard.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/RegisterFields.h"

namespace {

constexpr size_t XPSS_CONTROL_SIZE = 8;
constexpr int NB_TABLE_FIRST_ROW = 8;
constexpr int NB_TABLE_ROWS = 33;
constexpr int NB_TABLE_COLUMNS = 4;
// The row taken while the NB FID is not enabled.
constexpr int NB_TABLE_DEFAULT_ROW = 16;

// MHz by row (NB FID + 8, rows 8-32) and column (MemClkFreq); rows 0-7 are never selected.
const uint32_t NB_FREQUENCIES[NB_TABLE_ROWS - NB_TABLE_FIRST_ROW][NB_TABLE_COLUMNS] = {
    {200, 266, 320, 400}, {200, 257, 300, 360}, {200, 250, 333, 400}, {200, 244, 314, 367},
    {200, 266, 300, 400}, {200, 260, 325, 371}, {200, 255, 311, 400}, {200, 250, 333, 375},
    {200, 266, 320, 400}, {200, 262, 309, 378}, {200, 257, 327, 400}, {200, 253, 317, 380},
    {200, 266, 333, 400}, {200, 263, 323, 382}, {200, 259, 314, 400}, {200, 256, 329, 383},
    {200, 266, 320, 400}, {200, 263, 333, 385}, {200, 260, 325, 400}, {200, 257, 318, 386},
    {200, 266, 329, 400}, {200, 264, 322, 387}, {200, 261, 333, 400}, {200, 258, 326, 388},
    {200, 266, 320, 400},
};

uint32_t readNode32(const SystemAccessor& accessor, const CPU* cpu, uint8_t function, uint8_t reg)
{
    PCI* pci = accessor.pci();
    uint32_t value = 0;
    // A failed read looks like a register of zeros. For the memory clock register that clears the
    // valid bit, so nbFrequency returns 0; for the NB FID register it selects the default row.
    if (!pci || !pci->read32(0, NodeRegisterLock::deviceOf(cpu), function, reg, value))
        return 0;
    return value;
}

} // namespace

CorePStateTaly::CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu)
{
    // Has to come first, because readNbFields finds the node through m_cpu. This constructor reads
    // no P-state register.
    initialise(cpu);
    readNbFields(accessor);
}

CorePStateTaly::CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu,
                               const PSSEntry& entry, bool includeDisabled)
{
    initialise(cpu);
    m_pssEntry = entry;
    buildFromControl(accessor, entry.Control, includeDisabled, "PSS");
}

CorePStateTaly::CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu,
                               const XPSSEntry& entry, bool includeDisabled)
{
    initialise(cpu);
    m_xpssEntry = entry;
    if (entry.Control.size() != XPSS_CONTROL_SIZE)
        throw CorePStateError("XPSS Control size incorrect (must be 64 bits)");
    // The first byte is the lowest: 02 followed by seven zero bytes gives 2, which selects P-state
    // 2.
    const uint64_t control = XPSSEntry::littleEndianValue(entry.Control);
    buildFromControl(accessor, static_cast<uint32_t>(control), includeDisabled, "XPSS");
}

CorePStateTaly::CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                               bool includeDisabled)
{
    initialise(cpu);
    buildFromMsr(accessor, msr, includeDisabled);
    // C001_0066 gives index 2. The subtraction is signed and 64 bits wide, so an address below the
    // first register gives a negative index instead of wrapping round.
    m_index = static_cast<int>(static_cast<int64_t>(msr) - static_cast<int64_t>(MSR_C001_0064));
}

CorePStateTaly::CorePStateTaly(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                               bool includeDisabled)
{
    initialise(cpu);
    NbCfgBitGuard guard(accessor, cpu);
    // A closed view reads zeros, which would pass for a disabled P-state and could be
    // written back as one.
    if (!guard.isOpen())
        throw CorePStateReadError("Fused PState registers not readable");
    PCI* pci = accessor.pci();
    uint32_t fused = 0;
    if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(cpu), NB_FUNCTION4, offset, fused))
        throw CorePStateReadError("Fused PState registers not readable");
    // A disabled state raises the general error, unlike the read errors above, so a caller can
    // tell it from a register that could not be read.
    if (!((fused >> FUSED_ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError("PState Disabled");
    readNbFields(accessor);
    decodeFused(fused);
    // The fused registers lie four bytes apart: offset 1E4h gives index 1 and 1E8h gives index 2.
    m_index = (static_cast<int>(offset) - D18F4x1E0) / 4;
    guard.restore();
}



CorePStateTaly::~CorePStateTaly() = default;

CorePStateTaly* CorePStateTaly::clone() const
{
    // The caller owns the copy. It points to the same CPU object as the original.
    return new CorePStateTaly(*this);
}

std::string CorePStateTaly::name() const
{
    return "P" + std::to_string(m_index);
}

uint32_t CorePStateTaly::frequency() const
{
    // FID 8 with DID 1 gives 1600 >> 1 = 800 MHz. The shift drops fractions, so FID 1 with DID 3
    // gives 112, not 112.5.
    const uint32_t undivided = 100u * (m_fid + 8u);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such a divisor gives 0.
    return m_did < 32 ? undivided >> m_did : 0;
}

double CorePStateTaly::voltage() const
{
    return RegisterFields::vidVoltage(m_vid);
}

uint32_t CorePStateTaly::nbFrequency() const
{
    return nbFrequencyOf(m_nbFidEnabled, m_nbFid, m_memClkFreq, m_memClkFreqValid);
}

uint32_t CorePStateTaly::nbFrequencyOf(uint8_t nbFidEnabled, uint8_t nbFid, uint8_t memClkFreq,
                                       uint8_t memClkFreqValid)
{
    // An enabled NB FID of 4 gives row 12; with MemClkFreq 2 the result is 300 MHz. The default
    // row 16 is the one an enabled NB FID of 8 selects.
    const int row = nbFidEnabled ? nbFid + NB_TABLE_FIRST_ROW : NB_TABLE_DEFAULT_ROW;
    // These checks keep both indexes inside the array. NB FID 24 reaches the last row, 32, while
    // 25 gives 0, as does a memory clock not marked valid.
    if (memClkFreqValid != 1 || memClkFreq >= NB_TABLE_COLUMNS || row < NB_TABLE_FIRST_ROW
        || row >= NB_TABLE_ROWS)
        return 0;
    return NB_FREQUENCIES[row - NB_TABLE_FIRST_ROW][memClkFreq];
}

double CorePStateTaly::nbVoltage() const
{
    return RegisterFields::vidVoltage(m_nbVid);
}

bool CorePStateTaly::operator==(const PState& other) const
{
    const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(&other);
    return taly && sameCPUAndCodes(*taly);
}

bool CorePStateTaly::operator<(const PState& other) const
{
    // A P-state of another class is neither equal to this one nor less than it, whichever codes it
    // holds.
    const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(&other);
    return taly && slowerThan(*taly);
}

bool CorePStateTaly::writeToMsr(const SystemAccessor& accessor, uint32_t msr) const
{
    // The lambda replaces six fields in the value it is handed and passes the other bits through,
    // so reserved or unrelated bits are not cleared. A new field must be placed here as well as
    // decoded in decodeMsr.
    return RegisterFields::updateMsr(accessor, m_cpu, msr, [this](uint64_t value) {
        value = RegisterFields::place(value, m_enabled ? 1u : 0u, ENABLE_SHIFT, 1u);
        value = RegisterFields::place(value, m_fid, FID_SHIFT, FID_MASK);
        value = RegisterFields::place(value, m_vid, VID_SHIFT, VID_MASK);
        value = RegisterFields::place(value, m_did, DID_SHIFT, DID_MASK);
        value = RegisterFields::place(value, m_iddDiv, IDDDIV_SHIFT, IDDDIV_MASK);
        value = RegisterFields::place(value, m_iddValue, IDDVALUE_SHIFT, IDDVALUE_MASK);
        return value;
    });
}

void CorePStateTaly::readNbFields(const SystemAccessor& accessor)
{
    const uint32_t memory = readNode32(accessor, m_cpu, NB_FUNCTION2, D18F2x94);
    const uint32_t nbFid = readNode32(accessor, m_cpu, NB_FUNCTION3, D18F3xD4);
    const uint32_t nbVid = readNode32(accessor, m_cpu, NB_FUNCTION3, D18F3xDC);
    // The frequency code and its valid bit come from one read, so they describe the same moment.
    m_memClkFreq = static_cast<uint8_t>(memory & MEMCLKFREQ_MASK);
    m_memClkFreqValid = static_cast<uint8_t>((memory >> MEMCLKFREQVALID_SHIFT) & 1u);
    m_nbFid = static_cast<uint8_t>(nbFid & NBFID_MASK);
    m_nbFidEnabled = static_cast<uint8_t>((nbFid >> NBFID_ENABLED_SHIFT) & 1u);
    m_nbVid = static_cast<uint8_t>((nbVid >> NBVID_SHIFT) & NBVID_MASK);
}

void CorePStateTaly::initialise(const CPU* cpu)
{
    m_cpu = cpu;
    // The CPU list starts with m_cpu as its single entry.
    m_cpus.assign(1, cpu);
}

// A firmware Control value selects a P-state register only inside C001_0064..C001_006B;
// anything else is a malformed entry.
void CorePStateTaly::buildFromControl(const SystemAccessor& accessor, uint64_t control,
                                      bool includeDisabled, const std::string& tableName)
{
    // The value is unsigned, so one comparison covers the range, and it comes before the narrowing
    // to int. Control 7 selects C001_006B; 8 is refused.
    if (control >= static_cast<uint64_t>(PSTATE_REGISTER_COUNT))
        throw CorePStateError(tableName + " is referencing PState " + std::to_string(control)
                              + " , which is out of range.");
    const int n = static_cast<int>(control);
    buildFromMsr(accessor, MSR_C001_0064 + static_cast<uint32_t>(n), includeDisabled);
    // buildFromMsr leaves the index alone, so each of its callers sets it.
    m_index = n;
}

void CorePStateTaly::buildFromMsr(const SystemAccessor& accessor, uint32_t msr, bool includeDisabled)
{
    const uint64_t value = RegisterFields::readPStateMsr(accessor, m_cpu, msr);
    // Checked before any member is decoded. With includeDisabled the state is kept and m_enabled
    // records that it is off.
    if (!((value >> ENABLE_SHIFT) & 1u) && !includeDisabled)
        throw CorePStateError("Disabled PState");
    readNbFields(accessor);
    decodeMsr(value);
}

void CorePStateTaly::decodeMsr(uint64_t value)
{
    // These shifts and masks must match those in writeToMsr, so that a state read and written
    // unchanged leaves its fields as they were.
    m_enabled = (value >> ENABLE_SHIFT) & 1u;
    m_fid = RegisterFields::field(value, FID_SHIFT, FID_MASK);
    m_did = RegisterFields::field(value, DID_SHIFT, DID_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_iddValue = RegisterFields::field(value, IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, IDDDIV_SHIFT, IDDDIV_MASK);
}

void CorePStateTaly::decodeFused(uint32_t value)
{
    // FID, DID and VID sit where the MSR has them, but the enable bit and the two current fields
    // have positions of their own. Using the MSR shifts for those would decode the wrong bits.
    m_enabled = (value >> FUSED_ENABLE_SHIFT) & 1u;
    m_fid = RegisterFields::field(value, FID_SHIFT, FID_MASK);
    m_did = RegisterFields::field(value, DID_SHIFT, DID_MASK);
    m_vid = RegisterFields::field(value, VID_SHIFT, VID_MASK);
    m_iddValue = RegisterFields::field(value, FUSED_IDDVALUE_SHIFT, IDDVALUE_MASK);
    m_iddDiv = RegisterFields::field(value, FUSED_IDDDIV_SHIFT, IDDDIV_MASK);
}

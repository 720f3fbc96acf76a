/*
 * Reads and writes PCI configuration dwords directly, through the CF8h/CFCh port pair or a
 * memory-mapped window. An access checks its location, has prepare() set the chosen type up on
 * first use, pins the thread to the first CPU and then touches the hardware. Set-up runs under
 * m_setUpLock and publishes its result through atomic flags, so prepare() can skip that lock once
 * a type is ready. The constructor makes sure that the topology has a first CPU, which the access
 * methods then take unchecked.
 */
#include "lowlevel/PCIExtHelper.h"

#include "lowlevel/ACPITables.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/IO.h"
#include "lowlevel/MMIO.h"
#include "lowlevel/MSR.h"
#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/RegisterWriteJournal.h"
#include "lowlevel/SystemAccessor.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr uint32_t MSR_C001_001F = 0xC001001Fu;   // NB_CFG
// The MSR is read as two 32-bit halves, so bit 46 is bit 14 of the high half: 46 - 32 = 14, mask
// 4000h.
constexpr uint32_t NB_CFG_HIGH_ENABLE_CF8_EXT_CFG = 1u << (46 - 32);
constexpr uint32_t MSR_C001_0058 = 0xC0010058u;   // MMIO configuration base address
constexpr uint32_t MMIO_CFG_ENABLE = 1u << 0;
constexpr unsigned MMIO_CFG_BUS_RANGE_SHIFT = 2;
constexpr uint32_t MMIO_CFG_BUS_RANGE_MASK = 0xF;
constexpr unsigned MMIO_CFG_MAX_BUS_RANGE = 8;
constexpr uint32_t MMIO_CFG_BASE_LOW_MASK = 0xFFF00000u;  // [31:20]
constexpr uint32_t MMIO_CFG_BASE_HIGH_MASK = 0x0000FFFFu; // [47:32]

// MCFG: the first allocation entry after the 36-byte header and 8 reserved bytes.
constexpr uint32_t MCFG_BASE = 44;
constexpr uint32_t MCFG_END_BUS = 55;
constexpr uint32_t MCFG_FIRST_ENTRY_END = 60;

constexpr uint64_t MMIO_BASE_LIMIT = 0x3FFF000000ull;
constexpr uint64_t FOUR_GB_LIMIT = 0xFFFFFFFFull;

constexpr uint16_t PORT_CF8 = 0xCF8;
constexpr uint16_t PORT_CFC = 0xCFC;
constexpr uint32_t CF8_ENABLE = 0x80000000u;
constexpr unsigned CF8_EXT_REGISTER_SHIFT = 24;
constexpr unsigned CF8_BUS_SHIFT = 16;
constexpr unsigned CF8_DEVICE_SHIFT = 11;
constexpr unsigned CF8_FUNCTION_SHIFT = 8;
constexpr uint16_t DWORD_REGISTER_MASK = 0xFC;

constexpr unsigned MMIO_BUS_SHIFT = 20;
constexpr unsigned MMIO_DEVICE_SHIFT = 15;
constexpr unsigned MMIO_FUNCTION_SHIFT = 12;

constexpr uint8_t MAX_DEVICE = 31;
constexpr uint8_t MAX_FUNCTION = 7;
constexpr uint16_t MAX_EXTENDED_REGISTER = 0xFFF;
constexpr unsigned LAST_BUS = 255;

// One lock serialises the address write to CF8h with the data access at CFCh, process wide.
std::mutex g_cf8Lock;

// Builds the value byte by byte, so neither the alignment of the table bytes nor the host's byte
// order matters.
uint64_t readLE64(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

// m_type starts as Automatic, a value setAccessType() never stores, so the first real type cannot
// match it and has to pass setUp(). The accessor is not owned and must outlive this object.
PCIExtHelper::PCIExtHelper(SystemAccessor* accessor, int requestedType)
    : m_accessor(accessor), m_type(Automatic), m_mmioBase(0), m_mmioLastBus(LAST_BUS),
      m_cf8Ready(false), m_mmioReady(false)
{
    const CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    const CPU* first = topology && !topology->cpus().empty() ? topology->cpus().front() : nullptr;
    if (!first || !accessor->cpuid(first))
        throw std::runtime_error("PCIExtHelper: Cannot access CPUID.");
    if (!accessor->io(first))
        throw std::runtime_error("PCIExtHelper: Cannot accesss IO.");
    if (!accessor->memory(first))
        throw std::runtime_error("PCIExtHelper: Cannot accesss Memory.");
    if (!accessor->mmio(first))
        throw std::runtime_error("PCIExtHelper: Cannot accesss MMIO.");
    if (!accessor->msr(first))
        throw std::runtime_error("PCIExtHelper: Cannot accesss MSR.");
    // Both objects must exist before setAccessType(): the port set-up reads the features, the
    // memory-mapped one the tables and, without an MCFG table, the features.
    m_features.reset(new CPUFeatures(accessor->cpuid(first)));
    try {
        m_acpi.reset(new ACPITables(accessor->memory(first)));
    } catch (const std::exception&) {
        m_acpi.reset();  // no tables: the MCFG table is absent
    }
    if (!setAccessType(requestedType))
        throw std::runtime_error("PCIExtHelper: Could not set specified accessType");
}

PCIExtHelper::~PCIExtHelper() = default;

int PCIExtHelper::accessType() const
{
    std::lock_guard<std::mutex> guard(m_setUpLock);
    return m_type;
}

bool PCIExtHelper::setAccessType(int type)
{
    if (type == Automatic) {
        // Memory-mapped access is preferred to the ports. The recursive call takes m_setUpLock
        // itself, and since std::mutex is not recursive the lock must not be held yet at this
        // point.
        for (int candidate : {MemoryMapped, IoPorts, NoAccess}) {
            if (setAccessType(candidate))
                return true;
        }
        return false;
    }
    std::lock_guard<std::mutex> guard(m_setUpLock);
    if (type == m_type)
        return true;
    if (!setUp(type))
        return false;
    m_type = type;
    return true;
}

bool PCIExtHelper::prepare(int type)
{
    // Fast path without the lock. A flag seen as true also makes the base and last bus written
    // before it visible. Otherwise setUp() checks the flag again under the lock, so racing threads
    // do not repeat a successful set-up.
    if ((type == IoPorts && m_cf8Ready) || (type == MemoryMapped && m_mmioReady))
        return true;
    std::lock_guard<std::mutex> guard(m_setUpLock);
    return setUp(type);
}

// Needs m_setUpLock held; both callers take it. Success is remembered in the ready flag but
// failure is not, so a later call tries again.
bool PCIExtHelper::setUp(int type)
{
    switch (type) {
    case IoPorts:
        if (!m_cf8Ready)
            m_cf8Ready = enableExtendedCf8();
        return m_cf8Ready;
    case MemoryMapped:
        if (!m_mmioReady)
            m_mmioReady = findMmioBase();
        return m_mmioReady;
    default:
        return false;
    }
}

// Where isAuthenticXVR() fails or the family is not above Brix, the port type is refused as a
// whole, offsets below 100h included.
bool PCIExtHelper::enableExtendedCf8()
{
    if (!m_features->isAuthenticXVR() || m_features->family() <= CPUFeatures::Brix)
        return false;
    // Every CPU of the topology ends with NB_CFG bit 46 set, as the firmware would leave it;
    // the port accesses themselves run on the first one. The route stays open for good, so no
    // operation that takes its writes back closes it.
    RegisterWriteJournal::Pause routeSwitch;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        MSR* msr = m_accessor->msr(cpu);
        if (!msr || !m_accessor->io(cpu))
            return false;
        uint32_t high = 0;
        uint32_t low = 0;
        if (!msr->read(MSR_C001_001F, high, low, 0, 0, false))
            return false;
        // A CPU that has the bit is not written again, so a retry after a partial failure passes
        // over those already done.
        if (high & NB_CFG_HIGH_ENABLE_CF8_EXT_CFG)
            continue;
        if (!msr->write(MSR_C001_001F, high | NB_CFG_HIGH_ENABLE_CF8_EXT_CFG, low, 0, 0, false))
            return false;
        // A write that reports success is not taken as proof: the bit must read back as set.
        uint32_t checkHigh = 0;
        uint32_t checkLow = 0;
        if (!msr->read(MSR_C001_001F, checkHigh, checkLow, 0, 0, false)
            || !(checkHigh & NB_CFG_HIGH_ENABLE_CF8_EXT_CFG))
            return false;
    }
    return true;
}

// True means that an MCFG table exists, not that it gave a base. A table shorter than 60 bytes
// leaves base at 0, which findMmioBase() rejects without falling back to the MSR.
bool PCIExtHelper::mmioBaseFromMcfg(uint64_t& base, unsigned& lastBus) const
{
    const ACPITable* mcfg = m_acpi ? m_acpi->getTable("MCFG") : nullptr;
    if (!mcfg)
        return false;
    base = 0;
    lastBus = LAST_BUS;
    if (mcfg->length >= MCFG_FIRST_ENTRY_END) {
        base = readLE64(mcfg->data.data() + MCFG_BASE);
        lastBus = mcfg->data[MCFG_END_BUS];
    }
    return true;
}

// Returns true in every case and reports a missing range as base 0. A range counts only if all
// CPUs of the topology have it enabled with the same base; the last bus is the smallest any of
// them decodes.
bool PCIExtHelper::mmioBaseFromMsr(uint64_t& base, unsigned& lastBus) const
{
    base = 0;
    lastBus = LAST_BUS;
    if (m_features->family() <= CPUFeatures::Brix)
        return true;
    bool first = true;
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        MSR* msr = m_accessor->msr(cpu);
        uint32_t high = 0;
        uint32_t low = 0;
        // The range is only decoded while Enable is set; a disabled or unreadable register
        // names no range at all.
        if (!msr || !msr->read(MSR_C001_0058, high, low, 0, 0, false) || !(low & MMIO_CFG_ENABLE)) {
            base = 0;
            return true;
        }
        // With high = 0 and low = E0000021h, Enable is set, the base is E0000000h and the range is
        // 8, so the last bus is (1 << 8) - 1 = 255. A range of 0 leaves bus 0 alone.
        const uint64_t cpuBase = (uint64_t(high & MMIO_CFG_BASE_HIGH_MASK) << 32)
            | (low & MMIO_CFG_BASE_LOW_MASK);
        const unsigned range = (low >> MMIO_CFG_BUS_RANGE_SHIFT) & MMIO_CFG_BUS_RANGE_MASK;
        const unsigned cpuLastBus = range > MMIO_CFG_MAX_BUS_RANGE ? LAST_BUS : (1u << range) - 1;
        if (first) {
            base = cpuBase;
            lastBus = cpuLastBus;
            first = false;
        } else if (cpuBase != base) {
            base = 0;
            return true;
        } else if (cpuLastBus < lastBus) {
            lastBus = cpuLastBus;
        }
    }
    return true;
}

bool PCIExtHelper::findMmioBase()
{
    for (const CPU* cpu : m_accessor->topology()->cpus()) {
        if (!m_accessor->mmio(cpu))
            return false;
    }
    uint64_t base = 0;
    unsigned lastBus = LAST_BUS;
    // The MCFG table wins whenever it exists; the MSR is consulted without one, and then only
    // where isAuthenticXVR() holds.
    if (!mmioBaseFromMcfg(base, lastBus)) {
        if (!m_features->isAuthenticXVR())
            return false;
        mmioBaseFromMsr(base, lastBus);
    }
    if (base == 0 || base > MMIO_BASE_LIMIT)
        return false;
    if (base > FOUR_GB_LIMIT)
        std::perror("Warning: MMIO config space base address is above 4 GB\n");
    // Both fields must be written before setUp() sets m_mmioReady, since mmioAccess() reads them
    // without a lock.
    m_mmioBase = base;
    m_mmioLastBus = lastBus;
    return true;
}

// Bus 0, device 18h, function 3, register 1E4h gives 80000000h | 1000000h | C000h | 300h | E4h =
// 8100C3E4h. The low two register bits are dropped.
uint32_t PCIExtHelper::cf8Address(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg)
{
    return CF8_ENABLE | (uint32_t((reg >> 8) & 0xF) << CF8_EXT_REGISTER_SHIFT)
        | (uint32_t(bus) << CF8_BUS_SHIFT) | (uint32_t(device) << CF8_DEVICE_SHIFT)
        | (uint32_t(function) << CF8_FUNCTION_SHIFT) | (reg & DWORD_REGISTER_MASK);
}

// Bus 0, device 18h, function 3, register 1E4h lies at C0000h | 3000h | 1E4h = C31E4h. The low two
// register bits are kept, so callers pass a dword-aligned register, as PCI_gen does.
uint64_t PCIExtHelper::mmioOffset(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg)
{
    return (uint64_t(bus) << MMIO_BUS_SHIFT) | (uint64_t(device) << MMIO_DEVICE_SHIFT)
        | (uint64_t(function) << MMIO_FUNCTION_SHIFT) | reg;
}

bool PCIExtHelper::validLocation(uint8_t segment, uint8_t device, uint8_t function,
                                 uint16_t reg) const
{
    // Wider fields would spill into the neighbouring fields of the address and reach
    // another device (or, memory-mapped, memory outside the range).
    return segment == 0 && device <= MAX_DEVICE && function <= MAX_FUNCTION
        && reg <= MAX_EXTENDED_REGISTER;
}

bool PCIExtHelper::portAccess(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                              uint32_t& value, bool write)
{
    // The extended register bits of CF8h count only on a CPU whose NB_CFG bit 46 is set;
    // elsewhere (a processor left out of the topology) the access would reach register
    // bits [7:0] alone, another register. Both port accesses run on the first CPU.
    const CPU* first = m_accessor->topology()->cpus().front();
    IO* io = m_accessor->io(first);
    if (!io)
        return false;
    // Held from the address write to the data access, or another thread of this process could
    // change CF8h in between and redirect the data. The pin is declared later and so is released
    // first.
    std::lock_guard<std::mutex> guard(g_cf8Lock);
    MSRThreadPin pin(first, false);
    if (!pin.pinned())
        return false;
    if (!io->write32(PORT_CF8, cf8Address(bus, device, function, reg), true))
        return false;
    return write ? io->write32(PORT_CFC, value, true) : io->read32(PORT_CFC, value, true);
}

bool PCIExtHelper::mmioAccess(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg,
                              uint32_t& value, bool write)
{
    if (bus > m_mmioLastBus)
        return false;  // outside the range: plain memory, not configuration space
    const CPU* first = m_accessor->topology()->cpus().front();
    MMIO* mmio = m_accessor->mmio(first);
    if (!mmio)
        return false;
    // On a CPU of the topology, as every other access of this helper.
    MSRThreadPin pin(first, false);
    if (!pin.pinned())
        return false;
    const uint64_t address = m_mmioBase + mmioOffset(bus, device, function, reg);
    const uint32_t high = static_cast<uint32_t>(address >> 32);
    const uint32_t low = static_cast<uint32_t>(address);
    return write ? mmio->write32(high, low, value, true) : mmio->read32(high, low, value, true);
}

bool PCIExtHelper::readWith(int type, uint8_t segment, uint8_t bus, uint8_t device,
                            uint8_t function, uint16_t reg, uint32_t& value)
{
    // The location is checked first, so a bad one does not set off a set-up.
    if (!validLocation(segment, device, function, reg) || !prepare(type))
        return false;
    // prepare() has refused anything but IoPorts and MemoryMapped, so the other branch means
    // MemoryMapped.
    return type == IoPorts ? portAccess(bus, device, function, reg, value, false)
                           : mmioAccess(bus, device, function, reg, value, false);
}

bool PCIExtHelper::writeWith(int type, uint8_t segment, uint8_t bus, uint8_t device,
                             uint8_t function, uint16_t reg, uint32_t value)
{
    if (!validLocation(segment, device, function, reg) || !prepare(type))
        return false;
    return type == IoPorts ? portAccess(bus, device, function, reg, value, true)
                           : mmioAccess(bus, device, function, reg, value, true);
}

bool PCIExtHelper::read(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint32_t& value)
{
    // The type is fetched once per access, so a change by another thread counts from the next one.
    return readWith(accessType(), segment, bus, device, function, reg, value);
}

bool PCIExtHelper::write(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                         uint16_t reg, uint32_t value)
{
    return writeWith(accessType(), segment, bus, device, function, reg, value);
}

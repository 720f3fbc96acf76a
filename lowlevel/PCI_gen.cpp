/*
 * Routes PCI configuration accesses to the operating system's accessor or to PCIExtHelper. Legacy
 * operations choose by location in legacyType(), so that the processor's own devices can take
 * another route than the rest; extended operations share one type settled in the constructor. The
 * operating system's accessor gets a request at its own width, while the direct route works in
 * dwords, so bytes and words are cut out of a dword or merged into one. Writes are wrapped in a
 * journal object built before the register is touched.
 */
#include "lowlevel/PCI_gen.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PCIExtHelper.h"
#include "lowlevel/RegisterWriteJournal.h"
#include "lowlevel/SystemAccessor.h"

#include <stdexcept>

namespace {

constexpr unsigned int LEGACY_REGISTER_MAX = 0xFF;
constexpr uint16_t LEGACY_DWORD_MASK = 0xFC;
// Both masks drop the two bits that select a byte inside the dword: 1E6h AND FFCh is 1E4h, and
// partShift() then finds the part.
constexpr uint16_t EXTENDED_DWORD_MASK = 0xFFC;
constexpr uint32_t VENDOR_ID_MASK = 0xFFFF;
constexpr uint8_t VENDOR_REGISTER = 0x00;
constexpr uint8_t PROCESSOR_FUNCTION_0 = 0;

// Made for widths 1 and 2; 4-byte operations move whole dwords and do not come here.
uint32_t partMask(int width)
{
    return width == 1 ? 0xFFu : 0xFFFFu;
}

// Byte lanes of a dword: a byte at bit 8 * (register AND 3), a word at bit 16 when register
// bit 1 is set.
unsigned partShift(uint16_t reg, int width)
{
    // Byte 43h starts at bit 24, word 42h at bit 16. Bit 0 of a word's register has no effect.
    return width == 1 ? 8u * (reg & 3u) : ((reg & 2u) ? 16u : 0u);
}

}  // namespace

PCI_gen::PCI_gen(SystemAccessor* accessor, PCI* osAccessor)
    : m_os(osAccessor), m_standardType(OsAccessor), m_extendedType(MemoryMapped),
      m_processorRoute(false), m_processorType(MemoryMapped)
{
    try {
        m_ext.reset(new PCIExtHelper(accessor, PCIExtHelper::Automatic));
        // If memory-mapped access cannot be set up, this call changes nothing, and the type the
        // helper found by itself is taken over on the next line.
        m_ext->setAccessType(PCIExtHelper::MemoryMapped);
        m_extendedType = m_ext->accessType();
    } catch (const std::exception&) {
        m_ext.reset();
    }
    if (!m_ext && !m_os)
        throw std::runtime_error("PCI_gen: No method to access PCI.");

    const CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    const CPU* first = topology && !topology->cpus().empty() ? topology->cpus().front() : nullptr;
    CPUID* cpuid = first ? accessor->cpuid(first) : nullptr;
    // A first CPU with a CPUID accessor is required even when the operating system's accessor
    // works, as the vendor decides whether the processor check below runs.
    if (!cpuid)
        throw std::runtime_error("PCI_gen: Did you build CPUID?");
    if (!CPUFeatures(cpuid).isAuthenticXVR())
        return;

    uint32_t id = 0;
    // m_processorRoute is still false here, so this read tests the standard route. If it shows the
    // expected vendor id in the low 16 bits of register 0, the processor needs no route of its
    // own.
    if (read32(0, PROCESSOR_DEVICE_BASE, PROCESSOR_FUNCTION_0, VENDOR_REGISTER, id)
        && (id & VENDOR_ID_MASK) == VENDOR_ID_XVR)
        return;
    findProcessorRoute();
}

PCI_gen::~PCI_gen() = default;

void PCI_gen::findProcessorRoute()
{
    if (!m_ext)
        throw std::runtime_error("PCI_gen: Could not access processor PCI config space.");
    // The constructor calls this last and a failed search throws, so no object exists with the
    // flag set but no working type.
    m_processorRoute = true;
    // A method counts only when it really reads the processor's vendor id; otherwise every
    // later northbridge access would fail without a word.
    for (int type : {MemoryMapped, IoPorts}) {
        uint32_t id = 0;
        // prepare() leaves the helper's current type alone and readWith() is given the type
        // outright, so the search does not depend on legacyType() or disturb the extended route.
        if (m_ext->prepare(type)
            && m_ext->readWith(type, 0, 0, PROCESSOR_DEVICE_BASE, PROCESSOR_FUNCTION_0,
                               VENDOR_REGISTER, id)
            && (id & VENDOR_ID_MASK) == VENDOR_ID_XVR) {
            m_processorType = type;
            return;
        }
    }
    throw std::runtime_error("PCI_gen: Could not access processor PCI config space.");
}

// Covers bus 0 from PROCESSOR_DEVICE_BASE upwards once findProcessorRoute() has run; the same
// device numbers on other buses keep the standard type.
int PCI_gen::legacyType(uint8_t bus, uint8_t device) const
{
    if (m_processorRoute && bus == 0 && device >= PROCESSOR_DEVICE_BASE)
        return m_processorType;
    return m_standardType;
}

int PCI_gen::extendedType() const
{
    return m_extendedType;
}

bool PCI_gen::extRead(int type, uint8_t segment, uint8_t bus, uint8_t device,
                      uint8_t function, uint16_t dwordRegister, uint32_t& value)
{
    // The type number is handed on as it is, so IoPorts and MemoryMapped must have the same values
    // here as in PCIExtHelper. OsAccessor fails here, as does any call without a helper.
    if (!m_ext || (type != IoPorts && type != MemoryMapped))
        return false;
    return m_ext->readWith(type, segment, bus, device, function, dwordRegister, value);
}

bool PCI_gen::extWrite(int type, uint8_t segment, uint8_t bus, uint8_t device,
                       uint8_t function, uint16_t dwordRegister, uint32_t value)
{
    if (!m_ext || (type != IoPorts && type != MemoryMapped))
        return false;
    return m_ext->writeWith(type, segment, bus, device, function, dwordRegister, value);
}

bool PCI_gen::extReadPart(int type, uint8_t segment, uint8_t bus, uint8_t device,
                          uint8_t function, uint16_t reg, uint16_t dwordMask, int width,
                          uint32_t& value)
{
    // For register 43h and width 1 the dword at 40h is read, and 12345678h shifted right by 24
    // gives 12h. The caller's value is left alone when the read fails.
    uint32_t dword = 0;
    if (!extRead(type, segment, bus, device, function, reg & dwordMask, dword))
        return false;
    value = (dword >> partShift(reg, width)) & partMask(width);
    return true;
}

bool PCI_gen::extWritePart(int type, uint8_t segment, uint8_t bus, uint8_t device,
                           uint8_t function, uint16_t reg, uint16_t dwordMask, int width,
                           uint32_t value)
{
    // Nothing is written back unless the dword around the part was read.
    uint32_t dword = 0;
    if (!extRead(type, segment, bus, device, function, reg & dwordMask, dword))
        return false;
    // Register 42h, width 2, value ABCDh: the mask clears bits [31:16] of 12345678h and the result
    // is ABCD5678h. Masking the value too keeps surplus bits out of the neighbouring bytes.
    const unsigned shift = partShift(reg, width);
    dword = (dword & ~(partMask(width) << shift)) | ((value & partMask(width)) << shift);
    return extWrite(type, segment, bus, device, function, reg & dwordMask, dword);
}

bool PCI_gen::extProbe(int type, uint8_t segment, uint8_t bus, uint8_t device,
                       uint8_t function)
{
    uint32_t id = 0;
    if (!extRead(type, segment, bus, device, function, 0, id))
        return false;
    // An absent function reads as all ones; 0 is not taken as a device either.
    return id != 0 && id != 0xFFFFFFFFu;
}

bool PCI_gen::read(unsigned int bus, unsigned int device, unsigned int function,
                   unsigned int reg, uint32_t& value)
{
    // A legacy register has eight bits; a wider one would wrap onto another register.
    if (reg > LEGACY_REGISTER_MAX)
        return false;
    return read32(uint8_t(bus), uint8_t(device), uint8_t(function), uint8_t(reg), value);
}

bool PCI_gen::write(unsigned int bus, unsigned int device, unsigned int function,
                    unsigned int reg, uint32_t value)
{
    // The same limit as in read(): the cast below would cut 100h to 00h and the write would hit
    // register 0.
    if (reg > LEGACY_REGISTER_MAX)
        return false;
    return write32(uint8_t(bus), uint8_t(device), uint8_t(function), uint8_t(reg), value);
}

bool PCI_gen::read8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t& value)
{
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return m_os && m_os->read8(bus, device, function, reg, value);
    uint32_t part = 0;
    if (!extReadPart(type, 0, bus, device, function, reg, LEGACY_DWORD_MASK, 1, part))
        return false;
    value = uint8_t(part);
    return true;
}

bool PCI_gen::write8(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint8_t value)
{
    // Built before the write. Both branches hand done() the outcome and the value and return what
    // it gives back; a new exit after the write has to do the same. The last argument is the width
    // in bytes.
    RegisterWriteJournal::Write journaled(*this, false, bus, device, function, reg, 1);
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return journaled.done(m_os && m_os->write8(bus, device, function, reg, value), value);
    return journaled.done(extWritePart(type, 0, bus, device, function, reg, LEGACY_DWORD_MASK, 1, value), value);
}

bool PCI_gen::read16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                     uint16_t& value)
{
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return m_os && m_os->read16(bus, device, function, reg, value);
    uint32_t part = 0;
    if (!extReadPart(type, 0, bus, device, function, reg, LEGACY_DWORD_MASK, 2, part))
        return false;
    value = uint16_t(part);
    return true;
}

bool PCI_gen::write16(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                      uint16_t value)
{
    RegisterWriteJournal::Write journaled(*this, false, bus, device, function, reg, 2);
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return journaled.done(m_os && m_os->write16(bus, device, function, reg, value), value);
    // Width 2 makes this a read and a write of the whole dword, so after a failed read nothing is
    // written and done() gets false.
    return journaled.done(extWritePart(type, 0, bus, device, function, reg, LEGACY_DWORD_MASK, 2, value), value);
}

bool PCI_gen::read32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                     uint32_t& value)
{
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return m_os && m_os->read32(bus, device, function, reg, value);
    // The dword mask applies to the direct route; the operating system's accessor above gets the
    // register unchanged.
    return extRead(type, 0, bus, device, function, reg & LEGACY_DWORD_MASK, value);
}

bool PCI_gen::write32(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg,
                      uint32_t value)
{
    RegisterWriteJournal::Write journaled(*this, false, bus, device, function, reg, 4);
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return journaled.done(m_os && m_os->write32(bus, device, function, reg, value), value);
    // A whole dword is replaced, so no merge with the old contents is needed, unlike in write8()
    // and write16().
    return journaled.done(extWrite(type, 0, bus, device, function, reg & LEGACY_DWORD_MASK, value), value);
}

bool PCI_gen::readExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                       uint16_t reg, uint8_t& value)
{
    const int type = extendedType();
    if (type == OsAccessor)
        return m_os && m_os->readExt8(segment, bus, device, function, reg, value);
    uint32_t part = 0;
    if (!extReadPart(type, segment, bus, device, function, reg, EXTENDED_DWORD_MASK, 1, part))
        return false;
    value = uint8_t(part);
    return true;
}

bool PCI_gen::writeExt8(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint8_t value)
{
    RegisterWriteJournal::Write journaled(*this, true, bus, device, function, reg, 1);
    const int type = extendedType();
    if (type == OsAccessor)
        return journaled.done(m_os && m_os->writeExt8(segment, bus, device, function, reg, value), value);
    const bool written = extWritePart(type, segment, bus, device, function, reg, EXTENDED_DWORD_MASK, 1, value);
    return journaled.done(written, value);
}

bool PCI_gen::readExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint16_t& value)
{
    const int type = extendedType();
    if (type == OsAccessor)
        return m_os && m_os->readExt16(segment, bus, device, function, reg, value);
    uint32_t part = 0;
    if (!extReadPart(type, segment, bus, device, function, reg, EXTENDED_DWORD_MASK, 2, part))
        return false;
    value = uint16_t(part);
    return true;
}

bool PCI_gen::writeExt16(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                         uint16_t reg, uint16_t value)
{
    RegisterWriteJournal::Write journaled(*this, true, bus, device, function, reg, 2);
    const int type = extendedType();
    if (type == OsAccessor)
        return journaled.done(m_os && m_os->writeExt16(segment, bus, device, function, reg, value), value);
    const bool written = extWritePart(type, segment, bus, device, function, reg, EXTENDED_DWORD_MASK, 2, value);
    return journaled.done(written, value);
}

bool PCI_gen::readExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                        uint16_t reg, uint32_t& value)
{
    const int type = extendedType();
    if (type == OsAccessor)
        return m_os && m_os->readExt32(segment, bus, device, function, reg, value);
    // This mask keeps bits [11:2]; the legacy one would cut register 104h down to 04h.
    return extRead(type, segment, bus, device, function, reg & EXTENDED_DWORD_MASK, value);
}

bool PCI_gen::writeExt32(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function,
                         uint16_t reg, uint32_t value)
{
    RegisterWriteJournal::Write journaled(*this, true, bus, device, function, reg, 4);
    const int type = extendedType();
    if (type == OsAccessor)
        return journaled.done(m_os && m_os->writeExt32(segment, bus, device, function, reg, value), value);
    // As in write32(), the dword goes out without being merged with the old contents.
    return journaled.done(extWrite(type, segment, bus, device, function, reg & EXTENDED_DWORD_MASK, value), value);
}

bool PCI_gen::probe(uint8_t bus, uint8_t device, uint8_t function)
{
    // Uses legacyType() too, so a processor device is probed over the route that its legacy reads
    // take.
    const int type = legacyType(bus, device);
    if (type == OsAccessor)
        return m_os && m_os->probe(bus, device, function);
    return extProbe(type, 0, bus, device, function);
}

bool PCI_gen::probeExt(uint8_t segment, uint8_t bus, uint8_t device, uint8_t function)
{
    // Probes over the extended route, so the answer can differ from that of probe().
    const int type = extendedType();
    if (type == OsAccessor)
        return m_os && m_os->probeExt(segment, bus, device, function);
    return extProbe(type, segment, bus, device, function);
}

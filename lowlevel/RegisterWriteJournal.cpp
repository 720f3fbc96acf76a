/*
 * Notes the MSR and PCI register writes made on a thread, with the value each register held
 * before, so that undo can put them back. A Write object brackets one register write: its
 * construction reads the old value, done reports the outcome to the journal, and its destruction
 * ends the bracket. The current journal and the nesting depth are kept per thread, so writes on
 * other threads are not noted. Successful writes become entries for undo, failed ones leave just a
 * name.
 */
#include "lowlevel/RegisterWriteJournal.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint8_t NODE_DEVICE_FIRST = 0x18;
constexpr uint8_t NODE_DEVICE_LAST = 0x1F;

// The journal open on this thread, and how deep the thread is inside noted writes and pauses:
// only a write made at depth 0 is noted.
thread_local RegisterWriteJournal* t_journal = nullptr;
thread_local int t_depth = 0;

uint32_t high(uint64_t value)
{
    return static_cast<uint32_t>(value >> 32);
}

uint32_t low(uint64_t value)
{
    return static_cast<uint32_t>(value);
}

// A width other than 1 or 2 is handled as 4 bytes. The plain calls take an 8-bit register number,
// so registers from 0x100 up need the extended ones.
bool readPci(PCI& pci, bool extended, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, int width,
             uint64_t& value)
{
    bool read = false;
    if (width == 1) {
        uint8_t byte = 0;
        read = extended ? pci.readExt8(0, bus, device, function, reg, byte)
                        : pci.read8(bus, device, function, uint8_t(reg), byte);
        value = byte;
    } else if (width == 2) {
        uint16_t word = 0;
        read = extended ? pci.readExt16(0, bus, device, function, reg, word)
                        : pci.read16(bus, device, function, uint8_t(reg), word);
        value = word;
    } else {
        uint32_t dword = 0;
        read = extended ? pci.readExt32(0, bus, device, function, reg, dword)
                        : pci.read32(bus, device, function, uint8_t(reg), dword);
        value = dword;
    }
    return read;
}

bool writePci(PCI& pci, bool extended, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, int width,
              uint64_t value)
{
    if (width == 1)
        return extended ? pci.writeExt8(0, bus, device, function, reg, uint8_t(value))
                        : pci.write8(bus, device, function, uint8_t(reg), uint8_t(value));
    if (width == 2)
        return extended ? pci.writeExt16(0, bus, device, function, reg, uint16_t(value))
                        : pci.write16(bus, device, function, uint8_t(reg), uint16_t(value));
    return extended ? pci.writeExt32(0, bus, device, function, reg, uint32_t(value))
                    : pci.write32(bus, device, function, uint8_t(reg), uint32_t(value));
}
} // namespace

RegisterWriteJournal::RegisterWriteJournal()
{
    // The journal constructed last on a thread takes over from an earlier one.
    t_journal = this;
}

RegisterWriteJournal::~RegisterWriteJournal()
{
    // A journal that has since been replaced must not close its successor.
    if (t_journal == this)
        t_journal = nullptr;
}

bool RegisterWriteJournal::openOneHasFailedWrite()
{
    return t_journal && !t_journal->m_failed.empty();
}

bool RegisterWriteJournal::changedAny() const
{
    // A write whose earlier value could not be read counts as a change, since nothing shows that
    // it was none.
    for (const Entry& entry : m_entries)
        if (!entry.readBefore || entry.written != entry.before)
            return true;
    return false;
}

std::vector<std::string> RegisterWriteJournal::undo()
{
    // Closed first, so that the writes made while undoing are not noted in the list being walked.
    m_open = false;
    std::vector<std::string> stayed;
    // Newest first, because a register may have several entries: after 1 to 2 and 2 to 3, going
    // backwards writes 2 and then 1, while going forwards would leave it at 2.
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->readBefore && entry->written == entry->before)
            continue;
        // The write back comes before the name search on purpose: an entry is still written back
        // when its register is already listed. A register that could not be read before has no
        // value to restore and is listed at once.
        if ((!entry->readBefore || !writeBack(*entry))
            && std::find(stayed.begin(), stayed.end(), entry->name) == stayed.end())
            stayed.push_back(entry->name);
    }
    m_entries.clear();
    return stayed;
}

bool RegisterWriteJournal::writeBack(const Entry& entry)
{
    if (entry.pci)
        return writePci(*entry.pci, entry.extended, entry.bus, entry.device, entry.function,
                        static_cast<uint16_t>(entry.number), entry.width, entry.before);
    // The accessor is null when it could not be cloned; undo then reports the register as not
    // restored.
    return entry.msr
           && entry.msr->write(entry.number, high(entry.before), low(entry.before), entry.word1, entry.word2, false);
}

// The writer may be a passing copy of the CPU's accessor; the journal keeps one of its own for
// the way back.
MSR* RegisterWriteJournal::accessorFor(MSR& writer, const CPU* cpu)
{
    // Each CPU key, null included, gets one clone that serves all its entries. After a failed
    // clone the slot stays empty, so the next noted write tries again.
    std::unique_ptr<MSR>& own = m_accessors[cpu];
    if (!own) {
        try {
            own.reset(writer.clone());
        } catch (const std::exception&) {
            own.reset();
        }
    }
    return own.get();
}

void RegisterWriteJournal::note(const Write& write, bool written, uint64_t value)
{
    const std::string name = write.name();
    // A register that already held the value keeps what the operation meant, written or not.
    if (!written && write.m_readBefore && write.m_before == value)
        return;
    // A failed write gets no entry to undo, and its name is listed once however often it fails.
    if (!written) {
        bool named = false;
        for (const std::string& failed : m_failed)
            named = named || failed == name;
        if (!named)
            m_failed.push_back(name);
        return;
    }
    Entry entry;
    entry.name = name;
    // The PCI object is borrowed, unlike the MSR accessor, so it must outlive the last undo.
    entry.pci = write.m_pci;
    entry.msr = write.m_msr ? accessorFor(*write.m_msr, write.m_cpu) : nullptr;
    entry.extended = write.m_extended;
    entry.number = write.m_number;
    entry.word1 = write.m_word1;
    entry.word2 = write.m_word2;
    entry.bus = write.m_bus;
    entry.device = write.m_device;
    entry.function = write.m_function;
    entry.width = write.m_width;
    entry.readBefore = write.m_readBefore;
    entry.before = write.m_before;
    // This is the value the caller reports, not one read back from the register.
    entry.written = value;
    m_entries.push_back(entry);
}

// ---------------------------------------------------------------------------------------

RegisterWriteJournal::Write::Write(MSR& accessor, const CPU* cpu, uint32_t msr, uint32_t driverWord1,
                                   uint32_t driverWord2, bool callerPinned)
    : m_msr(&accessor), m_cpu(cpu), m_number(msr), m_word1(driverWord1), m_word2(driverWord2),
      m_callerPinned(callerPinned), m_width(8)
{
    // Comes after the members are set, since the read of the old value uses them.
    open();
}

RegisterWriteJournal::Write::Write(PCI& pci, bool extended, uint8_t bus, uint8_t device, uint8_t function,
                                   uint16_t reg, int width)
    : m_pci(&pci), m_extended(extended), m_number(reg), m_bus(bus), m_device(device), m_function(function),
      m_width(width)
{
    open();
}

RegisterWriteJournal::Write::~Write()
{
    // Only a write that was taken up by a journal has raised the depth.
    if (m_journal)
        --t_depth;
}

// Reads the register as it stands before the write; the read and whatever it writes on the way
// are inside this write.
void RegisterWriteJournal::Write::open()
{
    // Nested and paused writes stay without a journal, so their done merely returns the outcome.
    if (!t_journal || !t_journal->m_open || t_depth != 0)
        return;
    m_journal = t_journal;
    // Raised before the read, because a write made by the accessor during it would otherwise be
    // noted as well.
    ++t_depth;
    if (m_msr) {
        uint32_t hi = 0;
        uint32_t lo = 0;
        m_readBefore = m_msr->read(m_number, hi, lo, m_word1, m_word2, m_callerPinned);
        // For example, hi 1 and lo 2 give 0x100000002.
        m_before = (uint64_t(hi) << 32) | lo;
    } else {
        m_readBefore = readPci(*m_pci, m_extended, m_bus, m_device, m_function, static_cast<uint16_t>(m_number),
                               m_width, m_before);
    }
}

// Returns the outcome unchanged, so a caller can pass it straight on. The journal must still exist
// at this point; if it was closed in the meantime, nothing is noted.
bool RegisterWriteJournal::Write::done(bool written, uint64_t value)
{
    if (m_journal && m_journal->m_open)
        m_journal->note(*this, written, value);
    return written;
}

// The name also serves as the key by which failed and unrestored registers are listed once. On bus
// 0, device 0x1A with function 3 and register 0xA0 becomes "D18F3xA0 of node 2", as 0x1A - 0x18 is
// 2.
std::string RegisterWriteJournal::Write::name() const
{
    char text[64];
    if (m_msr) {
        if (m_cpu)
            std::snprintf(text, sizeof text, "MSR %08X of CPU %d", unsigned(m_number), m_cpu->apicId);
        else
            std::snprintf(text, sizeof text, "MSR %08X", unsigned(m_number));
    } else if (m_bus == 0 && m_device >= NODE_DEVICE_FIRST && m_device <= NODE_DEVICE_LAST) {
        std::snprintf(text, sizeof text, "D18F%ux%X of node %d", unsigned(m_function), unsigned(m_number),
                      m_device - NODE_DEVICE_FIRST);
    } else {
        std::snprintf(text, sizeof text, "PCI %02X:%02X.%u register %X", unsigned(m_bus), unsigned(m_device),
                      unsigned(m_function), unsigned(m_number));
    }
    return text;
}

// ---------------------------------------------------------------------------------------

RegisterWriteJournal::Pause::Pause()
{
    // Counted rather than flagged, so pauses can nest inside each other and inside noted writes. A
    // pause must end on the thread that began it, because the depth is per thread.
    ++t_depth;
}

RegisterWriteJournal::Pause::~Pause()
{
    --t_depth;
}

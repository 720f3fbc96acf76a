#ifndef VANTREL_LOWLEVEL_REGISTERWRITEJOURNAL_H
#define VANTREL_LOWLEVEL_REGISTERWRITEJOURNAL_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CPU;
class MSR;
class PCI;

// What one operation of the calling thread wrote to the registers, so that the operation can be
// taken back as a whole when it fails part way: while a journal is open on a thread, every MSR
// and PCI configuration write that thread makes through the accessors first reads the register,
// and the journal keeps that value, and names every write that failed (but one whose register
// already held the value it was to write: that register holds what the operation meant). A
// write the accessors make inside another (the extended configuration route's own switches) is
// part of that write.
// One journal per thread at a time; it never outlives the accessors the writes went through.
class RegisterWriteJournal
{
public:
    // Opens the journal of the calling thread.
    RegisterWriteJournal();
    // Closes it; what it holds is kept as written.
    ~RegisterWriteJournal();
    RegisterWriteJournal(const RegisterWriteJournal&) = delete;
    RegisterWriteJournal& operator=(const RegisterWriteJournal&) = delete;

    // The registers whose write failed, each named once ("MSR C0010065 of CPU 1",
    // "D18F3xD8 of node 1"), in the order of their first failure.
    const std::vector<std::string>& failedWrites() const { return m_failed; }
    // Whether a journal is open on the calling thread and names a failed write: the operation
    // that opened it will say so, so a part of it need not say it again.
    static bool openOneHasFailedWrite();
    // Whether some write succeeded that changed a register.
    bool changedAny() const;
    // Takes back every write, the last first, each by writing the value read before it (so a
    // register reached through a select, as a banked copy, is put back through the select as
    // it stood), and closes the journal; a write that left its register as it was is passed
    // over. The names of the registers that could not be put back (their value before was not
    // read, or the write back failed), each once.
    std::vector<std::string> undo();

    // The accessors' side: a write about to be made. It is noted in the calling thread's open
    // journal, unless it is made inside another noted write or while none is open.
    class Write
    {
    public:
        Write(MSR& accessor, const CPU* cpu, uint32_t msr, uint32_t driverWord1, uint32_t driverWord2,
              bool callerPinned);
        // width 1, 2 or 4 bytes; extended for the 16-bit register offsets of segment 0.
        Write(PCI& pci, bool extended, uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, int width);
        ~Write();
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;

        // The write's outcome and the value it wrote; returns written.
        bool done(bool written, uint64_t value);

    private:
        friend class RegisterWriteJournal;
        void open();
        std::string name() const;

        RegisterWriteJournal* m_journal = nullptr;
        MSR* m_msr = nullptr;
        PCI* m_pci = nullptr;
        const CPU* m_cpu = nullptr;
        bool m_extended = false;
        uint32_t m_number = 0;
        uint32_t m_word1 = 0;
        uint32_t m_word2 = 0;
        bool m_callerPinned = false;
        uint8_t m_bus = 0;
        uint8_t m_device = 0;
        uint8_t m_function = 0;
        int m_width = 0;
        bool m_readBefore = false;
        uint64_t m_before = 0;
    };

    // Writes made in its scope on this thread are not noted (switches an accessor makes for
    // itself and keeps).
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

private:
    // One write that succeeded.
    struct Entry
    {
        std::string name;
        MSR* msr = nullptr;  // the journal's own accessor of the CPU; null for PCI
        PCI* pci = nullptr;
        bool extended = false;
        uint32_t number = 0;
        uint32_t word1 = 0;
        uint32_t word2 = 0;
        uint8_t bus = 0;
        uint8_t device = 0;
        uint8_t function = 0;
        int width = 0;
        bool readBefore = false;
        uint64_t before = 0;
        uint64_t written = 0;
    };

    void note(const Write& write, bool written, uint64_t value);
    MSR* accessorFor(MSR& writer, const CPU* cpu);
    static bool writeBack(const Entry& entry);

    std::vector<Entry> m_entries;
    std::vector<std::string> m_failed;
    std::map<const CPU*, std::unique_ptr<MSR>> m_accessors;
    bool m_open = true;
};

#endif

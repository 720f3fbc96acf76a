#ifndef VANTREL_TRANSITION_REGISTERBACKUPSTORE_H
#define VANTREL_TRANSITION_REGISTERBACKUPSTORE_H

#include <cstdint>
#include <map>
#include <utility>

class CPU;
class Node;
class SystemAccessor;

// The saved values of a family backup: per CPU its MSRs, per node its conventional and its
// extended northbridge registers, each in the order a restore writes them (CPUs by APIC ID,
// MSRs by number, nodes by id, registers by function, then offset). Only registers whose
// read succeeded are kept, so a restore never writes a value it did not read. Node
// registers live at bus 0, device 18h + node id.
class RegisterBackupStore
{
public:
    // (function, offset) of a northbridge register.
    typedef std::pair<int, int> RegisterKey;

    struct SavedCPU
    {
        const CPU* cpu = nullptr;
        std::map<uint32_t, uint64_t> msrs;
    };
    struct SavedNode
    {
        const Node* node = nullptr;
        std::map<RegisterKey, uint32_t> registers;
        std::map<RegisterKey, uint32_t> extended;
    };

    // Offsets from here on are reached through extended configuration access only.
    static constexpr int FIRST_EXTENDED_OFFSET = 0x100;

    explicit RegisterBackupStore(SystemAccessor* accessor);

    static uint8_t deviceOf(const Node* node);

    // Reads and keeps one register; false (nothing kept) when the read fails.
    bool saveMsr(const CPU* cpu, uint32_t msr);
    bool savePci(const Node* node, int function, int offset);     // PCI::read, PCI map
    bool saveExtended(const Node* node, int function, int offset); // PCI::readExt32, extended map
    // Keeps a value read elsewhere (through PCIAccess) in the node's PCI map.
    void storePci(const Node* node, int function, int offset, uint32_t value);

    // The restores write every saved register even after one failed, log each that failed,
    // and return false when one did.
    // Writes a CPU's saved MSRs in ascending order.
    bool restoreMsrs(const SavedCPU& saved) const;
    // The same for the saved MSRs from first to last only.
    bool restoreMsrs(const SavedCPU& saved, uint32_t first, uint32_t last) const;
    // The saved MSRs numbered first..last of every CPU; false when any was not written.
    bool restoreMsrsOfEveryCPU(uint32_t first, uint32_t last) const;
    // Writes a node's saved extended registers with PCI::writeExt32, in key order.
    bool restoreExtended(const SavedNode& saved) const;
    // Writes a node's PCI map in key order: PCI::write below 100h, PCI::writeExt32 above.
    bool restoreRegisters(const SavedNode& saved) const;
    // The same for the registers below 100h only.
    bool restoreConventionalRegisters(const SavedNode& saved) const;
    // PstateMaxVal (D18F3xDC[10:8]) of every node as saved, the register's other fields as
    // they are now; a node whose D18F3xDC was not saved keeps its field (logged, false).
    bool restorePStateMaxVals() const;

    // "Register C001_0065 of CPU 1 not restored: <why>" on the warning stream.
    static void warnMsrNotRestored(const CPU* cpu, uint32_t msr, const wchar_t* why);
    // "Register D18F3xDC of node 0 not restored: <why>" on the warning stream.
    static void warnPciNotRestored(const Node* node, int function, int offset, const wchar_t* why);

    const std::map<int, SavedCPU>& cpus() const { return m_cpus; }
    const std::map<int, SavedNode>& nodes() const { return m_nodes; }

private:
    SavedNode& nodeEntry(const Node* node);
    bool writeRegister(const Node* node, const RegisterKey& key, uint32_t value) const;

    SystemAccessor* m_accessor;
    std::map<int, SavedCPU> m_cpus;  // by APIC ID
    std::map<int, SavedNode> m_nodes; // by node id
};

#endif

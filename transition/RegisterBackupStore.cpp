/*
 * Reads MSRs and northbridge registers into per-CPU and per-node maps, and later writes the kept
 * values back. The save calls fill m_cpus and m_nodes and must come first, since the restores work
 * only from what those maps hold. Hardware is reached through the SystemAccessor; when it or the
 * access object it returns is null, a save keeps no value and a restore fails each register it
 * would have written. Failures are logged one by one and folded into a single bool, without
 * stopping the remaining writes.
 */
#include "transition/RegisterBackupStore.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/PStateMaxVal.h"

#include <cstdint>
#include <cwchar>

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t PCI_SEGMENT = 0;
const wchar_t* const WRITE_FAILED = L"writing it failed";
} // namespace

RegisterBackupStore::RegisterBackupStore(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

uint8_t RegisterBackupStore::deviceOf(const Node* node)
{
    return node->device();
}

RegisterBackupStore::SavedNode& RegisterBackupStore::nodeEntry(const Node* node)
{
    // Creates the entry on first use, so a node whose reads all failed is still listed in nodes(),
    // with empty maps. restorePStateMaxVals depends on this to report such a node.
    SavedNode& saved = m_nodes[node->id];
    saved.node = node;
    return saved;
}

bool RegisterBackupStore::saveMsr(const CPU* cpu, uint32_t msr)
{
    // The entry is made before the read, so a CPU without a readable MSR stays in cpus() with an
    // empty map, and restoring it succeeds with nothing to write.
    SavedCPU& saved = m_cpus[cpu->apicId];
    saved.cpu = cpu;
    MSR* access = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!access || !access->read(msr, high, low, 0, 0, false))
        return false;
    // High 1h and low 2h are kept as 100000002h; restoreMsrs splits the value into the same
    // halves.
    saved.msrs[msr] = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool RegisterBackupStore::savePci(const Node* node, int function, int offset)
{
    SavedNode& saved = nodeEntry(node);
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    uint32_t value = 0;
    if (!pci || !pci->read(NB_BUS, deviceOf(node), static_cast<unsigned>(function), static_cast<unsigned>(offset), value))
        return false;
    saved.registers[RegisterKey(function, offset)] = value;
    return true;
}

bool RegisterBackupStore::saveExtended(const Node* node, int function, int offset)
{
    SavedNode& saved = nodeEntry(node);
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    uint32_t value = 0;
    if (!pci || !pci->readExt32(PCI_SEGMENT, NB_BUS, deviceOf(node), static_cast<uint8_t>(function),
                                static_cast<uint16_t>(offset), value))
        return false;
    // This map is separate from the one savePci fills: only restoreExtended writes it, and
    // restoreRegisters passes it by.
    saved.extended[RegisterKey(function, offset)] = value;
    return true;
}

void RegisterBackupStore::storePci(const Node* node, int function, int offset, uint32_t value)
{
    // A value already kept under the same key is replaced. An offset such as 1E0h may be stored
    // here too, because writeRegister picks the access method by offset.
    nodeEntry(node).registers[RegisterKey(function, offset)] = value;
}

bool RegisterBackupStore::restoreMsrs(const SavedCPU& saved) const
{
    return restoreMsrs(saved, 0, UINT32_MAX);
}

bool RegisterBackupStore::restoreMsrsOfEveryCPU(uint32_t first, uint32_t last) const
{
    bool restored = true;
    for (const auto& entry : m_cpus)
        restored = restoreMsrs(entry.second, first, last) && restored;
    return restored;
}

bool RegisterBackupStore::restoreMsrs(const SavedCPU& saved, uint32_t first, uint32_t last) const
{
    MSR* access = m_accessor ? m_accessor->msr(saved.cpu) : nullptr;
    bool restored = true;
    for (const auto& reg : saved.msrs) {
        // Both bounds are inclusive: with C001_0064 to C001_0068, a saved C001_0015 is skipped and
        // does not affect the result.
        if (reg.first < first || reg.first > last)
            continue;
        if (!access || !access->write(reg.first, static_cast<uint32_t>(reg.second >> 32),
                                      static_cast<uint32_t>(reg.second), 0, 0, false)) {
            warnMsrNotRestored(saved.cpu, reg.first, WRITE_FAILED);
            restored = false;
        }
    }
    return restored;
}

bool RegisterBackupStore::restoreExtended(const SavedNode& saved) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    bool restored = true;
    for (const auto& reg : saved.extended) {
        if (!pci || !pci->writeExt32(PCI_SEGMENT, NB_BUS, deviceOf(saved.node), static_cast<uint8_t>(reg.first.first),
                                     static_cast<uint16_t>(reg.first.second), reg.second)) {
            warnPciNotRestored(saved.node, reg.first.first, reg.first.second, WRITE_FAILED);
            restored = false;
        }
    }
    return restored;
}

bool RegisterBackupStore::restoreRegisters(const SavedNode& saved) const
{
    bool restored = true;
    for (const auto& reg : saved.registers)
        restored = writeRegister(saved.node, reg.first, reg.second) && restored;
    return restored;
}

bool RegisterBackupStore::restoreConventionalRegisters(const SavedNode& saved) const
{
    bool restored = true;
    // With DCh and 1E0h saved, only DCh is written. The skipped register is neither logged nor
    // counted as a failure, so the caller has to report it.
    for (const auto& reg : saved.registers)
        if (reg.first.second < FIRST_EXTENDED_OFFSET)
            restored = writeRegister(saved.node, reg.first, reg.second) && restored;
    return restored;
}

bool RegisterBackupStore::restorePStateMaxVals() const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    const RegisterKey key(PStateMaxVal::NB_FUNCTION3, PStateMaxVal::D18F3xDC);
    bool restored = true;
    for (const auto& entry : m_nodes) {
        const SavedNode& saved = entry.second;
        const auto value = saved.registers.find(key);
        const wchar_t* failure = nullptr;
        // A missing key means there is no saved field to write, so the node is reported and the
        // loop goes on to the next one.
        if (value == saved.registers.end())
            failure = L"reading D18F3xDC failed at start-up";
        else if (!pci || !PStateMaxVal::write(pci, deviceOf(saved.node),
                                              static_cast<uint8_t>((value->second >> PStateMaxVal::SHIFT) & PStateMaxVal::MASK)))
            failure = L"updating D18F3xDC failed";
        if (failure) {
            logWarn << L"PstateMaxVal of node " << saved.node->id << L" not restored: " << failure << std::flush;
            restored = false;
        }
    }
    return restored;
}

bool RegisterBackupStore::writeRegister(const Node* node, const RegisterKey& key, uint32_t value) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    bool written = false;
    // The boundary belongs to extended access: FCh goes through write, 100h through writeExt32.
    // Without a PCI object neither branch runs and the register is reported as failed.
    if (pci && key.second < FIRST_EXTENDED_OFFSET)
        written = pci->write(NB_BUS, deviceOf(node), static_cast<unsigned>(key.first), static_cast<unsigned>(key.second), value);
    else if (pci)
        written = pci->writeExt32(PCI_SEGMENT, NB_BUS, deviceOf(node), static_cast<uint8_t>(key.first),
                                  static_cast<uint16_t>(key.second), value);
    if (!written)
        warnPciNotRestored(node, key.first, key.second, WRITE_FAILED);
    return written;
}

void RegisterBackupStore::warnMsrNotRestored(const CPU* cpu, uint32_t msr, const wchar_t* why)
{
    wchar_t name[16];
    // C0010065h becomes "C001_0065", nine characters, which fits the buffer with its terminator.
    std::swprintf(name, sizeof name / sizeof name[0], L"%04X_%04X", msr >> 16, msr & 0xFFFFu);
    logWarn << L"Register " << name << L" of CPU " << cpu->apicId << L" not restored: " << why << std::flush;
}

void RegisterBackupStore::warnPciNotRestored(const Node* node, int function, int offset, const wchar_t* why)
{
    wchar_t name[16];
    std::swprintf(name, sizeof name / sizeof name[0], L"D18F%dx%X", function, static_cast<unsigned>(offset));
    logWarn << L"Register " << name << L" of node " << node->id << L" not restored: " << why << std::flush;
}

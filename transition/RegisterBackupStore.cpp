#include "transition/RegisterBackupStore.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t PCI_SEGMENT = 0;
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
    SavedNode& saved = m_nodes[node->id];
    saved.node = node;
    return saved;
}

bool RegisterBackupStore::saveMsr(const CPU* cpu, uint32_t msr)
{
    SavedCPU& saved = m_cpus[cpu->apicId];
    saved.cpu = cpu;
    MSR* access = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!access || !access->read(msr, high, low, 0, 0, false))
        return false;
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
    saved.extended[RegisterKey(function, offset)] = value;
    return true;
}

void RegisterBackupStore::storePci(const Node* node, int function, int offset, uint32_t value)
{
    nodeEntry(node).registers[RegisterKey(function, offset)] = value;
}

void RegisterBackupStore::restoreMsrs(const SavedCPU& saved) const
{
    MSR* access = m_accessor ? m_accessor->msr(saved.cpu) : nullptr;
    if (!access)
        return;
    for (const auto& reg : saved.msrs)
        access->write(reg.first, static_cast<uint32_t>(reg.second >> 32), static_cast<uint32_t>(reg.second), 0, 0, false);
}

void RegisterBackupStore::restoreExtended(const SavedNode& saved) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (!pci)
        return;
    for (const auto& reg : saved.extended)
        pci->writeExt32(PCI_SEGMENT, NB_BUS, deviceOf(saved.node), static_cast<uint8_t>(reg.first.first),
                        static_cast<uint16_t>(reg.first.second), reg.second);
}

void RegisterBackupStore::restoreRegisters(const SavedNode& saved) const
{
    for (const auto& reg : saved.registers)
        writeRegister(saved.node, reg.first, reg.second);
}

void RegisterBackupStore::restoreConventionalRegisters(const SavedNode& saved) const
{
    for (const auto& reg : saved.registers)
        if (reg.first.second < FIRST_EXTENDED_OFFSET)
            writeRegister(saved.node, reg.first, reg.second);
}

void RegisterBackupStore::writeRegister(const Node* node, const RegisterKey& key, uint32_t value) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (!pci)
        return;
    if (key.second < FIRST_EXTENDED_OFFSET)
        pci->write(NB_BUS, deviceOf(node), static_cast<unsigned>(key.first), static_cast<unsigned>(key.second), value);
    else
        pci->writeExt32(PCI_SEGMENT, NB_BUS, deviceOf(node), static_cast<uint8_t>(key.first),
                        static_cast<uint16_t>(key.second), value);
}

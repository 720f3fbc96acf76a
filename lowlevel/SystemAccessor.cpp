/*
 * Builds one Windows accessor of each kind for each CPU of the topology and hands them out by CPU
 * record. The create methods share one template, which walks the topology and stores each new
 * object in that kind's map; the getters only search those maps, so a kind whose create method has
 * not run yields null. The maps own the accessors, and the destructor frees them, while the PCI
 * accessor and the topology are left to their owner.
 */
#include "lowlevel/SystemAccessor.h"

#include "lowlevel/CPUID_win.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/IO_win.h"
#include "lowlevel/MMIO_win.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/Memory_win.h"
#include "lowlevel/WriteBrixFIDVID_win.h"

#include <memory>

namespace {
template <class Accessor>
void deleteAll(std::map<const CPU*, Accessor*>& map)
{
    // Frees the objects first and then empties the map, so no entry is left pointing at a deleted
    // accessor.
    for (auto& entry : map)
        delete entry.second;
    map.clear();
}

template <class Accessor>
Accessor* lookup(const std::map<const CPU*, Accessor*>& map, const CPU* cpu)
{
    // Uses find, which inserts nothing, so an unknown CPU leaves the map as it was and concurrent
    // lookups do not disturb each other.
    const auto found = map.find(cpu);
    return found == map.end() ? nullptr : found->second;
}
}

SystemAccessor::SystemAccessor(CPUTopology* topology, PCI* pci) : m_pci(pci), m_topology(topology)
{
}

SystemAccessor::~SystemAccessor()
{
    deleteAll(m_msr);
    deleteAll(m_cpuid);
    deleteAll(m_io);
    deleteAll(m_memory);
    deleteAll(m_mmio);
    deleteAll(m_writeBrixFIDVID);
}

template <class Accessor, class Made>
void SystemAccessor::fill(std::map<const CPU*, Accessor*>& map)
{
    // Without a topology the map stays empty and later lookups return null.
    if (!m_topology)
        return;
    for (const CPU* cpu : m_topology->cpus()) {
        // An accessor already stored under the CPU stays; a second fill adds nothing.
        if (map.count(cpu))
            continue;
        // The unique_ptr owns the accessor until the map has it: if emplace throws, the accessor
        // is freed, and release comes only after the entry exists.
        std::unique_ptr<Accessor> accessor(new Made(cpu));
        map.emplace(cpu, accessor.get());
        accessor.release();
    }
}

void SystemAccessor::createMemoryAccessors()
{
    fill<Memory, Memory_win>(m_memory);
}

void SystemAccessor::createCPUIDAccessors()
{
    fill<CPUID, CPUID_win>(m_cpuid);
}

void SystemAccessor::createIOAccessors()
{
    fill<IO, IO_win>(m_io);
}

void SystemAccessor::createMSRAccessors()
{
    fill<MSR, MSR_win>(m_msr);
}

void SystemAccessor::createMMIOAccessors()
{
    fill<MMIO, MMIO_win>(m_mmio);
}

void SystemAccessor::createWriteBrixFIDVIDAccessors()
{
    fill<WriteBrixFIDVID, WriteBrixFIDVID_win>(m_writeBrixFIDVID);
}

MSR* SystemAccessor::msr(const CPU* cpu) const
{
    return lookup(m_msr, cpu);
}

CPUID* SystemAccessor::cpuid(const CPU* cpu) const
{
    return lookup(m_cpuid, cpu);
}

IO* SystemAccessor::io(const CPU* cpu) const
{
    return lookup(m_io, cpu);
}

Memory* SystemAccessor::memory(const CPU* cpu) const
{
    return lookup(m_memory, cpu);
}

MMIO* SystemAccessor::mmio(const CPU* cpu) const
{
    return lookup(m_mmio, cpu);
}

WriteBrixFIDVID* SystemAccessor::writeBrixFIDVID(const CPU* cpu) const
{
    return lookup(m_writeBrixFIDVID, cpu);
}

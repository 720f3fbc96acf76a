#ifndef VANTREL_LOWLEVEL_SYSTEMACCESSOR_H
#define VANTREL_LOWLEVEL_SYSTEMACCESSOR_H

#include <map>

class CPUID;
class CPUTopology;
class IO;
class MMIO;
class MSR;
class Memory;
class PCI;
class WriteBrixFIDVID;
class CPU;

// The hub through which everything above the platform layer reaches the hardware: the PCI
// accessor, the topology and one bound accessor of each kind per CPU. Filled once at
// start-up, read-only afterwards and shared by every thread without locks.
class SystemAccessor
{
public:
    // Neither pointer is owned; the topology must outlive this object, since its CPU
    // records are the keys of every map.
    SystemAccessor(CPUTopology* topology, PCI* pci);
    ~SystemAccessor();
    SystemAccessor(const SystemAccessor&) = delete;
    SystemAccessor& operator=(const SystemAccessor&) = delete;

    // Each fills its map with one accessor per CPU, in CPU order. A failing accessor
    // constructor's error leaves the operation; what was stored stays and is freed by
    // the destructor.
    void createMemoryAccessors();
    void createCPUIDAccessors();
    void createIOAccessors();
    void createMSRAccessors();
    void createMMIOAccessors();
    void createWriteBrixFIDVIDAccessors();

    PCI* pci() const { return m_pci; }
    CPUTopology* topology() const { return m_topology; }
    // Replaces the PCI accessor; the previous one is left alone.
    void setPCI(PCI* pci) { m_pci = pci; }

    // The accessor stored under this CPU record (compared by address), or null.
    MSR* msr(const CPU* cpu) const;
    CPUID* cpuid(const CPU* cpu) const;
    IO* io(const CPU* cpu) const;
    Memory* memory(const CPU* cpu) const;
    MMIO* mmio(const CPU* cpu) const;
    WriteBrixFIDVID* writeBrixFIDVID(const CPU* cpu) const;

private:
    template <class Accessor, class Made>
    void fill(std::map<const CPU*, Accessor*>& map);

    PCI* m_pci;
    CPUTopology* m_topology;
    std::map<const CPU*, MSR*> m_msr;
    std::map<const CPU*, CPUID*> m_cpuid;
    std::map<const CPU*, IO*> m_io;
    std::map<const CPU*, Memory*> m_memory;
    std::map<const CPU*, MMIO*> m_mmio;
    std::map<const CPU*, WriteBrixFIDVID*> m_writeBrixFIDVID;
};

#endif

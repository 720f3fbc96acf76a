#ifndef VANTREL_LOWLEVEL_CPUTOPOLOGY_H
#define VANTREL_LOWLEVEL_CPUTOPOLOGY_H

#include <string>
#include <vector>

class CPU;
class ComputeUnit;
class Node;
class Package;

// The system's single picture of its logical processors and how they group into compute
// units, nodes (one northbridge each) and packages. Read-only once built; every thread
// reads it without locks.
//
// Orders callers rely on: CPUs by APIC ID (the first one decides the system's family),
// nodes and packages by id, each node's CPUs by APIC ID, each package's nodes by internal
// node number, compute units in order of creation.
class CPUTopology
{
public:
    typedef std::vector<CPU*> CPUs;
    typedef std::vector<ComputeUnit*> ComputeUnits;
    typedef std::vector<Node*> Nodes;
    typedef std::vector<Package*> Packages;

    // Frees the vectors only; the records belong to the subclass that made them.
    virtual ~CPUTopology();

    // Whether the packages' core counts add up to the operating system's processor count.
    virtual bool isComplete() const;
    // Whether the family groups its cores into compute units (Cadi, Mure).
    virtual bool hasComputeUnits() const;

    CPUs& cpus() { return m_cpus; }
    const CPUs& cpus() const { return m_cpus; }
    ComputeUnits& computeUnits() { return m_computeUnits; }
    const ComputeUnits& computeUnits() const { return m_computeUnits; }
    Nodes& nodes() { return m_nodes; }
    const Nodes& nodes() const { return m_nodes; }
    Packages& packages() { return m_packages; }
    const Packages& packages() const { return m_packages; }

    // The processor indexes (operating-system numbers) that the thread could run on but that
    // did not answer CPUID function 1: without their identity they are left out of every CPU
    // list, and the topology is not complete. In ascending order.
    const std::vector<int>& unidentifiedProcessors() const { return m_unidentified; }
    // The system's processors that the process's affinity mask leaves out: the user's own
    // choice, so they take no part, but the run says so. In ascending order.
    const std::vector<int>& processorsOutsideAffinity() const { return m_outsideAffinity; }
    // "processor number 1" or "processor numbers 1, 5": how messages and logs name them.
    static std::string processorNumbersText(const std::vector<int>& indexes);

    // Whether CPUID reported a hypervisor; the node and package registers are then not
    // trusted and the multi-node families show one node and one package.
    bool hypervisorPresent() const { return m_hypervisorPresent; }

    CPUTopology(const CPUTopology&) = delete;
    CPUTopology& operator=(const CPUTopology&) = delete;

protected:
    CPUTopology();

    CPUs m_cpus;
    ComputeUnits m_computeUnits;
    Nodes m_nodes;
    Packages m_packages;
    std::vector<int> m_unidentified;
    std::vector<int> m_outsideAffinity;
    bool m_complete;
    bool m_hypervisorPresent;
};

#endif

#ifndef VANTREL_LOWLEVEL_CPUTOPOLOGYXVR_H
#define VANTREL_LOWLEVEL_CPUTOPOLOGYXVR_H

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"

#include <cstdint>
#include <memory>

class CPUID;
class MSR;
class PCI;

// The topology of the maker's processors, built once at start-up from CPUID executed on
// every processor, a few northbridge registers and NB_CFG. It owns every record it makes.
class CPUTopologyXVR : public CPUTopology
{
public:
    // Builds the whole topology. Throws CPUTopologyError "CPUTopology : Unknown Family"
    // when the processor running the constructor is of no known family and at least one
    // processor answered; an accessor's "XVR Tools Driver failed to load." or
    // "Out of memory." passes through. Nothing built so far is leaked when it throws.
    CPUTopologyXVR();
    ~CPUTopologyXVR() override;

private:
    // Where one CPU sits, as its family's registers describe it.
    struct Placement {
        int coreId = 0;
        int nodeId = 0;
        int internalNodeNumber = 0;
        int packageId = 0;
    };

    void build();
    void release();
    void probe(int osProcessorCount);
    void place(CPU* cpu, const Placement& placement);
    void sortRecords();
    void buildComputeUnits();
    bool completeFor(int osProcessorCount);

    Placement decode(CPU* cpu) const;
    Placement decodeBrix(CPU* cpu) const;
    Placement decodeMultiNode(CPU* cpu) const;
    Placement decodeSingleNode(CPU* cpu) const;

    Node* nodeWithId(int id) const;
    Package* packageWithId(int id) const;

    std::unique_ptr<CPUID> m_cpuid;
    CPUFeatures::Family m_family;
    int m_revision;
};

#endif

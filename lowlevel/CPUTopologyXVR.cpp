#include "lowlevel/CPUTopologyXVR.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/CPUID_win.h"
#include "lowlevel/CPUTopologyError.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Hypervisor.h"
#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/Package.h"
#include "platform/win32/Win32.h"

#include <algorithm>

namespace {

// A northbridge register: bus 0, device 18h + node, this function and offset.
struct NodeRegister {
    uint8_t function;
    uint8_t offset;
};

constexpr uint8_t NB_BUS = 0;
constexpr int NODE_DEVICE_BASE = 0x18;
constexpr int NODE_DEVICE_LAST = 0x1F;

constexpr NodeRegister D18F0x68 = {0, 0x68};
constexpr uint32_t D18F0x68_WIDE_APIC_ID = 1u << 18;  // 8-bit APIC IDs in the high split

constexpr NodeRegister D18F3xE8 = {3, 0xE8};
constexpr uint32_t D18F3xE8_MULTI_NODE = 1u << 29;    // two nodes per package
constexpr int D18F3xE8_INTERNAL_NODE_SHIFT = 30;      // [31:30] internal node number
constexpr uint32_t D18F3xE8_INTERNAL_NODE_MASK = 0x3u;

constexpr NodeRegister D18F5x80 = {5, 0x80};
constexpr uint32_t D18F5x80_ENABLED_MASK = 0xFFu;     // [7:0] enabled compute units
constexpr int D18F5x80_DUAL_SHIFT = 16;               // [23:16] units with two cores
constexpr uint32_t D18F5x80_DUAL_MASK = 0xFFu;

constexpr uint32_t MSR_C001_001F = 0xC001001Fu;       // NB_CFG
constexpr uint32_t NB_CFG_CORE_ID_LOW = 1u << (54 - 32);  // bit 54, in the high half
constexpr uint32_t NB_CFG_DRIVER_WORD1 = 1;

constexpr int CPUID_Fn0000_0001_EBX_APIC_ID_SHIFT = 24;   // EBX[31:24]
constexpr uint32_t CPUID_Fn8000_0008_ECX_NC_MASK = 0xFFu; // [7:0] cores - 1
constexpr int CPUID_Fn8000_0008_ECX_CORE_BITS_SHIFT = 12; // [15:12] APIC ID core bits
constexpr uint32_t CPUID_Fn8000_0008_ECX_CORE_BITS_MASK = 0xFu;

constexpr int APIC_BITS_NARROW = 4;
constexpr int APIC_BITS_WIDE = 8;
constexpr int MAX_PROCESSORS = 64;

const char* const UNKNOWN_FAMILY = "CPUTopology : Unknown Family";

int lowBits(int count)
{
    return static_cast<int>((1u << count) - 1u);
}

// A failed request reads as zeros, never as an unset value.
CPUIDRegisters query(CPUID& cpuid, uint32_t leaf)
{
    CPUIDRegisters regs{0, 0, 0, 0};
    if (!cpuid.cpuid(leaf, regs, false))
        regs = CPUIDRegisters{0, 0, 0, 0};
    return regs;
}

struct CoreCount {
    int nc;        // cores of the package minus one
    int coreBits;  // APIC ID bits that number the cores
};

CoreCount coreCount(CPUID& cpuid)
{
    const uint32_t ecx = query(cpuid, CPUFeatures::CPUID_Fn8000_0008).ecx;
    return {static_cast<int>(ecx & CPUID_Fn8000_0008_ECX_NC_MASK),
            static_cast<int>((ecx >> CPUID_Fn8000_0008_ECX_CORE_BITS_SHIFT)
                             & CPUID_Fn8000_0008_ECX_CORE_BITS_MASK)};
}

// A register of the node's northbridge; 0 when the read fails or the node has no
// northbridge device (18h-1Fh), so a large node id never aliases another device.
uint32_t readNode(PCI& pci, int node, NodeRegister reg)
{
    const int device = NODE_DEVICE_BASE + node;
    uint32_t value = 0;
    if (node < 0 || device > NODE_DEVICE_LAST
        || !pci.read32(NB_BUS, static_cast<uint8_t>(device), reg.function, reg.offset, value))
        return 0;
    return value;
}

int internalNodeNumber(PCI& pci, int node)
{
    return static_cast<int>((readNode(pci, node, D18F3xE8) >> D18F3xE8_INTERNAL_NODE_SHIFT)
                            & D18F3xE8_INTERNAL_NODE_MASK);
}

// NB_CFG[54], read on whichever processor runs the thread.
bool coreIdLow(MSR& msr)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr.read(MSR_C001_001F, high, low, NB_CFG_DRIVER_WORD1, 0, false))
        return false;
    return (high & NB_CFG_CORE_ID_LOW) != 0;
}

int apicBits(PCI& pci)
{
    return (readNode(pci, 0, D18F0x68) & D18F0x68_WIDE_APIC_ID) ? APIC_BITS_WIDE
                                                                 : APIC_BITS_NARROW;
}

struct Split {
    int coreId;
    int nodeId;
};

// Low split: the core number in the low bits, the node above it. High split: the node in
// the low bits, the core number above it within an APIC ID of apicBits bits.
Split splitApicId(int apicId, int bits, bool low, int apicBitsCount)
{
    if (low)
        return {apicId & lowBits(bits), apicId >> bits};
    bits = std::min(bits, apicBitsCount);
    const int nodeBits = apicBitsCount - bits;
    return {(apicId >> nodeBits) & lowBits(bits), apicId & lowBits(nodeBits)};
}

} // namespace

CPUTopologyXVR::CPUTopologyXVR()
    : m_family(CPUFeatures::UnknownFamily), m_revision(-1)
{
    try {
        build();
    } catch (...) {
        release();
        throw;
    }
}

CPUTopologyXVR::~CPUTopologyXVR()
{
    release();
}

void CPUTopologyXVR::release()
{
    m_cpuid.reset();
    for (CPU* cpu : m_cpus)
        delete cpu;
    for (ComputeUnit* unit : m_computeUnits)
        delete unit;
    for (Node* node : m_nodes)
        delete node;
    for (Package* package : m_packages)
        delete package;
    m_cpus.clear();
    m_computeUnits.clear();
    m_nodes.clear();
    m_packages.clear();
}

void CPUTopologyXVR::build()
{
    m_cpuid.reset(new CPUID_win());
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    const int osProcessorCount = static_cast<int>(info.dwNumberOfProcessors);
    probe(osProcessorCount);

    // Asked of a processor that answered: an unbound request runs wherever the thread does,
    // which may be a processor that cannot say who it is.
    m_cpuid->setTarget(m_cpus.empty() ? nullptr : m_cpus.front());
    const CPUFeatures features(m_cpuid.get());
    m_family = features.family();
    m_revision = features.revision();
    const std::unique_ptr<Hypervisor> hypervisor(detectHypervisor(m_cpuid.get()));
    m_hypervisorPresent = hypervisor->present() != 0;
    m_cpuid->setTarget(nullptr);

    std::stable_sort(m_cpus.begin(), m_cpus.end(), CPU::lessByApicId);
    for (CPU* cpu : m_cpus)
        place(cpu, decode(cpu));
    sortRecords();

    if ((m_family == CPUFeatures::Cadi || m_family == CPUFeatures::Mure) && !m_hypervisorPresent)
        buildComputeUnits();
    m_complete = completeFor(osProcessorCount);
}

// Every processor index up to 63 that the thread can be moved to is a CPU; probing stops
// once as many processors were seen as the operating system reports. A processor the
// thread may run on that does not answer CPUID function 1 has no APIC ID to place it by:
// it is kept aside as unidentified, never dropped without a word; so is a processor of the
// system that the process's affinity mask leaves out.
void CPUTopologyXVR::probe(int osProcessorCount)
{
    const uint64_t reachable = processAffinityMask();
    const uint64_t present = systemAffinityMask();
    for (int index = 0;
         index < MAX_PROCESSORS
         && static_cast<int>(m_cpus.size() + m_unidentified.size()) < osProcessorCount;
         ++index) {
        std::unique_ptr<CPU> cpu(new CPU);
        cpu->processorIndex = index;
        CPUIDRegisters regs{0, 0, 0, 0};
        m_cpuid->setTarget(cpu.get());
        const bool answered = m_cpuid->cpuid(CPUFeatures::CPUID_Fn0000_0001, regs, false);
        m_cpuid->setTarget(nullptr);
        if (!answered) {
            const uint64_t bit = MSRThreadPin::maskOf(*cpu);
            if (reachable & bit)
                m_unidentified.push_back(index);
            else if (present & bit)
                m_outsideAffinity.push_back(index);
            continue;
        }
        cpu->apicId = static_cast<int>(regs.ebx >> CPUID_Fn0000_0001_EBX_APIC_ID_SHIFT);
        m_cpus.push_back(cpu.get());
        cpu.release();
    }
}

CPUTopologyXVR::Placement CPUTopologyXVR::decode(CPU* cpu) const
{
    switch (m_family) {
    case CPUFeatures::Family6: {
        Placement placement;
        placement.nodeId = cpu->apicId;
        placement.packageId = cpu->apicId;
        return placement;
    }
    case CPUFeatures::Brix:
        return decodeBrix(cpu);
    case CPUFeatures::Vesk:
    case CPUFeatures::Cadi:
    case CPUFeatures::Mure:
        return decodeMultiNode(cpu);
    case CPUFeatures::Taly:
    case CPUFeatures::Sorn:
    case CPUFeatures::Pirk:
    case CPUFeatures::Pirk2:
        return decodeSingleNode(cpu);
    default:
        throw CPUTopologyError(UNKNOWN_FAMILY);
    }
}

CPUTopologyXVR::Placement CPUTopologyXVR::decodeBrix(CPU* cpu) const
{
    CPUID_win cpuid(cpu);
    MSR_win msr;
    PCI_win pci;
    const int bits = coreCount(cpuid).nc != 0 ? 1 : 0;
    // Early revisions and virtual machines always number cores in the low bits.
    const bool low = m_revision < 5 || m_hypervisorPresent || coreIdLow(msr);
    const Split split = splitApicId(cpu->apicId, bits, low, low ? 0 : apicBits(pci));
    Placement placement;
    placement.coreId = split.coreId;
    placement.nodeId = split.nodeId;
    placement.packageId = split.nodeId;
    return placement;
}

CPUTopologyXVR::Placement CPUTopologyXVR::decodeMultiNode(CPU* cpu) const
{
    CPUID_win cpuid(cpu);
    MSR_win msr;
    PCI_win pci;
    Placement placement;
    if (m_hypervisorPresent) {
        // A hypervisor's APIC IDs and northbridge registers describe no real package.
        placement.coreId = cpu->apicId;
        return placement;
    }

    const CoreCount cores = coreCount(cpuid);
    const bool low = coreIdLow(msr);
    const Split split = splitApicId(cpu->apicId, cores.coreBits, low, low ? 0 : apicBits(pci));
    placement.coreId = split.coreId;
    placement.nodeId = split.nodeId;
    placement.packageId = split.nodeId;
    if (!(readNode(pci, 0, D18F3xE8) & D18F3xE8_MULTI_NODE))
        return placement;

    // Two nodes per package: the package's first half of cores sits on the node whose
    // internal node number is 0. Package d's nodes are 2d and 2d + 1 (devices 18h + 2d
    // and 18h + 2d + 1); which of them is internal node 0 is read from device 18h + 2d.
    const int package = split.nodeId;
    const int half = std::max(1, (cores.nc + 1) / 2);  // a core count of 0 has one half
    int internal = internalNodeNumber(pci, 2 * package);
    if (placement.coreId >= half)
        internal = internal == 0 ? 1 : 0;
    placement.nodeId = (2 * package) | internal;
    placement.internalNodeNumber = internalNodeNumber(pci, placement.nodeId);
    placement.coreId %= half;
    return placement;
}

CPUTopologyXVR::Placement CPUTopologyXVR::decodeSingleNode(CPU* cpu) const
{
    CPUID_win cpuid(cpu);
    Placement placement;
    placement.coreId = cpu->apicId & lowBits(coreCount(cpuid).coreBits);
    return placement;
}

Node* CPUTopologyXVR::nodeWithId(int id) const
{
    for (Node* node : m_nodes) {
        if (node->id == id)
            return node;
    }
    return nullptr;
}

Package* CPUTopologyXVR::packageWithId(int id) const
{
    for (Package* package : m_packages) {
        if (package->id == id)
            return package;
    }
    return nullptr;
}

// With the high split the CPUs of one node are not adjacent in APIC ID order, so a node
// id recurs; it joins the record already made for it instead of making a second node
// with the same id (which would get its own NB controllers and grid band).
void CPUTopologyXVR::place(CPU* cpu, const Placement& placement)
{
    Node* node = nodeWithId(placement.nodeId);
    if (!node) {
        std::unique_ptr<Node> made(new Node);
        made->id = placement.nodeId;
        made->internalNodeNumber = placement.internalNodeNumber;
        m_nodes.push_back(made.get());
        node = made.release();
    }
    Package* package = packageWithId(placement.packageId);
    if (!package) {
        std::unique_ptr<Package> made(new Package);
        made->id = placement.packageId;
        m_packages.push_back(made.get());
        package = made.release();
    }

    cpu->coreId = placement.coreId;
    cpu->node = node;
    node->cpus.push_back(cpu);
    if (!node->package)
        node->package = package;
    std::vector<Node*>& packageNodes = node->package->nodes;
    if (std::find(packageNodes.begin(), packageNodes.end(), node) == packageNodes.end())
        packageNodes.push_back(node);
}

void CPUTopologyXVR::sortRecords()
{
    std::stable_sort(m_nodes.begin(), m_nodes.end(), Node::lessById);
    std::stable_sort(m_packages.begin(), m_packages.end(), Package::lessById);
    for (Node* node : m_nodes)
        std::stable_sort(node->cpus.begin(), node->cpus.end(), CPU::lessByApicId);
    for (Package* package : m_packages)
        std::stable_sort(package->nodes.begin(), package->nodes.end(),
                         Node::lessByInternalNodeNumber);
}

// F5x80 lists a node's enabled compute units and those with two cores; the units hold the
// node's cores in core-id order, one or two each. A CPU goes to the unit of its own core id,
// so a processor left out of the run (no CPUID answer) leaves a gap, never shifts the pairs
// after it. No unit is made without a CPU, so a mask that claims more cores than the node
// has ends at its last one; a unit keeps its place among the node's enabled units as its
// index.
void CPUTopologyXVR::buildComputeUnits()
{
    PCI_win pci;
    int unitId = 0;
    for (Node* node : m_nodes) {
        std::vector<CPU*> ordered = node->cpus;
        std::stable_sort(ordered.begin(), ordered.end(), [](const CPU* a, const CPU* b) {
            return a->coreId < b->coreId;
        });
        const uint32_t f5x80 = readNode(pci, node->id, D18F5x80);
        const uint32_t enabled = f5x80 & D18F5x80_ENABLED_MASK;
        const uint32_t dual = (f5x80 >> D18F5x80_DUAL_SHIFT) & D18F5x80_DUAL_MASK;
        auto next = ordered.begin();
        int firstCore = 0;
        int index = 0;
        for (int bit = 0; (enabled >> bit) != 0 && next != ordered.end(); ++bit) {
            if (!(enabled & (1u << bit)))
                continue;
            const int endCore = firstCore + ((dual & (1u << bit)) ? 2 : 1);
            std::unique_ptr<ComputeUnit> unit(new ComputeUnit);
            unit->index = index++;
            unit->node = node;
            for (; next != ordered.end() && (*next)->coreId < endCore; ++next) {
                (*next)->computeUnit = unit.get();
                unit->cpus.push_back(*next);
            }
            firstCore = endCore;
            if (unit->cpus.empty())
                continue;
            unit->id = unitId++;
            m_computeUnits.push_back(unit.get());
            node->computeUnits.push_back(unit.release());
        }
    }
}

// Each package reports its core count on its first CPU; the topology is complete when
// they add up to the operating system's processor count and no processor was left out.
bool CPUTopologyXVR::completeFor(int osProcessorCount)
{
    if (!m_unidentified.empty())
        return false;
    int cores = 0;
    for (Package* package : m_packages) {
        if (package->nodes.empty() || package->nodes.front()->cpus.empty())
            return false;
        CPUIDRegisters regs{0, 0, 0, 0};
        m_cpuid->setTarget(package->nodes.front()->cpus.front());
        const bool answered = m_cpuid->cpuid(CPUFeatures::CPUID_Fn8000_0008, regs, false);
        m_cpuid->setTarget(nullptr);
        if (!answered)
            return false;
        cores += static_cast<int>(regs.ecx & CPUID_Fn8000_0008_ECX_NC_MASK) + 1;
    }
    return cores == osProcessorCount;
}

/*
 * Builds simulated machines, lets CPUTopologyXVR read them and compares the topology it finds with
 * an expected line of text. A test describes its machine as a Shape, which profileOf turns into
 * registers and operating system answers, or names a preset. The topology takes no arguments and
 * reads whatever machine is in place, so the ScopedMachine has to be set up, faults included,
 * before the topology is constructed. describe flattens the result into text for the comparison,
 * while expectConsistent checks sort orders and back links that the text does not show.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopologyError.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Leaf-1 signatures (EAX).
constexpr uint32_t FAMILY6 = 0x000006F2u;
constexpr uint32_t BRIX_REV3 = 0x00010F30u;  // extended model 1
constexpr uint32_t BRIX_REV5 = 0x00040F10u;  // extended model 4
// The family is the base family in bits 8 to 11 plus, when that is 0xF, the extended family from
// bit 20 up. Here 0xF + 0x1 gives family 10h; FAMILY6 has base family 6 and adds nothing.
constexpr uint32_t VESK = 0x00100FA0u;
constexpr uint32_t TALY = 0x00200F30u;
constexpr uint32_t SORN = 0x00300F10u;
constexpr uint32_t UNKNOWN = 0x00400F00u;    // family 13h
constexpr uint32_t PIRK = 0x00500F10u;
// Same family as PIRK, 0xF + 0x5 = 14h, but extended model 1 instead of 0. CADI and MURE differ in
// the same way within family 15h.
constexpr uint32_t PIRK2 = 0x00510F00u;
constexpr uint32_t CADI = 0x00600F10u;
constexpr uint32_t MURE = 0x00610F00u;

constexpr uint32_t MSR_NB_CFG = 0xC001001Fu;
// Set, the core number sits in the low bits of the APIC ID and the node above it. Clear, the core
// number takes the top bits and the node the low ones, as in the HighSplit cases below.
constexpr uint64_t NB_CFG_CORE_ID_LOW = 1ull << 54;
constexpr uint32_t F0x68_WIDE_APIC_ID = 1u << 18;
constexpr uint32_t F3xE8_MULTI_NODE = 1u << 29;
constexpr uint32_t LEAF1_ECX_HYPERVISOR = 1u << 31;

// The first character goes into the lowest byte, the order in which CPUID registers hold text:
// "Auth" gives 0x68747541. Exactly four characters are read, so the caller must have that many
// left in its string.
uint32_t word(const char* four)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(four[i]);
    return value;
}

// Puts the node's number within its package above the multi-node flag: 0 gives 0x20000000 and 1
// gives 0x60000000. The cast comes before the shift so that a number of 2 or 3 does not overflow a
// signed int.
uint32_t f3xe8(int internalNodeNumber)
{
    return F3xE8_MULTI_NODE | static_cast<uint32_t>(internalNodeNumber) << 30;
}

// What a machine is made of, as far as the topology is concerned.
struct Shape {
    // The defaults describe one Vesk package with a single node and four cores, and no hypervisor.
    // A case changes just the fields it is about, so altering a default alters the expected text
    // of many cases.
    uint32_t signature = VESK;
    const char* vendor = "AuthenticXVR";
    std::vector<int> apicIds = {0, 1, 2, 3};  // CPU i has processor index i
    int nc = 3;                               // cores per package - 1
    // Number of APIC ID bits set aside for the core. With 4 bits and the low split, APIC ID 17 is
    // core 1 of node 1: 17 & 15 = 1 and 17 >> 4 = 1.
    int coreBits = 2;
    bool coreIdLow = true;
    int nodeCount = 1;
    uint32_t f0x68 = 0;
    std::vector<uint32_t> f3xe8;  // per node, default 0
    std::vector<uint32_t> f5x80;  // per node, default 0
    bool hypervisorBit = false;
    std::string hypervisorSignature;  // 12 characters or empty
    int osProcessorCount = -1;
    uint64_t processMask = 0;
    bool driver = true;
    std::vector<int> refuseLeaf1;  // processor indexes whose CPUID leaf 1 fails
};

// Turns a shape into a profile: the processors go through the JSON reader, then the registers and
// operating system answers are set on the result. Refusals are not part of the profile; a test
// that uses refuseLeaf1 must go through machineOf.
sim::Profile profileOf(const Shape& shape)
{
    QJsonArray cpus;
    for (size_t i = 0; i < shape.apicIds.size(); ++i)
        cpus.append(QJsonObject{{"os", static_cast<int>(i)}, {"apic", shape.apicIds[i]}});
    QJsonObject document{{"name", "topology"}, {"cpus", cpus}, {"nodeCount", shape.nodeCount}};
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    // A non-fatal check, since the ASSERT macros cannot be used in a function that returns a
    // value. After an error the profile is still filled in and returned, and the test is already
    // marked as failed.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    const char* v = shape.vendor;
    // The vendor text runs through EBX, EDX, ECX, so its last four characters go into the third
    // register and its middle four into the fourth. The hypervisor signature further down uses the
    // plain order EBX, ECX, EDX.
    profile.setCpuid(0x0, {1, word(v), word(v + 8), word(v + 4)});
    profile.setCpuid(0x1, {shape.signature, 0, shape.hypervisorBit ? LEAF1_ECX_HYPERVISOR : 0, 0});
    // ECX carries the core count minus one in its low bits and the core bit width from bit 12. The
    // default shape gives 2 << 12 | 3 = 0x2003.
    profile.setCpuid(0x80000008u,
                     {0, 0, static_cast<uint32_t>(shape.coreBits << 12 | shape.nc), 0});
    // An empty signature leaves this leaf unset. The check also keeps word from reading past the
    // end of an empty string.
    if (!shape.hypervisorSignature.empty()) {
        const char* s = shape.hypervisorSignature.c_str();
        profile.setCpuid(0x40000000u, {0x40000001u, word(s), word(s + 4), word(s + 8)});
    }
    profile.setMsr(MSR_NB_CFG, shape.coreIdLow ? NB_CFG_CORE_ID_LOW : 0);
    profile.setNodePciAll(0, 0x00, 0x12001022u);
    profile.setNodePciAll(0, 0x68, shape.f0x68);
    // Zero is set for the nodes at large first and the listed values are written over it
    // afterwards. In the other order the zeros would wipe out the values of the shape. Lists
    // shorter than nodeCount leave the remaining nodes at 0.
    profile.setNodePciAll(3, 0xE8, 0);
    profile.setNodePciAll(5, 0x80, 0);
    for (size_t node = 0; node < shape.f3xe8.size(); ++node)
        profile.setNodePci(static_cast<int>(node), 3, 0xE8, shape.f3xe8[node]);
    for (size_t node = 0; node < shape.f5x80.size(); ++node)
        profile.setNodePci(static_cast<int>(node), 5, 0x80, shape.f5x80[node]);
    profile.os.processorCount = shape.osProcessorCount;
    profile.os.processMask = shape.processMask;
    profile.driverPresent = shape.driver;
    return profile;
}

// The machine of the shape, its refusals in place.
std::unique_ptr<sim::ScopedMachine> machineOf(const Shape& shape)
{
    std::unique_ptr<sim::ScopedMachine> machine(new sim::ScopedMachine(profileOf(shape)));
    // The fault is tied to one processor index and to leaf 1, so the other processors go on
    // identifying themselves.
    for (int cpu : shape.refuseLeaf1)
        (*machine)->addFault(sim::Fault::cpuid(0x1, cpu));
    return machine;
}

// One line per node ("N<id> i<internal node number> P<package>:" and its CPUs as
// <APIC ID>@<processor index>c<core id>[u<compute unit>]), then the packages with their
// nodes, then the flags.
std::string describe(const CPUTopology& topology)
{
    std::ostringstream out;
    for (const Node* node : topology.nodes()) {
        // A node without a package prints P-1 instead of dereferencing a null pointer, so the
        // mistake shows up in the compared text.
        out << "N" << node->id << " i" << node->internalNodeNumber << " P"
            << (node->package ? node->package->id : -1) << ":";
        for (const CPU* cpu : node->cpus) {
            out << " " << cpu->apicId << "@" << cpu->processorIndex << "c" << cpu->coreId;
            if (cpu->computeUnit)
                out << "u" << cpu->computeUnit->id;
        }
        out << " | ";
    }
    for (const Package* package : topology.packages()) {
        out << "P" << package->id << ":";
        for (const Node* node : package->nodes)
            out << " N" << node->id;
        out << " | ";
    }
    out << (topology.isComplete() ? "complete" : "incomplete");
    if (topology.hasComputeUnits())
        out << " units";
    if (topology.hypervisorPresent())
        out << " hypervisor";
    // Printed just when somebody was left out, which keeps the text of ordinary cases short. The
    // numbers are processor indexes, not APIC IDs.
    if (!topology.unidentifiedProcessors().empty()) {
        out << " | left out";
        for (int index : topology.unidentifiedProcessors())
            out << " " << index;
    }
    return out.str();
}

// The orders and links every caller relies on, whatever the machine.
void expectConsistent(const CPUTopology& topology)
{
    const CPUTopology::CPUs& cpus = topology.cpus();
    EXPECT_TRUE(std::is_sorted(cpus.begin(), cpus.end(), CPU::lessByApicId));
    EXPECT_TRUE(std::is_sorted(topology.nodes().begin(), topology.nodes().end(), Node::lessById));
    EXPECT_TRUE(std::is_sorted(topology.packages().begin(), topology.packages().end(),
                               Package::lessById));
    // Sums the processors found through the nodes, to be compared with the topology's own list at
    // the end. A processor that hangs in no node makes the sum fall short.
    size_t cpusInNodes = 0;
    for (const Node* node : topology.nodes()) {
        EXPECT_TRUE(std::is_sorted(node->cpus.begin(), node->cpus.end(), CPU::lessByApicId));
        // Fatal, because the next line dereferences the package. It ends this function but not the
        // calling test.
        ASSERT_NE(nullptr, node->package);
        const std::vector<Node*>& siblings = node->package->nodes;
        EXPECT_EQ(1, std::count(siblings.begin(), siblings.end(), node));
        for (const CPU* cpu : node->cpus)
            EXPECT_EQ(node, cpu->node);
        cpusInNodes += node->cpus.size();
        // A unit's index may run ahead of its position, because a unit whose processors were all
        // left out is not made: indexes 0, 2, 3 stand at positions 0, 1, 2. They must still rise
        // strictly.
        for (size_t i = 0; i < node->computeUnits.size(); ++i) {
            const ComputeUnit* unit = node->computeUnits[i];
            EXPECT_EQ(node, unit->node);
            EXPECT_LE(static_cast<int>(i), unit->index);
            if (i > 0) {
                EXPECT_LT(node->computeUnits[i - 1]->index, unit->index);
            }
            EXPECT_FALSE(unit->cpus.empty());
            for (const CPU* cpu : unit->cpus)
                EXPECT_EQ(unit, cpu->computeUnit);
        }
    }
    EXPECT_EQ(cpus.size(), cpusInNodes);
    // Nodes are ordered here by their number within the package, not by id. That is why a swapped
    // package reads "P1: N3 N2".
    for (const Package* package : topology.packages())
        EXPECT_TRUE(std::is_sorted(package->nodes.begin(), package->nodes.end(),
                                   Node::lessByInternalNodeNumber));
    // Unlike the index within a node, ids run without gaps over the whole machine and equal the
    // position in this list.
    for (size_t i = 0; i < topology.computeUnits().size(); ++i)
        EXPECT_EQ(static_cast<int>(i), topology.computeUnits()[i]->id);
}

// A named change to the default Shape together with the text describe must return. The name also
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct TopologyCase {
    const char* name;
    std::function<void(Shape&)> machine;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const TopologyCase& c)
{
    return out << c.name;
}

class CPUTopologyTable : public ::testing::TestWithParam<TopologyCase> {};

TEST_P(CPUTopologyTable, YieldsTheTopology)
{
    Shape shape;
    GetParam().machine(shape);
    // Held until the end of the test and declared before the topology, so the simulated machine
    // outlives it.
    const std::unique_ptr<sim::ScopedMachine> machine = machineOf(shape);
    CPUTopologyXVR topology;
    EXPECT_EQ(GetParam().expected, describe(topology));
    expectConsistent(topology);
}

// With four core bits, APIC IDs 16 and 17 would belong to node 1. Under a recognised hypervisor
// they stay in node 0 and keep their full APIC ID as core id, hence c16 and c17.
constexpr const char* HYPERVISOR_COLLAPSED =
    "N0 i0 P0: 0@0c0 1@1c1 16@2c16 17@3c17 | P0: N0 | complete hypervisor";

// Leaves nc at 3, so four processors in one package are complete. With the empty signature no
// hypervisor is reported, the IDs split into two packages of two, and the same nc makes the
// topology incomplete.
void underHypervisor(Shape& s, const char* signature)
{
    s.apicIds = {0, 1, 16, 17};
    s.coreBits = 4;
    s.hypervisorBit = true;
    s.hypervisorSignature = signature;
}

INSTANTIATE_TEST_SUITE_P(Machines, CPUTopologyTable, ::testing::Values(
    TopologyCase{"VeskOneNode", [](Shape&) {},
        "N0 i0 P0: 0@0c0 1@1c1 2@2c2 3@3c3 | P0: N0 | complete"},
    TopologyCase{"ForeignVendorStillDecodes", [](Shape& s) { s.vendor = "GenuineOther"; },
        "N0 i0 P0: 0@0c0 1@1c1 2@2c2 3@3c3 | P0: N0 | complete"},
    TopologyCase{"ApicIdsOutOfProcessorOrder", [](Shape& s) { s.apicIds = {3, 2, 1, 0}; },
        "N0 i0 P0: 0@3c0 1@2c1 2@1c2 3@0c3 | P0: N0 | complete"},
    TopologyCase{"AffinityMaskWithHoles", [](Shape& s) {
            s.apicIds = {0, 1, 2, 3, 4, 5};
            s.coreBits = 3;
            // 0x35 is binary 110101. Its four set bits match both osProcessorCount and the default
            // nc of 3, so the holes alone do not make the topology incomplete.
            s.processMask = 0x35;  // processors 0, 2, 4, 5
            s.osProcessorCount = 4;
        },
        "N0 i0 P0: 0@0c0 2@2c2 4@4c4 5@5c5 | P0: N0 | complete"},
    // A processor the thread can run on but that does not tell who it is has no place in
    // the topology; it is named, and the topology is not complete without it.
    TopologyCase{"ProcessorWithoutIdentificationIsNamed", [](Shape& s) { s.refuseLeaf1 = {1}; },
        "N0 i0 P0: 0@0c0 2@2c2 3@3c3 | P0: N0 | incomplete | left out 1"},
    TopologyCase{"FirstAndLastProcessorsWithoutIdentification", [](Shape& s) { s.refuseLeaf1 = {0, 3}; },
        "N0 i0 P0: 1@1c1 2@2c2 | P0: N0 | incomplete | left out 0 3"},
    TopologyCase{"ProcessorOutsideTheMaskIsNoneLeftOut", [](Shape& s) {
            s.apicIds = {0, 1, 2, 3, 4, 5};
            s.coreBits = 3;
            s.processMask = 0x35;  // processors 0, 2, 4, 5
            s.osProcessorCount = 4;
            // Processor 1 refuses as well, but the mask excludes it, so just processor 4 is
            // reported as left out.
            s.refuseLeaf1 = {1, 4};
        },
        "N0 i0 P0: 0@0c0 2@2c2 5@5c5 | P0: N0 | incomplete | left out 4"},
    TopologyCase{"TwoNodesPerPackageWithoutOneIdentification", [](Shape& s) {
            s.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
            s.nodeCount = 4;
            s.f3xe8 = {f3xe8(0), f3xe8(1), f3xe8(1), f3xe8(0)};
            // Node 2 holds processors 6 and 7. Without 6, processor 7 still has core id 1 and does
            // not move up to 0.
            s.refuseLeaf1 = {6};
        },
        "N0 i0 P0: 0@0c0 1@1c1 | N1 i1 P0: 2@2c0 3@3c1 | N2 i1 P1: 7@7c1"
        " | N3 i0 P1: 4@4c0 5@5c1 | P0: N0 N1 | P1: N3 N2 | incomplete | left out 6"},
    TopologyCase{"CoresDoNotAddUp", [](Shape& s) { s.nc = 1; },
        "N0 i0 P0: 0@0c0 1@1c1 2@2c2 3@3c3 | P0: N0 | incomplete"},
    TopologyCase{"VeskLowSplitTwoSockets", [](Shape& s) {
            // Two cores per package with four core bits: 16 >> 4 = 1 puts the second pair in node
            // 1, and nc = 1 matches two cores in each package.
            s.apicIds = {0, 1, 16, 17};
            s.nc = 1;
            s.coreBits = 4;
            s.nodeCount = 2;
        },
        "N0 i0 P0: 0@0c0 1@1c1 | N1 i0 P1: 16@2c0 17@3c1 | P0: N0 | P1: N1 | complete"},
    TopologyCase{"VeskHighSplitWideApicIds", [](Shape& s) {
            // The wide flag makes the APIC ID eight bits long, and two core bits take the top of
            // it. For 65, 65 >> 6 = 1 is the core and the low bits give node 1.
            s.apicIds = {0, 64, 128, 192, 1, 65, 129, 193};
            s.coreIdLow = false;
            s.f0x68 = F0x68_WIDE_APIC_ID;
            s.nodeCount = 2;
        },
        "N0 i0 P0: 0@0c0 64@1c1 128@2c2 192@3c3 | N1 i0 P1: 1@4c0 65@5c1 129@6c2 193@7c3"
        " | P0: N0 | P1: N1 | complete"},
    TopologyCase{"VeskHighSplitNarrowApicIds", [](Shape& s) {
            // Without the wide flag the ID has four bits, one of them for the core: 10 is binary
            // 1010, so core 1 of node 2.
            s.apicIds = {0, 8, 1, 9, 2, 10};
            s.nc = 1;
            s.coreBits = 1;
            s.coreIdLow = false;
            s.nodeCount = 3;
        },
        "N0 i0 P0: 0@0c0 8@1c1 | N1 i0 P1: 1@2c0 9@3c1 | N2 i0 P2: 2@4c0 10@5c1"
        " | P0: N0 | P1: N1 | P2: N2 | complete"},
    TopologyCase{"VeskTwoNodesPerPackageOneSwapped", [](Shape& s) {
            // Two core bits put APIC IDs 4 to 7 in package 1, whose nodes are 2 and 3. Node 3
            // reports internal number 0 and so receives the lower half, 4 and 5, while node 2
            // reports 1 and receives 6 and 7.
            s.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
            s.nodeCount = 4;
            s.f3xe8 = {f3xe8(0), f3xe8(1), f3xe8(1), f3xe8(0)};
        },
        "N0 i0 P0: 0@0c0 1@1c1 | N1 i1 P0: 2@2c0 3@3c1 | N2 i1 P1: 6@6c0 7@7c1"
        " | N3 i0 P1: 4@4c0 5@5c1 | P0: N0 N1 | P1: N3 N2 | complete"},
    TopologyCase{"VeskTwoNodesPerPackageOneCore", [](Shape& s) {
            // APIC ID 16 is package 1, and with two nodes per package its first node is 1 * 2 = 2.
            // Nodes 1 and 3 have no processor and do not appear.
            s.apicIds = {0, 16};
            s.nc = 0;
            s.coreBits = 4;
            s.nodeCount = 4;
            s.f3xe8 = {f3xe8(0), f3xe8(0), f3xe8(0), f3xe8(0)};
        },
        "N0 i0 P0: 0@0c0 | N2 i0 P1: 16@1c0 | P0: N0 | P1: N2 | complete"},
    TopologyCase{"BrixBeforeRevision5IgnoresNbCfg", [](Shape& s) {
            s.signature = BRIX_REV3;
            s.apicIds = {0, 8, 1, 9};
            s.nc = 1;
            // The cleared bit has no effect at this revision, so the low split applies. One bit is
            // taken for the core even though coreBits is 2: 8 >> 1 = 4 gives node 4.
            s.coreIdLow = false;
        },
        "N0 i0 P0: 0@0c0 1@2c1 | N4 i0 P4: 8@1c0 9@3c1 | P0: N0 | P4: N4 | complete"},
    TopologyCase{"BrixFromRevision5HighSplit", [](Shape& s) {
            s.signature = BRIX_REV5;
            s.apicIds = {0, 8, 1, 9};
            s.nc = 1;
            // Here the bit is honoured: of the four ID bits the top one is the core, so 8 is core
            // 1 of node 0 and 1 is core 0 of node 1.
            s.coreIdLow = false;
        },
        "N0 i0 P0: 0@0c0 8@1c1 | N1 i0 P1: 1@2c0 9@3c1 | P0: N0 | P1: N1 | complete"},
    TopologyCase{"BrixFromRevision5LowSplit", [](Shape& s) {
            s.signature = BRIX_REV5;
            s.apicIds = {0, 8, 1, 9};
            s.nc = 1;
        },
        "N0 i0 P0: 0@0c0 1@2c1 | N4 i0 P4: 8@1c0 9@3c1 | P0: N0 | P4: N4 | complete"},
    TopologyCase{"CadiTwoCoresEveryUnit", [](Shape& s) {
            s.signature = CADI;
            s.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
            s.nc = 7;
            s.coreBits = 3;
            // The low half has a bit for each enabled unit, the high half a bit for each unit with
            // two cores. Four bits in both halves make four pairs.
            s.f5x80 = {0x000F000Fu};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 2@2c2u1 3@3c3u1 4@4c4u2 5@5c5u2 6@6c6u3 7@7c7u3"
        " | P0: N0 | complete units"},
    TopologyCase{"CadiSingleCoreUnits", [](Shape& s) {
            s.signature = CADI;
            s.apicIds = {0, 1, 2, 3, 4, 5};
            s.nc = 5;
            s.coreBits = 3;
            // High half 5 is binary 0101: units 0 and 2 have two cores, units 1 and 3 have one.
            // That makes 2 + 1 + 2 + 1 = 6 cores, the number given by nc = 5.
            s.f5x80 = {0x0005000Fu};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 2@2c2u1 3@3c3u2 4@4c4u2 5@5c5u3 | P0: N0 | complete units"},
    TopologyCase{"CadiMaskClaimsMoreCoresThanExist", [](Shape& s) {
            s.signature = CADI;
            // The mask speaks of eight pairs, but four processors fill just the first two. Units
            // without a processor are not made.
            s.f5x80 = {0x00FF00FFu};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 2@2c2u1 3@3c3u1 | P0: N0 | complete units"},
    TopologyCase{"CadiUnitsFollowCoreIds", [](Shape& s) {
            s.signature = CADI;
            // Pairing goes by core id, not by processor index: cores 0 and 1 are processors 3 and
            // 2, and they form unit 0.
            s.apicIds = {3, 2, 1, 0};
            s.f5x80 = {0x00030003u};
        },
        "N0 i0 P0: 0@3c0u0 1@2c1u0 2@1c2u1 3@0c3u1 | P0: N0 | complete units"},
    // A processor left out of the run leaves its place in its unit empty: the pairs after it
    // stay as the hardware has them.
    TopologyCase{"CadiProcessorLeftOutInTheMiddle", [](Shape& s) {
            s.signature = CADI;
            s.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
            s.nc = 7;
            s.coreBits = 3;
            s.f5x80 = {0x000F000Fu};
            s.refuseLeaf1 = {3};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 2@2c2u1 4@4c4u2 5@5c5u2 6@6c6u3 7@7c7u3"
        " | P0: N0 | incomplete units | left out 3"},
    TopologyCase{"CadiWholeUnitLeftOut", [](Shape& s) {
            s.signature = CADI;
            s.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
            s.nc = 7;
            s.coreBits = 3;
            s.f5x80 = {0x000F000Fu};
            // Both cores of the second unit are gone, so that unit is not made and the ids close
            // up: cores 4 and 5 print as u1. The index within the node keeps the gap, which a
            // separate test below checks.
            s.refuseLeaf1 = {2, 3};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 4@4c4u1 5@5c5u1 6@6c6u2 7@7c7u2 | P0: N0 | incomplete units | left out 2 3"},
    TopologyCase{"MureProcessorLeftOutOfAUnit", [](Shape& s) {
            s.signature = MURE;
            s.f5x80 = {0x00030003u};
            s.refuseLeaf1 = {1};
        },
        "N0 i0 P0: 0@0c0u0 2@2c2u1 3@3c3u1 | P0: N0 | incomplete units | left out 1"},
    TopologyCase{"CadiTwoNodesNumberUnitsAcrossTheMachine", [](Shape& s) {
            s.signature = CADI;
            s.apicIds = {0, 1, 16, 17};
            s.nc = 1;
            s.coreBits = 4;
            s.nodeCount = 2;
            // Node 0 has one pair, node 1 two single-core units. Ids continue from node to node,
            // so node 1 starts at u1.
            s.f5x80 = {0x00010001u, 0x00000003u};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 | N1 i0 P1: 16@2c0u1 17@3c1u2 | P0: N0 | P1: N1"
        " | complete units"},
    TopologyCase{"MureTwoUnits", [](Shape& s) {
            s.signature = MURE;
            s.f5x80 = {0x00030003u};
        },
        "N0 i0 P0: 0@0c0u0 1@1c1u0 2@2c2u1 3@3c3u1 | P0: N0 | complete units"},
    TopologyCase{"Taly", [](Shape& s) {
            s.signature = TALY;
            s.apicIds = {0, 1};
            s.nc = 1;
            s.coreBits = 1;
        },
        "N0 i0 P0: 0@0c0 1@1c1 | P0: N0 | complete"},
    TopologyCase{"SornIgnoresNodeBits", [](Shape& s) {
            s.signature = SORN;
            // Two core bits reduce 16 and 17 to core ids 0 and 1, yet the processors stay in node
            // 0. Core ids therefore repeat within this node.
            s.apicIds = {0, 1, 16, 17};
            s.nodeCount = 2;
        },
        "N0 i0 P0: 0@0c0 1@1c1 16@2c0 17@3c1 | P0: N0 | complete"},
    TopologyCase{"Pirk", [](Shape& s) {
            s.signature = PIRK;
            s.apicIds = {0, 1};
            s.nc = 1;
            s.coreBits = 1;
        },
        "N0 i0 P0: 0@0c0 1@1c1 | P0: N0 | complete"},
    TopologyCase{"Pirk2", [](Shape& s) {
            s.signature = PIRK2;
            s.apicIds = {0, 1};
            s.nc = 1;
            s.coreBits = 1;
        },
        "N0 i0 P0: 0@0c0 1@1c1 | P0: N0 | complete"},
    TopologyCase{"Family6OneNodePerApicId", [](Shape& s) {
            s.signature = FAMILY6;
            s.vendor = "GenuineOther";
            // The APIC ID itself serves as node and package id, so 2 gives N2 and P2 with no node
            // 1 between them.
            s.apicIds = {0, 2};
            s.nc = 0;
        },
        "N0 i0 P0: 0@0c0 | N2 i0 P2: 2@1c0 | P0: N0 | P2: N2 | complete"},
    TopologyCase{"VeskUnderXen", [](Shape& s) { underHypervisor(s, "XenVMMXenVMM"); },
        HYPERVISOR_COLLAPSED},
    TopologyCase{"VeskUnderVmWare", [](Shape& s) { underHypervisor(s, "VMwareVMware"); },
        HYPERVISOR_COLLAPSED},
    TopologyCase{"VeskUnderMicrosoft", [](Shape& s) { underHypervisor(s, "Microsoft Hv"); },
        HYPERVISOR_COLLAPSED},
    TopologyCase{"VeskUnderUnknownHypervisor", [](Shape& s) { underHypervisor(s, "UnknownHyper"); },
        HYPERVISOR_COLLAPSED},
    TopologyCase{"HypervisorBitWithEmptySignature", [](Shape& s) { underHypervisor(s, ""); },
        "N0 i0 P0: 0@0c0 1@1c1 | N1 i0 P1: 16@2c0 17@3c1 | P0: N0 | P1: N1 | incomplete"},
    TopologyCase{"CadiUnderHypervisorHasNoUnits", [](Shape& s) {
            underHypervisor(s, "XenVMMXenVMM");
            s.signature = CADI;
            // The register describes two pairs, yet the expected text has no units: under a
            // hypervisor it must not be used.
            s.f5x80 = {0x00030003u};
        },
        HYPERVISOR_COLLAPSED},
    TopologyCase{"BrixUnderHypervisorUsesLowSplit", [](Shape& s) {
            underHypervisor(s, "XenVMMXenVMM");
            s.signature = BRIX_REV5;
            // The cleared bit would ask for the high split, but the low one is expected: 16 >> 1 =
            // 8 gives node 8. Two processors per package do not match nc = 3, hence incomplete.
            s.coreIdLow = false;
        },
        "N0 i0 P0: 0@0c0 1@1c1 | N8 i0 P8: 16@2c0 17@3c1 | P0: N0 | P8: N8"
        " | incomplete hypervisor"}),
    [](const ::testing::TestParamInfo<TopologyCase>& info) { return std::string(info.param.name); });

// 4 packages of 16 cores, two nodes of 8 each: node 2d holds APIC IDs 16d to 16d + 7,
// node 2d + 1 the next eight, both renumbered from 0.
std::string vesk64()
{
    std::ostringstream out;
    for (int node = 0; node < 8; ++node) {
        // For node 3 this prints "N3 i1 P1:", and its core 2 follows as 26@26c2, since 3 * 8 + 2 =
        // 26.
        out << "N" << node << " i" << node % 2 << " P" << node / 2 << ":";
        for (int core = 0; core < 8; ++core)
            out << " " << node * 8 + core << "@" << node * 8 + core << "c" << core;
        out << " | ";
    }
    for (int package = 0; package < 4; ++package)
        out << "P" << package << ": N" << 2 * package << " N" << 2 * package + 1 << " | ";
    return out.str() + "complete";
}

const char* const VESK_PRESET = "N0 i0 P0: 0@0c0 1@1c1 2@2c2 3@3c3 | P0: N0 | complete";
const char* const VESK_HYPERVISOR = "N0 i0 P0: 0@0c0 1@1c1 2@2c2 3@3c3 | P0: N0 | complete hypervisor";

TEST(CPUTopology, Presets)
{
    const struct { const char* preset; std::string expected; } presets[] = {
        {"vesk", VESK_PRESET},
        {"foreign", VESK_PRESET},
        {"vesk-2node",
         "N0 i0 P0: 0@0c0 1@1c1 2@2c2 3@3c3 4@4c4 5@5c5"
         " | N1 i1 P0: 6@6c0 7@7c1 8@8c2 9@9c3 10@10c4 11@11c5"
         " | N2 i1 P1: 22@18c0 23@19c1 24@20c2 25@21c3 26@22c4 27@23c5"
         " | N3 i0 P1: 16@12c0 17@13c1 18@14c2 19@15c3 20@16c4 21@17c5"
         " | P0: N0 N1 | P1: N3 N2 | complete"},
        {"vesk-64", vesk64()},
        {"vesk-xen", VESK_HYPERVISOR},
        {"vesk-vmware", VESK_HYPERVISOR},
        {"vesk-microsoft", VESK_HYPERVISOR},
        {"family6",
         "N0 i0 P0: 0@0c0 | N1 i0 P1: 1@1c0 | N2 i0 P2: 2@2c0 | N3 i0 P3: 3@3c0"
         " | P0: N0 | P1: N1 | P2: N2 | P3: N3 | incomplete"},
    };
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.preset);
        // Created anew on each pass and destroyed at its end, after the topology, so one preset's
        // machine is gone before the next is set up.
        sim::ScopedMachine machine(QString(preset.preset));
        CPUTopologyXVR topology;
        EXPECT_EQ(preset.expected, describe(topology));
        expectConsistent(topology);
    }
}

TEST(CPUTopology, UnknownPresetIsRefused)
{
    // Stands outside the check, so an unknown name must not throw here; the error has to come from
    // constructing the topology.
    sim::ScopedMachine machine(QString("unknown"));
    EXPECT_THROW(CPUTopologyXVR(), CPUTopologyError);
}

TEST(CPUTopology, UnknownFamilyIsRefused)
{
    Shape shape;
    shape.signature = UNKNOWN;
    sim::ScopedMachine machine(profileOf(shape));
    try {
        CPUTopologyXVR topology;
        FAIL() << "built a topology for an unknown family";
    } catch (const CPUTopologyError& error) {
        EXPECT_STREQ("CPUTopology : Unknown Family", error.what());
    }
}

TEST(CPUTopology, MissingDriverPassesTheAccessorErrorThrough)
{
    Shape shape;
    shape.driver = false;
    sim::ScopedMachine machine(profileOf(shape));
    // The handler for CPUTopologyError comes first so that such an error is told apart from
    // another std::runtime_error. The accessor's own message must arrive unchanged.
    try {
        CPUTopologyXVR topology;
        FAIL() << "built a Vesk topology without the tools driver";
    } catch (const CPUTopologyError&) {
        FAIL() << "the accessor's error was replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("XVR Tools Driver failed to load.", error.what());
    }
}

TEST(CPUTopology, SingleNodeFamiliesNeedNoDriver)
{
    Shape shape;
    shape.signature = TALY;
    // Four processors are still found, although the same setting stops a Vesk topology from being
    // built.
    shape.driver = false;
    sim::ScopedMachine machine(profileOf(shape));
    CPUTopologyXVR topology;
    EXPECT_EQ(4u, topology.cpus().size());
}

TEST(CPUTopology, RecordsAtMost64Processors)
{
    Shape shape;
    shape.apicIds.clear();
    for (int i = 0; i < 64; ++i)
        shape.apicIds.push_back(i);
    shape.nc = 63;
    shape.coreBits = 6;
    // More than the 64 processors described. Since nc = 63 agrees with 64 cores, it is the
    // shortfall against this count that must make the topology incomplete.
    shape.osProcessorCount = 72;
    sim::ScopedMachine machine(profileOf(shape));
    CPUTopologyXVR topology;
    EXPECT_EQ(64u, topology.cpus().size());
    EXPECT_EQ(63, topology.cpus().back()->processorIndex);
    EXPECT_FALSE(topology.isComplete());
}

TEST(CPUTopology, StopsProbingOnceTheReportedCountIsFound)
{
    Shape shape;
    shape.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
    shape.coreBits = 3;
    // Eight processors exist but four are reported, so probing ends at index 3 and processors 4 to
    // 7 are not recorded.
    shape.osProcessorCount = 4;
    sim::ScopedMachine machine(profileOf(shape));
    CPUTopologyXVR topology;
    ASSERT_EQ(4u, topology.cpus().size());
    EXPECT_EQ(3, topology.cpus().back()->processorIndex);
}

// A unit all of whose processors were left out is not made; the units after it keep their
// index within the node, which the CPU tree shows.
TEST(CPUTopology, UnitsAfterOneLeftOutWholeKeepTheirIndex)
{
    Shape shape;
    shape.signature = CADI;
    shape.apicIds = {0, 1, 2, 3, 4, 5, 6, 7};
    shape.nc = 7;
    shape.coreBits = 3;
    shape.f5x80 = {0x000F000Fu};
    shape.refuseLeaf1 = {2, 3};
    const std::unique_ptr<sim::ScopedMachine> machine = machineOf(shape);
    CPUTopologyXVR topology;
    ASSERT_EQ(1u, topology.nodes().size());
    std::vector<int> indexes;
    for (const ComputeUnit* unit : topology.nodes().front()->computeUnits)
        indexes.push_back(unit->index);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<int>{0, 2, 3}), indexes);
}

TEST(CPUTopology, HasComputeUnitsOnlyForCadiAndMure)
{
    const struct { uint32_t signature; bool units; } families[] = {
        {BRIX_REV5, false}, {VESK, false}, {TALY, false}, {SORN, false},
        {PIRK, false}, {PIRK2, false}, {CADI, true}, {MURE, true}};
    for (const auto& family : families) {
        Shape shape;
        shape.signature = family.signature;
        // Set for the families without units too, so that a false result comes from the family and
        // not from an empty register.
        shape.f5x80 = {0x00030003u};
        sim::ScopedMachine machine(profileOf(shape));
        CPUTopologyXVR topology;
        EXPECT_EQ(family.units, topology.hasComputeUnits()) << std::hex << family.signature;
    }
}

} // namespace

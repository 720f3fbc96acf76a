/*
 * Runs the CPU information tree on a simulated machine for each processor family and compares its
 * rows and cell texts with the expected ones. A test edits a machine profile, builds the machine
 * and its P-state tables from it, lets the family registry make the tree's controller, and reads
 * the QTreeWidget back. The order is fixed: tables read registers when they are made and
 * controllers use the tables, so edits and faults act differently depending on where they are put
 * in. Other tests count register accesses in the machine's trace or capture the log lines of a
 * controller's construction. The effective frequency registry is process-wide and is reset between
 * machines.
 */
#include "app/Appender.h"
#include "app/FamilyFactory.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "features/HTC_Cadi.h"
#include "features/HTC_Sorn.h"
#include "highlevel/ui/sysinfo/CPUInfoController.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerBrix.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerCadi.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerMure.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerPirk.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerSorn.h"
#include "highlevel/ui/sysinfo/CPUInfoControllerTaly.h"
#include "highlevel/ui/sysinfo/CPUInfoFactoryParam.h"
#include "highlevel/ui/sysinfo/SystemInfoController.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/Node.h"
#include "tests/highlevel/ui/sysinfo/CPUInfoTreeTestSupport.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"
#include "transition/SystemTransitioner.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <vector>

// Has to be in the global namespace, where QString lives, for GoogleTest's argument-dependent
// lookup to find it. Without it a failure would print the string as a container of QChar.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Joins the labels with a bar, so a failed layout check prints as one line such as {Node 0|Node
// 1}.
static void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{' << texts.join("|").toStdString() << '}';
}

namespace {

using namespace cpuinfotest;

constexpr uint32_t MSR_MPERF = 0xE7;
constexpr uint32_t MSR_APERF = 0xE8;
constexpr uint32_t MSR_C001_0042 = 0xC0010042;
constexpr uint32_t MSR_C001_0061 = 0xC0010061;
constexpr uint32_t MSR_C001_0071 = 0xC0010071;
constexpr uint32_t CPUID_POWER_MANAGEMENT = 6;
constexpr uint32_t CPUID_EFFECTIVE_FREQUENCY_BIT = 1u << 0;
constexpr int F3 = 3;
constexpr uint16_t D18F3x64 = 0x64;
constexpr uint16_t D18F3x68 = 0x68;
constexpr uint16_t D18F3xA4 = 0xA4;
constexpr uint16_t D18F3x138 = 0x138;
constexpr uint16_t D18F3xD4 = 0xD4;
constexpr uint16_t D18F3xDC = 0xDC;
constexpr uint16_t D18F3xE8 = 0xE8;

// These row lists are built in order of appearance, and later ones start from earlier ones, so a
// list must stay below those it uses. QStringList(X) makes a copy to append to, as the lists
// themselves are const.
const QStringList IDENTIFICATION = {"Family.Model.Stepping", "BrandID", "BrandID Ext"};
const QStringList TABLE_ROWS = {"Max Frequency", "Max Voltage", "Startup PState",
                                "PState Max Value", "Current PState Limit"};
const QStringList TALY_NODE_ROWS = {"Current Temp",   "STC Temp Limit",   "STC PState Limit",
                                    "HTC Temp Limit", "HTC PState Limit", "Nb PState Max Value"};
// Unlike Taly's node rows, this list has no "STC Temp Limit". Sorn's list adds the local HTC limit
// at its end.
const QStringList CADI_THERMAL_ROWS = {"Current Temp", "STC PState Limit", "HTC Temp Limit",
                                       "HTC PState Limit"};
const QStringList SORN_THERMAL_ROWS = QStringList(CADI_THERMAL_ROWS) << "LHTC PState Limit";
// Brix shows a startup frequency and voltage where the other families show rows about P-states.
const QStringList BRIX_CORE_ROWS = QStringList(IDENTIFICATION)
                                   << "Max Frequency" << "Max Voltage" << "Startup Frequency"
                                   << "Startup Voltage";
const QStringList TALY_CORE_ROWS = QStringList(IDENTIFICATION) << TABLE_ROWS;
const QStringList SAMPLED_CORE_ROWS = QStringList(TALY_CORE_ROWS) << "Effective Frequency";

QStringList cores(int count)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << QString("Core %1").arg(i);
    return labels;
}

// Every preset change a case needs, as profile edits.
typedef std::function<void(sim::Profile&)> Edit;

// Stands in for "no change", since calling an empty std::function would throw.
void noEdit(sim::Profile&) {}

// Meters on a preset that has none: APERF and MPERF, and CPUID 6 ECX[0].
void addMeters(sim::Profile& profile)
{
    profile.setMsr(MSR_MPERF, 0);
    profile.setMsr(MSR_APERF, 0);
    // Starts from CPU 0's leaf and adds one bit, so the rest of the leaf stays as the preset has
    // it.
    sim::CpuidLeaf leaf = profile.cpu(0)->cpuid[CPUID_POWER_MANAGEMENT];
    leaf.ecx |= CPUID_EFFECTIVE_FREQUENCY_BIT;
    profile.setCpuid(CPUID_POWER_MANAGEMENT, leaf);
}

// Takes away both counters and the CPUID bit that announces them, so software that trusts either
// sign finds no meters.
void removeMeters(sim::Profile& profile)
{
    profile.removeMsr(MSR_MPERF);
    profile.removeMsr(MSR_APERF);
    profile.setCpuid(CPUID_POWER_MANAGEMENT, sim::CpuidLeaf());
}

void setBrandId(sim::Profile& profile, uint32_t brandId)
{
    // Edited CPU by CPU because leaf 1 also carries the initial APIC id in EBX[31:24], which
    // differs between CPUs; one leaf copied to them all would make them look the same. Only
    // EBX[7:0] is replaced, and brandId is not masked, so it must fit in eight bits.
    for (sim::CpuProfile& cpu : profile.cpus) {
        sim::CpuidLeaf leaf = cpu.cpuid[1];
        leaf.ebx = (leaf.ebx & ~0xFFu) | brandId;
        cpu.cpuid[1] = leaf;
    }
}

// A second simulated node (device 19h) with the first one's registers; the topology gets its
// second node from addSecondNode.
sim::Profile twoSimulatedNodes(const char* preset)
{
    // The number of CPUs stays the same and is shared out between the nodes: Sorn's four cores
    // become two per node in the layout test.
    return UiTestMachine::presetWith(preset, QJsonObject{{"nodeCount", 2}});
}

// Holds the chain from machine to tables to controller, with the controller writing into a tree
// that the fixture owns. Each link keeps pointers to the ones before it, so they are always
// released from the controller backwards.
class CPUInfoFamilies : public ::testing::Test
{
protected:
    void SetUp() override { CPUEffectiveFrequencyRegistry::resetForTests(); }
    void TearDown() override
    {
        controller.reset();
        transitioner.reset();
        machine.reset();
        CPUEffectiveFrequencyRegistry::resetForTests();
    }

    // The machine, its tables and the family's tree as the window makes it, through the
    // registry. A second topology node is added after the tables are built (they belong to
    // CPUs, and the node tables of the families without one would miss it).
    void build(const sim::Profile& profile, bool secondNode = false,
               SecondNode where = SamePackage)
    {
        prepare(profile);
        if (secondNode)
            addSecondNode(machine->topology(), where);
        makeController();
    }

    // Stops short of the controller, so that a test can change something between the tables and
    // the tree: add a topology node, remove a table, or start capturing the log.
    void prepare(const sim::Profile& profile)
    {
        controller.reset();
        // The tree outlives its controllers, so the old rows must be removed before the next one
        // adds its own.
        tree.clear();
        transitioner.reset();
        machine.reset();
        CPUEffectiveFrequencyRegistry::resetForTests();
        machine.reset(new UiTestMachine(profile));
        transitioner.reset(new SystemTransitioner(&machine->accessor(), CorePStateTable::Msr));
    }

    // Goes through the registry as the program does, so the processor signature of the simulated
    // machine decides the class.
    void makeController()
    {
        CPUInfoFactoryParam param = {&machine->accessor(), transitioner.get(), &tree};
        controller.reset(FamilyFactory<CPUInfoController, CPUInfoFactoryParam>::createForSystem(
            machine->accessor(), param));
        ASSERT_TRUE(controller);
    }

    // Each sample of the effective frequency needs a read of APERF, so these reads, added up over
    // the CPUs, stand for the number of samples.
    int aperfReads()
    {
        int reads = 0;
        for (const sim::TraceEntry& entry : machine->machine().trace())
            if (entry.space == sim::Space::Msr && entry.reg == MSR_APERF && !entry.write)
                ++reads;
        return reads;
    }

    QTreeWidget tree;
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<SystemTransitioner> transitioner;
    std::unique_ptr<CPUInfoController> controller;
};

TEST_F(CPUInfoFamilies, RegistryMakesEachFamilysController)
{
    const struct {
        const char* preset;
        // A reference, because type_info can't be copied.
        const std::type_info& type;
    } cases[] = {
        {"taly", typeid(CPUInfoControllerTaly)}, {"brix", typeid(CPUInfoControllerBrix)},
        {"sorn", typeid(CPUInfoControllerSorn)}, {"pirk", typeid(CPUInfoControllerPirk)},
        {"cadi", typeid(CPUInfoControllerCadi)}, {"mure", typeid(CPUInfoControllerMure)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        build(sim::Profile::preset(c.preset));
        // typeid compares the exact dynamic type. A dynamic_cast would also accept a class derived
        // from the expected one, and so miss a wrong choice among related controllers.
        EXPECT_TRUE(typeid(*controller) == c.type);
    }

    // No controller is registered for this preset, and the factory answers with null. build()
    // can't be used here, because makeController() asserts that it got one.
    UiTestMachine pirk2("pirk2");
    SystemTransitioner tables(&pirk2.accessor(), CorePStateTable::Msr);
    CPUInfoFactoryParam param = {&pirk2.accessor(), &tables, &tree};
    std::unique_ptr<CPUInfoController> none(
        FamilyFactory<CPUInfoController, CPUInfoFactoryParam>::createForSystem(pirk2.accessor(),
                                                                               param));
    EXPECT_FALSE(none);
}

// Describes one expected tree level by level. An empty packageRows means that the top-level items
// are the nodes themselves.
struct LayoutCase {
    const char* name;
    sim::Profile profile;
    bool secondNode;
    SecondNode where;
    QStringList topLevel;
    QStringList packageRows;  // children of each "Package %i": thermal rows, then its nodes
    QStringList nodeRows;     // children of each node item
    QStringList coreRows;
};

// Taly and Brix keep their nodes at the top level even when two share a package. The other four
// families put such nodes under "Package 0", move the thermal rows up to it, and leave just
// "PState Max Value" and the cores below each node. The third Sorn case shows that two separate
// packages give plain nodes again, each with its own thermal rows.
TEST_F(CPUInfoFamilies, LayoutOfEveryFamily)
{
    const QStringList sornPackage = QStringList(SORN_THERMAL_ROWS) << "Node 0" << "Node 1";
    const QStringList cadiPackage = QStringList(CADI_THERMAL_ROWS) << "Node 0" << "Node 1";
    // secondNode is false for cadi-2node because that preset already brings both nodes; the others
    // get theirs added to the topology by build().
    const LayoutCase cases[] = {
        {"taly, two nodes in one package", twoSimulatedNodes("taly"), true, SamePackage,
         {"Node 0", "Node 1"}, {}, QStringList(TALY_NODE_ROWS) << cores(1), TALY_CORE_ROWS},
        {"brix", sim::Profile::preset("brix"), false, SamePackage, {"Node 0"}, {}, cores(2),
         BRIX_CORE_ROWS},
        {"brix, two nodes", twoSimulatedNodes("brix"), true, SamePackage, {"Node 0", "Node 1"},
         {}, cores(1), BRIX_CORE_ROWS},
        {"sorn", sim::Profile::preset("sorn"), false, SamePackage, {"Node 0"}, {},
         QStringList(SORN_THERMAL_ROWS) << "PState Max Value" << cores(4), SAMPLED_CORE_ROWS},
        {"sorn, two nodes in one package", twoSimulatedNodes("sorn"), true, SamePackage,
         {"Package 0"}, sornPackage, QStringList("PState Max Value") << cores(2),
         SAMPLED_CORE_ROWS},
        {"sorn, two packages", twoSimulatedNodes("sorn"), true, OwnPackage,
         {"Node 0", "Node 1"}, {},
         QStringList(SORN_THERMAL_ROWS) << "PState Max Value" << cores(2), SAMPLED_CORE_ROWS},
        {"pirk, two nodes in one package", twoSimulatedNodes("pirk"), true, SamePackage,
         {"Package 0"}, sornPackage, QStringList("PState Max Value") << cores(1),
         SAMPLED_CORE_ROWS},
        {"cadi", sim::Profile::preset("cadi"), false, SamePackage, {"Node 0"}, {},
         QStringList(CADI_THERMAL_ROWS) << "PState Max Value" << cores(8), SAMPLED_CORE_ROWS},
        {"cadi-2node", sim::Profile::preset("cadi-2node"), false, SamePackage, {"Package 0"},
         cadiPackage, QStringList("PState Max Value") << cores(8), SAMPLED_CORE_ROWS},
        {"mure", sim::Profile::preset("mure"), false, SamePackage, {"Node 0"}, {},
         QStringList(CADI_THERMAL_ROWS) << "PState Max Value" << cores(4), SAMPLED_CORE_ROWS},
        {"mure, two nodes in one package",
         UiTestMachine::presetWith("mure", QJsonObject{{"nodeCount", 2}}), true, SamePackage,
         {"Package 0"}, cadiPackage, QStringList("PState Max Value") << cores(2),
         SAMPLED_CORE_ROWS},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Profile profile = c.profile;
        // The case is recognised by the start of its name, so renaming that row would silently
        // lose this edit.
        if (QString(c.name).startsWith("mure, two"))
            profile.setNodePciAll(F3, D18F3xE8, 0);   // no memory P-states on two nodes
        build(profile, c.secondNode, c.where);
        EXPECT_EQ(topLevelLabels(tree), c.topLevel);

        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree.topLevelItem(i);
            // Nodes and packages are headings: their value column must stay empty.
            EXPECT_EQ(top->text(1), QString());
            // Gathers the node items from either shape, so the checks below need not know whether
            // a package stands above them.
            if (c.packageRows.isEmpty()) {
                nodes << top;
                continue;
            }
            EXPECT_EQ(childLabels(top), c.packageRows);
            nodes << child(top, "Node 0") << child(top, "Node 1");
        }
        for (QTreeWidgetItem* node : nodes) {
            EXPECT_EQ(childLabels(node), c.nodeRows) << node->text(0).toStdString();
            // Only the first core of a node is opened; the labels of the others have been compared
            // through nodeRows.
            EXPECT_EQ(childLabels(child(node, "Core 0")), c.coreRows);
        }
    }
}

// One cell of the tree and its exact text. path lists the labels from the top-level item down to
// the row, and edit is applied to the preset before the machine is made.
struct FormatCase {
    const char* name;
    const char* preset;
    Edit edit;
    QStringList path;
    const char* shown;
};

TEST_F(CPUInfoFamilies, FormatsOnThePresets)
{
    auto brixStatus = [](uint64_t value) {
        return [value](sim::Profile& p) { p.setMsr(MSR_C001_0042, value); };
    };
    // Sets the brand id and the status register together, since a Brix voltage depends on both:
    // StartVID 8 reads as 1.350 V with brand 4 and as 1.250 V with brand 9.
    auto brand = [](uint32_t id, uint64_t status) {
        return [id, status](sim::Profile& p) {
            setBrandId(p, id);
            p.setMsr(MSR_C001_0042, status);
        };
    };
    // The frequency codes sit in the low bytes, StartFID in bits 15:8 and MaxFID in 23:16. The
    // rows follow 800 MHz + 100 MHz x FID, so 0Ah gives 1800 MHz and 0Bh gives 1900 MHz. A MaxFID
    // of 2Ah, which is 42, has to read "Unfused".
    const uint64_t BRIX = 0x0008080A000E0E0Eull;
    // Differs from BRIX only in bits 47:40, the StartVID: 21h is 33 where BRIX has 8.
    const uint64_t START_VID_33 = 0x0008210A000E0E0Eull;
    // The edited values carry their answer in a small field. D4 = 0x544 has 5 in bits 10:8, DC =
    // 0x300 has 3 there, and 0x50000000 in D18F3x138 has 5 in bits 30:28. For Mure, 0x00540003 in
    // the upper half of MSRC001_0071 gives startup P-state 3 from its low three bits, while an
    // upper half of zero leaves no maximum frequency and shows "Unfused".
    const FormatCase cases[] = {
        // The presets as they decode.
        {"taly family", "taly", noEdit, {"Node 0", "Core 0", "Family.Model.Stepping"}, "0x11.3.1"},
        {"taly max frequency", "taly", noEdit, {"Node 0", "Core 1", "Max Frequency"}, "2100 MHz"},
        {"taly max voltage", "taly", noEdit, {"Node 0", "Core 0", "Max Voltage"}, "1.350 V"},
        {"taly core max value", "taly", noEdit, {"Node 0", "Core 0", "PState Max Value"}, "3"},
        {"taly temperature", "taly", noEdit, {"Node 0", "Current Temp"}, "45 C"},
        {"taly htc limit", "taly", noEdit, {"Node 0", "HTC Temp Limit"}, "102 C"},
        {"taly stc limit", "taly", noEdit, {"Node 0", "STC Temp Limit"}, "52 C"},
        {"taly nb max value", "taly",
         [](sim::Profile& p) { p.setNodePciAll(F3, D18F3xD4, 0x544); },
         {"Node 0", "Nb PState Max Value"}, "5"},
        {"brix preset max", "brix", noEdit, {"Node 0", "Core 1", "Max Frequency"}, "2200 MHz"},
        {"brix preset max voltage", "brix", noEdit, {"Node 0", "Core 1", "Max Voltage"},
         "1.350 V"},
        {"brix StartFID 10", "brix", brixStatus(0x0008080A000E0A0Eull),
         {"Node 0", "Core 0", "Startup Frequency"}, "1800 MHz"},
        {"brix StartFID 11", "brix", brixStatus(0x0008080A000E0B0Eull),
         {"Node 0", "Core 1", "Startup Frequency"}, "1900 MHz"},
        {"brix StartVID 8, brand 4", "brix", brand(4, BRIX),
         {"Node 0", "Core 0", "Startup Voltage"}, "1.350 V"},
        {"brix StartVID 8, brand 9", "brix", brand(9, BRIX),
         {"Node 0", "Core 0", "Startup Voltage"}, "1.250 V"},
        {"brix StartVID 33, brand 9", "brix", brand(9, START_VID_33),
         {"Node 0", "Core 0", "Startup Voltage"}, "0.750 V"},
        {"brix MaxFID 42", "brix", brixStatus(0x0008080A002A0E0Eull),
         {"Node 0", "Core 0", "Max Frequency"}, "Unfused"},
        {"sorn max frequency", "sorn", noEdit, {"Node 0", "Core 3", "Max Frequency"}, "3000 MHz"},
        {"sorn max voltage", "sorn", noEdit, {"Node 0", "Core 0", "Max Voltage"}, "1.400 V"},
        {"sorn core max value", "sorn", noEdit, {"Node 0", "Core 0", "PState Max Value"}, "4"},
        {"sorn node row from D4", "sorn",
         [](sim::Profile& p) { p.setNodePciAll(F3, D18F3xD4, 0x348); },
         {"Node 0", "PState Max Value"}, "3"},
        {"sorn LHTC", "sorn",
         [](sim::Profile& p) { p.setNodePciAll(F3, D18F3x138, 0x50000000); },
         {"Node 0", "LHTC PState Limit"}, "5"},
        {"sorn without meters", "sorn", removeMeters,
         {"Node 0", "Core 2", "Effective Frequency"}, "0 MHz"},
        {"pirk max frequency from the PLL", "pirk", noEdit,
         {"Node 0", "Core 0", "Max Frequency"}, "3200 MHz"},
        {"pirk family", "pirk", noEdit, {"Node 0", "Core 1", "Family.Model.Stepping"},
         "0x14.1.0"},
        {"pirk LHTC", "pirk",
         [](sim::Profile& p) { p.setNodePciAll(F3, D18F3x138, 0x30000000); },
         {"Node 0", "LHTC PState Limit"}, "3"},
        {"cadi node row from DC, not D4", "cadi", noEdit, {"Node 0", "PState Max Value"}, "6"},
        {"cadi max voltage", "cadi", noEdit, {"Node 0", "Core 7", "Max Voltage"}, "1.475 V"},
        {"cadi family", "cadi", noEdit, {"Node 0", "Core 0", "Family.Model.Stepping"},
         "0x15.1.2"},
        {"mure max voltage", "mure", noEdit, {"Node 0", "Core 0", "Max Voltage"}, "1.450 V"},
        {"mure node row", "mure",
         [](sim::Profile& p) { p.setNodePciAll(F3, D18F3xDC, 0x300); },
         {"Node 0", "PState Max Value"}, "3"},
        {"mure MaxCpuCof 0", "mure",
         [](sim::Profile& p) { p.setMsr(MSR_C001_0071, 0x0000000000022416ull); },
         {"Node 0", "Core 1", "Max Frequency"}, "Unfused"},
        {"mure startup pstate", "mure",
         [](sim::Profile& p) { p.setMsr(MSR_C001_0071, 0x0054000300022416ull); },
         {"Node 0", "Core 1", "Startup PState"}, "3"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh preset for each row, so an edit can't leak into the next one.
        sim::Profile profile = sim::Profile::preset(c.preset);
        c.edit(profile);
        build(profile);
        EXPECT_EQ(value(tree, c.path), c.shown);
    }
}

// Each node shows its own registers; a package of two shows its first node's thermal rows.
TEST_F(CPUInfoFamilies, NodeRowsReadTheirOwnNode)
{
    sim::Profile taly = twoSimulatedNodes("taly");
    // Bits 10:8 of 0x244 hold 2, while node 0 keeps the preset's value, which shows as 0. A row
    // that read the wrong node would swap or repeat them.
    taly.setNodePci(1, F3, D18F3xD4, 0x244);
    taly.setNodePci(1, F3, 0x64, 0x20620000);   // HTC P-state limit 2, limit code 62h: 101 C
    build(taly, true);
    EXPECT_EQ(value(tree, {"Node 0", "Nb PState Max Value"}), "0");
    EXPECT_EQ(value(tree, {"Node 1", "Nb PState Max Value"}), "2");
    EXPECT_EQ(value(tree, {"Node 1", "HTC PState Limit"}), "2");
    // Limit code 62h is 98 in steps of half a degree above 52 C: 52 + 98 / 2 = 101.
    EXPECT_EQ(value(tree, {"Node 1", "HTC Temp Limit"}), "101 C");

    sim::Profile sorn = twoSimulatedNodes("sorn");
    sorn.setNodePci(0, F3, D18F3x138, 0x10000000);
    sorn.setNodePci(1, F3, D18F3x138, 0x60000000);
    sorn.setNodePci(1, F3, D18F3xD4, 0x248);
    build(sorn, true);
    // Node 0 holds 1 and node 1 holds 6 in bits 30:28, so the 1 proves that the package took its
    // first node's register.
    EXPECT_EQ(value(tree, {"Package 0", "LHTC PState Limit"}), "1");
    EXPECT_EQ(value(tree, {"Package 0", "Node 0", "PState Max Value"}), "0");
    EXPECT_EQ(value(tree, {"Package 0", "Node 1", "PState Max Value"}), "2");

    sim::Profile cadi = sim::Profile::preset("cadi-2node");
    // On Cadi this one register feeds both the node's row and the rows of its cores, so the 2 has
    // to appear in both places below and node 0 must still show 6.
    cadi.setNodePci(1, F3, D18F3xDC, 0x200);
    build(cadi);
    EXPECT_EQ(value(tree, {"Package 0", "Node 0", "PState Max Value"}), "6");
    EXPECT_EQ(value(tree, {"Package 0", "Node 1", "PState Max Value"}), "2");
    EXPECT_EQ(value(tree, {"Package 0", "Node 1", "Core 7", "PState Max Value"}), "2");
}

// A read fault on one register, with the rows it must blank and some that it must leave alone. The
// second list matters as much as the first: without it a tree that showed nothing at all would
// pass.
struct UnreadCase {
    const char* preset;
    sim::Fault fault;
    // The fault is there while the tables are read (their limits), not only at the refresh.
    bool beforeTables;
    QList<QStringList> unread;  // rows under "Node 0" whose cell stays empty
    QList<QStringList> shown;   // rows under "Node 0" that still show a value
};

// A register whose read fails gives its rows no value: their cells stay empty, never show the
// 0 of the failed read (as "0", "0 C", "52 C", "Unfused" or "800 MHz"), and the rows of the
// registers that were read still show theirs. (Brix reads its rows' one register as its tables
// are made, and a CPU whose read fails gets no table: the machine's tables are refused.)
TEST_F(CPUInfoFamilies, AValueNeverReadIsShownAsNotRead)
{
    auto pci = [](uint16_t offset) { return sim::Fault::pci(-1, F3, offset, sim::Access::Read); };
    // The MSR faults concern CPU 0 alone, which is why the rows of Core 1 can serve as proof that
    // other CPUs still show their values.
    auto msr = [](uint32_t number) { return sim::Fault::msr(number, sim::Access::Read, 0); };
    const QStringList temp = {"Current Temp"};
    const QStringList htcTemp = {"HTC Temp Limit"};
    const QStringList htcLimit = {"HTC PState Limit"};
    const QStringList stcTemp = {"STC Temp Limit"};
    const QStringList stcLimit = {"STC PState Limit"};
    const QStringList lhtcLimit = {"LHTC PState Limit"};
    const QStringList nbMax = {"Nb PState Max Value"};
    const QStringList nodeMax = {"PState Max Value"};
    const QStringList coreMax = {"Core 0", "PState Max Value"};
    const QStringList limit = {"Core 0", "Current PState Limit"};
    const QStringList startup = {"Core 0", "Startup PState"};
    const QStringList maxFrequency = {"Core 0", "Max Frequency"};
    const QStringList maxVoltage = {"Core 0", "Max Voltage"};
    const QStringList otherMaxFrequency = {"Core 1", "Max Frequency"};
    const QStringList otherStartup = {"Core 1", "Startup PState"};
    // MSRC001_0071 appears twice for Vesk because the moment of the fault matters. Once the tables
    // are made, they already hold the maximum frequency and voltage, and only the startup P-state
    // goes missing; with the fault there from the start all three are empty. DC blanks both the
    // node row and the core row on Cadi and Mure, but only the core row on the families whose node
    // row comes from D4.
    const UnreadCase cases[] = {
        {"vesk", pci(D18F3xA4), false, {temp}, {htcTemp, nbMax}},
        {"vesk", pci(D18F3x64), false, {htcTemp, htcLimit}, {temp, stcTemp}},
        {"vesk", pci(D18F3x68), false, {stcTemp, stcLimit}, {htcTemp}},
        {"vesk", pci(D18F3xD4), false, {nbMax}, {temp, coreMax}},
        {"vesk", pci(D18F3xDC), false, {coreMax}, {nbMax, maxFrequency}},
        {"vesk", msr(MSR_C001_0061), false, {limit}, {startup, maxFrequency}},
        {"vesk", msr(MSR_C001_0071), false, {startup}, {limit, otherStartup}},
        {"vesk", msr(MSR_C001_0071), true, {maxFrequency, maxVoltage, startup}, {otherMaxFrequency, limit}},
        {"taly", pci(D18F3xA4), false, {temp}, {htcTemp, stcTemp}},
        {"taly", pci(D18F3x64), false, {htcTemp, htcLimit}, {temp, stcTemp}},
        {"taly", pci(D18F3x68), false, {stcTemp, stcLimit}, {htcTemp}},
        {"taly", pci(D18F3xD4), false, {nbMax}, {temp, coreMax}},
        {"taly", pci(D18F3xDC), false, {coreMax}, {nbMax}},
        {"taly", msr(MSR_C001_0061), false, {limit}, {startup}},
        {"taly", msr(MSR_C001_0071), true, {maxFrequency, maxVoltage, startup}, {limit}},
        {"sorn", pci(D18F3xA4), false, {temp}, {htcTemp}},
        {"sorn", pci(D18F3x64), false, {htcTemp, htcLimit}, {temp, lhtcLimit}},
        {"sorn", pci(D18F3x68), false, {stcLimit}, {htcTemp}},
        {"sorn", pci(D18F3x138), false, {lhtcLimit}, {htcLimit}},
        {"sorn", pci(D18F3xD4), false, {nodeMax}, {coreMax}},
        {"sorn", pci(D18F3xDC), false, {coreMax}, {nodeMax}},
        {"sorn", msr(MSR_C001_0061), false, {limit}, {startup}},
        {"sorn", msr(MSR_C001_0071), true, {maxFrequency, maxVoltage, startup}, {otherMaxFrequency}},
        {"pirk", pci(D18F3xA4), false, {temp}, {htcTemp}},
        {"pirk", pci(D18F3x64), false, {htcTemp, htcLimit}, {lhtcLimit}},
        {"pirk", pci(D18F3x68), false, {stcLimit}, {htcTemp}},
        {"pirk", pci(D18F3x138), false, {lhtcLimit}, {htcLimit}},
        {"pirk", pci(D18F3xD4), false, {nodeMax}, {coreMax}},
        {"pirk", pci(D18F3xDC), false, {coreMax}, {nodeMax}},
        {"pirk", msr(MSR_C001_0061), false, {limit}, {startup}},
        {"pirk", msr(MSR_C001_0071), true, {maxFrequency, maxVoltage, startup}, {otherMaxFrequency}},
        {"cadi", pci(D18F3xA4), false, {temp}, {htcTemp}},
        {"cadi", pci(D18F3x64), false, {htcTemp, htcLimit}, {temp}},
        {"cadi", pci(D18F3x68), false, {stcLimit}, {htcTemp}},
        {"cadi", pci(D18F3xDC), false, {nodeMax, coreMax}, {temp}},
        {"cadi", msr(MSR_C001_0061), false, {limit}, {startup}},
        {"cadi", msr(MSR_C001_0071), true, {maxFrequency, maxVoltage, startup}, {otherMaxFrequency}},
        {"mure", pci(D18F3xA4), false, {temp}, {htcTemp}},
        {"mure", pci(D18F3x64), false, {htcTemp, htcLimit}, {temp}},
        {"mure", pci(D18F3x68), false, {stcLimit}, {htcTemp}},
        {"mure", pci(D18F3xDC), false, {nodeMax, coreMax}, {temp}},
        {"mure", msr(MSR_C001_0061), false, {limit}, {startup}},
        {"mure", msr(MSR_C001_0071), true, {maxFrequency, maxVoltage, startup}, {otherMaxFrequency}},
    };
    for (const UnreadCase& c : cases) {
        // Only builds the name shown with a failure, such as D18F3xA4 or C0010071.
        const QString reg = c.fault.space == sim::Space::Pci
                                ? QStringLiteral("D18F3x") + QString::number(c.fault.reg & 0xFFF, 16).toUpper()
                                : QString::number(c.fault.reg, 16).toUpper();
        const std::string name = std::string(c.preset) + ", read fault on " + reg.toStdString()
                                 + (c.beforeTables ? " from the start" : "");
        SCOPED_TRACE(name);
        // Repeats the steps of prepare() by hand, because the fault may have to go in after the
        // machine is made and before the tables read it, and prepare() leaves no gap there.
        controller.reset();
        tree.clear();
        transitioner.reset();
        machine.reset();
        CPUEffectiveFrequencyRegistry::resetForTests();
        machine.reset(new UiTestMachine(sim::Profile::preset(c.preset)));
        if (c.beforeTables)
            machine->machine().addFault(c.fault);
        // A register that can't be read must leave the tables usable with an unknown value; an
        // exception here would end the test.
        ASSERT_NO_THROW(transitioner.reset(new SystemTransitioner(&machine->accessor(), CorePStateTable::Msr)));
        if (!c.beforeTables)
            machine->machine().addFault(c.fault);
        makeController();
        // The tree was already filled when the controller was made. The refresh checks that an
        // update doesn't put a 0 into a cell that was left empty.
        controller->onUpdate();
        for (const QStringList& row : c.unread)
            EXPECT_EQ(value(tree, QStringList("Node 0") << row).toStdString(), "") << row.join('/').toStdString();
        for (const QStringList& row : c.shown)
            EXPECT_NE(value(tree, QStringList("Node 0") << row).toStdString(), "") << row.join('/').toStdString();
    }
}

// The same idea for CPUID leaves: CPU 1 refuses one, and its rows are set against those of Core 0
// and of the leaves that still answer.
struct UnreadIdentityCase {
    const char* preset;
    uint32_t leaf;              // the CPUID leaf that CPU 1 (Core 1 of node 0) refuses
    // Refused while the tables are read too, not only from the window on. (A refused
    // signature leaves a CPU without P-state control on most families: no table list then.)
    bool beforeTables;
    QList<QStringList> unread;  // rows under "Node 0" whose cell stays empty
    QList<QStringList> shown;   // rows under "Node 0" that still show a value
};

// A CPUID leaf the processor refuses gives the rows built from it no value in the window: the
// name beside "Core %i", "Family.Model.Stepping" (never "0x0.0.0"), the brand ids and, on
// Brix, the voltages that its brand id and revision decide stay empty, while the other CPUs
// and the rows of the leaves that answered still show theirs.
TEST_F(CPUInfoFamilies, AnIdentificationNeverReadIsShownAsNotRead)
{
    const uint32_t SIGNATURE = 0x00000001;
    const uint32_t EXTENDED_BRAND = 0x80000001;
    const uint32_t NAME = 0x80000003;
    const QStringList name = {"Core 1"};
    const QStringList signature = {"Core 1", "Family.Model.Stepping"};
    const QStringList brandId = {"Core 1", "BrandID"};
    const QStringList extendedBrandId = {"Core 1", "BrandID Ext"};
    const QStringList otherName = {"Core 0"};
    const QStringList otherSignature = {"Core 0", "Family.Model.Stepping"};
    const QStringList otherBrandId = {"Core 0", "BrandID"};
    const QStringList maxVoltage = {"Core 1", "Max Voltage"};
    const QStringList startupVoltage = {"Core 1", "Startup Voltage"};
    const QStringList maxFrequency = {"Core 1", "Max Frequency"};
    const QStringList startupFrequency = {"Core 1", "Startup Frequency"};
    const QStringList otherMaxVoltage = {"Core 0", "Max Voltage"};
    std::vector<UnreadIdentityCase> cases;
    for (const char* preset : {"vesk", "taly", "brix", "sorn", "pirk", "cadi", "mure"}) {
        // Three cases for each family. The signature is refused only after the tables are made,
        // since most families need it to get a table list at all; the extended brand and the name
        // can be refused from the start.
        cases.push_back({preset, SIGNATURE, false, {signature, brandId},
                      {name, extendedBrandId, otherSignature, otherBrandId}});
        cases.push_back({preset, EXTENDED_BRAND, true, {extendedBrandId}, {name, signature, brandId}});
        cases.push_back({preset, NAME, true, {name}, {signature, extendedBrandId, otherName}});
    }
    // Brix still gets its tables without a signature. Its frequencies come from the status
    // register alone and stay visible, but the voltages also need the brand id and revision, so
    // they are blank on Core 1 and present on Core 0.
    cases.push_back({"brix", SIGNATURE, true, {signature, maxVoltage, startupVoltage},
                  {maxFrequency, startupFrequency, otherMaxVoltage}});
    for (const UnreadIdentityCase& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + ", CPUID "
                     + QString::number(c.leaf, 16).toUpper().toStdString() + " refused"
                     + (c.beforeTables ? " from the start" : ""));
        transitioner.reset();
        machine.reset();
        CPUEffectiveFrequencyRegistry::resetForTests();
        machine.reset(new UiTestMachine(sim::Profile::preset(c.preset)));
        // The second argument limits the fault to CPU 1.
        const sim::Fault refused = sim::Fault::cpuid(c.leaf, 1);
        if (c.beforeTables)
            machine->machine().addFault(refused);
        ASSERT_NO_THROW(transitioner.reset(new SystemTransitioner(&machine->accessor(), CorePStateTable::Msr)));
        if (!c.beforeTables)
            machine->machine().addFault(refused);
        // Uses the whole window and its own tree, not the fixture's controller. Being local to the
        // loop body, it is destroyed at the end of each round, before the tables and the machine
        // it points to are replaced.
        SystemInfoController window(&machine->accessor(), transitioner.get(), nullptr);
        QTreeWidget* cpuTree = window.findChild<QTreeWidget*>("m_cpuTree");
        ASSERT_TRUE(cpuTree);
        for (const QStringList& row : c.unread)
            EXPECT_EQ(value(*cpuTree, QStringList("Node 0") << row).toStdString(), "") << row.join('/').toStdString();
        for (const QStringList& row : c.shown)
            EXPECT_NE(value(*cpuTree, QStringList("Node 0") << row).toStdString(), "") << row.join('/').toStdString();
    }
}

// The local limit is read only from an HTC model of the family's own class; a model of
// another class leaves the row as it was.
class SornProbe : public CPUInfoControllerSorn
{
public:
    using CPUInfoControllerSorn::CPUInfoControllerSorn;
    using CPUInfoControllerSorn::localHtcPStateLimit;
};

TEST_F(CPUInfoFamilies, LocalLimitOnlyFromTheFamilysHtcModel)
{
    sim::Profile profile = sim::Profile::preset("sorn");
    // Bits 30:28 hold 4, the limit expected from the Sorn model.
    profile.setNodePciAll(F3, D18F3x138, 0x40000000);
    prepare(profile);
    // Made directly rather than through the registry, since the test needs the protected method
    // that SornProbe opens up.
    SornProbe probe(&machine->accessor(), transitioner.get(), &tree, nullptr);
    const Node* node = machine->topology().nodes().front();
    // A value that the three-bit field can't produce, so finding it unchanged proves that nothing
    // was stored.
    unsigned int limit = 9;
    bool read = false;
    EXPECT_FALSE(probe.localHtcPStateLimit(HTC_Cadi(machine->accessor().pci(), node), limit, read));
    EXPECT_EQ(limit, 9u);
    EXPECT_TRUE(probe.localHtcPStateLimit(HTC_Sorn(machine->accessor().pci(), node), limit, read));
    EXPECT_EQ(limit, 4u);
    EXPECT_TRUE(read);
}

// Each refresh must read APERF exactly once per CPU: five refreshes on Sorn's four CPUs make 20
// reads. More would mean that a CPU is sampled twice in one refresh, and fewer that some CPUs are
// passed over.
TEST_F(CPUInfoFamilies, SornPirkCadiMureSampleOnEveryRefresh)
{
    const struct {
        const char* preset;
        int cpus;
    } cases[] = {{"sorn", 4}, {"pirk", 2}, {"cadi", 8}, {"mure", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        build(sim::Profile::preset(c.preset));
        // Making the controller may already sample, so the count starts after it.
        machine->machine().clearTrace();
        for (int call = 0; call < 5; ++call)
            controller->onUpdate();
        EXPECT_EQ(aperfReads(), 5 * c.cpus);
        EXPECT_TRUE(value(tree, {"Node 0", "Core 1", "Effective Frequency"}).endsWith(" MHz"));
    }
}

// The meters are added so that Taly has something to sample, and the trace is not cleared after
// build(), so construction counts too. Zero reads then show that the family itself doesn't sample,
// and the core has no row for it.
TEST_F(CPUInfoFamilies, TalyNeverSamplesEvenWithMeters)
{
    sim::Profile profile = sim::Profile::preset("taly");
    addMeters(profile);
    build(profile);
    for (int call = 0; call < 20; ++call)
        controller->onUpdate();
    EXPECT_EQ(aperfReads(), 0);
    EXPECT_EQ(childLabels(child(topLevel(tree, "Node 0"), "Core 0")), TALY_CORE_ROWS);
}

// The Brix rows come from the tables alone: a refresh touches no register.
TEST_F(CPUInfoFamilies, BrixRefreshMakesNoRegisterAccess)
{
    build(sim::Profile::preset("brix"));
    // Making the tables does read registers; only the refreshes are meant to be silent.
    machine->machine().clearTrace();
    for (int call = 0; call < 20; ++call)
        controller->onUpdate();
    EXPECT_TRUE(machine->machine().trace().empty());
    EXPECT_EQ(value(tree, {"Node 0", "Core 0", "Startup Frequency"}), "2200 MHz");
}

// A reload replaces the list; a CPU whose table is gone keeps its last texts.
TEST_F(CPUInfoFamilies, CPUWithoutTableKeepsZero)
{
    const char* presets[] = {"taly", "brix", "sorn", "cadi"};
    for (const char* preset : presets) {
        SCOPED_TRACE(preset);
        prepare(sim::Profile::preset(preset));
        CorePStateTable::CorePStateTableList& tables = *transitioner->corePStateTables();
        // The list holds plain pointers that it owns, so the table is deleted first and erase()
        // then removes the dangling entry. This must happen before makeController(), so that the
        // tree is filled without a table for Core 1.
        delete tables[1];
        tables.erase(tables.begin() + 1);
        makeController();
        // A missing table leaves a bare "0" without a unit. That differs from a register that
        // couldn't be read, whose cell stays empty.
        EXPECT_EQ(value(tree, {"Node 0", "Core 1", "Max Frequency"}), "0");
        EXPECT_EQ(value(tree, {"Node 0", "Core 1", "Max Voltage"}), "0");
        // Core 0 still has its table, which shows that the tree was filled at all.
        EXPECT_NE(value(tree, {"Node 0", "Core 0", "Max Frequency"}), "0");
    }
}

// Runs make() with the root logger opened to DEBUG and returns the messages it logged, one per
// entry. Logger settings are process-wide, so the threshold goes back to NONE afterwards, and
// whatever was set before is not restored.
QStringList constructionLog(const std::function<void()>& make)
{
    std::wostringstream log;
    // The appender refers to the stream, and the logger to the appender. It must therefore be
    // taken out of the logger before this function returns, when both are destroyed.
    OStreamAppender appender(log, L"capture", false);
    appender.setThreshold(LogLevel::DEBUG);
    appender.setHeader(false);
    Logger::addGlobalAppender(appender);
    rootLogger.setThreshold(LogLevel::DEBUG);
    make();
    rootLogger.setThreshold(LogLevel::NONE);
    // Removes every global appender, including any that a caller had added.
    Logger::removeGlobalAppenders();
    QStringList lines = QString::fromStdWString(log.str()).split('\n', Qt::SkipEmptyParts);
    // Keeps the text after the last " - ", which drops the prefix that the appender puts before
    // the message. A message containing that separator itself would be cut as well.
    for (QString& line : lines)
        line = line.section(" - ", -1).trimmed();
    return lines;
}

// Compares the complete sequence of messages, so an added, dropped or moved line fails. For Sorn
// that is one constructor line, four for the package and node, six for each of four cores and one
// for the update, 30 in all.
TEST_F(CPUInfoFamilies, ConstructionLogs)
{
    auto core = [](int apic) {
        return QStringList{QString("Core %1").arg(apic), "Name string", "Family model stepping",
                           "Brand ID", "Extended Brand ID", "Dynamic Core Items"};
    };
    auto singleNode = [&](int cpus) {
        QStringList lines = {"Package 0", "Node 0", "SCM Node Items", "Common Node Items"};
        for (int apic = 0; apic < cpus; ++apic)
            lines << core(apic);
        return lines;
    };
    // An empty list means that the family must build its tree without logging anything.
    const struct {
        const char* preset;
        QStringList expected;
    } cases[] = {
        {"sorn", QStringList("CPUInfoControllerSorn constructor") << singleNode(4)
                                                                  << "Update dynamic items : Here"},
        {"pirk", QStringList("CPUInfoControllerPirk constructor") << singleNode(2)
                                                                  << "Update dynamic items"},
        {"mure", QStringList("CPUInfoControllerMure") << singleNode(4) << "Update dynamic items"},
        {"taly", QStringList()},
        {"brix", QStringList()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        prepare(sim::Profile::preset(c.preset));
        const QStringList lines = constructionLog([&] { makeController(); });
        EXPECT_EQ(lines.join('\n').toStdString(), c.expected.join('\n').toStdString());
    }

    // With two nodes in a package, the master node items are logged once, before the first node,
    // and the "SCM Node Items" line doesn't occur.
    QStringList cadi = {"CPUInfoControllerCadi", "Package 0", "Creating MCM master node items",
                        "Node 0", "Common Node Items"};
    for (int apic = 0; apic < 8; ++apic)
        cadi << core(apic);
    cadi << "Node 1" << "Common Node Items";
    // The log counts cores across the package, 8 to 15 on the second node, whereas the tree starts
    // again at "Core 0" under each node.
    for (int apic = 8; apic < 16; ++apic)
        cadi << core(apic);
    cadi << "Update dynamic items";
    prepare(sim::Profile::preset("cadi-2node"));
    EXPECT_EQ(constructionLog([&] { makeController(); }).join('\n').toStdString(),
              cadi.join('\n').toStdString());
}

} // namespace

// Run by hand under Xvfb with --gtest_also_run_disabled_tests to look at the trees; saves one
// PNG per machine into VANTREL_SCREENSHOT_DIR.
TEST(CPUInfoFamiliesScreens, DISABLED_SavesScreenshots)
{
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR", QStringLiteral("."));
    for (const char* preset : {"taly", "brix", "sorn", "pirk", "cadi-2node", "mure"}) {
        CPUEffectiveFrequencyRegistry::resetForTests();
        // Machine, tables and window are declared in the order in which they use each other, so at
        // the end of each round the window goes first.
        UiTestMachine machine{QString::fromLatin1(preset)};
        SystemTransitioner transitioner(&machine.accessor(), CorePStateTable::Msr);
        SystemInfoController window(&machine.accessor(), &transitioner, nullptr);
        QTabWidget* tabs = window.findChild<QTabWidget*>("m_tabs");
        tabs->setCurrentWidget(window.findChild<QWidget*>("CPU"));
        QTreeWidget* cpuTree = window.findChild<QTreeWidget*>("m_cpuTree");
        cpuTree->expandAll();
        cpuTree->resizeColumnToContents(0);
        window.resize(520, 1100);
        window.show();
        window.onUpdate();
        // Lets pending layout and paint events run, so that the picture shows the resized window
        // with its refreshed rows.
        QCoreApplication::processEvents();
        window.grab().save(dir + "/cpuinfo-" + QString::fromLatin1(preset) + ".png");
    }
    CPUEffectiveFrequencyRegistry::resetForTests();
}

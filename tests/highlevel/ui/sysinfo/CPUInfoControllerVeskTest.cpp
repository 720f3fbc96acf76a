/*
 * Checks the CPU tree of the system information window against a simulated machine, comparing row
 * labels, shown values, register reads and log lines. A test edits a sim::Profile, build() turns
 * it into a machine and a SystemTransitioner, and makeController() creates the controller, which
 * fills the fixture's tree and does its first refresh while being constructed. Later register
 * changes and faults go through machine->machine(), followed by onUpdate() or a new controller.
 * The tests then find rows by label and compare their second column. The logger and the frequency
 * registry are reached through globals and static functions, so they outlive a single machine and
 * some tests set or reset them explicitly.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerVesk.h"

#include "app/Appender.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "highlevel/ui/sysinfo/SystemInfoController.h"
#include "lowlevel/CPUTopology.h"
#include "platform/sim/ThermalRegisters.h"
#include "pstates/CorePStateTableVesk.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"
#include "transition/SystemTransitioner.h"

#include <QStringList>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

// Readable failure messages.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Both PrintTo overloads stay outside the unnamed namespace: GoogleTest finds them by
// argument-dependent lookup, which searches the namespace of QString, the global one.
static void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{' << texts.join("|").toStdString() << '}';
}

namespace {

constexpr uint32_t MSR_APERF = 0xE8;
constexpr uint32_t MSR_C001_0061 = 0xC0010061;
constexpr uint32_t MSR_C001_0071 = 0xC0010071;
constexpr int F3 = 3;
// Node registers, all read through function 3: 64h holds the HTC limits, 68h the STC limits, A4h
// the current temperature and D4h the "Nb PState Max Value".
constexpr uint16_t D18F3x64 = 0x64;
constexpr uint16_t D18F3x68 = 0x68;
constexpr uint16_t D18F3xA4 = 0xA4;
constexpr uint16_t D18F3xD4 = 0xD4;

// These rows sit under a node that is itself a top-level item, but under the package when a
// package holds several nodes.
const QStringList THERMAL_ROWS = {"Current Temp", "STC Temp Limit", "STC PState Limit",
                                  "HTC Temp Limit", "HTC PState Limit"};
// The order matters because tests address these rows by index: 3 to 7 stay "0" for a CPU without a
// P-state table, and 8 is left out when the CPU has no frequency meters.
const QStringList CORE_ROWS = {"Family.Model.Stepping", "BrandID", "BrandID Ext",
                               "Max Frequency", "Max Voltage", "Startup PState",
                               "PState Max Value", "Current PState Limit",
                               "Effective Frequency"};

QStringList childLabels(const QTreeWidgetItem* item)
{
    QStringList labels;
    for (int i = 0; i < item->childCount(); ++i)
        labels << item->child(i)->text(0);
    return labels;
}

// Looks at direct children only and returns the first match. A label that isn't there throws, so
// the test fails with the row's name instead of dereferencing a null item.
QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& label)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == label)
            return item->child(i);
    throw std::runtime_error("no row " + label.toStdString());
}

QTreeWidgetItem* topLevel(QTreeWidget& tree, const QString& label)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == label)
            return tree.topLevelItem(i);
    throw std::runtime_error("no top-level item " + label.toStdString());
}

// A row by its path of labels from the top level, e.g. {"Node 0", "Core 1", "BrandID"}.
QString value(QTreeWidget& tree, const QStringList& path)
{
    // The path needs at least one label, as front() has no meaning on an empty list. Column 0
    // holds the label, column 1 the value that is returned.
    QTreeWidgetItem* item = topLevel(tree, path.front());
    for (int i = 1; i < path.size(); ++i)
        item = child(item, path[i]);
    return item->text(1);
}

// Labels count from 0 and the format needs a %1: range("Core %1", 4) gives "Core 0" to "Core 3".
QStringList range(const QString& format, int count)
{
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << format.arg(i);
    return labels;
}

// The processor name as CPUID leaves 8000_0002h to 8000_0004h hand it out.
void setBrandString(sim::CpuProfile& cpu, const char* name)
{
    char bytes[48] = {};
    // strncpy pads a short name with zero bytes and cuts a long one at 48, the size of three
    // leaves of four 32-bit registers. A name of 48 characters or more has no terminator, which is
    // fine because the bytes are copied by count.
    std::strncpy(bytes, name, sizeof bytes);
    for (int leaf = 0; leaf < 3; ++leaf) {
        uint32_t words[4];
        // Each leaf takes the next 16 characters. For "   Vesk Test Processor", 22 characters
        // long, leaf 0 gets "   Vesk Test Pro", leaf 1 gets "cessor" and zeros, and leaf 2 is all
        // zeros.
        std::memcpy(words, bytes + 16 * leaf, sizeof words);
        sim::CpuidLeaf& regs = cpu.cpuid[0x80000002u + leaf];
        regs.eax = words[0];
        regs.ebx = words[1];
        regs.ecx = words[2];
        regs.edx = words[3];
    }
}

// Every node shows its own id in its registers: "Nb PState Max Value" n, HTC limit P-state n
// at 100 - n degrees, STC limit P-state n at 90 + n degrees, current temperature 40 + n + 0.125.
void markNodes(sim::Profile& profile)
{
    for (sim::NodeProfile& node : profile.nodes) {
        const uint32_t n = uint32_t(node.id);
        profile.setNodePci(node.id, F3, D18F3xD4, 0x26u | (n << 8));
        // The limit is coded in half degrees above 52, so 96 - 2n stands for 100 - n degrees: node
        // 3 writes 90, and 90 / 2 + 52 = 97. The P-state limit goes into the top bits, from bit
        // 28.
        profile.setNodePci(node.id, F3, D18F3x64, (n << 28) | ((96u - 2 * n) << 16) | 0x1u);
        // Same coding as the HTC limit: node 3 writes 82, and 82 / 2 + 52 = 93 degrees.
        profile.setNodePci(node.id, F3, D18F3x68, (n << 28) | ((76u + 2 * n) << 16));
        // The temperature is coded in eighths of a degree from bit 21. The extra 1 adds 0.125, so
        // node 3 writes 345 and the tree must show 43.125, which also proves that the fraction
        // isn't dropped.
        profile.setNodePci(node.id, F3, D18F3xA4, ((40u + n) * 8 + 1) << 21);
    }
}

class CPUInfoVesk : public ::testing::Test
{
protected:
    void build(const sim::Profile& profile)
    {
        // Tear down in reverse order of dependency: the controller holds pointers to the
        // transitioner and the accessor, and the transitioner was given the machine's accessor.
        controller.reset();
        transitioner.reset();
        // Emptied first because reset(new ...) would construct the new machine while the old one
        // still exists.
        machine.reset();
        machine.reset(new UiTestMachine(profile));
        transitioner.reset(new SystemTransitioner(&machine->accessor(), CorePStateTable::Msr));
    }

    // Needs a preceding build(). It is a separate step so that a test can add faults, alter the
    // table list or attach a log appender before the controller reads anything.
    void makeController()
    {
        controller.reset(new CPUInfoControllerVesk(&machine->accessor(), transitioner.get(),
                                                   &tree, nullptr));
    }

    // Counts APERF reads on all CPUs since the trace was last cleared. Writes are skipped, so the
    // result divided by the number of cores gives the number of samples taken.
    int aperfReads()
    {
        int reads = 0;
        for (const sim::TraceEntry& entry : machine->machine().trace())
            if (entry.space == sim::Space::Msr && entry.reg == MSR_APERF && !entry.write)
                ++reads;
        return reads;
    }

    // Members are destroyed in reverse order of declaration, so the controller goes first and the
    // tree it fills goes last. Keep this order when adding members.
    QTreeWidget tree;
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<SystemTransitioner> transitioner;
    std::unique_ptr<CPUInfoControllerVesk> controller;
};

// An empty nodeChildren means that the top-level items are the nodes themselves, with no package
// level above them.
struct LayoutCase {
    const char* preset;
    QStringList topLevel;
    QStringList nodeChildren;   // labels under each multi-node package, or under each node
    int coresPerNode;
};

TEST_F(CPUInfoVesk, LayoutOfEveryPreset)
{
    const LayoutCase cases[] = {
        {"vesk", {"Node 0"}, {}, 4},
        {"vesk-2node", {"Package 0", "Package 1"}, {"Node 0", "Node 1"}, 6},
        {"vesk-64", range("Package %1", 4), {"Node 0", "Node 1"}, 8},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.preset);
        controller.reset();
        // The tree is shared by all presets, so the rows of the previous one must go. The
        // controller that worked on them is destroyed first.
        tree.clear();
        build(sim::Profile::preset(c.preset));
        // The registry is reached through static functions and would otherwise carry over from the
        // previous preset, whose machine build() has just destroyed.
        CPUEffectiveFrequencyRegistry::resetForTests();
        makeController();

        // An ASSERT, because the loop below indexes c.topLevel by the tree's own item count.
        ASSERT_EQ(tree.topLevelItemCount(), c.topLevel.size());
        // Expected rows of one node. On "vesk" that is 5 thermal rows, 1 Nb row and 4 cores; on
        // "vesk-2node" it is 1 Nb row and 6 cores, as the thermal rows belong to the package
        // there.
        const QStringList nodeRows =
            QStringList(c.nodeChildren.isEmpty() ? THERMAL_ROWS : QStringList())
            << "Nb PState Max Value" << range("Core %1", c.coresPerNode);
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree.topLevelItem(i);
            EXPECT_EQ(top->text(0), c.topLevel[i]);
            EXPECT_EQ(top->text(1), QString());
            QList<QTreeWidgetItem*> nodes;
            if (c.nodeChildren.isEmpty()) {
                nodes << top;
            } else {
                EXPECT_EQ(childLabels(top), QStringList(THERMAL_ROWS) << c.nodeChildren);
                for (const QString& label : c.nodeChildren)
                    nodes << child(top, label);
            }
            for (QTreeWidgetItem* node : nodes) {
                EXPECT_EQ(node->text(1), QString());
                EXPECT_EQ(childLabels(node), nodeRows) << node->text(0).toStdString();
                for (int core = 0; core < c.coresPerNode; ++core)
                    EXPECT_EQ(childLabels(child(node, QString("Core %1").arg(core))), CORE_ROWS);
            }
        }
    }
}

// Package 1 lists node 3 as internal node 0: its thermal rows and its first child are node 3's.
TEST_F(CPUInfoVesk, MultiNodePackageShowsItsFirstNode)
{
    sim::Profile profile = sim::Profile::preset("vesk-2node");
    markNodes(profile);
    build(profile);
    makeController();

    // The last string of each entry is the expected value and the ones before it are the path. As
    // markNodes() gives each node distinct values, "43.125 C" under Package 1 can only come from
    // node 3.
    const QStringList expected[] = {
        {"Package 0", "Current Temp", "40.125 C"},
        {"Package 0", "HTC PState Limit", "0"},
        {"Package 1", "Current Temp", "43.125 C"},
        {"Package 1", "STC Temp Limit", "93 C"},
        {"Package 1", "STC PState Limit", "3"},
        {"Package 1", "HTC Temp Limit", "97 C"},
        {"Package 1", "HTC PState Limit", "3"},
        {"Package 0", "Node 1", "Nb PState Max Value", "1"},
        {"Package 1", "Node 0", "Nb PState Max Value", "3"},
        {"Package 1", "Node 1", "Nb PState Max Value", "2"},
    };
    for (const QStringList& row : expected) {
        QStringList path = row.mid(0, row.size() - 1);
        EXPECT_EQ(value(tree, path), row.back()) << path.join('/').toStdString();
    }
    // Row 0 is "Nb PState Max Value", so mid(1, 1) picks the first core. Its label must be "Core
    // 0": core labels restart in each node, although the log names the same core by its APIC id,
    // 16.
    EXPECT_EQ(childLabels(child(topLevel(tree, "Package 1"), "Node 0")).mid(1, 1),
              QStringList("Core 0"));
}

TEST_F(CPUInfoVesk, ConstructionLog)
{
    build(sim::Profile::preset("vesk-2node"));
    // Attached after build(), so messages from setting up the transitioner aren't captured.
    std::wostringstream log;
    OStreamAppender appender(log, L"capture", false);
    appender.setThreshold(LogLevel::DEBUG);
    appender.setHeader(false);
    Logger::addGlobalAppender(appender);
    rootLogger.setThreshold(LogLevel::DEBUG);
    makeController();
    rootLogger.setThreshold(LogLevel::NONE);
    // The appender and its stream are locals, so they must be taken off the global logger before
    // the test returns.
    Logger::removeGlobalAppenders();

    QStringList expected = {"CPUInfoControllerVesk constructor"};
    // Appends the lines of one node: its two node lines, then five lines for each of six cores
    // with consecutive APIC ids, starting at firstApic.
    auto node = [&](int id, int firstApic) {
        expected << QString("Node %1").arg(id) << "Common Node Items";
        for (int apic = firstApic; apic < firstApic + 6; ++apic)
            expected << QString("Core %1").arg(apic) << "Family model stepping" << "Brand ID"
                     << "Extended Brand ID" << "Dynamic Core Items";
    };
    expected << "Package 0" << "Creating MCM master node items";
    node(0, 0);
    node(1, 6);
    expected << "Package 1" << "Creating MCM master node items";
    // Node 3 comes before node 2 because it is internal node 0 of package 1. APIC ids jump from 11
    // in package 0 to 16 here.
    node(3, 16);
    node(2, 22);
    // Logged once at the end: the constructor itself performs the first refresh.
    expected << "Update dynamic items";

    QStringList lines = QString::fromStdWString(log.str()).split('\n', Qt::SkipEmptyParts);
    // Keeps only the text after the last " - ", which drops whatever the logger puts in front of
    // the message.
    for (QString& line : lines)
        line = line.section(" - ", -1).trimmed();
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

struct FormatCase {
    QStringList path;
    const char* shown;
};

// One machine with a different oddity on every CPU and node, so a row read from the wrong
// place shows.
TEST_F(CPUInfoVesk, FormatsThroughTheRegisters)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    sim::CpuidLeaf signature = profile.cpu(1)->cpuid[1];
    // Base family Fh plus extended family 1 gives 0x10, model 4 and stepping 2 follow, so the row
    // reads "0x10.4.2".
    signature.eax = 0x00100F42;
    profile.cpu(1)->cpuid[1] = signature;
    profile.setMsr(1, MSR_C001_0071, 0x000000023E01200Cull);   // MaxCpuCof 0, MaxVid 0
    // The upper half ends in 0x82: its low three bits are the startup P-state, 2, and the bits
    // above them are MaxVid, 0x82 >> 3 = 16. The voltage is 1.550 - 16 * 0.0125 = 1.350 V.
    profile.setMsr(2, MSR_C001_0071, 0x004400823E01200Cull);   // MaxVid 16, StartupPstate 2
    // The low digit is the current limit, 3.
    profile.setMsr(2, MSR_C001_0061, 0x43);
    sim::CpuidLeaf brand = profile.cpu(2)->cpuid[1];
    brand.ebx = (brand.ebx & ~0xFFu) | 0x2A;
    profile.cpu(2)->cpuid[1] = brand;
    sim::CpuidLeaf extended = profile.cpu(2)->cpuid[0x80000001u];
    // The row shows the low 16 bits, so the leading 0x1000 must not appear in "0xABCD".
    extended.ebx = 0x1000ABCD;
    profile.cpu(2)->cpuid[0x80000001u] = extended;
    setBrandString(*profile.cpu(3), "   Vesk Test Processor");
    // 361 / 8 = 45.125 degrees.
    profile.setNodePciAll(F3, D18F3xA4, 361u << 21);
    profile.setNodePciAll(F3, D18F3x64, 96u << 16);
    build(profile);
    // Added after build(), so the transitioner is constructed without the fault and the
    // controller's reads on CPU 3 run into it. That core's rows stay empty while the other cores
    // are unaffected.
    machine->machine().addFault(sim::Fault::msr(MSR_C001_0071, sim::Access::Read, 3));
    makeController();

    const FormatCase cases[] = {
        {{"Core 1", "Family.Model.Stepping"}, "0x10.4.2"},
        {{"Core 0", "Family.Model.Stepping"}, "0x10.A.0"},
        {{"Core 0", "BrandID"}, "0x0"},
        {{"Core 2", "BrandID"}, "0x2A"},
        {{"Core 2", "BrandID Ext"}, "0xABCD"},
        {{"Core 1", "Max Frequency"}, "Unfused"},
        {{"Core 2", "Max Voltage"}, "1.350 V"},
        {{"Core 1", "Max Voltage"}, "0.000 V"},
        {{"Current Temp"}, "45.125 C"},
        {{"HTC Temp Limit"}, "100 C"},
        {{"Core 2", "Startup PState"}, "2"},
        {{"Core 2", "Current PState Limit"}, "3"},
        {{"Core 3", "Startup PState"}, ""},   // its read failed: not read
        {{"Nb PState Max Value"}, "7"},
        {{"Core 0", "PState Max Value"}, "4"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(value(tree, QStringList("Node 0") << c.path), c.shown)
            << c.path.join('/').toStdString();
    // Child 9 is Core 3: five thermal rows, the Nb row, then cores 0 to 3 at 6 to 9. The core's
    // own second column holds the processor name, with its leading spaces kept.
    EXPECT_EQ(topLevel(tree, "Node 0")->child(9)->text(1), "   Vesk Test Processor");
}

TEST_F(CPUInfoVesk, FailedNodeReadShowsNotRead)
{
    build(sim::Profile::preset("vesk"));
    // A failed read must leave the value empty, not "0", which would look like a real reading.
    machine->machine().addFault(sim::Fault::pci(0, F3, D18F3xD4, sim::Access::Read));
    makeController();
    EXPECT_EQ(value(tree, {"Node 0", "Nb PState Max Value"}), "");
}

TEST_F(CPUInfoVesk, SamplesOnEveryTenthRefresh)
{
    build(sim::Profile::preset("vesk"));
    // Obtained before the trace is cleared, so that any APERF reads made while setting it up don't
    // count.
    CPUEffectiveFrequencyRegistry::instance(&machine->accessor());
    machine->machine().clearTrace();
    makeController();
    // Starts at 2 because the constructor did refresh 1. Of the 21 refreshes, numbers 1, 11 and 21
    // take a sample, with one APERF read on each of the 4 cores: 12 reads.
    for (int call = 2; call <= 21; ++call)
        controller->onUpdate();
    EXPECT_EQ(aperfReads(), 3 * 4);
    EXPECT_EQ(value(tree, {"Node 0", "Core 0", "Effective Frequency"}).right(4), " MHz");
}

TEST_F(CPUInfoVesk, NoMetersNoFrequencyRow)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    // CPUID leaf 6 reports whether the APERF and MPERF counters exist. With a default leaf the
    // controller must neither read APERF nor create the "Effective Frequency" row.
    profile.setCpuid(6, sim::CpuidLeaf());
    build(profile);
    makeController();
    for (int call = 2; call <= 21; ++call)
        controller->onUpdate();
    EXPECT_EQ(aperfReads(), 0);
    EXPECT_EQ(childLabels(child(topLevel(tree, "Node 0"), "Core 0")), CORE_ROWS.mid(0, 8));
}

// A reload replaces the list; the tree follows the new one.
TEST_F(CPUInfoVesk, ReloadBetweenRefreshes)
{
    build(sim::Profile::preset("vesk"));
    makeController();
    const QString before = value(tree, {"Node 0", "Core 1", "Max Frequency"});
    // "0" is what a row shows when its CPU has no table, so this makes sure that a real value was
    // there before the reload.
    ASSERT_NE(before, "0");
    // The upper half is zero, so MaxCpuCof is 0 and the frequency must read "Unfused". Only CPU 1
    // changes; Core 0 is later compared with Core 1's old text, as the two start out alike.
    machine->machine().pokeMsr(1, MSR_C001_0071, 0x000000003E01200Cull);
    ASSERT_TRUE(transitioner->loadPStates(CorePStateTable::Msr, false, false));
    controller->onUpdate();
    EXPECT_EQ(value(tree, {"Node 0", "Core 1", "Max Frequency"}), "Unfused");
    EXPECT_EQ(value(tree, {"Node 0", "Core 0", "Max Frequency"}), before);
}

TEST_F(CPUInfoVesk, CPUWithoutTableKeepsZero)
{
    build(sim::Profile::preset("vesk"));
    CorePStateTable::CorePStateTableList& tables = *transitioner->corePStateTables();
    ASSERT_EQ(tables.size(), 4u);
    // The list holds raw pointers and erase() doesn't free them, hence the delete. Both happen
    // before the controller exists, so it never sees the deleted table.
    delete tables[2];
    tables.erase(tables.begin() + 2);
    makeController();
    // Rows 3 to 7 come from the P-state table. CPU 3's table has now moved to index 2, so a lookup
    // by position instead of by CPU would show its values here.
    for (int row = 3; row < 8; ++row)
        EXPECT_EQ(value(tree, {"Node 0", "Core 2", CORE_ROWS[row]}), "0") << row;
    EXPECT_NE(value(tree, {"Node 0", "Core 1", "Max Frequency"}), "0");
    // The effective frequency doesn't depend on the table, so it must still be filled in.
    EXPECT_NE(value(tree, {"Node 0", "Core 2", "Effective Frequency"}), "0");
}

// A table whose reads throw: the refresh logs it once, not on every tick, and again only
// after a refresh has succeeded in between.
class ThrowingTable : public CorePStateTableVesk
{
public:
    ThrowingTable(const SystemAccessor& accessor, const CPU* cpu)
        : CorePStateTableVesk(accessor, cpu, CorePStateTable::Msr, false)
    {
    }
    uint32_t maxFrequency() const override
    {
        if (failing)
            throw std::runtime_error("table gone");
        return 1000;
    }
    // Public so that the test can switch the fault on and off between refreshes.
    bool failing = true;
};

TEST_F(CPUInfoVesk, RepeatedFaultLogsOnce)
{
    build(sim::Profile::preset("vesk"));
    ThrowingTable* table = new ThrowingTable(machine->accessor(), machine->topology().cpus()[0]);
    // Handed over to the transitioner's list; the test keeps the pointer just to toggle the fault.
    transitioner->corePStateTables()->push_back(table);

    std::wostringstream log;
    OStreamAppender appender(log, L"capture", false);
    // The root logger lets debug messages through, but this appender keeps warnings and above, so
    // the fault has to be logged at least as a warning to be counted.
    appender.setThreshold(LogLevel::WARN);
    appender.setHeader(false);
    Logger::addGlobalAppender(appender);
    rootLogger.setThreshold(LogLevel::DEBUG);
    makeController();
    for (int call = 0; call < 20; ++call)
        controller->onUpdate();
    // Snapshot after 21 failing refreshes, one from the constructor and 20 from the loop. The next
    // refresh succeeds and the one after it fails again, which must add exactly one more message.
    const std::wstring once = log.str();
    table->failing = false;
    controller->onUpdate();
    table->failing = true;
    controller->onUpdate();
    rootLogger.setThreshold(LogLevel::NONE);
    Logger::removeGlobalAppenders();

    EXPECT_EQ(QString::fromStdWString(once).count("table gone"), 1);
    EXPECT_EQ(QString::fromStdWString(log.str()).count("table gone"), 2);
}

TEST_F(CPUInfoVesk, WindowHiddenAndShownAgainKeepsItsRows)
{
    build(sim::Profile::preset("vesk"));
    SystemInfoController window(&machine->accessor(), transitioner.get(), nullptr);
    QTreeWidget* cpuTree = window.findChild<QTreeWidget*>("m_cpuTree");
    ASSERT_EQ(cpuTree->topLevelItemCount(), 1);
    // Keeps the item pointer itself, so the check below can tell an updated row from one that was
    // rebuilt with the same label.
    QTreeWidgetItem* temperature = child(topLevel(*cpuTree, "Node 0"), "Current Temp");
    const QString before = temperature->text(1);

    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // Codes count eighths of a degree, so 400 must show as "50 C", without decimals. The code is
    // set and the refresh runs while the window is closed: closing must hide the window without
    // stopping its updates.
    sim::ThermalRegisters::setTemperatureCode(machine->machine(), 0, 400);
    window.onUpdate();
    window.show();

    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(cpuTree->topLevelItemCount(), 1);
    EXPECT_EQ(child(topLevel(*cpuTree, "Node 0"), "Current Temp"), temperature);
    EXPECT_EQ(temperature->text(1), "50 C");
    // Guards against a preset that already shows 50 degrees, where the check above would pass
    // without any update.
    EXPECT_NE(before, temperature->text(1));
}

} // namespace

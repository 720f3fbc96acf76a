/*
 * Tests the CPU tree by comparing its full state and its signals with expected text. A Recorder
 * turns signals into strings, dump() prints the items, and apicIds() reduces CPU lists to numbers,
 * so a case can be written as plain data. The table test builds a new topology and tree per case,
 * checks the build's own signal, runs one action and compares all three results. Separate tests
 * cover a real mouse click, a rebuild that drops ticks, and a tree that was never given a
 * topology.
 */
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"

#include "tests/highlevel/ui/mainwindow/TreeTestTopology.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

typedef CPUTreeSelector::Levels Levels;
const Levels NodesAndCores = CPUTreeSelector::Nodes | CPUTreeSelector::Cores;
const Levels PackagesNodesCores = CPUTreeSelector::Packages | NodesAndCores;
const Levels Everything = PackagesNodesCores | CPUTreeSelector::ComputeUnits;

// What the tree shows, one line per item: indentation by depth, the text, the tick ("[x]" or
// "[ ]"), "-" for a disabled item and "*" for the selected one.
std::string dump(CPUTreeSelector& tree)
{
    std::string text;
    // The iterator visits a parent before its children, so the lines come out in the order shown
    // on screen.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        text += std::string(2 * depth, ' ') + (*it)->text(0).toStdString();
        // A partially checked item would also print "[ ]"; only a full tick counts.
        text += (*it)->checkState(0) == Qt::Checked ? "[x]" : "[ ]";
        if (!((*it)->flags() & Qt::ItemIsEnabled))
            text += "-";
        if ((*it)->isSelected())
            text += "*";
        text += "\n";
    }
    return text;
}

// Follows item texts downwards from the top item, which is not part of the path: "Node 0/Core 1"
// starts among the children of "All". The first child with a matching text wins. An empty path
// gives the top item; a part without a match, or an empty tree, gives null.
QTreeWidgetItem* findItem(CPUTreeSelector& tree, const QString& path)
{
    QTreeWidgetItem* item = tree.topLevelItem(0);
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; item && i < item->childCount() && !next; ++i) {
            if (item->child(i)->text(0) == part)
                next = item->child(i);
        }
        item = next;
    }
    return item;
}

// Everything the tree reports, in order.
struct Recorder
{
    // The lambdas hold this pointer and the connections last as long as the tree, so a Recorder
    // must not be copied or moved and has to exist whenever the tree sends a signal. What was sent
    // before its construction is not recorded.
    explicit Recorder(CPUTreeSelector& tree)
    {
        QObject::connect(&tree, &CPUTreeSelector::cpuSelected,
                         [this](const CPU* cpu) { events.push_back("selected " + std::to_string(cpu->apicId)); });
        QObject::connect(&tree, &CPUTreeSelector::cpuToggled, [this](const CPU& cpu, bool on) {
            events.push_back((on ? "on " : "off ") + std::to_string(cpu.apicId));
        });
        QObject::connect(&tree, &CPUTreeSelector::checkedCPUCountChanged,
                         [this](int count) { events.push_back("count " + std::to_string(count)); });
    }
    std::vector<std::string> events;
};

// Keeps the order of the list, so comparisons also check the order in which the tree returns its
// CPUs.
std::vector<int> apicIds(const CPUTopology::CPUs& cpus)
{
    std::vector<int> ids;
    for (const CPU* cpu : cpus)
        ids.push_back(cpu->apicId);
    return ids;
}

// One row of the table test: the machine to build, how to show it, what to do and what must come
// out.
struct Case
{
    const char* name;
    // Nodes are counted per package and cores per node, so 2, 1, 2 makes four CPUs.
    int packages, nodes, cores;
    bool computeUnits;
    Levels levels;
    // Not the depth seen in the tree: 2 disables cores shown two levels below the top, while 4
    // leaves cores enabled that are shown four levels below it.
    int enabledDepth;
    // Null means that only the freshly built tree is checked.
    std::function<void(CPUTreeSelector&, TreeTestTopology&)> action;
    std::string tree;
    std::vector<std::string> events; // after the build
    std::vector<int> checked;
};

TEST(CPUTreeSelector, CasesOfTheTree)
{
    // Labels count within the shown parent levels, while events use APIC IDs. With two packages of
    // one node, node id 1 appears as "Node 0" under "Package 1", and its cores 0 and 1 are
    // reported as 2 and 3.
    const Case cases[] = {
        {"one node of four cores", 1, 1, 4, false, NodesAndCores, 4, nullptr,
         "All[ ]\n  Node 0[ ]\n    Core 0[ ]*\n    Core 1[ ]\n    Core 2[ ]\n    Core 3[ ]\n", {}, {}},
        {"two packages, check(Node) of node id 1", 2, 1, 2, false, PackagesNodesCores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) { tree.check(*topology.nodes().at(1)); },
         "All[ ]\n  Package 0[ ]\n    Node 0[ ]\n      Core 0[ ]*\n      Core 1[ ]\n"
         "  Package 1[x]\n    Node 0[x]\n      Core 0[x]\n      Core 1[x]\n",
         {"on 2", "on 3", "count 2"}, {2, 3}},
        {"ticking All", 1, 2, 2, false, PackagesNodesCores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology&) { tree.checkAll(); },
         "All[x]\n  Package 0[x]\n    Node 0[x]\n      Core 0[x]*\n      Core 1[x]\n"
         "    Node 1[x]\n      Core 0[x]\n      Core 1[x]\n",
         {"on 0", "on 1", "on 2", "on 3", "count 4"}, {0, 1, 2, 3}},
        {"unticking one core of a full tree", 1, 2, 2, false, PackagesNodesCores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) {
             // CPU 2 is "Core 0" of "Node 1". Unticking it clears that node, the package and
             // "All", but leaves its neighbour and "Node 0" ticked. Each of the two calls reports
             // its count once, after the single CPUs.
             tree.checkAll();
             tree.uncheck(*topology.cpus().at(2));
         },
         "All[ ]\n  Package 0[ ]\n    Node 0[x]\n      Core 0[x]*\n      Core 1[x]\n"
         "    Node 1[ ]\n      Core 0[ ]\n      Core 1[x]\n",
         {"on 0", "on 1", "on 2", "on 3", "count 4", "off 2", "count 3"}, {0, 1, 3}},
        {"check of three CPUs", 1, 1, 4, false, NodesAndCores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) {
             // The list is out of order on purpose: the signals follow the caller's order 3, 0, 1,
             // while checkedCPUs() returns tree order 0, 1, 3.
             const std::vector<CPU*>& all = topology.cpus();
             tree.check(CPUTopology::CPUs{all[3], all[0], all[1]});
         },
         "All[ ]\n  Node 0[ ]\n    Core 0[x]*\n    Core 1[x]\n    Core 2[ ]\n    Core 3[x]\n",
         {"on 3", "on 0", "on 1", "count 3"}, {0, 1, 3}},
        {"the last unticked core completes its node, package and All", 1, 1, 2, false,
         PackagesNodesCores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) {
             // After this call one of two cores is ticked and the parents stay clear; the next one
             // completes them. The parents' ticks cause no signals of their own.
             tree.check(*topology.cpus().at(1));
             tree.check(*topology.cpus().at(0));
         },
         "All[x]\n  Package 0[x]\n    Node 0[x]\n      Core 0[x]*\n      Core 1[x]\n",
         {"on 1", "count 1", "on 0", "count 2"}, {0, 1}},
        {"a click on a node reselects the remembered core silently", 1, 1, 4, false, NodesAndCores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) {
             // Only this call is reported. Making the node current moves the selection back to
             // "Core 2", which was already announced.
             tree.selectCPU(*topology.cpus().at(2));
             tree.setCurrentItem(findItem(tree, "Node 0")); // as a click does
         },
         "All[ ]\n  Node 0[ ]\n    Core 0[ ]\n    Core 1[ ]\n    Core 2[ ]*\n    Core 3[ ]\n",
         {"selected 2"}, {}},
        {"enabled depth 2: cores disabled, still ticked by their node", 1, 2, 2, false,
         NodesAndCores, 2,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) { tree.check(*topology.nodes().at(0)); },
         "All[ ]\n  Node 0[x]\n    Core 0[x]-\n    Core 1[x]-\n  Node 1[ ]\n    Core 0[ ]-\n    Core 1[ ]-\n",
         {"on 0", "on 1", "count 2"}, {0, 1}},
        {"compute units shown", 1, 2, 4, true, Everything, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) {
             // Index 3 is the last of two nodes with two units each, so its CPUs are 6 and 7.
             tree.check(*topology.computeUnits().at(3));
         },
         "All[ ]\n  Package 0[ ]\n    Node 0[ ]\n      ComputeUnit 0[ ]\n        Core 0[ ]*\n"
         "        Core 1[ ]\n      ComputeUnit 1[ ]\n        Core 2[ ]\n        Core 3[ ]\n"
         "    Node 1[ ]\n      ComputeUnit 0[ ]\n        Core 0[ ]\n        Core 1[ ]\n"
         "      ComputeUnit 1[x]\n        Core 2[x]\n        Core 3[x]\n",
         {"on 6", "on 7", "count 2"}, {6, 7}},
        {"hidden levels: global numbers and APIC IDs; a hidden node is not found", 1, 2, 4, true, CPUTreeSelector::ComputeUnits | CPUTreeSelector::Cores, 4,
         [](CPUTreeSelector& tree, TreeTestTopology& topology) { tree.check(*topology.nodes().at(0)); },
         "All[ ]\n  ComputeUnit 0[ ]\n    Core 0[ ]*\n    Core 1[ ]\n  ComputeUnit 1[ ]\n    Core 2[ ]\n"
         "    Core 3[ ]\n  ComputeUnit 2[ ]\n    Core 4[ ]\n    Core 5[ ]\n  ComputeUnit 3[ ]\n"
         "    Core 6[ ]\n    Core 7[ ]\n",
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeTestTopology topology(c.packages, c.nodes, c.cores, c.computeUnits);
        CPUTreeSelector tree;
        // Connected before the topology is set, so the selection made by the build is recorded.
        Recorder recorder(tree);
        // Depth and levels are set while the tree has no topology, so there is a single build and
        // a single "selected 0".
        tree.setEnabledDepth(c.enabledDepth);
        tree.setShownLevels(c.levels);
        tree.setTopology(&topology);
        // A failure here ends the whole test, including the remaining cases; the trace above tells
        // which case it was.
        ASSERT_EQ(recorder.events, std::vector<std::string>({"selected 0"}));
        recorder.events.clear();

        if (c.action)
            c.action(tree, topology);

        EXPECT_EQ(dump(tree), c.tree);
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(apicIds(tree.checkedCPUs()), c.checked);
    }
}

// The user's click on a check box goes through the same path as the slots.
TEST(CPUTreeSelector, ClickOnACheckBoxTicksTheSubtree)
{
    TreeTestTopology topology(1, 2, 2);
    CPUTreeSelector tree;
    tree.setShownLevels(NodesAndCores);
    tree.setTopology(&topology);
    // The click needs real item positions, so the tree gets a fixed size and must be on screen
    // first.
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    Recorder recorder(tree);

    QTreeWidgetItem* node = findItem(tree, "Node 1");
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the tree.
    const QRect row = tree.visualItemRect(node);
    // The check box sits at the start of the row, after the indentation.
    QPoint box(row.left() + tree.style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3, row.center().y());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, box);

    // With two cores per node, "Node 1" holds CPUs 2 and 3. Ticking by mouse must not report a
    // selection.
    EXPECT_EQ(recorder.events, std::vector<std::string>({"on 2", "on 3", "count 2"}));
    EXPECT_EQ(apicIds(tree.checkedCPUs()), std::vector<int>({2, 3}));
}

// A rebuild forgets the ticks without a signal; the next change is reported against the count
// reported last.
TEST(CPUTreeSelector, RebuildForgetsTicksAndKeepsTheReportedCount)
{
    TreeTestTopology topology(1, 1, 4);
    CPUTreeSelector tree;
    tree.setTopology(&topology);
    tree.checkAll();
    // Connected after checkAll(), so the count of 4 it reported is missing from the events but is
    // still the tree's last reported count.
    Recorder recorder(tree);

    tree.setShownLevels(NodesAndCores);
    EXPECT_TRUE(tree.checkedCPUs().empty());
    // Brings the count back to 4, equal to the last one reported, so no count signal follows. The
    // uncheck below makes it 3, which is reported.
    tree.check(CPUTopology::CPUs(topology.cpus().begin(), topology.cpus().end()));
    tree.uncheck(*topology.cpus().at(0));

    EXPECT_EQ(recorder.events, std::vector<std::string>({"selected 0", "on 0", "on 1", "on 2", "on 3",
                                                         "off 0", "count 3"}));
}

TEST(CPUTreeSelector, SlotsWithoutATopologyDoNothing)
{
    // Never handed to the tree; it only supplies valid CPUs as arguments for the slots.
    TreeTestTopology topology(1, 1, 2);
    CPUTreeSelector tree;
    Recorder recorder(tree);
    tree.checkAll();
    tree.uncheckAll();
    tree.check(*topology.cpus().at(0));
    tree.check(CPUTopology::CPUs(topology.cpus().begin(), topology.cpus().end()));
    tree.selectCPU(*topology.cpus().at(1));
    EXPECT_TRUE(recorder.events.empty());
    // Even the "All" item must be absent, since it appears only with a topology.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

} // namespace

#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CPUTREESELECTOR_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CPUTREESELECTOR_H

#include "lowlevel/CPUTopology.h"

#include <QTreeWidget>

#include <set>

class CPU;
class ComputeUnit;
class CPUTreeSelectorItem;
class Node;
class Package;

// The machine's processors as a tree with check boxes: "All", then packages, nodes, compute
// units and cores as far as they are shown. The ticks choose the CPUs that a save applies to;
// the selected core chooses the CPU whose settings are shown. Parents and children keep their
// ticks consistent: ticking an item ticks everything below it, unticking one unticks every
// ancestor, and an item whose children are all ticked is ticked. GUI thread only.
class CPUTreeSelector : public QTreeWidget
{
    Q_OBJECT

public:
    enum Level { Cores = 1, ComputeUnits = 2, Nodes = 4, Packages = 8 };
    Q_DECLARE_FLAGS(Levels, Level)

    explicit CPUTreeSelector(QWidget* parent = nullptr);

    // Rebuilds the tree; the ticks are forgotten without a signal and the first core becomes
    // the current item.
    void setTopology(CPUTopology* topology);
    // Items deeper than the depth (package 1, node 2, compute unit 3, core 4) are disabled.
    void setEnabledDepth(int depth);
    void setShownLevels(Levels levels);
    CPUTopology::CPUs checkedCPUs() const;

signals:
    void cpuSelected(const CPU* cpu);
    void computeUnitSelected(const ComputeUnit* computeUnit);
    void nodeSelected(const Node* node);
    void packageSelected(const Package* package);
    void checkedCPUCountChanged(int count);
    void cpuToggled(const CPU& cpu, bool checked);

public slots:
    void selectCPU(const CPU& cpu);
    void checkAll();
    void uncheckAll();
    void check(const CPU& cpu);
    void check(const ComputeUnit& computeUnit);
    void check(const Node& node);
    void check(const Package& package);
    void check(const CPUTopology::CPUs& cpus);
    void uncheck(const CPU& cpu);
    void uncheck(const ComputeUnit& computeUnit);
    void uncheck(const Node& node);
    void uncheck(const Package& package);
    void uncheck(const CPUTopology::CPUs& cpus);

protected:
    void showEvent(QShowEvent* event) override;

protected slots:
    void onSelectionChanged();

private:
    friend class CPUTreeSelectorItem;

    CPUTreeSelectorItem* root() const;
    CPUTreeSelectorItem* addItem(QTreeWidgetItem* parent, int kind, const QString& text);
    void selectCoreItem(CPUTreeSelectorItem* item);
    void addCPUs(QTreeWidgetItem* parent, const std::vector<CPU*>& cpus);
    void applyEnabledDepth(CPUTreeSelectorItem* item);
    void setCheckState(int kind, int id, Qt::CheckState state);
    void setCheckState(const CPUTopology::CPUs& cpus, Qt::CheckState state);
    void cpuCheckChanged(const CPU* cpu, bool checked);
    void reportCheckedCount();

    int m_enabledDepth;
    Levels m_shownLevels;
    int m_selectableDepth;
    int m_nesting;
    std::set<CPU*> m_checked;
    int m_reportedCount;
    bool m_batch;
    CPUTopology* m_topology;
    CPUTreeSelectorItem* m_root;
    CPUTreeSelectorItem* m_selectedCore;
    CPUTreeSelectorItem* m_selectedComputeUnit;
    CPUTreeSelectorItem* m_selectedNode;
    CPUTreeSelectorItem* m_selectedPackage;
    // Set while the walk is being built, to know which core to make current.
    CPUTreeSelectorItem* m_firstCore;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CPUTreeSelector::Levels)

#endif

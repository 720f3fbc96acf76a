#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERCADI_H

#include "highlevel/ui/sysinfo/CPUInfoControllerPackageTree.h"

// The Cadi "CPU Info" tree: the package tree with the node's "PState Max Value" from
// D18F3xDC.
class CPUInfoControllerCadi : public CPUInfoControllerPackageTree
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerCadi(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerCadi() override;

protected:
    bool tableValues(const CorePStateTable* table, TableValues& values) const override;
    bool nodePStateMaxValue(const Node* node, unsigned int& value) const override;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERMURE_H

#include "highlevel/ui/sysinfo/CPUInfoControllerPackageTree.h"

// The Mure "CPU Info" tree: the package tree with the node's "PState Max Value" from
// D18F3xDC.
class CPUInfoControllerMure : public CPUInfoControllerPackageTree
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerMure(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerMure() override;

protected:
    bool tableValues(const CorePStateTable* table, TableValues& values) const override;
    bool nodePStateMaxValue(const Node* node, unsigned int& value) const override;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERVESK_H

#include "highlevel/ui/sysinfo/CPUInfoControllerPackageTree.h"

// The Vesk "CPU Info" tree: the package tree with an "STC Temp Limit" row, the node's
// "Nb PState Max Value" from D18F3xD4, and the effective frequency only when the processor
// has meters, sampled on every tenth refresh (once a second at the 100 ms tick).
class CPUInfoControllerVesk : public CPUInfoControllerPackageTree
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerVesk(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerVesk() override;

protected:
    bool tableValues(const CorePStateTable* table, TableValues& values) const override;
    bool nodePStateMaxValue(const Node* node, unsigned int& value) const override;
};

#endif

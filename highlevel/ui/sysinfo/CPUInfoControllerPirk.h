#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOCONTROLLERPIRK_H

#include "highlevel/ui/sysinfo/CPUInfoControllerPackageTree.h"

// The Pirk "CPU Info" tree: the package tree with the local HTC row and the node's
// "PState Max Value" from D18F3xD4.
class CPUInfoControllerPirk : public CPUInfoControllerPackageTree
{
    Q_OBJECT

public:
    // Builds the rows into the tree and fills them once. The transitioner may be null: the
    // table rows then keep "0".
    CPUInfoControllerPirk(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QTreeWidget* tree, QObject* parent);
    ~CPUInfoControllerPirk() override;

protected:
    bool tableValues(const CorePStateTable* table, TableValues& values) const override;
    bool nodePStateMaxValue(const Node* node, unsigned int& value) const override;
    bool localHtcPStateLimit(const HTC& htc, unsigned int& limit, bool& read) const override;
};

#endif

/*
 * Plugs the Pirk classes into the shared package tree. The constructor hands build() the tree's
 * shape, and the base calls back into the overrides below for table values, the node register and
 * the local HTC limit.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerPirk.h"

#include "features/HTC_Pirk.h"
#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateTablePirk.h"

CPUInfoControllerPirk::CPUInfoControllerPirk(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoControllerPackageTree(systemAccessor, systemTransitioner, parent)
{
    // The trailing true turns on the "LHTC PState Limit" row, which is why localHtcPStateLimit is
    // overridden here.
    build(tree, TreeShape(L"CPUInfoControllerPirk constructor", L"Update dynamic items", true));
}

CPUInfoControllerPirk::~CPUInfoControllerPirk() = default;

bool CPUInfoControllerPirk::tableValues(const CorePStateTable* table, TableValues& values) const
{
    return valuesOf<CorePStateTablePirk, CorePStatePirk>(table, values);
}

// D18F3xD4 [10:8].
bool CPUInfoControllerPirk::nodePStateMaxValue(const Node* node, unsigned int& value) const
{
    return CPUInfoValues::nbPStateMaxValue(systemAccessor()->pci(), node, value);
}

bool CPUInfoControllerPirk::localHtcPStateLimit(const HTC& htc, unsigned int& limit, bool& read) const
{
    // A model of another class returns false and leaves limit and read untouched. True only means
    // the class matched; read tells whether the limit is valid.
    const HTC_Pirk* familyHtc = dynamic_cast<const HTC_Pirk*>(&htc);
    if (!familyHtc)
        return false;
    read = familyHtc->readLhtcPStateLimit(limit);
    return true;
}

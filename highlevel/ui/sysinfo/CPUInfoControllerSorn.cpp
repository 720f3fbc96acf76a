/*
 * Plugs the Sorn classes into the shared package tree. The constructor describes the shape and
 * starts the build, after which the base obtains table values, the node register and the local HTC
 * limit through the overrides below.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerSorn.h"

#include "features/HTC_Sorn.h"
#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/CorePStateTableSorn.h"

CPUInfoControllerSorn::CPUInfoControllerSorn(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoControllerPackageTree(systemAccessor, systemTransitioner, parent)
{
    // The last argument switches on the local HTC row, so the base may call localHtcPStateLimit.
    build(tree, TreeShape(L"CPUInfoControllerSorn constructor", L"Update dynamic items : Here", true));
}

CPUInfoControllerSorn::~CPUInfoControllerSorn() = default;

bool CPUInfoControllerSorn::tableValues(const CorePStateTable* table, TableValues& values) const
{
    return valuesOf<CorePStateTableSorn, CorePStateSorn>(table, values);
}

// D18F3xD4 [10:8].
bool CPUInfoControllerSorn::nodePStateMaxValue(const Node* node, unsigned int& value) const
{
    return CPUInfoValues::nbPStateMaxValue(systemAccessor()->pci(), node, value);
}

bool CPUInfoControllerSorn::localHtcPStateLimit(const HTC& htc, unsigned int& limit, bool& read) const
{
    // Two results are kept apart: the return value says whether the model is of this family, and
    // read whether its register read succeeded.
    const HTC_Sorn* familyHtc = dynamic_cast<const HTC_Sorn*>(&htc);
    if (!familyHtc)
        return false;
    read = familyHtc->readLhtcPStateLimit(limit);
    return true;
}

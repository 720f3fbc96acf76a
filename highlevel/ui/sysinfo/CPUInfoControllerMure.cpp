/*
 * Binds the shared package tree to the Mure table and P-state classes and to its source for the
 * node maximum.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerMure.h"

#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateMure.h"
#include "pstates/CorePStateTableMure.h"

CPUInfoControllerMure::CPUInfoControllerMure(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoControllerPackageTree(systemAccessor, systemTransitioner, parent)
{
    // Called here and not in the base constructor: build() ends with a refresh, and the overrides
    // below are reachable only once the base part is complete.
    build(tree, TreeShape(L"CPUInfoControllerMure", L"Update dynamic items"));
}

CPUInfoControllerMure::~CPUInfoControllerMure() = default;

bool CPUInfoControllerMure::tableValues(const CorePStateTable* table, TableValues& values) const
{
    // False makes refreshTable() leave the core's rows alone.
    return valuesOf<CorePStateTableMure, CorePStateMure>(table, values);
}

// D18F3xDC [10:8].
bool CPUInfoControllerMure::nodePStateMaxValue(const Node* node, unsigned int& value) const
{
    return CPUInfoValues::pstateMaxValue(systemAccessor()->pci(), node, value);
}

/*
 * Binds the shared package tree to the Cadi table and P-state classes and to its source for the
 * node maximum.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerCadi.h"

#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateTableCadi.h"

CPUInfoControllerCadi::CPUInfoControllerCadi(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoControllerPackageTree(systemAccessor, systemTransitioner, parent)
{
    // Called here and not in the base constructor: build() ends with a refresh, and the overrides
    // below are reachable only once the base part is complete.
    build(tree, TreeShape(L"CPUInfoControllerCadi", L"Update dynamic items"));
}

CPUInfoControllerCadi::~CPUInfoControllerCadi() = default;

bool CPUInfoControllerCadi::tableValues(const CorePStateTable* table, TableValues& values) const
{
    // False makes refreshTable() leave the core's rows alone.
    return valuesOf<CorePStateTableCadi, CorePStateCadi>(table, values);
}

// D18F3xDC [10:8].
bool CPUInfoControllerCadi::nodePStateMaxValue(const Node* node, unsigned int& value) const
{
    return CPUInfoValues::pstateMaxValue(systemAccessor()->pci(), node, value);
}

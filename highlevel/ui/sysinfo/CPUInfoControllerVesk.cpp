/*
 * Plugs the Vesk classes into the shared package tree. The constructor adjusts a TreeShape and
 * passes it to build(); the base then reads table values and the node register through the
 * overrides below.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerVesk.h"

#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"

CPUInfoControllerVesk::CPUInfoControllerVesk(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoControllerPackageTree(systemAccessor, systemTransitioner, parent)
{
    // localHtc keeps its default of false, so there is no local HTC row and no override for it.
    TreeShape shape(L"CPUInfoControllerVesk constructor", L"Update dynamic items");
    shape.nodeRowLabel = QStringLiteral("Nb PState Max Value");
    shape.stcTempLimitRow = true;
    shape.coreLog = CPUInfoValues::LogCore;
    shape.frequencyRowNeedsMeters = true;
    // Meters are sampled on refreshes 1, 11, 21 and so on.
    shape.sampleEvery = 10;
    // Must come last, since the rows are created from the finished shape.
    build(tree, shape);
}

CPUInfoControllerVesk::~CPUInfoControllerVesk() = default;

bool CPUInfoControllerVesk::tableValues(const CorePStateTable* table, TableValues& values) const
{
    return valuesOf<CorePStateTableVesk, CorePStateVesk>(table, values);
}

// D18F3xD4 [10:8].
bool CPUInfoControllerVesk::nodePStateMaxValue(const Node* node, unsigned int& value) const
{
    return CPUInfoValues::nbPStateMaxValue(systemAccessor()->pci(), node, value);
}

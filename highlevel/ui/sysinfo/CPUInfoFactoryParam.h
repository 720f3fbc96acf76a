#ifndef VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYPARAM_H
#define VANTREL_HIGHLEVEL_UI_SYSINFO_CPUINFOFACTORYPARAM_H

class QTreeWidget;
class SystemAccessor;
class SystemTransitioner;

// What a family's CPU information filler is made from. Nothing here is owned: the window
// builds the record on the stack for its one lookup.
struct CPUInfoFactoryParam
{
    SystemAccessor* systemAccessor;
    SystemTransitioner* systemTransitioner; // source of the core P-state tables
    QTreeWidget* tree;                      // the "CPU Info" tree to fill
};

#endif

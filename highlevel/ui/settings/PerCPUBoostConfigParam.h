#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGPARAM_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGPARAM_H

class QWidget;
class SystemAccessor;

// What a family's per-CPU boost page is made from (nothing owned).
struct PerCPUBoostConfigParam
{
    SystemAccessor* systemAccessor;
    QWidget* parent;
};

#endif

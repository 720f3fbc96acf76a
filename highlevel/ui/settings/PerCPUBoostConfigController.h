#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLER_H

#include "lowlevel/CPUTopology.h"

#include <QWidget>

class CPU;

// The per-CPU half of the "Boost Configuration" tab, made per family through
// FamilyFactory<PerCPUBoostConfigController, PerCPUBoostConfigParam>. It saves only after the
// node boost page went through: its onSave is fed by that page's saveCPUs.
class PerCPUBoostConfigController : public QWidget
{
    Q_OBJECT

public:
    explicit PerCPUBoostConfigController(QWidget* parent);

public slots:
    virtual void onSave(CPUTopology::CPUs& cpus) = 0;
    virtual void onCancel() = 0;
    virtual void onCPUSelected(const CPU* cpu) = 0;
    virtual void onConfigLoaded() = 0;
    virtual void boostLock(bool enabled) = 0;
    virtual void AutoMode(bool enabled) = 0;
    virtual void onUpdateCPUs() = 0;
};

#endif

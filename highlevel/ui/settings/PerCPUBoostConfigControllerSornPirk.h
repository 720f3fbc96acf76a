#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERSORNPIRK_H

#include "highlevel/ui/settings/PerCPUBoostEditorStack.h"

// The per-CPU boost page that Sorn and Pirk share: an editor per CPU, keyed by APIC ID as on
// Vesk. The node page's boostLock and AutoMode decide whether a save carries the hidden force
// bits along with CpbDis.
class PerCPUBoostConfigControllerSornPirk : public PerCPUBoostEditorStack
{
    Q_OBJECT

public slots:
    // A lock set keeps the force bits out of every save; a lock cleared changes nothing.
    void boostLock(bool enabled) override;
    // Automatic mode leaves the force bits to the hardware.
    void AutoMode(bool enabled) override;

protected:
    PerCPUBoostConfigControllerSornPirk(SystemAccessor* systemAccessor, QWidget* parent);

private:
    void setForceEnabled(bool enabled);
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLER_H

#include "lowlevel/CPUTopology.h"

#include <QWidget>

class CPU;

// The per-node half of the "Boost Configuration" tab, made per family through
// FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>. The dialog calls apply
// first in a CPU save; the page hands the CPUs on to the per-CPU page through saveCPUs.
class NodeBoostConfigController : public QWidget
{
    Q_OBJECT

public:
    explicit NodeBoostConfigController(QWidget* parent);

    // May throw CPUBoostSettingsErr (code 0: the hardware refused the BoostLock change).
    virtual void apply(CPUTopology::CPUs& cpus) = 0;

signals:
    void saveCPUs(CPUTopology::CPUs& cpus);
    void boostLock(bool enabled);
    void AutoMode(bool enabled);
    void AutoModeSet(bool enabled);
    void updateCPUs();

public slots:
    virtual void onCancel() = 0;
    virtual void onCPUSelected(const CPU* cpu) = 0;
    virtual void onConfigLoaded() = 0;
};

#endif

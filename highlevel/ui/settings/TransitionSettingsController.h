#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLER_H

#include "lowlevel/CPUTopology.h"
#include "pstates/CorePStateTable.h"

#include <QWidget>

class CPU;

// The family part of the "Transition Settings" tab, made per family through
// FamilyFactory<TransitionSettingsController, TransitionSettingsParams>.
class TransitionSettingsController : public QWidget
{
    Q_OBJECT

public:
    explicit TransitionSettingsController(QWidget* parent);

    // Takes the register-field keys onConfigLoaded takes, as it takes them, and writes nothing:
    // a value outside its field throws ConfigException (TimingConfigKey), so that the load
    // check refuses such a file before its first write.
    virtual void checkStoredConfiguration() const {}

signals:
    void change();

public slots:
    virtual void onSave(CPUTopology::CPUs& cpus) = 0;
    virtual void onCancel() = 0;
    virtual void onCPUSelected(const CPU* cpu) = 0;
    virtual void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) = 0;
    virtual void onConfigLoaded() = 0;
};

#endif

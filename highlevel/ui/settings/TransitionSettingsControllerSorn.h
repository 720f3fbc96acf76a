/*
 * Supplies the Sorn form and register object to the shared base class, whose slots then serve
 * every save, cancel and load.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERSORN_H

#include "highlevel/ui/settings/TransitionSettingsControllerSornPirk.h"
#include "highlevel/ui/settings/TransitionTimingRegistersSorn.h"

namespace Ui {
class TransitionSettingsViewSorn;
}

// The Sorn transition settings page ("TransitionSettingsViewSorn"), bound to node 0.
class TransitionSettingsControllerSorn : public TransitionSettingsControllerSornPirk
{
    Q_OBJECT

public:
    TransitionSettingsControllerSorn(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);
    ~TransitionSettingsControllerSorn() override;

private:
    // Declared before m_ui and so constructed first; it needs a topology with at least one node,
    // as the constructor takes front().
    TransitionTimingRegistersSorn m_registers;
    Ui::TransitionSettingsViewSorn* m_ui;
};

#endif

/*
 * Adds a form and a register object of one family to a base class that does the reading, saving
 * and loading through pointers to both.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERPIRK_H

#include "highlevel/ui/settings/TransitionSettingsControllerSornPirk.h"
#include "highlevel/ui/settings/TransitionTimingRegistersPirk.h"

namespace Ui {
class TransitionSettingsViewPirk;
}

// The Pirk transition settings page ("TransitionSettingsViewPirk"), bound to node 0.
class TransitionSettingsControllerPirk : public TransitionSettingsControllerSornPirk
{
    Q_OBJECT

public:
    TransitionSettingsControllerPirk(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);
    ~TransitionSettingsControllerPirk() override;

private:
    // Held by value here while the base keeps a plain pointer to it, handed over by initialise.
    TransitionTimingRegistersPirk m_registers;
    Ui::TransitionSettingsViewPirk* m_ui;
};

#endif

/*
 * Adds only a form to the shared editor; loading, saving and the slots are the base's.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORPIRK_H

#include "highlevel/ui/settings/NodeBoostEditorSornPirk.h"

namespace Ui {
class NodeBoostEditorPirkClass;
}

// The node boost editor of Pirk, on its own form.
class NodeBoostEditorPirk : public NodeBoostEditorSornPirk
{
    Q_OBJECT

public:
    NodeBoostEditorPirk(QWidget* parent, CPUBoostSettings* model, NodeBoostConfigControllerSornPirk* page);
    ~NodeBoostEditorPirk() override;

private:
    // Owned; deleting it frees the pointers only, as the widgets are children of the editor.
    Ui::NodeBoostEditorPirkClass* m_ui;
};

#endif

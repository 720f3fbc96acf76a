/*
 * Adds only a form to the shared editor; loading, saving and the slots are the base's.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTEDITORSORN_H

#include "highlevel/ui/settings/NodeBoostEditorSornPirk.h"

namespace Ui {
class NodeBoostEditorSornClass;
}

// The node boost editor of Sorn, on its own form.
class NodeBoostEditorSorn : public NodeBoostEditorSornPirk
{
    Q_OBJECT

public:
    NodeBoostEditorSorn(QWidget* parent, CPUBoostSettings* model, NodeBoostConfigControllerSornPirk* page);
    ~NodeBoostEditorSorn() override;

private:
    // Owned; deleting it frees the pointers only, as the widgets are children of the editor.
    Ui::NodeBoostEditorSornClass* m_ui;
};

#endif

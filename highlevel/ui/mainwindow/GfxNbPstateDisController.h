#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_GFXNBPSTATEDISCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_GFXNBPSTATEDISCONTROLLER_H

#include "highlevel/ui/mainwindow/AuxiliaryRow.h"
#include "transition/GfxNbPstateDisModel.h"

class GfxNbPstateDisButton;
class Node;
class QHBoxLayout;
class QToolButton;
class SystemAccessor;

namespace Ui {
class GfxNbPstateDisView;
}

// The GfxNbPstateDis row of a node: a coloured button that follows the node's setting on
// every refresh (green: set; red: set with C001_0071 bit 22; white: clear). A click only
// flips the button until the next refresh; no register changes.
class GfxNbPstateDisController : public AuxiliaryRow
{
    Q_OBJECT

public:
    GfxNbPstateDisController(SystemAccessor* accessor, const Node* node, QWidget* parent);
    ~GfxNbPstateDisController() override;

    int count() override;
    QString label() override;

    GfxNbPstateDisButton* button() const;
    GfxNbPstateDisModel& model() { return m_model; }

public slots:
    void onUpdate() override;
    void onExecuteAll() override;
    void onStopAll() override;
    void onConfigChanged() override;
    void onGfxNbPstateDisToggled(bool checked);
    void onCyclingToggled(bool checked);

private:
    Ui::GfxNbPstateDisView* m_ui;
    SystemAccessor* m_accessor;
    const Node* m_node;
    GfxNbPstateDisModel m_model;
    bool m_toggledByRow;
};

#endif

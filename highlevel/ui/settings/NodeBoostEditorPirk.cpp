/*
 * Builds the Pirk form and hands its widgets to the base class, which does the rest.
 */
#include "highlevel/ui/settings/NodeBoostEditorPirk.h"

#include "ui_NodeBoostEditorPirk.h"

NodeBoostEditorPirk::NodeBoostEditorPirk(QWidget* parent, CPUBoostSettings* model,
                                         NodeBoostConfigControllerSornPirk* page)
    : NodeBoostEditorSornPirk(parent, model, page), m_ui(new Ui::NodeBoostEditorPirkClass)
{
    m_ui->setupUi(this);
    // Must follow setupUi, which creates the widgets whose pointers formOf copies.
    setUp(formOf(m_ui));
}

NodeBoostEditorPirk::~NodeBoostEditorPirk()
{
    delete m_ui;
}

/*
 * Builds the Sorn form and hands its widgets to the base class, which does the rest.
 */
#include "highlevel/ui/settings/NodeBoostEditorSorn.h"

#include "ui_NodeBoostEditorSorn.h"

NodeBoostEditorSorn::NodeBoostEditorSorn(QWidget* parent, CPUBoostSettings* model,
                                         NodeBoostConfigControllerSornPirk* page)
    : NodeBoostEditorSornPirk(parent, model, page), m_ui(new Ui::NodeBoostEditorSornClass)
{
    m_ui->setupUi(this);
    // Must follow setupUi, which creates the widgets whose pointers formOf copies.
    setUp(formOf(m_ui));
}

NodeBoostEditorSorn::~NodeBoostEditorSorn()
{
    delete m_ui;
}

#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_AUXILIARYROWFACTORYPARAMS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_AUXILIARYROWFACTORYPARAMS_H

#include <utility>

class CorePState;
class CorePStateTable;
class QWidget;
class SystemAccessor;

// What an auxiliary row of a core column is made from. Nothing is owned.
struct AuxiliaryRowFactoryParams
{
    SystemAccessor* systemAccessor;
    // The core's entry of its transition domain: its blank P-state and its table.
    std::pair<CorePState*, CorePStateTable*>* domain;
    int kind;        // the row kind, 0 to 3
    QWidget* parent; // the grid's frame
};

#endif

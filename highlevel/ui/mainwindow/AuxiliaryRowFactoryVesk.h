#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_AUXILIARYROWFACTORYVESK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_AUXILIARYROWFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/mainwindow/AuxiliaryRow.h"
#include "highlevel/ui/mainwindow/AuxiliaryRowFactoryParams.h"

// The GfxNbPstateDis row of a Vesk node: kind 2, in the column of the node's first core,
// on processors that offer the setting. Every other request yields no row.
class AuxiliaryRowFactoryVesk : public FamilyFactory<AuxiliaryRow, AuxiliaryRowFactoryParams>
{
public:
    static constexpr int GFXNBPSTATEDIS_KIND = 2;

    AuxiliaryRowFactoryVesk();
    AuxiliaryRow* create(const AuxiliaryRowFactoryParams& params) override;
};

#endif

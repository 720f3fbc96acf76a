/*
 * Registers itself for Vesk processors and creates the GfxNbPstateDisController row for the one
 * request its checks in create let through.
 */
#include "highlevel/ui/mainwindow/AuxiliaryRowFactoryVesk.h"

#include "highlevel/ui/mainwindow/GfxNbPstateDisController.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "transition/GfxNbPstateDisModel.h"

AuxiliaryRowFactoryVesk::AuxiliaryRowFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

AuxiliaryRow* AuxiliaryRowFactoryVesk::create(const AuxiliaryRowFactoryParams& params)
{
    if (params.kind != GFXNBPSTATEDIS_KIND || !params.domain || !params.domain->first)
        return nullptr;
    const CorePState* blank = params.domain->first;
    if (blank->cpus().empty())
        return nullptr;
    const CPU* first = blank->cpus().front();
    // Requiring core 0 keeps the other columns of the node from getting a second row for the same
    // node-wide setting.
    if (first->coreId != 0 || !GfxNbPstateDisModel::isSupported(params.systemAccessor, first->node))
        return nullptr;
    return new GfxNbPstateDisController(params.systemAccessor, first->node, params.parent);
}

static AuxiliaryRowFactoryVesk auxiliaryRowFactoryVesk;

#ifndef VANTREL_PSTATES_PSTATEPRINTERFACTORYVESK_H
#define VANTREL_PSTATES_PSTATEPRINTERFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "pstates/PStatePrinter.h"

// Makes PStatePrinterVesk for every family but Taly and Brix.
class PStatePrinterFactoryVesk : public FamilyFactory<PStatePrinter, SystemAccessor>
{
public:
    PStatePrinterFactoryVesk();
    PStatePrinter* create(const SystemAccessor& accessor) override;
};

#endif

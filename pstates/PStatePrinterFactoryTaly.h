/*
 * Links the Taly family to its printer: registration happens on construction, and each create call
 * returns a newly allocated printer.
 */
#ifndef VANTREL_PSTATES_PSTATEPRINTERFACTORYTALY_H
#define VANTREL_PSTATES_PSTATEPRINTERFACTORYTALY_H

#include "app/FamilyFactory.h"
#include "pstates/PStatePrinter.h"

// Makes PStatePrinterTaly for Taly.
class PStatePrinterFactoryTaly : public FamilyFactory<PStatePrinter, SystemAccessor>
{
public:
    PStatePrinterFactoryTaly();
    PStatePrinter* create(const SystemAccessor& accessor) override;
};

#endif

/*
 * Ties the Brix family to its printer: constructing the factory registers it, and each create call
 * allocates a new printer.
 */
#ifndef VANTREL_PSTATES_PSTATEPRINTERFACTORYBRIX_H
#define VANTREL_PSTATES_PSTATEPRINTERFACTORYBRIX_H

#include "app/FamilyFactory.h"
#include "pstates/PStatePrinter.h"

// Makes PStatePrinterBrix for Brix.
class PStatePrinterFactoryBrix : public FamilyFactory<PStatePrinter, SystemAccessor>
{
public:
    PStatePrinterFactoryBrix();
    PStatePrinter* create(const SystemAccessor& accessor) override;
};

#endif

/*
 * Gives every ACPIException the same fixed text, returned by what().
 */
#include "lowlevel/ACPIException.h"

ACPIException::ACPIException()
    : std::runtime_error("ACPI: Null ACPI table pointer.")
{
}

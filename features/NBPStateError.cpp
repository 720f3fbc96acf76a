/*
 * Gives the base error its fixed message about the NB Vid.
 */
#include "features/NBPStateError.h"

NBPStateError::NBPStateError()
    : PStateError("Incorrect value for NB Vid")
{
}

#ifndef VANTREL_FEATURES_NBPSTATEERROR_H
#define VANTREL_FEATURES_NBPSTATEERROR_H

#include "pstates/PStateError.h"

// An NB P-state value out of its range ("Incorrect value for NB Vid").
class NBPStateError : public PStateError
{
public:
    NBPStateError();
};

#endif

#ifndef VANTREL_PSTATES_TRANSITIONDOMAINLIST_H
#define VANTREL_PSTATES_TRANSITIONDOMAINLIST_H

#include "pstates/TransitionDomain.h"

#include <vector>

// The domains of the machine in transition order. Deleting it frees only the vectors.
typedef std::vector<TransitionDomain> TransitionDomainList;

#endif

#ifndef VANTREL_PSTATES_TRANSITIONDOMAIN_H
#define VANTREL_PSTATES_TRANSITIONDOMAIN_H

#include <utility>
#include <vector>

class CorePState;
class CorePStateTable;

// CPUs that change P-state together: per CPU (or compute unit, or node) the blank
// P-state its current state is read into and its table. Neither pointer is owned; both
// belong to their lists.
typedef std::vector<std::pair<CorePState*, CorePStateTable*>> TransitionDomain;

#endif

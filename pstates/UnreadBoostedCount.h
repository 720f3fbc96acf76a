#ifndef VANTREL_PSTATES_UNREADBOOSTEDCOUNT_H
#define VANTREL_PSTATES_UNREADBOOSTEDCOUNT_H

#include "pstates/CorePStateTable.h"

#include <string>

// Tables whose number of boosted P-states (D18F4x15C) could not be read: no software P-state
// number of theirs can be told from a hardware one, so nothing may be placed or written by it.
namespace UnreadBoostedCount {

// "the number of boosted P-states of CPU 2 (D18F4x15C) could not be read", naming the first
// such table of the list; empty when every table read its count (or there is no list).
std::string reason(const CorePStateTable::CorePStateTableList* tables);

// "#2": a P-state of such a table named by its register's number alone (C001_0064+2), as no
// software number or boosted name can be told.
std::string registerName(int hardwareIndex);

} // namespace UnreadBoostedCount

#endif

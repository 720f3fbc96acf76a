#include "features/NBPState.h"

NBPState::NBPStateList::~NBPStateList()
{
    for (NBPState* pstate : *this)
        delete pstate;
}

#include "pstates/CorePStateReadError.h"

CorePStateReadError::CorePStateReadError(uint32_t msr)
    : CorePStateError("PState register not readable"), m_msr(msr)
{
}

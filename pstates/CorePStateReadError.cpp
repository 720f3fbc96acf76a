/*
 * Keeps the MSR number beside the message, so a handler can tell which register failed.
 */
#include "pstates/CorePStateReadError.h"

CorePStateReadError::CorePStateReadError(const std::string& message, uint32_t msr)
    : CorePStateError(message), m_msr(msr)
{
}

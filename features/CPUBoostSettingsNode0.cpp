/*
 * Holds what the node 0 models share around the boost lock: the guard asked before a write, the
 * log line for a load that skips the register, and the lock handshake, which changes bit 31 alone,
 * reads the register back and compares.
 */
#include "features/CPUBoostSettingsNode0.h"

#include "app/LogStream.h"

namespace {
constexpr unsigned int BOOSTLOCK_BIT = 31;  // of D18F4x15C
}

CPUBoostSettingsNode0::CPUBoostSettingsNode0(SystemAccessor* accessor)
    : CPUBoostSettingsBase(accessor),
      m_currentBoostLock(false),
      m_requestedBoostLock(false),
      m_currentNumBoostStates(0),
      m_requestedNumBoostStates(0),
      m_boostSrc(0)
{
}

bool CPUBoostSettingsNode0::nodeBoostWritable() const
{
    if (!m_nodeBoostRead)
        logWarn << L"Boost: D18F4x15C of node 0 could not be read; nothing written to it" << std::flush;
    return m_nodeBoostRead;
}

void CPUBoostSettingsNode0::logLoadLeavesUnreadRegister()
{
    logWarn << L"Boost: D18F4x15C of node 0 could not be read; the configuration load leaves it as it is"
            << std::flush;
}

bool CPUBoostSettingsNode0::writeRequestedLock(uint32_t& d18f4x15c)
{
    using R = BoostRegisterAccess;
    if (m_requestedBoostLock == m_currentBoostLock)
        return true;
    d18f4x15c = R::withField(d18f4x15c, BOOSTLOCK_BIT, BOOSTLOCK_BIT, m_requestedBoostLock ? 1u : 0u);
    // The chain stops at the first failure. The re-read replaces the caller's copy, so its later
    // field edits start from what the register then holds.
    return m_registers.writeNode(NODE0, R::D18F4x15C, d18f4x15c) &&
           m_registers.readNode(NODE0, R::D18F4x15C, d18f4x15c) &&
           (R::field(d18f4x15c, BOOSTLOCK_BIT, BOOSTLOCK_BIT) != 0) == m_requestedBoostLock;
}

#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSNODE0_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSNODE0_H

#include "features/CPUBoostSettingsBase.h"

#include <cstdint>

// The boost models that keep one record for the system, from node 0's D18F4x15C (Vesk, Sorn,
// Pirk): the lock and NumBoostStates in force beside the requested ones, BoostSrc, and the
// lock handshake of a node write. The setters change only the model.
class CPUBoostSettingsNode0 : public CPUBoostSettingsBase
{
public:
    // Node 0's value, whatever node is asked for.
    unsigned int numBoostStates(int) override { return m_currentNumBoostStates; }
    bool numBoostStatesRead(int) override { return m_nodeBoostRead; }

    bool setCpbDis(const CPU& cpu, bool value) { return store(cpbDisOf(cpu), value); }
    bool setBoostLock(bool value) { return store(m_requestedBoostLock, value); }
    bool requestedBoostLock() const { return m_requestedBoostLock; }
    bool setNumBoostStates(unsigned int value) { return store(m_requestedNumBoostStates, value); }
    unsigned int requestedNumBoostStates() const { return m_requestedNumBoostStates; }
    bool setBoostSrc(unsigned int value) { return store(m_boostSrc, value); }
    unsigned int boostSrc() const { return m_boostSrc; }

protected:
    static constexpr int NODE0 = 0;

    explicit CPUBoostSettingsNode0(SystemAccessor* accessor);

    // Called with node 0's register lock held and D18F4x15C as read: when the requested lock
    // differs from the one in force, writes it and reads the register back into `d18f4x15c`.
    // False when the lock did not take (a failed write or re-read counts as that).
    bool writeRequestedLock(uint32_t& d18f4x15c);
    // False, logged, while D18F4x15C has not been read: the write the model is asked for
    // would put values there that were never read.
    bool nodeBoostWritable() const;
    // A load that leaves D18F4x15C as it is because it could not be read says so.
    static void logLoadLeavesUnreadRegister();

    // Whether the last read of D18F4x15C succeeded: until one does, the fields above hold no
    // value, reach no file and are never written.
    bool m_nodeBoostRead = false;
    bool m_currentBoostLock;
    bool m_requestedBoostLock;
    unsigned int m_currentNumBoostStates;
    unsigned int m_requestedNumBoostStates;
    unsigned int m_boostSrc;
};

#endif

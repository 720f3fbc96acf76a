#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERBASE_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERBASE_H

#include "transition/CorePStateTransitioner.h"

#include <cstdint>

class CorePState;
class CPU;
class MSR;
class SystemAccessor;

// What the core drivers of Vesk, Taly, Sorn, Pirk, Cadi and Mure share: the transition source
// (stored unchecked; a source the family does not serve makes every transition fail without
// a write), the P-state control and boost-aware requests, the COFVID procedure and the
// reading of the current state. Each family says which holders it takes, how its fields sit
// in the COF/VID registers and where the procedure differs. A transition is confirmed only
// by a successful status read showing the target.
class CorePStateTransitionerBase : public CorePStateTransitioner
{
public:
    enum Source { PStateControl = 0, COFVID = 1, BoostAware = 2 };

    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;  // P-state control
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;  // P-state status
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;  // first P-state register
    static constexpr uint32_t MSR_C001_0070 = 0xC0010070u;  // COF/VID control
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;  // COF/VID status
    static constexpr uint8_t D18F3xDC = 0xDC;               // P-state maximum value in [10:8]
    static constexpr uint16_t D18F4x15C = 0x15C;            // boost control
    static constexpr uint64_t PSTATE_NUMBER_MASK = 0x7u;    // C001_0062/63 [2:0]
    static constexpr unsigned CURPSTATE_SHIFT = 16;         // C001_0070/71 [18:16]
    static constexpr unsigned PSTATEMAXVAL_SHIFT = 8;       // D18F3xDC [10:8]
    static constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;     // D18F4x15C [4:2]
    static constexpr uint32_t NUMBOOSTSTATES_MASK = 0x7u;
    static constexpr unsigned FORCEBOOST_SHIFT = 16;        // D18F4x15C [16 + core id]
    static constexpr unsigned FORCETHROTTLE_SHIFT = 8;      // D18F4x15C [8 + core id]
    static constexpr uint8_t NB_BUS = 0;
    static constexpr uint8_t NB_DEVICE_BASE = 0x18;
    static constexpr uint8_t NB_FUNCTION3 = 3;
    static constexpr uint8_t NB_FUNCTION4 = 4;
    static constexpr uint8_t PCI_SEGMENT = 0;

    CorePStateTransitionerBase(SystemAccessor* accessor, int source);

    bool transition(const PState& target, bool noWait) override;
    bool readCurrent(PState& holder) override;

    void setTransitionSource(int source) override;
    int transitionSource() const { return m_source; }
    virtual uint8_t boostedCount() const;

protected:
    // The family's own P-state class, or null.
    virtual const CorePState* familyPState(const PState& pstate) const = 0;
    virtual bool servesSource(int source) const;
    // The COF/VID fields of the target in register layout, and the mask of those fields.
    virtual uint64_t cofvidFields(const CorePState& target) const = 0;
    virtual uint64_t cofvidFieldsMask() const = 0;
    // Stores the fields of a P-state register (fromStatus false) or of C001_0071 and the
    // indexes in the holder.
    virtual void storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software,
                              int hardware) = 0;
    // Called first by readCurrent, whatever the source (Taly's NB fields, the node values
    // Sorn and Pirk copy); false fails the reading.
    virtual bool prepareHolder(CorePState& holder);
    // Device of the D18F3xDC the COFVID procedure reads and raises.
    virtual uint8_t limitDevice(const CPU* cpu) const;
    // Sorn and Pirk raise the limit before the edge test and step twice for an equal target.
    virtual bool raisesLimitFirst() const;
    // A P0 request that the core answers with a boosted state fails at once.
    virtual bool failsEarlyOnBoost() const;
    // Before a boost-aware request is written (Sorn and Pirk automatic mode).
    virtual void beforeBoostAwareRequest(const CorePState& target);

    // One read-modify-write of D18F4x15C at device 18h under its node register lock.
    bool setBoostControlBit(unsigned bit, bool on);
    bool readExtBoostControl(uint32_t& value) const;
    bool readNodeRegister(uint8_t device, uint8_t function, uint8_t offset, uint32_t& value) const;
    static uint8_t nodeDevice(const CPU* cpu);
    static uint64_t withPStateNumber(uint64_t value, uint64_t number);

    SystemAccessor* m_accessor;
    int m_source;
    uint8_t m_boostedCount = 0;
    // False while a family that counts boosted P-states has not read the count: no request
    // is numbered by it, and no status is read through it.
    bool m_boostedCountRead = true;

private:
    bool readMsr(MSR* msr, uint32_t reg, uint64_t& value) const;
    bool writeMsr(MSR* msr, uint32_t reg, uint64_t value) const;
    template <typename Test>
    bool confirm(MSR* msr, uint32_t status, Test test) const;
    bool transitionPStateControl(MSR* msr, const CorePState& target);
    bool transitionBoostAware(MSR* msr, const CorePState& target);
    bool transitionCOFVID(MSR* msr, const CorePState& target);
    bool raiseLimit(uint8_t device, uint32_t boosted);
};

#endif

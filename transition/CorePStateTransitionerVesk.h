#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERVESK_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERVESK_H

#include "transition/CorePStateTransitioner.h"

#include <cstdint>

class CorePStateVesk;
class SystemAccessor;
class CPU;
class MSR;

// The Vesk core driver. Transition sources: 0 P-state control (C001_0062 request, C001_0063
// status), 1 COFVID (C001_0070 control, C001_0071 status), 2 boost aware (C001_0062
// request, C001_0071 status with hardware numbering). A transition is confirmed only by a
// successful status read that shows the target; a failed read never counts.
class CorePStateTransitionerVesk : public CorePStateTransitioner
{
public:
    enum Source { PStateControl = 0, COFVID = 1, BoostAware = 2 };

    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;  // P-state control
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;  // P-state status
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;  // first P-state register
    static constexpr uint32_t MSR_C001_0070 = 0xC0010070u;  // COF/VID control
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;  // COF/VID status
    static constexpr uint8_t D18F3xD4 = 0xD4;               // NB FID
    static constexpr uint8_t D18F3xDC = 0xDC;               // P-state maximum value in [10:8]
    static constexpr uint16_t D18F4x15C = 0x15C;            // boosted P-state count in [2]

    // P-state number fields.
    static constexpr uint64_t PSTATE_NUMBER_MASK = 0x7u;    // C001_0062/63 [2:0]
    static constexpr unsigned CURPSTATE_SHIFT = 16;         // C001_0070/71 [18:16]
    static constexpr unsigned PSTATEMAXVAL_SHIFT = 8;       // D18F3xDC [10:8]
    static constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;     // D18F4x15C [2]
    // COF/VID fields, the same positions in the P-state registers.
    static constexpr unsigned FID_SHIFT = 0;                // [5:0]
    static constexpr uint64_t FID_MASK = 0x3Fu;
    static constexpr unsigned DID_SHIFT = 6;                // [8:6]
    static constexpr uint64_t DID_MASK = 0x7u;
    static constexpr unsigned VID_SHIFT = 9;                // [15:9]
    static constexpr uint64_t VID_MASK = 0x7Fu;
    static constexpr unsigned NBDID_SHIFT = 22;             // [22]
    static constexpr uint64_t NBDID_MASK = 0x1u;
    static constexpr unsigned NBVID_SHIFT = 25;             // [31:25]
    static constexpr uint64_t NBVID_MASK = 0x7Fu;
    // D18F3xD4 NB FID fields.
    static constexpr uint32_t NBFID_MASK = 0x1Fu;           // [4:0]
    static constexpr unsigned NBFID_ENABLED_SHIFT = 5;      // [5]
    static constexpr int BOOST_REVISION = 4;                // revision index with boost

    CorePStateTransitionerVesk(SystemAccessor* accessor, int source);

    bool transition(const PState& target, bool noWait) override;
    bool readCurrent(PState& holder) override;
    void refresh() override;

    void setTransitionSource(int source) override;
    int transitionSource() const { return m_source; }
    uint8_t boostedCount() const { return m_boostedCount; }
    bool isBoostCapable() const { return m_boostCapable; }

    // The COF/VID fields of a P-state in register layout (FID, DID, VID, NbDid, NbVid).
    static uint64_t cofvidFields(const CorePStateVesk& pstate);
    static constexpr uint64_t COFVID_FIELDS_MASK = (FID_MASK << FID_SHIFT) | (DID_MASK << DID_SHIFT)
        | (VID_MASK << VID_SHIFT) | (NBDID_MASK << NBDID_SHIFT) | (NBVID_MASK << NBVID_SHIFT);

private:
    int revision() const;
    bool readMsr(MSR* msr, uint32_t reg, uint64_t& value) const;
    bool writeMsr(MSR* msr, uint32_t reg, uint64_t value) const;
    bool readNodeRegister(const CPU* cpu, uint8_t function, uint8_t offset, uint32_t& value) const;
    bool requestPState(MSR* msr, const CorePStateVesk& target) const;
    bool transitionCOFVID(MSR* msr, const CorePStateVesk& target);
    bool raisePStateMaximum(const CPU* cpu, uint32_t value);
    // Polls the status register until test() passes; at most MAX_STATUS_READS reads.
    template <typename Test>
    bool confirm(MSR* msr, uint32_t status, Test test) const;

    SystemAccessor* m_accessor;
    bool m_boostCapable;
    int m_source;
    uint8_t m_boostedCount;
};

#endif

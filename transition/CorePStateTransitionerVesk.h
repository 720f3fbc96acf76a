#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERVESK_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERVESK_H

#include "transition/CorePStateTransitionerBase.h"

#include <cstdint>

// The Vesk core driver. Transition sources: 0 P-state control (C001_0062 request, C001_0063
// status), 1 COFVID (C001_0070 control, C001_0071 status), 2 boost aware (C001_0062
// request, C001_0071 status with hardware numbering), the last only on processors with
// boost. Reading the current state also reads the NB FID of the holder's node (D18F3xD4).
class CorePStateTransitionerVesk : public CorePStateTransitionerBase
{
public:
    static constexpr uint8_t D18F3xD4 = 0xD4;               // NB FID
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
    static constexpr uint64_t COFVID_FIELDS_MASK = (FID_MASK << FID_SHIFT) | (DID_MASK << DID_SHIFT)
        | (VID_MASK << VID_SHIFT) | (NBDID_MASK << NBDID_SHIFT) | (NBVID_MASK << NBVID_SHIFT);

    CorePStateTransitionerVesk(SystemAccessor* accessor, int source);

    bool readCurrent(PState& holder) override;
    void refresh() override;

    void setTransitionSource(int source) override;
    bool isBoostCapable() const { return m_boostCapable; }

protected:
    const CorePState* familyPState(const PState& pstate) const override;
    // FID, DID, VID, NbDid and NbVid.
    uint64_t cofvidFields(const CorePState& target) const override;
    uint64_t cofvidFieldsMask() const override;
    void storeCurrent(CorePState& holder, uint64_t fields, bool fromStatus, int software, int hardware) override;
    bool prepareHolder(CorePState& holder) override;

private:
    int revision() const;

    bool m_boostCapable;
};

#endif

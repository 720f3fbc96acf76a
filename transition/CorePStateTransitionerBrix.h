#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONERBRIX_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONERBRIX_H

#include "transition/CorePStateTransitioner.h"

#include <cstdint>

class CPU;
class SystemAccessor;

// The Brix core driver. Brix has no P-state registers and no transition sources: a
// transition is one FID/VID request of the tools driver to the target's CPU, which reports
// whether the processor shows the requested FID and VID; the current state is the FID/VID
// status MSR C001_0042. Processors below revision index 6 take only even FIDs.
class CorePStateTransitionerBrix : public CorePStateTransitioner
{
public:
    static constexpr uint32_t MSR_C001_0042 = 0xC0010042u;  // FID/VID status
    static constexpr uint32_t CURRENT_FID_MASK = 0x3Fu;     // low word [5:0]
    static constexpr uint32_t CURRENT_VID_MASK_5BIT = 0x1Fu; // high word [4:0]
    static constexpr uint32_t CURRENT_VID_MASK_6BIT = 0x3Fu; // high word [5:0]
    static constexpr int ODD_FID_REVISION = 6;              // first revision taking odd FIDs
    static constexpr int SIX_BIT_VID_REVISION = 5;          // first revision with a 6-bit VID

    explicit CorePStateTransitionerBrix(SystemAccessor* accessor);

    bool transition(const PState& target, bool noWait) override;
    bool readCurrent(PState& holder) override;
    void refresh() override;

private:
    int revision(const CPU* cpu) const;

    SystemAccessor* m_accessor;
};

#endif

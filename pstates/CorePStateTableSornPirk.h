#ifndef VANTREL_PSTATES_COREPSTATETABLESORNPIRK_H
#define VANTREL_PSTATES_COREPSTATETABLESORNPIRK_H

#include "pstates/CorePStateTableBase.h"

#include <cstdint>
#include <vector>

// What the Sorn and Pirk core P-state tables share: the limits of the COFVID status register
// (with the main PLL of node 0 when it gives no maximum), the boosted count, and the
// write-back of the table followed by the node's "PState Max Value".
class CorePStateTableSornPirk : public CorePStateTableBase
{
public:
    uint32_t maxFrequency() const override;
    uint8_t mainPllFid() const { return m_mainPllFid; }
    bool mainPllFidEnabled() const { return m_mainPllFidEnabled; }

protected:
    // boostSupported false: the table never reads D18F4x15C and holds no boosted P-state.
    CorePStateTableSornPirk(const SystemAccessor& accessor, const CPU* cpu, bool boostSupported);

    void readLimits() override;
    bool ownsPState(const CorePState* pstate) const override;
    bool writePState(const CorePState& pstate) override;

    bool m_boostSupported;

private:
    bool m_mainPllFidEnabled = false;
    uint8_t m_mainPllFid = 0;
};

#endif

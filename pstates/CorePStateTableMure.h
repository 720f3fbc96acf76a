#ifndef VANTREL_PSTATES_COREPSTATETABLEMURE_H
#define VANTREL_PSTATES_COREPSTATETABLEMURE_H

#include "pstates/CorePStateTableCadi.h"

// The core P-state table of one Mure CPU: the Cadi table holding CorePStateMure objects,
// with the 8-bit VID limits of D18F5x17C (6.25 mV steps) and the MSRs as its only register
// source.
class CorePStateTableMure : public CorePStateTableCadi
{
public:
    // Mure VID limits: [7:0] MaxVid, [17:10] MinVid.
    static constexpr uint8_t NB_FUNCTION5 = 5;
    static constexpr uint16_t D18F5x17C = 0x17C;
    static constexpr unsigned F5X17C_MAXVID_SHIFT = 0;
    static constexpr unsigned F5X17C_MINVID_SHIFT = 10;
    static constexpr uint32_t F5X17C_VID_MASK = 0xFFu;

    CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, const std::vector<PSSEntry>& entries,
                        bool includeDisabled);
    CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, const std::vector<XPSSEntry>& entries,
                        bool includeDisabled);
    // Source Msr only: any other throws CorePStateError "PStateTableMure: Unknown Source"
    // before reading anything.
    CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, Source source, bool includeDisabled);

protected:
    // The Mure P-state has no fused source: its table never asks for one.
    CorePState* makePState(const Origin& origin, bool includeDisabled) const override;
    const char* tableName() const override { return "PStateTableMure"; }
    bool readsSource(Source from) const override { return from == Msr; }
    void readVidLimits() override;
    // 6.25 mV steps; 0 V for VID 0.
    double vidVoltage(uint8_t vid) const override;
};

#endif

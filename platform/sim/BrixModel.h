#ifndef PLATFORM_SIM_BRIXMODEL_H
#define PLATFORM_SIM_BRIXMODEL_H

#include "platform/sim/FamilyModel.h"

#include <cstdint>

namespace sim {

// Brix (family 0Fh) behaviour: the start state. A Brix core has no P-state registers; its
// operating point is the current FID [5:0] and VID of the FID/VID status MSR C001_0042 (VID
// [36:32] below extended model 4, [37:32] from it). At start every core runs the first
// state of the generated table: the highest FID (maxFid [21:16], or startFid [13:8] when
// maxFid names no frequency) at VID maxVid + 2. A FID/VID request (the tools driver's) sets
// the current FID and VID of every CPU of the requesting CPU's node, which share one
// operating point; the fault plan can fail it before it gets here.
class BrixModel : public FamilyModel
{
public:
    static constexpr uint32_t MSR_C001_0042 = 0xC0010042u;  // FIDVID_STATUS
    static constexpr uint64_t CURRENT_FID_MASK = 0x3F;      // [5:0]
    static constexpr unsigned START_FID_SHIFT = 8;          // [13:8]
    static constexpr unsigned MAX_FID_SHIFT = 16;           // [21:16]
    static constexpr uint64_t FID_MASK = 0x3F;
    static constexpr unsigned CURRENT_VID_SHIFT = 32;       // [36:32] or [37:32]
    static constexpr unsigned MAX_VID_SHIFT = 48;           // [52:48] or [53:48]
    // The first maxFid without a frequency.
    static constexpr uint64_t FID_LIMIT = 42;

    BrixModel() = default;
    explicit BrixModel(const Profile&) {}

    void attach(Machine& machine) override;
    bool changeFidVid(Machine& machine, int cpu, uint32_t vidWord, uint32_t control, uint32_t& status) override;

    // The VID field mask of the CPU's revision: 6 bits from extended model 4 on, else 5.
    static uint64_t vidMask(Machine& machine, int cpu);
    // Sets the current FID and VID of C001_0042, every other bit kept.
    static void applyState(Machine& machine, int cpu, uint64_t fid, uint64_t vid);
};

} // namespace sim

#endif

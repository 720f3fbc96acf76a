#ifndef PLATFORM_SIM_PSTATEMODEL_H
#define PLATFORM_SIM_PSTATEMODEL_H

#include "platform/sim/CoreRequestModel.h"
#include "platform/sim/FamilyModel.h"
#include "platform/sim/FamilyModelPart.h"

#include <memory>
#include <vector>

namespace sim {

// Common ground of the family models with P-state registers C001_0064-C001_006B: the start
// state and the parts (FamilyModelPart) registered for the model's name. A family derives
// from it, says how its P-state fields show in the COF/VID status registers and how many
// boosted states a node has, and adds hooks of its own before the parts' ones.
// Core P-state requests are served by a CoreRequestModel (see there for the settling keys).
// Behaviour keys: "startPState" (software P-state every core starts in, default 0),
// "boostOnP0" (false; see boostsOnP0).
class PStateModel : public FamilyModel
{
public:
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_0070 = 0xC0010070u;
    static constexpr uint32_t MSR_C001_0071 = 0xC0010071u;
    static constexpr int PSTATE_REGISTERS = 8;  // C001_0064-C001_006B
    static constexpr uint16_t D18F4x15C = 0x15C;

    PStateModel(const QString& name, const Profile& profile);
    ~PStateModel() override;

    void attach(Machine& machine) override;
    Hook readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value) override;
    bool readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok) override;
    Hook writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value) override;
    Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value) override;
    Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value) override;

    // The first part of type T, or null (tests reach a part's controls through it).
    template <class T>
    T* part() const
    {
        for (const auto& p : m_parts) {
            if (T* found = dynamic_cast<T*>(p.get()))
                return found;
        }
        return nullptr;
    }

    const QString& name() const { return m_name; }
    int startPState() const { return m_startPState; }

    // Boosted P-states of a node (its D18F4x15C[4:2] unless the family says otherwise).
    virtual int boostedCount(Machine& machine, int node) const;
    // Those of the CPU's node.
    int boostedCountOf(Machine& machine, int cpu) const;
    // The COF/VID status bits (low half of C001_0070/C001_0071, without the P-state number
    // in [18:16]) of a P-state register value, and the mask of those bits.
    virtual uint64_t statusFields(uint64_t pstate) const;
    virtual uint64_t statusFieldsMask() const;

    // Sets C001_0063, C001_0070 and C001_0071 of a CPU to the P-state of this hardware number.
    void applyState(Machine& machine, int cpu, int hardware);
    // The same with the status fields given.
    void applyFields(Machine& machine, int cpu, uint64_t fields, int hardware);

    // Whether a request for software P-state 0 settles on hardware 0: boosted states exist,
    // D18F4x15C[1:0] BoostSrc is not 0, C001_0015[25] CpbDis of the CPU is clear and the
    // family's own condition holds (by default the "boostOnP0" key).
    virtual bool boostsOnP0(Machine& machine, int cpu) const;
    // MHz of the status fields of a state on this CPU (FID [5:0], DID [8:6]:
    // (FID + 16) x 100 >> DID); a family whose frequency depends on node registers reads them.
    virtual uint32_t frequencyOf(Machine& machine, int cpu, uint64_t fields) const;
    // D18F3xDC[10:8] of the CPU's node.
    int pstateMaximum(Machine& machine, int cpu) const;
    // The CPU's node and its core number within the node: the CPUs are spread evenly over
    // the nodes in operating-system order, as the presets lay them out.
    static int nodeOf(Machine& machine, int cpu);
    static int coreIdOf(Machine& machine, int cpu);

    bool boostOnP0() const { return m_boostOnP0; }
    CoreRequestModel& requests() { return m_requests; }

private:
    QString m_name;
    int m_startPState = 0;
    bool m_boostOnP0 = false;
    CoreRequestModel m_requests;
    std::vector<std::unique_ptr<FamilyModelPart>> m_parts;
};

} // namespace sim

#endif

#ifndef VANTREL_PSTATES_COREPSTATE_H
#define VANTREL_PSTATES_COREPSTATE_H

#include "pstates/PState.h"

#include <cstdint>
#include <vector>

class CPU;
struct PSSEntry;
struct XPSSEntry;
class SystemAccessor;

// One core P-state of one CPU. Each family class decodes its own registers; everything
// above the model handles core P-states only through these operations.
class CorePState : public PState
{
public:
    // One blank P-state of the family per CPU with hardware P-state control, in topology
    // order; the transition engine reads each core's current state into its element.
    // Owns its P-states.
    class CorePStateList : public std::vector<CorePState*>
    {
    public:
        CorePStateList() = default;
        ~CorePStateList();
        CorePStateList(const CorePStateList&) = delete;
        CorePStateList& operator=(const CorePStateList&) = delete;

        // The first P-state whose cpus() hold a CPU with the APIC ID of cpu (matched by
        // APIC ID, not by address); null when none does. The result belongs to the list.
        CorePState* pstateForCPU(const CPU* cpu) const;
    };

    // A copy of the same family class, the CPU and every field included.
    CorePState* clone() const override = 0;

    // The enable bit of the P-state's register.
    virtual bool isEnabled() const = 0;
    // The number software uses (P0, P1, ...); negative for a boosted P-state.
    virtual int softwareIndex() const = 0;
    // n of the P-state register C001_0064+n.
    virtual int hardwareIndex() const = 0;
    virtual bool isBoosted() const = 0;
    virtual uint8_t fid() const = 0;
    virtual uint8_t vid() const = 0;
    // The CPUs the P-state applies to; the first names the core (or the domain).
    virtual const std::vector<const CPU*>& cpus() const = 0;
    // MHz.
    virtual uint32_t nbFrequency() const = 0;
    // Volts.
    virtual double nbVoltage() const = 0;
    // The P-state's own copy of the firmware entry it was built from, or null.
    virtual const PSSEntry* pssEntry() const = 0;
    virtual const XPSSEntry* xpssEntry() const = 0;

    // The CPU the P-state (and its table) was built for.
    virtual const CPU* cpu() const = 0;
    virtual uint8_t did() const = 0;

    // Plain stores, no checks; the transition engine fills a blank P-state with the
    // current hardware state through them, the editor pages edit with them.
    virtual void setEnabled(bool enabled) = 0;
    virtual void setFid(uint8_t fid) = 0;
    virtual void setVid(uint8_t vid) = 0;
    virtual void setDid(uint8_t did) = 0;
    virtual void setHardwareIndex(int index) = 0;

    // Whether the P-state stood above the PstateMaxVal the firmware set when the program
    // started: it is not meant to be selectable, whatever register Add or Delete moved it to.
    // Copies keep it; a P-state the user adds is not capped.
    bool firmwareCapped() const { return m_firmwareCapped; }
    void setFirmwareCapped(bool capped) { m_firmwareCapped = capped; }

    // False when the number of boosted P-states of the CPU could not be read: the software
    // index then follows from no count, and whether the state is boosted is not known.
    bool boostStateRead() const { return m_boostStateRead; }
    void markBoostStateUnread() { m_boostStateRead = false; }

protected:
    CorePState() = default;
    CorePState(const CorePState&) = default;
    CorePState& operator=(const CorePState&) = default;

    // The equality of the families whose P-states are FID, DID and VID codes: the same CPU
    // (by APIC ID) and the same three codes.
    bool sameCPUAndCodes(const CorePState& other) const;
    // Their order: by frequency; at equal frequency the larger VID code (the lower voltage)
    // first.
    bool slowerThan(const CorePState& other) const;

private:
    bool m_firmwareCapped = false;
    bool m_boostStateRead = true;
};

#endif

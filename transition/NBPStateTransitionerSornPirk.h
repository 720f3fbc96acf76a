#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONERSORNPIRK_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONERSORNPIRK_H

#include "features/PCIAccess.h"
#include "transition/NBPStateTransitioner.h"

class SystemAccessor;

// Sorn and Pirk NB driver (device 18h): requests NBP0 or NBP1 through D18F6x90 and confirms
// the change in D18F6x98 bit 2 (set: NBP1 current).
class NBPStateTransitionerSornPirk : public NBPStateTransitioner
{
public:
    static constexpr uint32_t D18F6x90_REQUEST_INDEX_BIT = 29;
    static constexpr uint32_t D18F6x90_REQUEST_BIT = 28;
    static constexpr uint32_t D18F6x98_NBP1_CURRENT_BIT = 2;
    static constexpr int STATUS_READS = 1024;

    explicit NBPStateTransitionerSornPirk(SystemAccessor* accessor);

    // False for a state of another class and when the request could not be written.
    bool transition(const PState& target, bool noWait) override;
    // False for a state of another class and when a read fails.
    bool readCurrent(PState& holder) override;
    void refresh() override {}

private:
    bool request(uint8_t index);
    bool confirm(uint8_t index);

    SystemAccessor* m_accessor;
    PCIAccess m_access;
};

#endif

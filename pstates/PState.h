#ifndef VANTREL_PSTATES_PSTATE_H
#define VANTREL_PSTATES_PSTATE_H

#include <cstdint>
#include <string>

// Any operating point: a core, northbridge or memory P-state. Concrete classes define
// clone, name, frequency, voltage, == and <; the other four comparisons always follow
// from those two and are never overridden (so two P-states of different classes compare
// unequal, not less, hence greater).
class PState
{
public:
    virtual ~PState();

    // A new heap copy of the same concrete class, owned by the caller.
    virtual PState* clone() const = 0;
    virtual std::string name() const = 0;
    // MHz.
    virtual uint32_t frequency() const = 0;
    // Volts.
    virtual double voltage() const = 0;

    virtual bool operator==(const PState& other) const = 0;
    virtual bool operator!=(const PState& other) const;
    virtual bool operator<(const PState& other) const = 0;
    virtual bool operator<=(const PState& other) const;
    virtual bool operator>(const PState& other) const;
    virtual bool operator>=(const PState& other) const;

protected:
    PState() = default;
    PState(const PState&) = default;
    PState& operator=(const PState&) = default;
};

#endif

#ifndef VANTREL_LOWLEVEL_MSR_H
#define VANTREL_LOWLEVEL_MSR_H

#include <cstdint>

// Model-specific register access on one processor. A bound accessor pins the calling
// thread to its CPU for each call unless callerPinned is true, and gives the thread the
// process's affinity mask back afterwards. When the thread cannot be pinned nothing is
// done and the call returns false.
class MSR
{
public:
    virtual ~MSR();

    // A new accessor for the same CPU with a driver connection of its own; the caller
    // owns it. Null when memory runs out.
    virtual MSR* clone() const = 0;

    // high receives bits [63:32], low bits [31:0]. A failed read leaves both 0.
    virtual bool read(uint32_t msr, uint32_t& high, uint32_t& low, uint32_t driverWord1,
                      uint32_t driverWord2, bool callerPinned) = 0;
    virtual bool write(uint32_t msr, uint32_t high, uint32_t low, uint32_t driverWord1,
                       uint32_t driverWord2, bool callerPinned) = 0;
};

#endif

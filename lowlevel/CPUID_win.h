#ifndef VANTREL_LOWLEVEL_CPUID_WIN_H
#define VANTREL_LOWLEVEL_CPUID_WIN_H

#include "lowlevel/CPUID.h"

// Executes the CPUID instruction itself, on the processor its target names. Holds no
// driver connection and never fails to construct.
class CPUID_win : public CPUID
{
public:
    CPUID_win();
    explicit CPUID_win(const CPU* target);

    void setTarget(const CPU* cpu) override;
    bool cpuid(uint32_t leaf, CPUIDRegisters& registers, bool callerPinned) override;

    const CPU* target() const { return m_target; }

private:
    const CPU* m_target;
};

#endif

#ifndef VANTREL_LOWLEVEL_CPUID_H
#define VANTREL_LOWLEVEL_CPUID_H

#include <cstdint>

class CPU;
struct CPUIDRegisters;

// Executes CPUID (EAX = leaf, ECX = 0) on one processor. Null target: whichever processor
// runs the calling thread.
class CPUID
{
public:
    virtual ~CPUID();

    // Binds the accessor to another processor; null unbinds.
    virtual void setTarget(const CPU* cpu) = 0;

    // False when the thread could not be pinned or the processor refused the leaf; the record
    // is then left unchanged.
    virtual bool cpuid(uint32_t leaf, CPUIDRegisters& registers, bool callerPinned) = 0;
};

#endif

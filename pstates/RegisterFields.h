#ifndef VANTREL_PSTATES_REGISTERFIELDS_H
#define VANTREL_PSTATES_REGISTERFIELDS_H

#include "lowlevel/BitField.h"

#include <cstdint>
#include <functional>

class CPU;
class SystemAccessor;

// The field arithmetic, VID scale and MSR read (and read-modify-write) that every family's
// P-states and tables use.
class RegisterFields
{
public:
    // The field of value at shift, mask bits wide.
    static uint8_t field(uint64_t value, unsigned shift, uint64_t mask)
    {
        return static_cast<uint8_t>(bitfield::field(value, shift, mask));
    }
    // value with fieldValue & mask in the field at shift; every other bit kept.
    static uint64_t place(uint64_t value, uint64_t fieldValue, unsigned shift, uint64_t mask)
    {
        return bitfield::withField(value, shift, mask, fieldValue);
    }
    // The voltage of a 7-bit VID code: 1.55 V less 12.5 mV a step.
    static double vidVoltage(uint8_t vid) { return 1.55 - 0.0125 * vid; }
    // MSR number of the CPU; 0 when the read fails.
    static uint64_t readMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number);
    // The same into value; false, with value 0, when the read fails.
    static bool readMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number, uint64_t& value);
    // P-state register number of the CPU. A failed read throws CorePStateReadError (a
    // CorePStateError, "PState register not readable"): its zeros are no P-state, and one made
    // of them could be written back.
    static uint64_t readPStateMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number);
    // Read-modify-write of MSR number of the CPU: change takes the value read and gives the
    // value written. A failed read writes nothing; false when the read or the write fails.
    static bool updateMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number,
                          const std::function<uint64_t(uint64_t)>& change);
};

#endif

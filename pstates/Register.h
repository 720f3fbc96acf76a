#ifndef VANTREL_PSTATES_REGISTER_H
#define VANTREL_PSTATES_REGISTER_H

#include <cstdint>

// A register value with bit and field access. Only the 32-bit form exists.
template <class T>
class Register;

// One 32-bit register value, 0 after construction. It is read from and written to hardware
// through data(). Shift and bit numbers are taken modulo 32. The writing operations are
// virtual so that a register with write-one-to-clear bits can keep them out of a value.
template <>
class Register<unsigned int>
{
public:
    Register() = default;
    virtual ~Register();

    virtual unsigned int* data();

    // Clears the bits of mask << shift, then sets those of fieldValue << shift; the field
    // value is not masked, as callers pass values that fit.
    virtual void setField(unsigned int shift, unsigned int mask, unsigned int fieldValue);
    virtual void setBit(unsigned int bit, bool on);
    virtual unsigned int getField(unsigned int shift, unsigned int mask) const;
    virtual bool getBit(unsigned int bit) const;

private:
    unsigned int m_value = 0;
};

#endif

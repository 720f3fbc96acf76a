#include "pstates/Register.h"

#include "lowlevel/BitField.h"

namespace {

constexpr unsigned int BIT_NUMBER_MASK = 31u; // shifts and bit numbers modulo 32

} // namespace

Register<unsigned int>::~Register() = default;

unsigned int* Register<unsigned int>::data()
{
    return &m_value;
}

void Register<unsigned int>::setField(unsigned int shift, unsigned int mask, unsigned int fieldValue)
{
    shift &= BIT_NUMBER_MASK;
    // The field value is not cut to the mask: its bits beyond the field are set as given.
    m_value = bitfield::withField(m_value, shift, mask, 0u) | (fieldValue << shift);
}

void Register<unsigned int>::setBit(unsigned int bit, bool on)
{
    m_value = bitfield::withBit(m_value, bit & BIT_NUMBER_MASK, on);
}

unsigned int Register<unsigned int>::getField(unsigned int shift, unsigned int mask) const
{
    return bitfield::field(m_value, shift & BIT_NUMBER_MASK, mask);
}

bool Register<unsigned int>::getBit(unsigned int bit) const
{
    return bitfield::bit(m_value, bit & BIT_NUMBER_MASK);
}

#include "pstates/Register.h"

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
    m_value &= ~(mask << shift);
    m_value |= fieldValue << shift;
}

void Register<unsigned int>::setBit(unsigned int bit, bool on)
{
    const unsigned int flag = 1u << (bit & BIT_NUMBER_MASK);
    if (on)
        m_value |= flag;
    else
        m_value &= ~flag;
}

unsigned int Register<unsigned int>::getField(unsigned int shift, unsigned int mask) const
{
    return (m_value >> (shift & BIT_NUMBER_MASK)) & mask;
}

bool Register<unsigned int>::getBit(unsigned int bit) const
{
    return (m_value >> (bit & BIT_NUMBER_MASK)) & 1u;
}

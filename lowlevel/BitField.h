#ifndef VANTREL_LOWLEVEL_BITFIELD_H
#define VANTREL_LOWLEVEL_BITFIELD_H

#include <limits>
#include <type_traits>

// Bit and field arithmetic on 32- and 64-bit register values. The value's type sets the width;
// the other arguments take that type, so a mask or field wider than the value is cut to it.
// A field is named either by its shift and unshifted mask, or by its highest and lowest bit.
namespace bitfield {

template <class T>
struct ValueOf
{
    static_assert(std::is_unsigned<T>::value && sizeof(T) >= sizeof(unsigned int),
                  "register values are 32 or 64 bits wide");
    using type = T;
};

template <class T>
using Value = typename ValueOf<T>::type;

// The field of value at shift, mask wide: (value >> shift) & mask.
template <class T>
constexpr T field(T value, unsigned int shift, Value<T> mask)
{
    return (value >> shift) & mask;
}

// value with the field at shift replaced by fieldValue cut to mask; every other bit kept.
template <class T>
constexpr T withField(T value, unsigned int shift, Value<T> mask, Value<T> fieldValue)
{
    return (value & ~(mask << shift)) | ((fieldValue & mask) << shift);
}

// The unshifted mask of the field [high:low]; all ones for a full-width field.
template <class T>
constexpr T maskOf(unsigned int high, unsigned int low)
{
    const unsigned int width = high - low + 1;
    return width >= unsigned(std::numeric_limits<T>::digits) ? ~T(0) : T((T(1) << width) - 1);
}

// The field [high:low] of value.
template <class T>
constexpr T bits(T value, unsigned int high, unsigned int low)
{
    return field(value, low, maskOf<T>(high, low));
}

// value with the field [high:low] replaced by fieldValue cut to its width.
template <class T>
constexpr T withBits(T value, unsigned int high, unsigned int low, Value<T> fieldValue)
{
    return withField(value, low, maskOf<T>(high, low), fieldValue);
}

// Whether fieldValue fits the field [high:low] uncut.
template <class T>
constexpr bool fits(T fieldValue, unsigned int high, unsigned int low)
{
    return fieldValue <= maskOf<T>(high, low);
}

// Bit n of value.
template <class T>
constexpr bool bit(T value, unsigned int n)
{
    return field(value, n, Value<T>(1)) != 0;
}

// value with bit n set or cleared.
template <class T>
constexpr T withBit(T value, unsigned int n, bool set)
{
    return withField(value, n, Value<T>(1), Value<T>(set ? 1 : 0));
}

} // namespace bitfield

#endif

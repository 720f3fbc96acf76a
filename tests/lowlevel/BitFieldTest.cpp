// Field and bit arithmetic on 32- and 64-bit register values, at the edges of the value.

#include "lowlevel/BitField.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One row drives both directions: reading [high:low] of `value` gives `field`, and writing
// `fieldValue` there gives `written`. fieldValue may be wider than the field, in which case only
// its low bits arrive in `written`.
template <class T>
struct FieldCase
{
    const char* what;
    T value;
    unsigned int high;
    unsigned int low;
    T field;       // the field [high:low] of value
    T fieldValue;  // written into the field ...
    T written;     // ... gives this value
};

// Each case is checked in both namings of its field: by high and low bit, and by shift and mask.
template <class T>
void checkFields(const std::vector<FieldCase<T>>& cases)
{
    for (const FieldCase<T>& c : cases) {
        // The mask is right-aligned, not shifted into place: the field [22:16] has the mask 0x7F.
        // That is why it can be compared directly with fieldValue below.
        const T mask = bitfield::maskOf<T>(c.high, c.low);
        EXPECT_EQ(c.field, bitfield::bits(c.value, c.high, c.low)) << c.what;
        EXPECT_EQ(c.field, bitfield::field(c.value, c.low, mask)) << c.what;
        EXPECT_EQ(c.written, bitfield::withBits(c.value, c.high, c.low, c.fieldValue)) << c.what;
        EXPECT_EQ(c.written, bitfield::withField(c.value, c.low, mask, c.fieldValue)) << c.what;
        EXPECT_EQ(c.fieldValue <= mask, bitfield::fits(c.fieldValue, c.high, c.low)) << c.what;
    }
}

TEST(BitField, Fields32)
{
    // In the middle field, 0xA4 holds bit 23 above the field value 0x24. Writing 0x11 must keep
    // that bit, which gives 0x91. The full-width row matters because a shift by 32 is undefined
    // for a 32-bit type.
    checkFields<uint32_t>({
        {"bit 0", 0xFFFFFFFEu, 0, 0, 0, 1, 0xFFFFFFFFu},
        {"bit 31", 0x80000000u, 31, 31, 1, 0, 0},
        {"middle field", 0xD0A40013u, 22, 16, 0x24, 0x11, 0xD091'0013u},
        {"top field", 0x0FFFFFFFu, 31, 28, 0, 0xA, 0xAFFFFFFFu},
        {"full width", 0x12345678u, 31, 0, 0x12345678u, 0xCAFEF00Du, 0xCAFEF00Du},
        {"wider value cut to the field", 0x00000000u, 5, 4, 0, 0xF, 0x30},
    });
}

TEST(BitField, Fields64)
{
    // Writing 0x5A at bit 28 puts 5 into the upper half and 0xA into the lower. In the last row
    // bit 32 of the written value must be dropped and not spill into the upper half.
    checkFields<uint64_t>({
        {"bit 0", 0x1, 0, 0, 1, 0, 0},
        {"bit 31", 0, 31, 31, 0, 1, 0x80000000u},
        {"bit 63", 0x8000000000000000u, 63, 63, 1, 0, 0},
        {"field across the halves", 0x0000000F'F0000000u, 35, 28, 0xFF, 0x5A, 0x00000005'A0000000u},
        {"full width", 0x0123456789ABCDEFu, 63, 0, 0x0123456789ABCDEFu, ~uint64_t(0), ~uint64_t(0)},
        {"low half", 0xFFFFFFFF'00000000u, 31, 0, 0, 0x1'00000001u, 0xFFFFFFFF'00000001u},
    });
}

TEST(BitField, Bits)
{
    struct Case
    {
        unsigned int n;
        uint64_t value;
        bool set;
        uint64_t withSet;
        uint64_t withCleared;
    };
    // Clearing bit 31 must leave the upper half alone; a 32-bit inverted mask widened with zeros
    // would wipe it.
    const Case cases[] = {
        {0, 0x1, true, 0x1, 0x0},
        {31, 0xFFFFFFFF'7FFFFFFFu, false, 0xFFFFFFFF'FFFFFFFFu, 0xFFFFFFFF'7FFFFFFFu},
        {32, 0x1'00000000u, true, 0x1'00000000u, 0},
        {63, 0x8000000000000000u, true, 0x8000000000000000u, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set, bitfield::bit(c.value, c.n)) << c.n;
        EXPECT_EQ(c.withSet, bitfield::withBit(c.value, c.n, true)) << c.n;
        EXPECT_EQ(c.withCleared, bitfield::withBit(c.value, c.n, false)) << c.n;
        // Bits 32 and up do not exist in the 32-bit type, so only the lower rows are repeated
        // there, with the expected values cut to their low half.
        if (c.n < 32) {
            const uint32_t low = uint32_t(c.value);
            EXPECT_EQ(c.set, bitfield::bit(low, c.n)) << c.n;
            EXPECT_EQ(uint32_t(c.withSet), bitfield::withBit(low, c.n, true)) << c.n;
            EXPECT_EQ(uint32_t(c.withCleared), bitfield::withBit(low, c.n, false)) << c.n;
        }
    }
}

} // namespace

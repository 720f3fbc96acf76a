/*
 * Pins down the bit arithmetic of Register on a 32-bit value, and the virtual dispatch of its
 * writers. The tests seed and inspect the raw value through data(), so setters and getters are
 * checked independently of each other.
 */
#include "pstates/Register.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

typedef Register<unsigned int> Reg;

TEST(Register, StartsAtZero)
{
    Reg reg;
    EXPECT_EQ(0u, *reg.data());
}

struct WriteCase
{
    const char* what;
    unsigned int before;
    std::function<void(Reg&)> write;
    unsigned int after;
};

TEST(Register, Writes)
{
    // The first row clears bits 22:16, giving 0xFF80FFFF, then ors in 0x11 << 16. In the second,
    // the mask 0x3 limits only what is cleared, so 0xF still lands in four bits.
    const std::vector<WriteCase> cases = {
        {"field replaces its bits", 0xFFFFFFFF, [](Reg& r) { r.setField(16, 0x7F, 0x11); }, 0xFF91FFFF},
        {"field value is not masked", 0x00000000, [](Reg& r) { r.setField(4, 0x3, 0xF); }, 0x000000F0},
        {"field shift modulo 32", 0x00000000, [](Reg& r) { r.setField(36, 0xF, 0x5); }, 0x00000050},
        {"field at the top", 0x00000000, [](Reg& r) { r.setField(28, 0x7, 0x7); }, 0x70000000},
        {"bit set", 0x00000000, [](Reg& r) { r.setBit(31, true); }, 0x80000000},
        {"bit cleared", 0xFFFFFFFF, [](Reg& r) { r.setBit(6, false); }, 0xFFFFFFBF},
        {"bit number modulo 32", 0x00000000, [](Reg& r) { r.setBit(33, true); }, 0x00000002},
    };
    for (const WriteCase& c : cases) {
        Reg reg;
        *reg.data() = c.before;
        c.write(reg);
        EXPECT_EQ(c.after, *reg.data()) << c.what;
    }
}

TEST(Register, Reads)
{
    Reg reg;
    *reg.data() = 0xD0A40013;
    // The top digit is 0xD, binary 1101; the mask drops bit 31 and leaves 5.
    EXPECT_EQ(5u, reg.getField(28, 0x7));
    EXPECT_EQ(0x24u, reg.getField(16, 0x7F));
    EXPECT_EQ(0x24u, reg.getField(48, 0x7F)); // 48 modulo 32
    EXPECT_TRUE(reg.getBit(4));
    EXPECT_FALSE(reg.getBit(3));
    EXPECT_TRUE(reg.getBit(36)); // bit 4
    EXPECT_TRUE(reg.getBit(31));
}

// A value type whose writing operations a subclass can extend.
class ClearsBitZero : public Reg
{
public:
    void setBit(unsigned int bit, bool on) override
    {
        Reg::setBit(bit, on);
        Reg::setBit(0, false);
    }
};

TEST(Register, WritingOperationsAreVirtual)
{
    ClearsBitZero derived;
    Reg& reg = derived;
    *reg.data() = 1;
    reg.setBit(3, true);
    // Setting bit 3 turns 1 into 9, and the override then clears bit 0, leaving 8; without virtual
    // dispatch it would stay 9.
    EXPECT_EQ(0x8u, *reg.data());
}

} // namespace

// Software thermal control: the write-one-to-clear status bits and the features a family
// does not model.

#include "features/STCError.h"
#include "tests/features/ThermalTestMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using F = CPUFeatures;
using thermaltest::ThermalTestMachine;

// Checks how the STC views change D18F3x68 and which operations a family refuses. Vesk and Taly
// clear a status bit when 1 is written to it, so their field writes must carry 0 there; the other
// families tested write a set status back as 1. A test puts a raw value into the register, clears
// the access list, calls the view and then looks at the writes made or the value left. Refused
// operations must throw STCError with an exact text and touch no register.
constexpr uint16_t D18F3x68 = 0x68;
constexpr uint32_t HIGH_STATUS = 1u << 6;
constexpr uint32_t LOW_STATUS = 1u << 7;
// Bits 6 and 7 together are C0, the part of each written value that the tests look at.
constexpr uint32_t BOTH_STATUSES = HIGH_STATUS | LOW_STATUS;

// Picks out the values written to F3x68 in the order they were made. The final register value
// alone would not show whether a 1 had been sent to a status bit.
std::vector<uint32_t> writesOf(const ThermalTestMachine& m)
{
    std::vector<uint32_t> values;
    for (const ThermalTestMachine::Access& access : m.accesses())
        if (access.write && access.offset == D18F3x68)
            values.push_back(access.value);
    return values;
}

// GoogleTest accepts only letters, digits and underscores in a test name suffix, and suffixes must
// differ within one instantiation; the family names meet both rules.
std::string familyCaseName(const ::testing::TestParamInfo<F::Family>& info)
{
    return thermaltest::familyName(info.param);
}

// Adds nothing to the base class, but gives these tests a suite of their own, to be run for the
// write-one-to-clear families only.
class StcWriteOneToClear : public ::testing::TestWithParam<F::Family>
{
};

TEST_P(StcWriteOneToClear, FieldWritesLeaveBothStatusesPending)
{
    ThermalTestMachine m(GetParam());
    // setReg stores the value as it is, so both statuses become pending here; a write through the
    // view could only clear them.
    m.setReg(D18F3x68, BOTH_STATUSES);
    m.clearAccesses();
    m.stc()->setTemperatureLimit(60.0);
    m.stc()->setPStateLimitEnable(true);
    const std::vector<uint32_t> writes = writesOf(m);
    ASSERT_EQ(2u, writes.size());
    for (uint32_t written : writes)
        EXPECT_EQ(0u, written & BOTH_STATUSES) << std::hex << written;
    // The limit of 60 degrees is stored as (60 - 52) * 2 = 16, or 10 from bit 16 up, and the
    // P-state limit enable is bit 5: 00100000 + 20. Both statuses are still set because the writes
    // held 0 in their place.
    EXPECT_EQ(0x00100020u | BOTH_STATUSES, m.reg(D18F3x68));
    EXPECT_TRUE(m.stc()->temperatureLowStatus());
    EXPECT_TRUE(m.stc()->temperatureHighStatus());
}

TEST_P(StcWriteOneToClear, StatusSettersClearOnlyTheirOwnStatusOnTrue)
{
    ThermalTestMachine m(GetParam());
    m.setReg(D18F3x68, BOTH_STATUSES);
    // Passing false must not send a 1 to either status bit, not even the one just read as set, or
    // a pending status would be lost.
    m.stc()->setTemperatureLowStatus(false);
    EXPECT_EQ(BOTH_STATUSES, m.reg(D18F3x68)) << "false clears neither";
    m.stc()->setTemperatureLowStatus(true);
    EXPECT_EQ(HIGH_STATUS, m.reg(D18F3x68));
    // The low status was cleared above, so both are raised again before the other setter is tried.
    m.setReg(D18F3x68, BOTH_STATUSES);
    m.stc()->setTemperatureHighStatus(true);
    EXPECT_EQ(LOW_STATUS, m.reg(D18F3x68));
    EXPECT_FALSE(m.stc()->temperatureHighStatus());
    EXPECT_TRUE(m.stc()->temperatureLowStatus());
}

INSTANTIATE_TEST_SUITE_P(VeskAndTaly, StcWriteOneToClear, ::testing::Values(F::Vesk, F::Taly),
                         familyCaseName);

class StcPlainStatus : public ::testing::TestWithParam<F::Family>
{
};

TEST_P(StcPlainStatus, SettersWriteASetStatusBackAsOne)
{
    ThermalTestMachine m(GetParam());
    m.setReg(D18F3x68, BOTH_STATUSES);
    m.clearAccesses();
    // The P-state limit is used here because setTemperatureLimit throws on these families.
    m.stc()->setPStateLimit(3);
    m.stc()->setPStateLimitEnable(true);
    const std::vector<uint32_t> writes = writesOf(m);
    ASSERT_EQ(2u, writes.size());
    // A plain read, change and write keeps the bits it has read, so each of the two writes must
    // carry C0 unchanged.
    for (uint32_t written : writes)
        EXPECT_EQ(BOTH_STATUSES, written & BOTH_STATUSES) << std::hex << written;
}

// One refused call: its name for failure messages, the call itself, and the exact text that the
// exception must hold.
struct Unsupported
{
    const char* operation;
    std::function<void(STC&)> call;
    const char* message;
};

// Built on the first call and shared by the families tested after that. A getter and its setter
// come in pairs with one text, which names the feature and not the method.
const std::vector<Unsupported>& unsupported()
{
    static const std::vector<Unsupported> list = {
        {"hysteresisLimit", [](STC& s) { s.hysteresisLimit(); }, "StcHysteresisLimit feature is not supported."},
        {"setHysteresisLimit", [](STC& s) { s.setHysteresisLimit(1); }, "StcHysteresisLimit feature is not supported."},
        {"temperatureLimit", [](STC& s) { s.temperatureLimit(); }, "StcTemperatureLimit feature is not supported."},
        {"setTemperatureLimit", [](STC& s) { s.setTemperatureLimit(60); }, "StcTemperatureLimit feature is not supported."},
        {"temperatureLowStatus", [](STC& s) { s.temperatureLowStatus(); }, "StcTemperatureLowStatus feature is not supported."},
        {"setTemperatureLowStatus", [](STC& s) { s.setTemperatureLowStatus(true); }, "StcTemperatureLowStatus feature is not supported."},
        {"temperatureHighStatus", [](STC& s) { s.temperatureHighStatus(); }, "StcTemperatureHighStatus feature is not supported."},
        {"setTemperatureHighStatus", [](STC& s) { s.setTemperatureHighStatus(true); }, "StcTemperatureHighStatus feature is not supported."},
        {"throttleEnable", [](STC& s) { s.throttleEnable(); }, "StcThrottleEnable feature is not supported."},
        {"setThrottleEnable", [](STC& s) { s.setThrottleEnable(true); }, "StcThrottleEnable feature is not supported."},
        {"enableAPICInterruptOnTemperatureLower", [](STC& s) { s.enableAPICInterruptOnTemperatureLower(); },
         "StcEnableAPICInterruptOnTemperatureLower feature is not supported."},
        {"setEnableAPICInterruptOnTemperatureLower", [](STC& s) { s.setEnableAPICInterruptOnTemperatureLower(true); },
         "StcEnableAPICInterruptOnTemperatureLower feature is not supported."},
        {"enableAPICInterruptOnTemperatureHigher", [](STC& s) { s.enableAPICInterruptOnTemperatureHigher(); },
         "StcEnableAPICInterruptOnTemperatureHigher feature is not supported."},
        {"setEnableAPICInterruptOnTemperatureHigher", [](STC& s) { s.setEnableAPICInterruptOnTemperatureHigher(true); },
         "StcEnableAPICInterruptOnTemperatureHigher feature is not supported."},
        {"enableSpecialBusCyclesOnTemperatureLower", [](STC& s) { s.enableSpecialBusCyclesOnTemperatureLower(); },
         "StcEnableSpecialBusCyclesOnTemperatureLower feature is not supported."},
        {"setEnableSpecialBusCyclesOnTemperatureLower", [](STC& s) { s.setEnableSpecialBusCyclesOnTemperatureLower(true); },
         "StcEnableSpecialBusCyclesOnTemperatureLower feature is not supported."},
        {"enableSpecialBusCyclesOnTemperatureHigher", [](STC& s) { s.enableSpecialBusCyclesOnTemperatureHigher(); },
         "StcEnableSpecialBusCyclesOnTemperatureHigher feature is not supported."},
        {"setEnableSpecialBusCyclesOnTemperatureHigher", [](STC& s) { s.setEnableSpecialBusCyclesOnTemperatureHigher(true); },
         "StcEnableSpecialBusCyclesOnTemperatureHigher feature is not supported."},
        {"slewSel", [](STC& s) { s.slewSel(); }, "StcSlewSel feature is not supported."},
        {"setSlewSel", [](STC& s) { s.setSlewSel(true); }, "StcSlewSel feature is not supported."},
    };
    return list;
}

TEST_P(StcPlainStatus, EveryUnmodelledOperationThrowsItsTextBeforeAnyAccess)
{
    ThermalTestMachine m(GetParam());
    // The view is created before the list is cleared, so that the empty list at the end speaks for
    // the operations alone.
    std::unique_ptr<STC> stc = m.stc();
    m.clearAccesses();
    for (const Unsupported& u : unsupported()) {
        try {
            u.call(*stc);
            // Records a failure without leaving the loop, so one operation that does not throw
            // does not hide the results of the rest.
            ADD_FAILURE() << u.operation << " did not throw";
        } catch (const STCError& error) {
            EXPECT_STREQ(u.message, error.what()) << u.operation;
        }
    }
    EXPECT_TRUE(m.accesses().empty());
}

// The suite runs for Pirk2 and Mure as well, though the instantiation's name leaves them out.
INSTANTIATE_TEST_SUITE_P(SornPirkCadi, StcPlainStatus,
                         ::testing::Values(F::Sorn, F::Pirk, F::Pirk2, F::Cadi, F::Mure), familyCaseName);

TEST(STC, TalyHasNoThrottleEnable)
{
    ThermalTestMachine m(F::Taly);
    // Sets bit 4, the throttle enable on Vesk. Taly must still report false, and without reading
    // the register, as the empty access list shows.
    m.setReg(D18F3x68, 0x10);
    std::unique_ptr<STC> stc = m.stc();
    m.clearAccesses();
    EXPECT_FALSE(stc->throttleEnable());
    try {
        stc->setThrottleEnable(true);
        ADD_FAILURE() << "the throttle enable was taken";
    } catch (const STCError& error) {
        // This text differs from the one that the families without the feature use for the same
        // setter.
        EXPECT_STREQ("StcThrottEn is not supported.", error.what());
    }
    EXPECT_TRUE(m.accesses().empty());
}

TEST(STC, VeskThrottleEnableIsBit4)
{
    ThermalTestMachine m(F::Vesk);
    m.stc()->setThrottleEnable(true);
    EXPECT_EQ(0x10u, m.reg(D18F3x68));
    EXPECT_TRUE(m.stc()->throttleEnable());
}

TEST(STC, RawRegisterIsOneRead)
{
    ThermalTestMachine m(F::Cadi);
    m.setReg(D18F3x68, 0x12345678);
    m.clearAccesses();
    // The value must come back unmasked, from a single read.
    EXPECT_EQ(0x12345678u, m.stc()->rawRegister());
    ASSERT_EQ(1u, m.accesses().size());
    EXPECT_FALSE(m.accesses().front().write);
}

} // namespace

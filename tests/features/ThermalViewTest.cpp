// The three thermal views (hardware and software thermal control, reported temperature) on
// every family that has them, against the simulated registers.

#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "features/HTC_Pirk.h"
#include "features/HTC_Sorn.h"
#include "features/STCError.h"
#include "features/TemperatureError.h"
#include "platform/sim/Machine.h"
#include "platform/sim/ThermalRegisters.h"
#include "tests/features/ThermalTestMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using F = CPUFeatures;
using thermaltest::ThermalTestMachine;

// Checks, bit for bit, how the thermal views read and change D18F3x64, D18F3x68 and D18F3xA4 on a
// simulated machine. The functions that add cases turn expectations into rows of a register value
// before, an operation, the value after and a reading; viewCases repeats them for each thermal
// family, and one parameterised test seeds the register, runs the operation and compares. Small
// helpers supply the expectations that differ by family. The remaining tests cover what a row
// cannot express: failed reads and writes, calls that must not touch a register, the node
// addressed, local limits and a family without views.
constexpr uint16_t D18F3x64 = 0x64;
constexpr uint16_t D18F3x68 = 0x68;
constexpr uint16_t D18F3xA4 = 0xA4;
constexpr uint16_t D18F3x138 = 0x138;
// Every ordered comparison with NaN is false, so a clamp can let it through to the integer
// conversion. The NaN rows pin the outcome instead: code 0 of the field.
const double NaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<F::Family> thermalFamilies = {F::Vesk, F::Taly, F::Sorn, F::Pirk,
                                                F::Pirk2, F::Cadi, F::Mure};

// One operation of a view on one family: the register before, the operation, the register
// after and, when given, what a getter then answers.
struct ViewCase
{
    std::string name;
    F::Family family;
    uint16_t offset;
    uint32_t before;
    // Null for rows that only read; the test checks for that, because calling an empty
    // std::function throws.
    std::function<void(ThermalTestMachine&)> operation;
    uint32_t after;
    std::function<double(ThermalTestMachine&)> reading;
    // Compared as a double even for flags and P-state numbers, so one row type serves every
    // getter.
    double expectedReading;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failing case would print the
// raw bytes of the struct instead of its name.
void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

// The family prefix keeps names unique, since the same row name is added for several families and
// GoogleTest refuses duplicate parameter names in a suite.
std::string caseName(const ::testing::TestParamInfo<ViewCase>& info)
{
    return std::string(thermaltest::familyName(info.param.family)) + "_" + info.param.name;
}

// Gives the P-state limit a view is expected to store when asked for the wanted one: Vesk stops at
// 4, the others at 7, the largest value of the three-bit field. A request for 6 therefore becomes
// 4 on Vesk and stays 6 elsewhere, while 9 becomes 4 or 7.
uint8_t ceilingOf(F::Family family, uint8_t wanted)
{
    return family == F::Vesk ? std::min<uint8_t>(wanted, 4) : std::min<uint8_t>(wanted, 7);
}

// Selects the families whose limit, hysteresis, slew and interrupt fields of D18F3x68 are tested.
// For the others addStcCases stops after the P-state limit and status rows.
bool modelsWholeStc(F::Family family)
{
    return family == F::Vesk || family == F::Taly;
}

// The enable bit of the STC P-state limit sits at bit 8 on Sorn, Pirk and Pirk2 and at bit 5 on
// the rest, so a row using the wrong position would set an unrelated bit.
unsigned int stcLimitEnableBit(F::Family family)
{
    return family == F::Sorn || family == F::Pirk || family == F::Pirk2 ? 8 : 5;
}

// Adds the D18F3x64 rows. Most start from 0x0F640000: limit code 0x64 in bits 22:16 and hysteresis
// code 15 in bits 27:24, so a setter that disturbs the neighbouring field shows up in the value
// after.
void addHtcCases(std::vector<ViewCase>& cases, F::Family f)
{
    // The inner lambda captures its argument by value because it runs long after this function has
    // returned. Setter and getter each ask the machine for a new view, so the reading does not
    // come from the object that did the writing.
    auto limit = [](double t) { return [t](ThermalTestMachine& m) { m.htc()->setTemperatureLimit(t); }; };
    auto readLimit = [](ThermalTestMachine& m) { return m.htc()->temperatureLimit(); };
    auto hyst = [](double h) { return [h](ThermalTestMachine& m) { m.htc()->setHysteresis(h); }; };
    auto readHyst = [](ThermalTestMachine& m) { return m.htc()->hysteresis(); };
    auto pstate = [](uint8_t p) { return [p](ThermalTestMachine& m) { m.htc()->setPStateLimit(p); }; };
    auto readPState = [](ThermalTestMachine& m) { return double(m.htc()->pstateLimit()); };
    // The limit is 52 plus half a degree per code, with seven bits of code. 200 is clamped to
    // 0x7F, which reads back as 52 + 127 / 2 = 115.5.
    cases.push_back({"HtcLimit200", f, D18F3x64, 0x0F640000, limit(200.0), 0x0F7F0000, readLimit, 115.5});
    cases.push_back({"HtcLimit10", f, D18F3x64, 0x0F640000, limit(10.0), 0x0F000000, readLimit, 52.0});
    // Rounds down to a half degree: (60.7 - 52) * 2 = 17.4 becomes code 17, or 0x11, which reads
    // 60.5.
    cases.push_back({"HtcLimit60_7", f, D18F3x64, 0x0F640000, limit(60.7), 0x0F110000, readLimit, 60.5});
    cases.push_back({"HtcLimitNaN", f, D18F3x64, 0x0F640000, limit(NaN), 0x0F000000, readLimit, 52.0});
    // Hysteresis is also held in half degrees: 3.3 * 2 = 6.6 is cut to 6 and reads 3.0. The
    // four-bit field tops out at 15, hence 7.5 for a request of 9.
    cases.push_back({"HtcHysteresis3_3", f, D18F3x64, 0x0F640000, hyst(3.3), 0x06640000, readHyst, 3.0});
    cases.push_back({"HtcHysteresisNegative", f, D18F3x64, 0x0F640000, hyst(-1.0), 0x00640000, readHyst, 0.0});
    cases.push_back({"HtcHysteresisNaN", f, D18F3x64, 0x0F640000, hyst(NaN), 0x00640000, readHyst, 0.0});
    cases.push_back({"HtcHysteresis9", f, D18F3x64, 0x00640000, hyst(9.0), 0x0F640000, readHyst, 7.5});
    // The limit lands in bits 30:28, giving 0x6F640000, or 0x4F640000 on Vesk where the ceiling is
    // 4.
    cases.push_back({"HtcPStateLimit6", f, D18F3x64, 0x0F640000, pstate(6),
                     0x0F640000u | uint32_t(ceilingOf(f, 6)) << 28, readPState, double(ceilingOf(f, 6))});
    cases.push_back({"HtcPStateLimit9", f, D18F3x64, 0x0F640000, pstate(9),
                     0x0F640000u | uint32_t(ceilingOf(f, 9)) << 28, readPState, double(ceilingOf(f, 9))});
    // Flags keep every other bit, the unnamed ones and the read-only active bit included.
    cases.push_back({"HtcFlag6KeepsOtherBits", f, D18F3x64, 0x8F64FF3E,
                     [](ThermalTestMachine& m) { m.htc()->setFlag6(true); }, 0x8F64FF7E,
                     [](ThermalTestMachine& m) { return double(m.htc()->flag6()); }, 1.0});
    cases.push_back({"HtcFlag7Off", f, D18F3x64, 0x8F64FFFE,
                     [](ThermalTestMachine& m) { m.htc()->setFlag7(false); }, 0x8F64FF7E,
                     [](ThermalTestMachine& m) { return double(m.htc()->flag7()); }, 0.0});
    // Bit 4 is the active status and bit 0 the enable. The reading checks that the status survives
    // the enabling write.
    cases.push_back({"HtcEnable", f, D18F3x64, 0x0F640010,
                     [](ThermalTestMachine& m) { m.htc()->setEnabled(true); }, 0x0F640011,
                     [](ThermalTestMachine& m) { return double(m.htc()->isActive()); }, 1.0});
    // Bit 23 lies directly above the limit field, so 0x64 becomes 0xE4 in that byte while the
    // limit code itself is unchanged.
    cases.push_back({"HtcSlewSel", f, D18F3x64, 0x0F640000,
                     [](ThermalTestMachine& m) { m.htc()->setSlewSel(true); }, 0x0FE40000,
                     [](ThermalTestMachine& m) { return double(m.htc()->slewSel()); }, 1.0});
}

// Adds the D18F3x68 rows: first those that hold for every family in the list, then either the
// status row or the remaining fields, depending on modelsWholeStc.
void addStcCases(std::vector<ViewCase>& cases, F::Family f)
{
    auto readPState = [](ThermalTestMachine& m) { return double(m.stc()->pstateLimit()); };
    cases.push_back({"StcPStateLimit6", f, D18F3x68, 0, [](ThermalTestMachine& m) { m.stc()->setPStateLimit(6); },
                     uint32_t(ceilingOf(f, 6)) << 28, readPState, double(ceilingOf(f, 6))});
    cases.push_back({"StcPStateLimit9", f, D18F3x68, 0, [](ThermalTestMachine& m) { m.stc()->setPStateLimit(9); },
                     uint32_t(ceilingOf(f, 9)) << 28, readPState, double(ceilingOf(f, 9))});
    const uint32_t enable = 1u << stcLimitEnableBit(f);
    cases.push_back({"StcLimitEnable", f, D18F3x68, 0x00000000,
                     [](ThermalTestMachine& m) { m.stc()->setPStateLimitEnable(true); }, enable,
                     [](ThermalTestMachine& m) { return double(m.stc()->pstateLimitEnable()); }, 1.0});
    // Every bit except the enable is set, for example 0xFFFFFFDF where the enable is bit 5. A
    // getter looking at any other bit would answer 1.
    cases.push_back({"StcLimitEnableReadsItsBitOnly", f, D18F3x68, ~enable, nullptr, ~enable,
                     [](ThermalTestMachine& m) { return double(m.stc()->pstateLimitEnable()); }, 0.0});
    if (!modelsWholeStc(f)) {
        // A set status goes back as read: these families have no write-one-to-clear model.
        cases.push_back({"StcStatusWrittenBack", f, D18F3x68, 0x000000C0,
                         [](ThermalTestMachine& m) { m.stc()->setPStateLimit(2); }, 0x200000C0,
                         readPState, 2.0});
        return;
    }
    auto limit = [](double t) { return [t](ThermalTestMachine& m) { m.stc()->setTemperatureLimit(t); }; };
    auto readLimit = [](ThermalTestMachine& m) { return m.stc()->temperatureLimit(); };
    cases.push_back({"StcLimit200", f, D18F3x68, 0, limit(200.0), 0x007F0000, readLimit, 115.5});
    cases.push_back({"StcLimit10", f, D18F3x68, 0x00640000, limit(10.0), 0, readLimit, 52.0});
    cases.push_back({"StcLimit60_7", f, D18F3x68, 0, limit(60.7), 0x00110000, readLimit, 60.5});
    cases.push_back({"StcLimitNaN", f, D18F3x68, 0x00640000, limit(NaN), 0, readLimit, 52.0});
    // Unlike the HTC hysteresis this one is a raw code, not half degrees: 20 is clamped to 15 and
    // reads back as 15.
    cases.push_back({"StcHysteresisLimit20", f, D18F3x68, 0,
                     [](ThermalTestMachine& m) { m.stc()->setHysteresisLimit(20); }, 0x0F000000,
                     [](ThermalTestMachine& m) { return double(m.stc()->hysteresisLimit()); }, 15.0});
    // Starts with the six lowest bits set to show that writing bit 23 leaves the interrupt and
    // enable bits alone.
    cases.push_back({"StcSlewSel", f, D18F3x68, 0x0000003F,
                     [](ThermalTestMachine& m) { m.stc()->setSlewSel(true); }, 0x0080003F,
                     [](ThermalTestMachine& m) { return double(m.stc()->slewSel()); }, 1.0});
    cases.push_back({"StcApicLower", f, D18F3x68, 0,
                     [](ThermalTestMachine& m) { m.stc()->setEnableAPICInterruptOnTemperatureLower(true); }, 0x8,
                     [](ThermalTestMachine& m) { return double(m.stc()->enableAPICInterruptOnTemperatureLower()); }, 1.0});
    cases.push_back({"StcApicHigher", f, D18F3x68, 0,
                     [](ThermalTestMachine& m) { m.stc()->setEnableAPICInterruptOnTemperatureHigher(true); }, 0x4,
                     [](ThermalTestMachine& m) { return double(m.stc()->enableAPICInterruptOnTemperatureHigher()); }, 1.0});
    cases.push_back({"StcBusCyclesLower", f, D18F3x68, 0,
                     [](ThermalTestMachine& m) { m.stc()->setEnableSpecialBusCyclesOnTemperatureLower(true); }, 0x2,
                     [](ThermalTestMachine& m) { return double(m.stc()->enableSpecialBusCyclesOnTemperatureLower()); }, 1.0});
    cases.push_back({"StcBusCyclesHigher", f, D18F3x68, 0,
                     [](ThermalTestMachine& m) { m.stc()->setEnableSpecialBusCyclesOnTemperatureHigher(true); }, 0x1,
                     [](ThermalTestMachine& m) { return double(m.stc()->enableSpecialBusCyclesOnTemperatureHigher()); }, 1.0});
}

// Adds the D18F3xA4 rows. The temperature code is in bits 31:21 in steps of an eighth of a degree,
// and the Tj selection is in bits 17:16.
void addTemperatureCases(std::vector<ViewCase>& cases, F::Family f)
{
    auto current = [](ThermalTestMachine& m) { return m.temperature()->currentTemperature(); };
    // On these three families bit 19 moves the scale down by 49 degrees, so code 800 reads 100 -
    // 49 = 51. On the others the same bit must not change the reading.
    const bool rangeFlag = f == F::Sorn || f == F::Pirk || f == F::Pirk2;
    cases.push_back({"TjSelect3KeepsTheRest", f, D18F3xA4, 0x2D08FFFF,
                     [](ThermalTestMachine& m) { m.temperature()->currentTemperatureSelect(3); }, 0x2D0BFFFF,
                     [](ThermalTestMachine& m) { return double(m.temperature()->currentTemperatureSelect()); }, 3.0});
    // The largest eleven-bit code, 2047 / 8 = 255.875, with the range flag clear. It guards
    // against sign extension when the top bit is set.
    cases.push_back({"AllOnesCode", f, D18F3xA4, 0xFFE00000, nullptr, 0xFFE00000, current, 255.875});
    cases.push_back({"Code800", f, D18F3xA4, 800u << 21, nullptr, 800u << 21, current, 100.0});
    cases.push_back({"Code800RangeFlag", f, D18F3xA4, 800u << 21 | 1u << 19, nullptr, 800u << 21 | 1u << 19,
                     current, rangeFlag ? 51.0 : 100.0});
    cases.push_back({"Code0RangeFlag", f, D18F3xA4, 1u << 19, nullptr, 1u << 19, current, rangeFlag ? -49.0 : 0.0});
}

std::vector<ViewCase> viewCases()
{
    std::vector<ViewCase> cases;
    for (F::Family f : thermalFamilies) {
        addHtcCases(cases, f);
        addStcCases(cases, f);
        addTemperatureCases(cases, f);
    }
    return cases;
}

class ThermalViews : public ::testing::TestWithParam<ViewCase>
{
};

TEST_P(ThermalViews, OperationOnRegister)
{
    const ViewCase& c = GetParam();
    // A machine of its own for each case, so no register value carries over from one row to the
    // next.
    ThermalTestMachine m(c.family);
    m.setReg(c.offset, c.before);
    if (c.operation)
        c.operation(m);
    // Compared before the reading runs, so the value after describes the operation alone.
    EXPECT_EQ(c.after, m.reg(c.offset)) << std::hex << "register " << c.offset;
    if (c.reading) {
        EXPECT_DOUBLE_EQ(c.expectedReading, c.reading(m));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ThermalViews, ::testing::ValuesIn(viewCases()), caseName);

class ThermalFamily : public ::testing::TestWithParam<F::Family>
{
};

std::string familyCaseName(const ::testing::TestParamInfo<F::Family>& info)
{
    return thermaltest::familyName(info.param);
}

// The descriptor is expected to be built from the node number without a register access. The log
// is cleared after the view is made, so accesses made while creating it do not count.
TEST_P(ThermalFamily, DescriptorWithoutAccess)
{
    ThermalTestMachine m(GetParam());
    std::unique_ptr<HTC> htc = m.htc();
    m.clearAccesses();
    const HTCRegisterDescriptor descriptor = htc->registerDescriptor(5);
    EXPECT_EQ(0xE8, descriptor.bytes[0]);
    EXPECT_EQ(0x05, descriptor.bytes[1]);
    EXPECT_EQ(0x00, descriptor.bytes[2]);
    EXPECT_EQ(0x00, descriptor.bytes[3]);
    EXPECT_TRUE(m.accesses().empty());
}

// DECISIONS: a failed read works from 0; a setter whose read failed writes nothing.
TEST_P(ThermalFamily, FailedReadsAnswerFromZeroAndWriteNothing)
{
    ThermalTestMachine m(GetParam());
    // All ones makes a failure visible: a getter that used the register would answer 115.5 or 7
    // rather than the values that follow from 0. The registers are set before the read faults are
    // added.
    m.setReg(D18F3x64, 0xFFFFFFFF);
    m.setReg(D18F3x68, 0xFFFFFFFF);
    m.setReg(D18F3xA4, 0xFFFFFFFF);
    for (uint16_t offset : {D18F3x64, D18F3x68, D18F3xA4})
        m.machine().addFault(sim::Fault::pci(0, 3, offset, sim::Access::Read));
    m.clearAccesses();
    EXPECT_FALSE(m.htc()->isEnabled());
    // A register taken as 0 still means 52 degrees, since that is the offset of limit code 0.
    EXPECT_DOUBLE_EQ(52.0, m.htc()->temperatureLimit());
    EXPECT_DOUBLE_EQ(0.0, m.htc()->hysteresis());
    EXPECT_EQ(0u, m.htc()->rawRegister());
    EXPECT_EQ(0, m.stc()->pstateLimit());
    EXPECT_FALSE(m.stc()->pstateLimitEnable());
    EXPECT_DOUBLE_EQ(0.0, m.temperature()->currentTemperature());
    EXPECT_EQ(0u, m.temperature()->currentTemperatureSelect());
    // Each value passed to the setters differs from what all ones holds, so a write that slipped
    // through would change the register as well as appear in the access log.
    m.htc()->setEnabled(false);
    m.htc()->setTemperatureLimit(60.0);
    m.stc()->setPStateLimit(1);
    m.stc()->setPStateLimitEnable(false);
    m.temperature()->currentTemperatureSelect(1);
    for (const ThermalTestMachine::Access& access : m.accesses())
        EXPECT_FALSE(access.write) << std::hex << access.offset;
    EXPECT_EQ(0xFFFFFFFFu, m.reg(D18F3x64));
    EXPECT_EQ(0xFFFFFFFFu, m.reg(D18F3x68));
    EXPECT_EQ(0xFFFFFFFFu, m.reg(D18F3xA4));
}

// Both sides of the range are tried, 4 just above it and -1 just below. The empty access log shows
// that the argument is checked before the register is read.
TEST_P(ThermalFamily, TjOutsideItsRangeThrowsBeforeAnyAccess)
{
    ThermalTestMachine m(GetParam());
    std::unique_ptr<Temperature> temperature = m.temperature();
    m.clearAccesses();
    for (int tj : {4, -1}) {
        try {
            temperature->currentTemperatureSelect(tj);
            ADD_FAILURE() << "Tj " << tj << " was taken";
        } catch (const TemperatureError& error) {
            EXPECT_STREQ("currentTemperatureSelect :: Tj may only be between 0 and 3.", error.what());
        }
    }
    EXPECT_TRUE(m.accesses().empty());
}

INSTANTIATE_TEST_SUITE_P(Families, ThermalFamily, ::testing::ValuesIn(thermalFamilies), familyCaseName);

TEST(ThermalViews, NodeOneIsDevice19)
{
    // Nodes are addressed as device 0x18 plus the node number, so node 1 must be reached at 0x19.
    // The two-node profile is needed because the family profile alone does not ask for a second
    // node.
    ThermalTestMachine m(sim::Profile::preset("vesk-2node"), F::Vesk);
    ASSERT_NE(nullptr, m.node(1));
    m.setReg(D18F3x64, 0x0F640000, 1);
    m.clearAccesses();
    m.htc(1)->setEnabled(true);
    m.stc(1)->setPStateLimit(2);
    m.temperature(1)->currentTemperature();
    // Without this check the loop below would pass on an empty log.
    ASSERT_FALSE(m.accesses().empty());
    for (const ThermalTestMachine::Access& access : m.accesses()) {
        EXPECT_EQ(0x19, access.device);
        EXPECT_EQ(3, access.function);
    }
    EXPECT_EQ(0x0F640001u, m.reg(D18F3x64, 1));
    // Node 0 keeps its enable bit clear, so the write through node 1's view did not reach it as
    // well.
    EXPECT_EQ(0x0F640000u, m.reg(D18F3x64, 0));
}

TEST(ThermalViews, LocalHtcLimitOnSornAndPirkThroughADowncast)
{
    for (F::Family family : {F::Sorn, F::Pirk, F::Pirk2}) {
        ThermalTestMachine m(family);
        // 0xD is binary 1101: bit 31 plus 5 in bits 30:28. D18F3x64 gets 7 in the same position,
        // so reading the wrong register or including bit 31 gives a different number.
        m.setReg(D18F3x138, 0xD0000000); // bit 31 beside the limit 5
        m.setReg(D18F3x64, 0x70000000);
        std::unique_ptr<HTC> htc = m.htc();
        unsigned int local = 0;
        // The local limit is not part of the HTC interface, so the concrete type has to be found
        // first. Pirk2 has to match one of these two classes as well.
        if (HTC_Sorn* sorn = dynamic_cast<HTC_Sorn*>(htc.get()))
            local = sorn->lhtcPStateLimit();
        else if (HTC_Pirk* pirk = dynamic_cast<HTC_Pirk*>(htc.get()))
            local = pirk->lhtcPStateLimit();
        else
            ADD_FAILURE() << thermaltest::familyName(family) << " has no local HTC limit";
        EXPECT_EQ(5u, local) << thermaltest::familyName(family);
        EXPECT_EQ(7u, htc->pstateLimit());
    }
}

// Nothing reports a failed write, so it is logged; the flow stays as it is.
TEST(ThermalViews, AFailedWriteIsLogged)
{
    // Collects the log as wide text. The header is switched off and both thresholds are lowered to
    // DEBUG so that the message gets through whatever its level.
    std::wostringstream log;
    OStreamAppender appender(log, L"cerr", false);
    appender.setThreshold(LogLevel::DEBUG);
    appender.setHeader(false);
    Logger::addGlobalAppender(appender);
    rootLogger.setThreshold(LogLevel::DEBUG);

    ThermalTestMachine m(F::Cadi);
    m.machine().addFault(sim::Fault::pci(0, 3, D18F3x68, sim::Access::Write));
    m.stc()->setPStateLimit(3);

    // The logger settings are global, so they are put back before the expectations and do not leak
    // into later tests.
    rootLogger.setThreshold(LogLevel::NONE);
    Logger::removeGlobalAppenders();
    EXPECT_NE(std::wstring::npos, log.str().find(L"D18F3x68 of node 0 was not written"))
        << std::string(log.str().begin(), log.str().end());
    // The register is still 0, where the limit of 3 would have given 0x30000000.
    EXPECT_EQ(0u, m.reg(D18F3x68));
}

TEST(ThermalViews, NoneForBrix)
{
    ThermalTestMachine m(F::Vesk);
    // Only the family field changes after construction, so the thermal registers of the Vesk
    // machine are still there and the null views come from the choice by family.
    m.family = F::Brix;
    EXPECT_EQ(nullptr, m.htc());
    EXPECT_EQ(nullptr, m.stc());
    EXPECT_EQ(nullptr, m.temperature());
}

} // namespace

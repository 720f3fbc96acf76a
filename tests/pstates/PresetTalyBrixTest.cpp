/*
 * Checks that the simulated Taly and Brix presets give the expected P-state tables and start in a
 * state that agrees with them. Tables are obtained with the Auto source through the family
 * factory, and the status registers are then read through the same accessor. For Taly the
 * registers are matched back to a P-state of the table by number and codes; for Brix the current
 * FID and VID are compared directly. Changes to a profile come before the system is built from it.
 */
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableBrix.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableTaly.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;

constexpr uint32_t MSR_C001_0042 = 0xC0010042u;
constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr uint32_t MSR_C001_0070 = 0xC0010070u;
constexpr uint32_t MSR_C001_0071 = 0xC0010071u;

// The caller owns the list. The result is null when the factory gives none, so each test asserts
// on it before use.
std::unique_ptr<TableList> autoTables(VeskTestSystem& system)
{
    CorePStateTableListFactoryParam param(&system.accessor(), CorePStateTable::Auto, false, false);
    return std::unique_ptr<TableList>(TableListFactory::createForSystem(system.accessor(), param));
}

uint64_t readMsr(VeskTestSystem& system, int cpu, uint32_t msr)
{
    uint32_t high = 0;
    uint32_t low = 0;
    // A failed read marks the test as failed but does not stop it; the message names the register
    // in hexadecimal.
    EXPECT_TRUE(system.accessor().msr(system.cpu(cpu))->read(msr, high, low, 0, 0, false)) << std::hex << msr;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (uint64_t(high) << 32) | low;
}

// The current state named by the status registers: the table's P-state whose number
// C001_0071[18:16] holds, with the same COF/VID fields.
std::string currentTalyState(VeskTestSystem& system, const CorePStateTable& table, int cpu)
{
    const uint64_t status = readMsr(system, cpu, MSR_C001_0071);
    // The mask covers bits 18:0, which are the FID, DID, VID and P-state number. The two registers
    // must agree in these fields, while the higher bits may differ.
    EXPECT_EQ(status & 0x7FFFFull, readMsr(system, cpu, MSR_C001_0070) & 0x7FFFFull);
    const int number = int((status >> 16) & 7);
    // The whole register is compared here, so no other bit may be set in it.
    EXPECT_EQ(uint64_t(number), readMsr(system, cpu, MSR_C001_0063));
    for (const CorePState* pstate : table.pstates) {
        // The number alone is not enough: FID in bits 5:0, DID in bits 8:6 and VID in bits 15:9
        // must match as well. A register with the right number but codes of another state gives
        // "none".
        if (pstate->hardwareIndex() == number && pstate->fid() == (status & 0x3F)
            && pstate->did() == ((status >> 6) & 7) && pstate->vid() == ((status >> 9) & 0x7F))
            return pstate->name();
    }
    return "none";
}

TEST(TalyPresets, TalyReadsTheMsrs)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    std::unique_ptr<TableList> list = autoTables(system);
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->size());
    const CorePStateTableTaly* table = dynamic_cast<const CorePStateTableTaly*>(list->front());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(CorePStateTable::Msr, table->source);
    const uint32_t mhz[] = {2100, 1600, 1200, 800};
    const double volts[] = {1.30, 1.20, 1.10, 1.00};
    ASSERT_EQ(4u, table->pstates.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mhz[i], table->pstates[i]->frequency());
        EXPECT_DOUBLE_EQ(volts[i], table->pstates[i]->voltage());
        EXPECT_EQ(300u, table->pstates[i]->nbFrequency());
        EXPECT_DOUBLE_EQ(1.15, table->pstates[i]->nbVoltage());
    }
    // The highest frequency equals that of P0, but the voltage limits lie outside the states: 1.35
    // V and 0.80 V against 1.30 V and 1.00 V.
    EXPECT_EQ(2100u, table->maxFrequency());
    EXPECT_DOUBLE_EQ(1.35, table->maxVoltage());
    EXPECT_DOUBLE_EQ(0.80, table->minVoltage());
    // This is the highest P-state number and not a count, hence 3 for four states.
    EXPECT_EQ(3, table->pstateMaxVal());
    EXPECT_FALSE(table->hasFMaxWorkaround());
    // Each CPU is compared with its own table, so a difference between the two CPUs would show.
    for (int cpu = 0; cpu < 2; ++cpu)
        EXPECT_EQ("P0", currentTalyState(system, *list->at(cpu), cpu));
}

TEST(TalyPresets, FMaxReadsPssWithBothFlags)
{
    VeskTestSystem system(sim::Profile::preset("taly-fmax"));
    std::unique_ptr<TableList> list = autoTables(system);
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->size());
    const CorePStateTableTaly* table = dynamic_cast<const CorePStateTableTaly*>(list->front());
    ASSERT_NE(nullptr, table);
    // Auto settles on PSS for this preset, while the plain Taly preset above uses the MSRs.
    EXPECT_EQ(CorePStateTable::Pss, table->source);
    ASSERT_EQ(4u, table->pstates.size());
    EXPECT_EQ(1600u, table->pstates[1]->frequency());
    EXPECT_TRUE(table->hasFMaxWorkaround());
    EXPECT_TRUE(table->p1DiffersFromFused());
    EXPECT_EQ("P0", currentTalyState(system, *table, 0));
}

TEST(TalyPresets, StartPStateComesFromTheBehaviour)
{
    sim::Profile profile = sim::Profile::preset("taly");
    // Replaces the start state of the preset. The registers must then name P2 with the codes of
    // P2, not just the number 2.
    profile.behaviour.insert("startPState", 2);
    VeskTestSystem system(profile);
    std::unique_ptr<TableList> list = autoTables(system);
    ASSERT_TRUE(list);
    EXPECT_EQ("P2", currentTalyState(system, *list->front(), 0));
}

TEST(BrixPresets, BrixGeneratesItsTableAndStartsInItsFirstState)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    std::unique_ptr<TableList> list = autoTables(system);
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->size());
    const CorePStateTableBrix* table = dynamic_cast<const CorePStateTableBrix*>(list->front());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(CorePStateTable::Generated, table->source);
    EXPECT_EQ(2200u, table->maxFrequency());
    EXPECT_DOUBLE_EQ(1.35, table->maxVoltage());
    // The limits span 0.375 V to 1.35 V, yet each generated state below runs at 1.30 V, whatever
    // its frequency.
    EXPECT_DOUBLE_EQ(0.375, table->minVoltage());
    const uint32_t mhz[] = {2200, 2000, 1800, 1000};
    ASSERT_EQ(4u, table->pstates.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mhz[i], table->pstates[i]->frequency());
        EXPECT_DOUBLE_EQ(1.30, table->pstates[i]->voltage());
    }
    for (int cpu = 0; cpu < 2; ++cpu) {
        const uint64_t status = readMsr(system, cpu, MSR_C001_0042);
        // The low half of the status holds the current FID in bits 5:0 and the high half holds the
        // current VID in bits 37:32. Both must be those of the first state in the table.
        EXPECT_EQ(table->pstates.front()->fid(), status & 0x3F);
        EXPECT_EQ(table->pstates.front()->vid(), (status >> 32) & 0x3F);
    }
}

// The machine computes the start state from the limits, as the generated table does.
TEST(BrixPresets, StartStateFollowsTheLimits)
{
    sim::Profile profile = sim::Profile::preset("brix");
    // The fields for the current FID and VID are zero in this value, so what is read back must
    // have been computed. The other fields hold 14 in the low half and 12 in the high half.
    profile.setMsr(MSR_C001_0042, 0x000C0C00000E0E00ull);
    VeskTestSystem system(profile);
    const uint64_t status = readMsr(system, 1, MSR_C001_0042);
    EXPECT_EQ(14u, status & 0x3F);
    // The VID is 14 and not the limit of 12. A higher code means a lower voltage, just as the
    // generated states above sit 0.05 V under their 1.35 V limit.
    EXPECT_EQ(14u, (status >> 32) & 0x3F);
}

} // namespace

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateSornPirk.h"
#include "pstates/CorePStateTableCadi.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableSornPirk.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;

constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr uint32_t MSR_C001_0071 = 0xC0010071u;

// What the preset descriptions say each machine decodes to (source auto: the MSRs).
struct PresetRow
{
    const char* preset;
    std::vector<std::string> names;
    std::vector<uint32_t> frequencies;
    std::vector<double> voltages;
    uint32_t nbFrequency;
    double nbVoltage;
    double amps;             // of the first P-state
    uint32_t maxFrequency;
    double maxVoltage;
    double minVoltage;
    int boosted;
    int pstateMaxValue;
};

void PrintTo(const PresetRow& c, std::ostream* os)
{
    *os << c.preset;
}

const PresetRow SORN{"sorn", {"Pb0", "P0", "P1", "P2", "P3"}, {3000, 2900, 2400, 1800, 800},
                     {1.375, 1.35, 1.25, 1.10, 0.95}, 800, 1.20, 40.0, 3000, 1.40, 0.75, 1, 4};
const PresetRow PIRK{"pirk", {"P0", "P1", "P2"}, {1600, 1280, 800}, {1.20, 1.10, 1.00},
                     1600, 0.95, 1.6, 3200, 1.30, 0.75, 0, 2};
const PresetRow CADI{"cadi", {"Pb0", "Pb1", "P0", "P1", "P2", "P3", "P4"},
                     {4200, 3900, 3600, 3300, 2800, 2100, 1400}, {1.45, 1.40, 1.35, 1.30, 1.225, 1.15, 1.05},
                     0, 0.0, 9.0, 4200, 1.475, 0.65, 2, 6};
const PresetRow MURE{"mure", {"Pb0", "Pb1", "P0", "P1", "P2", "P3", "P4", "P5"},
                     {4200, 4000, 3800, 3400, 3000, 2400, 1900, 1400},
                     {1.425, 1.375, 1.325, 1.225, 1.125, 1.00, 0.875, 0.725}, 0, 0.0, 6.4, 4200, 1.45, 0.65, 2, 7};

PresetRow named(PresetRow row, const char* preset)
{
    row.preset = preset;
    return row;
}

const PresetRow PRESET_ROWS[] = {SORN, PIRK, named(PIRK, "pirk2"), CADI, named(CADI, "cadi-2node"),
                                 named(CADI, "cadi-64"), MURE};

class FamilyPresetTables : public ::testing::TestWithParam<PresetRow>
{
};

TEST_P(FamilyPresetTables, DecodeAsDescribed)
{
    const PresetRow& row = GetParam();
    VeskTestSystem system(sim::Profile::preset(row.preset));
    CorePStateTableListFactoryParam param(&system.accessor(), CorePStateTable::Auto, false, false);
    std::unique_ptr<TableList> list(TableListFactory::createForSystem(system.accessor(), param));
    ASSERT_TRUE(list);
    ASSERT_EQ(system.topology().cpus().size(), list->size());

    for (size_t t = 0; t < list->size(); ++t) {
        const CorePStateTable& table = *(*list)[t];
        SCOPED_TRACE(t);
        EXPECT_EQ(CorePStateTable::Msr, table.source);
        ASSERT_EQ(row.names.size(), table.pstates.size());
        for (size_t i = 0; i < row.names.size(); ++i) {
            const CorePState& pstate = *table.pstates[i];
            EXPECT_EQ(row.names[i], pstate.name());
            EXPECT_EQ(row.frequencies[i], pstate.frequency()) << row.names[i];
            EXPECT_NEAR(row.voltages[i], pstate.voltage(), 1e-9) << row.names[i];
            EXPECT_EQ(row.nbFrequency, pstate.nbFrequency()) << row.names[i];
            EXPECT_NEAR(row.nbVoltage, pstate.nbVoltage(), 1e-9) << row.names[i];
        }
        EXPECT_EQ(row.maxFrequency, table.maxFrequency());
        EXPECT_NEAR(row.maxVoltage, table.maxVoltage(), 1e-9);
        EXPECT_NEAR(row.minVoltage, table.minVoltage(), 1e-9);
        EXPECT_EQ(row.boosted, table.boostStateCount());

        const CorePState& first = *table.pstates.front();
        int pstateMaxValue = -1;
        double amps = -1;
        if (const CorePStateTableSornPirk* sp = dynamic_cast<const CorePStateTableSornPirk*>(&table)) {
            pstateMaxValue = sp->pstateMaxVal();
            amps = dynamic_cast<const CorePStateSornPirk&>(first).currentAmps();
        } else {
            pstateMaxValue = dynamic_cast<const CorePStateTableCadi&>(table).pstateMaxVal();
            amps = dynamic_cast<const CorePStateCadi&>(first).currentAmps();
        }
        EXPECT_EQ(row.pstateMaxValue, pstateMaxValue);
        EXPECT_NEAR(row.amps, amps, 1e-9);

        // Every core starts in the table's P0.
        const CorePState& p0 = *table.pstates[row.boosted];
        ASSERT_EQ("P0", p0.name());
        const int cpu = first.cpu()->processorIndex;
        EXPECT_EQ(uint64_t(p0.softwareIndex()), system.machine().peekMsr(cpu, MSR_C001_0063));
        EXPECT_EQ(uint64_t(p0.hardwareIndex()), (system.machine().peekMsr(cpu, MSR_C001_0071) >> 16) & 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, FamilyPresetTables, ::testing::ValuesIn(PRESET_ROWS),
                         [](const ::testing::TestParamInfo<PresetRow>& info) {
                             std::string name = info.param.preset;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace

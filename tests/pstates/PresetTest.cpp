/*
 * Checks which source the automatic choice settles on for two simulated vesk presets, and what the
 * resulting tables start with. Each test builds its own machine, has autoTables run the factory on
 * it and examines the front table. A preset without ACPI objects ends at the MSRs, one with them
 * at _PSS.
 */
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;

std::unique_ptr<TableList> autoTables(VeskTestSystem& system)
{
    CorePStateTableListFactoryParam param(&system.accessor(), CorePStateTable::Auto, false, false);
    return std::unique_ptr<TableList>(TableListFactory::createForSystem(system.accessor(), param));
}

// The vesk preset has no firmware P-state objects, so the tables come from the MSRs.
TEST(VeskPresets, VeskFallsBackToTheMsrs)
{
    VeskTestSystem system(sim::Profile::preset("vesk"));
    std::unique_ptr<TableList> list = autoTables(system);
    ASSERT_TRUE(list);
    EXPECT_EQ(CorePStateTable::Msr, list->front()->source);
    ASSERT_EQ(5u, list->front()->pstates.size());
    EXPECT_EQ("Pb0", list->front()->pstates.front()->name());
    // With the Pb0 value listed in VeskTestSystem, 0x8000004B3E001812, FID is 0x12 and DID is 0,
    // so 100 MHz * (18 + 16) = 3400.
    EXPECT_EQ(3400u, list->front()->pstates.front()->frequency());
}

TEST(VeskPresets, VeskAcpiReadsPss)
{
    VeskTestSystem system(sim::Profile::preset("vesk-acpi"));
    std::unique_ptr<TableList> list = autoTables(system);
    ASSERT_TRUE(list);
    EXPECT_EQ(4u, list->size());
    EXPECT_EQ(CorePStateTable::Pss, list->front()->source);
    ASSERT_EQ(5u, list->front()->pstates.size());
    EXPECT_EQ("Pb0", list->front()->pstates[0]->name());
    // The boosted state takes index 0, which moves P0 to index 1.
    EXPECT_EQ("P0", list->front()->pstates[1]->name());
    EXPECT_NE(nullptr, list->front()->pstates[1]->pssEntry());
}

} // namespace

// The write of the core P-state tables of a save or a load: every table, then each node's
// "PState Max Value" (D18F3xDC[10:8]) once, over all the tables of the node's CPUs, where the
// write enabled or disabled a register: the highest one holding a P-state the firmware did not
// cap at start-up.

#include "app/FamilyFactory.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableWriter.h"
#include "pstates/PStateStartupRecord.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr int F3 = 3;
constexpr uint16_t D18F3xDC = 0xDC;

using TableList = CorePStateTable::CorePStateTableList;

std::unique_ptr<TableList> msrTables(VeskTestSystem& system, bool includeDisabled = false)
{
    CorePStateTableListFactoryParam param(&system.accessor(), CorePStateTable::Msr, true, includeDisabled);
    return std::unique_ptr<TableList>(
        FamilyFactory<TableList, CorePStateTableListFactoryParam>::createForSystem(system.accessor(), param));
}

int nodeOf(const CorePStateTable* table)
{
    return dynamic_cast<const CorePStateTableBase&>(*table).cpu()->node->id;
}

void dropLast(CorePStateTable* table)
{
    delete table->pstates.back();
    table->pstates.pop_back();
}

// The table gives up its highest P-state: the write disables its register.
void disableLast(CorePStateTable* table)
{
    table->pstates.back()->setEnabled(false);
}

unsigned pstateMaxVal(VeskTestSystem& system, int node)
{
    return (system.machine().peekNode(node, F3, D18F3xDC) >> 8) & 7u;
}

int dcWrites(VeskTestSystem& system, int node)
{
    int count = 0;
    for (const sim::TraceEntry& e : system.machine().trace())
        count += e.write && e.space == sim::Space::Pci && e.node == node && e.function == F3 && e.reg == D18F3xDC;
    return count;
}

// Node 0 loses its highest P-state on its last CPU only, node 1 on every CPU: node 0 keeps its
// field (no write), node 1 takes its new highest (one write), whichever table is written last.
TEST(CorePStateTableWriter, EachNodeTakesTheHighestEnabledPStateOfAllItsTables)
{
    struct Case { const char* preset; unsigned before; };
    for (Case c : {Case{"cadi-2node", 6}, Case{"vesk-2node", 4}}) {
        SCOPED_TRACE(c.preset);
        VeskTestSystem system(sim::Profile::preset(c.preset));
        std::unique_ptr<TableList> tables = msrTables(system);
        ASSERT_TRUE(tables);
        CorePStateTable* lastOfNode0 = nullptr;
        for (CorePStateTable* table : *tables) {
            if (nodeOf(table) == 0)
                lastOfNode0 = table;
            else
                disableLast(table);
        }
        disableLast(lastOfNode0);
        system.machine().clearTrace();
        const std::vector<bool> written = CorePStateTableWriter::write(*tables);
        EXPECT_EQ(written, std::vector<bool>(tables->size(), true));
        EXPECT_EQ(pstateMaxVal(system, 0), c.before);
        EXPECT_EQ(pstateMaxVal(system, 1), c.before - 1);
        EXPECT_EQ(dcWrites(system, 0), 0);
        EXPECT_EQ(dcWrites(system, 1), 1);
    }
}

// A table of node 1 that fails (a register write) or is refused (no P-states) leaves node 1's
// field as it was; node 0 still takes its own.
TEST(CorePStateTableWriter, ANodeWithATableNotWrittenKeepsItsField)
{
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "failed");
        VeskTestSystem system(sim::Profile::preset("cadi-2node"));
        std::unique_ptr<TableList> tables = msrTables(system);
        ASSERT_TRUE(tables);
        for (CorePStateTable* table : *tables)
            disableLast(table);
        CorePStateTable* broken = tables->back();
        if (refused) {
            while (!broken->pstates.empty())
                dropLast(broken);
        } else {
            system.machine().addFault(
                sim::Fault::msr(MSR_C001_0064, sim::Access::Write, system.machine().cpuCount() - 1));
        }
        const std::vector<bool> written = CorePStateTableWriter::write(*tables);
        EXPECT_FALSE(written.back());
        EXPECT_EQ(pstateMaxVal(system, 0), 5u);
        EXPECT_EQ(pstateMaxVal(system, 1), 6u);
    }
}

// None of the P-state registers of node 1's last CPU can be read, so the list leaves that CPU
// out; every other table gives up its highest P-state. Node 1 keeps its field (no write): its
// last CPU may still hold an enabled P-state up there. Node 0 takes its new highest.
TEST(CorePStateTableWriter, ANodeWithACPULeftOutOfTheListKeepsItsField)
{
    VeskTestSystem system(sim::Profile::preset("cadi-2node"));
    const int last = system.machine().cpuCount() - 1;
    for (uint32_t n = 0; n < 8; ++n)
        system.machine().addFault(sim::Fault::msr(MSR_C001_0064 + n, sim::Access::Read, last));
    std::unique_ptr<TableList> tables = msrTables(system);
    ASSERT_TRUE(tables);
    ASSERT_EQ(int(tables->size()), last);
    for (CorePStateTable* table : *tables)
        disableLast(table);
    system.machine().clearTrace();
    const std::vector<bool> written = CorePStateTableWriter::write(*tables);
    EXPECT_EQ(written, std::vector<bool>(tables->size(), true));
    EXPECT_EQ(pstateMaxVal(system, 0), 5u);
    EXPECT_EQ(pstateMaxVal(system, 1), 6u);
    EXPECT_EQ(dcWrites(system, 1), 0);
}

// A register that could not be read may hold an enabled P-state: the field, which reaches it
// now, is lowered no further than that register, and a field below it is not raised to it.
TEST(CorePStateTableWriter, AnUnreadRegisterIsNoDisabledOne)
{
    for (unsigned fieldBefore : {6u, 4u}) {
        SCOPED_TRACE(fieldBefore);
        VeskTestSystem system(sim::Profile::preset("cadi"));
        system.machine().pokeNode(0, F3, D18F3xDC,
                                  (system.machine().peekNode(0, F3, D18F3xDC) & ~0x700u) | (fieldBefore << 8));
        system.machine().addFault(sim::Fault::msr(MSR_C001_0064 + 5, sim::Access::Read, 0, sim::Fault::Once));
        std::unique_ptr<TableList> tables = msrTables(system);
        ASSERT_TRUE(tables);
        ASSERT_EQ(dynamic_cast<CorePStateTableBase&>(*tables->front()).unreadRegisters(), std::set<int>{5});
        for (CorePStateTable* table : *tables)
            for (CorePState* pstate : table->pstates)
                if (pstate->hardwareIndex() > 3)
                    pstate->setEnabled(false);
        CorePStateTableWriter::write(*tables);
        EXPECT_EQ(pstateMaxVal(system, 0), fieldBefore == 6u ? 5u : 3u);
        EXPECT_EQ(system.machine().peekMsr(0, MSR_C001_0064 + 5) >> 63, 1u);
    }
}

// The firmware capped the field below the highest enabled register: a write that changes
// values only, on every family, keeps it (no write of D18F3xDC); one that enables a register
// again sets the highest enabled one.
TEST(CorePStateTableWriter, AWriteOfValuesOnlyKeepsTheField)
{
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        std::unique_ptr<TableList> tables = msrTables(system, true);
        ASSERT_TRUE(tables);
        int highest = 0;
        for (const CorePState* pstate : tables->front()->pstates)
            if (pstate->isEnabled())
                highest = std::max(highest, pstate->hardwareIndex());
        ASSERT_GT(highest, 0);
        const unsigned capped = unsigned(highest - 1);
        system.machine().pokeNode(0, F3, D18F3xDC,
                                  (system.machine().peekNode(0, F3, D18F3xDC) & ~0x700u) | (capped << 8));
        for (CorePStateTable* table : *tables)
            for (CorePState* pstate : table->pstates)
                pstate->setVid(static_cast<uint8_t>(pstate->vid() ^ 1u));
        system.machine().clearTrace();
        EXPECT_EQ(CorePStateTableWriter::write(*tables), std::vector<bool>(tables->size(), true));
        EXPECT_EQ(pstateMaxVal(system, 0), capped);
        EXPECT_EQ(dcWrites(system, 0), 0);

        for (CorePStateTable* table : *tables)
            for (CorePState* pstate : table->pstates)
                if (pstate->hardwareIndex() == highest)
                    pstate->setEnabled(false);
        CorePStateTableWriter::write(*tables);
        EXPECT_EQ(pstateMaxVal(system, 0), capped);
        for (CorePStateTable* table : *tables)
            for (CorePState* pstate : table->pstates)
                if (pstate->hardwareIndex() == highest)
                    pstate->setEnabled(true);
        CorePStateTableWriter::write(*tables);
        EXPECT_EQ(pstateMaxVal(system, 0), unsigned(highest));
    }
}

// One table's own write leaves the field to the writer of all the node's tables, on every
// family: the table knows nothing of the other CPUs of its node.
TEST(CorePStateTableWriter, ATablesOwnWriteLeavesTheField)
{
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        std::unique_ptr<TableList> tables = msrTables(system);
        ASSERT_TRUE(tables);
        CorePStateTable* table = tables->back();
        dropLast(table);
        system.machine().clearTrace();
        EXPECT_TRUE(table->writeToHardware(CorePStateTable::Msr));
        EXPECT_EQ(dcWrites(system, 0), 0);
    }
}


// The firmware capped the field one below the highest enabled register. With the start-up
// recorded, the writes of a Save keep the cap, on every capped machine: P0 disabled; the
// highest enabled P-state disabled and enabled again; a register the user enables above the
// cap raises the field to it, also when its first read fails.
TEST(CorePStateTableWriter, ACapTheFirmwareSetStays)
{
    enum Step { DisableP0, DisableAndEnableHighest, EnableAbove, EnableAboveFirstReadFails };
    const char* const STEPS[] = {"P0 disabled", "the highest disabled and enabled again", "a register enabled above",
                                 "a register enabled above, its first read failing"};
    for (const char* preset : {"vesk-acpi-capped", "sorn-acpi-capped", "pirk-acpi-capped", "cadi-acpi-capped",
                               "mure-acpi-capped", "taly-fmax-capped"}) {
        for (const Step step : {DisableP0, DisableAndEnableHighest, EnableAbove, EnableAboveFirstReadFails}) {
            SCOPED_TRACE(std::string(preset) + ", " + STEPS[step]);
            VeskTestSystem system(sim::Profile::preset(preset));
            const PStateStartupRecord startup(system.accessor());
            const unsigned atStart = pstateMaxVal(system, 0);
            std::unique_ptr<TableList> tables = msrTables(system, true);
            ASSERT_TRUE(tables);
            int highest = -1;
            int above = -1;
            for (const CorePState* pstate : tables->front()->pstates) {
                if (pstate->isEnabled())
                    highest = pstate->hardwareIndex();
                else if (above < 0 && pstate->hardwareIndex() > highest)
                    above = pstate->hardwareIndex();
            }
            ASSERT_EQ(unsigned(highest), atStart + 1);
            if (step >= EnableAbove && above < 0)
                continue;  // every register enabled: nothing to add
            const auto setEnabled = [&tables](int index, bool enabled) {
                for (CorePStateTable* table : *tables)
                    for (CorePState* pstate : table->pstates)
                        if (pstate->hardwareIndex() == index)
                            pstate->setEnabled(enabled);
            };
            unsigned expected = atStart;
            if (step == DisableP0) {
                setEnabled(tables->front()->pstates.front()->hardwareIndex(), false);
            } else if (step == DisableAndEnableHighest) {
                setEnabled(highest, false);
                CorePStateTableWriter::write(*tables);
                setEnabled(highest, true);
            } else {
                setEnabled(above, true);
                expected = unsigned(above);
                for (int cpu = 0; step == EnableAboveFirstReadFails && cpu < system.machine().cpuCount(); ++cpu)
                    system.machine().addFault(sim::Fault::msr(MSR_C001_0064 + static_cast<uint32_t>(above),
                                                              sim::Access::Read, cpu, sim::Fault::Once));
            }
            EXPECT_EQ(CorePStateTableWriter::write(*tables), std::vector<bool>(tables->size(), true));
            EXPECT_EQ(pstateMaxVal(system, 0), expected);
        }
    }
}

} // namespace

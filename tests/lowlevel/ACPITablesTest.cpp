/*
 * Checks which tables an ACPITables object holds once its constructor has walked memory, in which
 * order, and when it throws or stays empty. Each test installs a simulated machine first, since
 * register reads and the operating system's tables come from it, then builds ACPITables over a
 * memory object and compares signatures, addresses and lengths. FirstCpuMemory goes with tables
 * the machine generates; FakeMemory holds tables poked in by hand and records searches and bytes
 * read. A second group swaps GetSystemFirmwareTable to test the fallback, and the last ones press
 * on limits with damaged or oversized tables.
 */
#include "lowlevel/ACPIException.h"
#include "lowlevel/ACPITables.h"
#include "platform/sim/AcpiTableBuilder.h"
#include "platform/win32/Win32.h"
#include "platform/win32/Win32Exports.h"
#include "tests/lowlevel/AcpiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace acpitest;

namespace {

constexpr uint32_t MSR_C001_0112 = 0xC0010112u;

// Keeps the order of allTables() and any repeats, so one comparison checks the set of tables,
// their order and that none is registered twice.
std::vector<std::string> signatures(const ACPITables& tables)
{
    std::vector<std::string> result;
    for (const ACPITable* table : tables.allTables())
        result.push_back(table->signature);
    return result;
}

// Tells from the trace whether the UEFI path was taken. A write to the register does not count,
// and the trace covers everything since it was last cleared.
bool readsUefiWindowRegister(const sim::Machine& machine)
{
    for (const sim::TraceEntry& entry : machine.trace()) {
        if (entry.space == sim::Space::Msr && entry.reg == MSR_C001_0112 && !entry.write)
            return true;
    }
    return false;
}

// A legacy machine without firmware tables of its own: the operating system has nothing to
// hand over, so a walk sees only what a FakeMemory holds.
sim::Profile machineWithoutTables()
{
    return profileWith(QJsonObject{{"present", false}});
}

}  // namespace

TEST(ACPITables, GeneratedTablesAreRegisteredChildrenFirst)
{
    sim::ScopedMachine machine(profileWith(QJsonObject{{"pss", true}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);

    // RSDT and XSDT list the same addresses: each table once, in the order of the RSDT.
    const std::vector<std::string> expected = {"FACS", "DSDT", "FACP", "SSDT",
                                               "RSDT", "XSDT", "RSD PTR "};
    // A table is registered after those it points to: FACS and DSDT come before the FACP, the FACP
    // and SSDT before the RSDT. The root pointer, where the walk starts, is therefore last.
    EXPECT_EQ(expected, signatures(tables));

    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    ASSERT_NE(nullptr, tables.getTable("RSD PTR "));
    EXPECT_EQ(layout.rootPointer, tables.getTable("RSD PTR ")->address);
    // A root pointer of revision 2 has 36 bytes, one of revision 0 only 20; the shorter form has
    // no XSDT address.
    EXPECT_EQ(36u, tables.getTable("RSD PTR ")->length);
    EXPECT_EQ(layout.dsdt, tables.getTable("DSDT")->address);
    EXPECT_EQ(layout.facs, tables.getTable("FACS")->address);
    EXPECT_EQ(layout.xsdt, tables.getTable("XSDT")->address);
    // Signatures are compared with case, and a signature without a table gives null or an empty
    // list, not an exception.
    EXPECT_EQ(nullptr, tables.getTable("dsdt"));
    EXPECT_TRUE(tables.getTables("MCFG").empty());
    for (const ACPITable* table : tables.allTables())
        EXPECT_EQ(table->length, table->data.size());
    EXPECT_FALSE(readsUefiWindowRegister(*machine));
}

TEST(ACPITables, LegacySearchLooksAtTwoChunksOnly)
{
    sim::ScopedMachine machine(machineWithoutTables());
    // Drops whatever was traced while the machine was set up, so the check at the end sees only
    // what ACPITables did.
    machine->clearTrace();
    FakeMemory memory;
    const uint64_t rsdt = 0x7F000000;
    // The pointer sits at the start of the second chunk, so the first must be searched in vain
    // before it is found.
    memory.poke(0xF0000, rootPointer(0, uint32_t(rsdt), 0));
    memory.poke(rsdt, table("RSDT", QByteArray()));

    ACPITables tables(&memory);

    ASSERT_EQ(2u, memory.searches.size());
    EXPECT_EQ(0xE0000u, memory.searches[0].start);
    EXPECT_EQ(0xF0000u, memory.searches[1].start);
    for (const FakeMemory::Search& search : memory.searches) {
        // Each chunk is 64 KB: E0000h to EFFFFh, then F0000h to FFFFFh. The step of 16 matches the
        // boundary on which a legacy root pointer has to lie.
        EXPECT_EQ(0xFFFFu, search.length);
        EXPECT_EQ(16u, search.step);
    }
    // An RSDT that consists of its header alone, with no entries, is still registered.
    EXPECT_EQ((std::vector<std::string>{"RSDT", "RSD PTR "}), signatures(tables));
    EXPECT_EQ(20u, tables.getTable("RSD PTR ")->length);
    EXPECT_FALSE(readsUefiWindowRegister(*machine));
}

TEST(ACPITables, RootPointerOutsideTheLegacyAreaIsNotSearchedFurther)
{
    sim::ScopedMachine machine(machineWithoutTables());
    FakeMemory memory;
    // 9FC00h lies below E0000h, so neither chunk covers it. The RSDT behind it is well formed,
    // which leaves the address of the root pointer as the only reason for the empty result.
    memory.poke(0x9FC00, rootPointer(2, 0x7F000000, 0));
    memory.poke(0x7F000000, table("RSDT", QByteArray()));

    ACPITables tables(&memory);

    EXPECT_EQ(2u, memory.searches.size());
    EXPECT_TRUE(tables.allTables().empty());
    EXPECT_EQ(nullptr, tables.getTable("RSDT"));
    EXPECT_TRUE(tables.getTables("SSDT").empty());
}

namespace {

// GetSystemFirmwareTable answering with the operating system's copy of the installed
// machine's root tables, which it holds wherever the firmware put its root pointer.
UINT WINAPI osFirmwareTable(DWORD provider, DWORD id, PVOID buffer, DWORD size)
{
    QByteArray table;
    // Zero is how the real function reports failure, so another provider, an unknown id and an
    // empty table all look like a table that does not exist.
    if (provider != 0x41435049u
        || !sim::acpiFirmwareTable(*sim::Machine::current(), id, table) || table.isEmpty())
        return 0;
    // Copies only when the whole table fits, but returns the full size in either case. A caller
    // can thus ask with a null buffer first, allocate that many bytes and call again.
    if (buffer && size >= DWORD(table.size()))
        std::memcpy(buffer, table.constData(), size_t(table.size()));
    return UINT(table.size());
}

// Replaces the layer's GetSystemFirmwareTable for the life of a scope.
class ScopedFirmwareTableFunction
{
public:
    // The initializer list runs before the body, so the lookup still finds the old function. Null
    // is accepted and stands for a system without the function.
    explicit ScopedFirmwareTableFunction(PGetSystemFirmwareTable function)
        : m_previous(GetProcAddress(LoadLibraryA("Kernel32.dll"), "GetSystemFirmwareTable"))
    {
        win32::registerExport("kernel32.dll", "GetSystemFirmwareTable",
                              reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function)));
    }
    ~ScopedFirmwareTableFunction()
    {
        // Puts back what was found at construction. Nested scopes must end in reverse order, or an
        // outer function would be restored too early.
        win32::registerExport("kernel32.dll", "GetSystemFirmwareTable", m_previous);
    }

private:
    // The export as it was before this object replaced it; it has to be kept until the destructor
    // runs.
    FARPROC m_previous;
};

}  // namespace

TEST(ACPITables, OperatingSystemTablesServeWhenTheSearchFindsNothing)
{
    struct Case {
        const char* what;
        QJsonObject acpi;
        std::vector<std::string> expected;
    };
    // The expected lists hold a single root table, unlike a walk from a real root pointer: the
    // XSDT when the system has one, otherwise the RSDT. The third case gets its RSDT because
    // revision 0 comes without an XSDT.
    const Case cases[] = {
        {"root pointer below E0000h", QJsonObject{{"pss", true}, {"rootPointer", "0009FC00"}},
         {"FACS", "DSDT", "FACP", "SSDT", "XSDT", "RSD PTR "}},
        {"no root pointer", QJsonObject{{"pss", true}, {"malformed", QJsonArray{"noRootPointer"}}},
         {"FACS", "DSDT", "FACP", "SSDT", "XSDT", "RSD PTR "}},
        {"no XSDT", QJsonObject{{"pss", true}, {"revision", 0},
                                {"malformed", QJsonArray{"noRootPointer"}}},
         {"FACS", "DSDT", "FACP", "SSDT", "RSDT", "RSD PTR "}},
    };
    // Must be in place before the first ACPITables is built, because the lookup happens during
    // construction.
    ScopedFirmwareTableFunction function(&osFirmwareTable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ScopedMachine machine(profileWith(c.acpi));
        FirstCpuMemory memory;
        ACPITables tables(&memory.memory);
        EXPECT_EQ(c.expected, signatures(tables));
        const ACPITable* placeholder = tables.getTable("RSD PTR ");
        ASSERT_NE(nullptr, placeholder);
        // No root pointer was found in memory, so the entry is made up: address 0, the 8 signature
        // bytes and 28 zeros, 36 bytes in all.
        EXPECT_EQ(0u, placeholder->address);
        EXPECT_EQ(QByteArray("RSD PTR ", 8) + QByteArray(28, '\0'),
                  QByteArray(reinterpret_cast<const char*>(placeholder->data.data()), 36));
    }
}

TEST(ACPITables, MissingFirmwareTableFunctionMeansNoTables)
{
    // The machine is the same as in the "no root pointer" case above, where the tables are found.
    // The empty result here is thus due to the missing function alone.
    ScopedFirmwareTableFunction function(nullptr);
    sim::ScopedMachine machine(profileWith(QJsonObject{
        {"pss", true}, {"malformed", QJsonArray{"noRootPointer"}}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    EXPECT_TRUE(tables.allTables().empty());
}

TEST(ACPITables, UefiWindowComesFromTheProcessor)
{
    // The second argument makes this a UEFI machine, for which the search window is taken from a
    // processor register.
    sim::ScopedMachine machine(profileWith(QJsonObject{{"pss", true}}, true));
    machine->clearTrace();
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);

    EXPECT_TRUE(readsUefiWindowRegister(*machine));
    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    // Far above the legacy area, so finding the root pointer here proves that the window was
    // searched.
    EXPECT_EQ(0x7FFE0000u, layout.rootPointer);
    ASSERT_NE(nullptr, tables.getTable("RSD PTR "));
    EXPECT_EQ(layout.rootPointer, tables.getTable("RSD PTR ")->address);
    EXPECT_EQ(1u, tables.getTables("SSDT").size());
}

TEST(ACPITables, UefiSecondSearchTakesTheLaterRootPointerWhole)
{
    sim::Profile profile = machineWithoutTables();
    profile.os.uefi = true;
    // The search starts 1 MB below the register's value: 7FFF0000h - 100000h = 7FEF0000h. Both
    // root pointers lie between the two addresses.
    profile.setMsr(MSR_C001_0112, 0x7FFF0000u);
    sim::ScopedMachine machine(profile);
    FakeMemory memory;
    memory.poke(0x7FFE0000, rootPointer(0, 0x7F000000, 0));  // stale copy
    memory.poke(0x7FFE0040, rootPointer(0, 0x7F001000, 0));  // live one
    // Only the stale pointer's RSDT lists the SSDT. If anything of the first hit survived the
    // second search, an SSDT would turn up in the result.
    memory.poke(0x7F000000, table("RSDT", le(0x7F002000, 4)));
    memory.poke(0x7F001000, table("RSDT", QByteArray()));
    memory.poke(0x7F002000, table("SSDT", QByteArray()));

    ACPITables tables(&memory);

    ASSERT_FALSE(memory.searches.empty());
    EXPECT_EQ(0x7FEF0000u, memory.searches.front().start);
    // The second search goes on 4 bytes after the first hit, at 7FFE0004h, and in steps of 4. It
    // finds the pointer at 7FFE0040h, and no third search follows from there.
    EXPECT_EQ(4u, memory.searches.back().step);
    EXPECT_EQ(0x7FFE0004u, memory.searches.back().start);
    EXPECT_EQ(0x7FFE0040u, tables.getTable("RSD PTR ")->address);
    EXPECT_EQ(0x7F001000u, tables.getTable("RSDT")->address);
    EXPECT_TRUE(tables.getTables("SSDT").empty());
}

TEST(ACPITables, UefiWindowBelowOneMegabyteSearchesNothing)
{
    struct Case {
        const char* what;
        uint64_t windowRegister;
        bool failRead;
    };
    // In the first case, F0000h minus the 1 MB of the window would fall below zero and wrap
    // around. In the second, the register's value describes a good window, but the read fails.
    const Case cases[] = {{"window end below 1 MB", 0x000F0000u, false},
                          {"failed register read", 0x7FFF0000u, true}};
    for (const Case& c : cases) {
        sim::Profile profile = machineWithoutTables();
        profile.os.uefi = true;
        profile.setMsr(MSR_C001_0112, c.windowRegister);
        sim::ScopedMachine machine(profile);
        // The fault has to be set before ACPITables is built, since the constructor reads the
        // register.
        if (c.failRead)
            machine->addFault(sim::Fault::msr(MSR_C001_0112, sim::Access::Read));
        FakeMemory memory;
        // Inside the window that 7FFF0000h describes, so in the failing case the tables would show
        // up if the value were used despite the error.
        memory.poke(0x7FFE0000, rootPointer(0, 0x7F000000, 0));
        memory.poke(0x7F000000, table("RSDT", QByteArray()));

        ACPITables tables(&memory);
        EXPECT_TRUE(memory.searches.empty()) << c.what;
        EXPECT_TRUE(tables.allTables().empty()) << c.what;
    }
}

TEST(ACPITables, FailedWindowRegisterReadFallsBackToTheOperatingSystem)
{
    // The root pointer lies in the legacy area, where the operating system finds it; the
    // processor's window register cannot be read, so no window is searched.
    sim::Profile profile = profileWith(QJsonObject{{"pss", true}, {"rootPointer", "000F0000"}},
                                       true);
    sim::ScopedMachine machine(profile);
    machine->addFault(sim::Fault::msr(MSR_C001_0112, sim::Access::Read));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);

    // A legacy search would have found the pointer at F0000h and listed an RSDT too. The missing
    // RSDT and the address 0 below show that the tables came from the operating system.
    EXPECT_EQ((std::vector<std::string>{"FACS", "DSDT", "FACP", "SSDT", "XSDT", "RSD PTR "}),
              signatures(tables));
    EXPECT_EQ(0u, tables.getTable("RSD PTR ")->address);
}

TEST(ACPITables, RevisionZeroIgnoresTheXsdtAddress)
{
    sim::ScopedMachine machine(profileWith(QJsonObject{{"revision", 0}, {"xsdt", true}}));
    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    // Makes sure that the machine really has an XSDT; without this the null check further down
    // would prove nothing.
    ASSERT_NE(0u, layout.xsdt);
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    EXPECT_EQ(nullptr, tables.getTable("XSDT"));
    // The XSDT address lies beyond the first 20 bytes, so a root pointer read at this length
    // cannot supply it.
    EXPECT_EQ(20u, tables.getTable("RSD PTR ")->length);
    EXPECT_NE(nullptr, tables.getTable("FACP"));
}

TEST(ACPITables, XsdtEntryAtAnAddressOfItsOwnIsASeparateTable)
{
    sim::ScopedMachine machine(machineWithoutTables());
    FakeMemory memory;
    const uint64_t base = 0x7F000000;
    memory.poke(0xE0000, rootPointer(2, uint32_t(base), base + 0x100));
    // RSDT entries are 4 bytes wide, XSDT entries 8. Both tables list the FACP at base + 200h, and
    // the XSDT alone adds the one at base + 500h.
    memory.poke(base, table("RSDT", le(base + 0x200, 4)));
    memory.poke(base + 0x100, table("XSDT", le(base + 0x200, 8) + le(base + 0x500, 8)));
    memory.poke(base + 0x200, facp(uint32_t(base + 0x800), uint32_t(base + 0x900)));
    memory.poke(base + 0x500, facp(uint32_t(base + 0x800), uint32_t(base + 0x900)));
    memory.poke(base + 0x800, table("FACS", QByteArray(28, '\0')));
    memory.poke(base + 0x900, table("DSDT", QByteArray()));

    ACPITables tables(&memory);

    // Tables are told apart by address, not by signature or content. The second FACP is kept
    // although it equals the first, while the FACS and DSDT that both point to appear once.
    EXPECT_EQ((std::vector<std::string>{"FACS", "DSDT", "FACP", "RSDT", "FACP", "XSDT",
                                        "RSD PTR "}),
              signatures(tables));
    ASSERT_EQ(2u, tables.getTables("FACP").size());
    // Of several tables with one signature, getTable() returns the one registered first.
    EXPECT_EQ(base + 0x200, tables.getTable("FACP")->address);
    EXPECT_EQ(base + 0x500, tables.getTables("FACP")[1]->address);
}

TEST(ACPITables, TablesAboveFourGigabytesAreReachedThroughTheXsdt)
{
    sim::ScopedMachine machine(profileWith(QJsonObject{{"pss", true}, {"tablesAbove4G", true}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);

    ASSERT_NE(nullptr, tables.getTable("XSDT"));
    EXPECT_GT(tables.getTable("XSDT")->address, 0xFFFFFFFFull);
    ASSERT_NE(nullptr, tables.getTable("SSDT"));
    EXPECT_GT(tables.getTable("SSDT")->address, 0xFFFFFFFFull);
    // Just the 36 bytes of the header: 4-byte entries cannot hold addresses above 4 GB, so the
    // SSDT must have come through the XSDT.
    EXPECT_EQ(36u, tables.getTable("RSDT")->length);
    EXPECT_LE(tables.getTable("DSDT")->address, 0xFFFFFFFFull);
}

TEST(ACPITables, MalformedFirmwareGivesTheErrorOrFewerTables)
{
    // A case either throws or has a check; the throwing ones leave check empty, so it must not be
    // called for them.
    struct Case {
        const char* variant;
        bool throws;
        std::function<void(const ACPITables&)> check;
    };
    const Case cases[] = {
        {"zeroRsdtAddress", true, nullptr},
        {"zeroEntry", true, nullptr},
        {"zeroFacs", true, nullptr},
        {"zeroDsdt", true, nullptr},
        {"shortRsdt", false, [](const ACPITables& t) {
             EXPECT_EQ(nullptr, t.getTable("RSDT"));
             EXPECT_NE(nullptr, t.getTable("SSDT"));  // still reached through the XSDT
         }},
        {"shortXsdt", false, [](const ACPITables& t) {
             EXPECT_EQ(nullptr, t.getTable("XSDT"));
             EXPECT_NE(nullptr, t.getTable("SSDT"));
         }},
        {"hugeLength", false, [](const ACPITables& t) {
             // The table with the impossible length is left out on its own; the rest of the walk
             // goes on.
             EXPECT_TRUE(t.getTables("SSDT").empty());
             EXPECT_NE(nullptr, t.getTable("DSDT"));
         }},
        {"selfXsdt", false, [](const ACPITables& t) {
             // A count of one shows that a root table met again is neither registered a second
             // time nor followed without end.
             EXPECT_EQ(1u, t.getTables("XSDT").size());
             EXPECT_EQ(1u, t.getTables("SSDT").size());
         }},
        {"rootTableCycle", false, [](const ACPITables& t) {
             EXPECT_EQ(1u, t.getTables("XSDT").size());
             EXPECT_EQ(1u, t.getTables("RSDT").size());
             EXPECT_EQ(1u, t.getTables("FACP").size());
         }},
        {"truncatedAml", false, [](const ACPITables& t) {
             // The walk does not judge the body: a short SSDT is kept with exactly the bytes its
             // length names. A failed ASSERT leaves only this lambda, so the remaining variants
             // still run.
             ASSERT_NE(nullptr, t.getTable("SSDT"));
             EXPECT_EQ(t.getTable("SSDT")->length, t.getTable("SSDT")->data.size());
             EXPECT_LT(t.getTable("SSDT")->length, 100u);
         }},
        {"hugeRootPointerLength", false, [](const ACPITables& t) {
             // The root pointer is cut back to its 20-byte form, which loses the XSDT address; the
             // SSDT is then reached through the RSDT.
             EXPECT_EQ(20u, t.getTable("RSD PTR ")->length);
             EXPECT_EQ(nullptr, t.getTable("XSDT"));
             EXPECT_NE(nullptr, t.getTable("SSDT"));
         }},
        {"shortFacp", false, [](const ACPITables& t) {
             // The FACP itself stays, but no DSDT address is taken from it.
             EXPECT_NE(nullptr, t.getTable("FACP"));
             EXPECT_EQ(nullptr, t.getTable("DSDT"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        sim::ScopedMachine machine(profileWith(QJsonObject{
            {"pss", true}, {"xpss", true}, {"malformed", QJsonArray{c.variant}}}));
        FirstCpuMemory memory;
        if (c.throws) {
            try {
                ACPITables tables(&memory.memory);
                // Reached only if the constructor returns normally; without it a missing exception
                // would pass unnoticed.
                ADD_FAILURE() << "no exception";
            } catch (const ACPIException& e) {
                EXPECT_STREQ("ACPI: Null ACPI table pointer.", e.what());
            }
            // Skips the check below, whose empty std::function would throw when called.
            continue;
        }
        ACPITables tables(&memory.memory);
        c.check(tables);
    }
}

TEST(ACPITables, NoRootPointerAndNoOperatingSystemTablesMeansNoTables)
{
    // Both sources are closed here, memory and the operating system. That gives an empty object
    // with working lookups, not an exception.
    sim::ScopedMachine machine(profileWith(QJsonObject{
        {"malformed", QJsonArray{"noRootPointer"}}, {"osTables", false}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    EXPECT_TRUE(tables.allTables().empty());
    EXPECT_EQ(nullptr, tables.getTable("DSDT"));
    EXPECT_TRUE(tables.getTables("SSDT").empty());
}

TEST(ACPITables, FailedTableReadLeavesTheTableOut)
{
    sim::ScopedMachine machine(machineWithoutTables());
    FakeMemory memory;
    const uint64_t base = 0x7F000000;
    memory.poke(0xE0000, rootPointer(0, uint32_t(base), 0));
    memory.poke(base, table("RSDT", le(base + 0x100, 4) + le(base + 0x200, 4)));
    memory.poke(base + 0x100, table("SSDT", QByteArray(8, '\x01')));
    memory.poke(base + 0x200, table("SSDT", QByteArray(8, '\x02')));
    // Each SSDT has a 36-byte header and 8 bytes of data, 44 in all. Offset 40 lies in the data,
    // so the header can be read and the failure comes only with the rest of the table.
    memory.failAddress = base + 0x100 + 40;

    ACPITables tables(&memory);
    // No partly read SSDT remains, and the entry after it is still followed.
    ASSERT_EQ(1u, tables.getTables("SSDT").size());
    EXPECT_EQ(base + 0x200, tables.getTable("SSDT")->address);
}

TEST(ACPITables, MutatedTablesNeverCrashOrRunAway)
{
    // The generated tables of a machine with every kind of table, copied into a FakeMemory
    // and mutated at random (fixed seed), with a bias for lengths and table addresses.
    sim::Profile profile = profileWith(QJsonObject{
        {"pss", true}, {"xpss", true}, {"tables", QJsonArray{"ssdt-4cpu-pss-xpss.dat"}},
        {"mcfg", QJsonObject{{"base", "E0000000"}}}});
    sim::ScopedMachine machine(profile);
    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    const uint64_t area = layout.facs;
    const QByteArray tablesArea = machine->peekMemory(area, 0x4000);
    const QByteArray root = machine->peekMemory(layout.rootPointer, 36);

    // Becomes the current machine for the rounds below. Without tables of its own, it keeps the
    // fallback from supplying unmutated ones when a damaged root pointer is not found.
    sim::ScopedMachine quiet(machineWithoutTables());
    std::mt19937 random(0x5EED1234u);
    // Offsets from a table's start. Bytes 4 to 7 hold its length; 36, 40 and 44 are where root
    // table entries and the FACP's table addresses lie.
    const int interesting[] = {0, 1, 4, 5, 6, 7, 16, 20, 24, 36, 40, 44};
    int exceptions = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = tablesArea;
        QByteArray pointer = root;
        const int mutations = 1 + int(random() % 6);
        for (int m = 0; m < mutations; ++m) {
            // Of ten values, 0 changes the root pointer, 1 to 5 hit a chosen offset after a
            // multiple of 16, and 6 to 9 hit any byte.
            const uint32_t what = random() % 10;
            if (what == 0) {
                pointer[int(random() % 36)] = char(random());
            } else {
                // Near a table start (aligned to 16) or anywhere.
                int at = what < 6 ? int(random() % (bytes.size() / 16)) * 16
                                        + interesting[random() % 12]
                                  : int(random() % bytes.size());
                // An offset past the last 16-byte slot would leave the buffer: with 4000h bytes,
                // 16368 + 44 = 16412 wraps to 28.
                at %= bytes.size();
                // One time in three the byte becomes FFh, which favours huge lengths and far
                // addresses over evenly spread values.
                bytes[at] = random() % 3 == 0 ? char(0xFF) : char(random());
            }
        }
        FakeMemory memory;
        memory.poke(area, bytes);
        memory.poke(layout.rootPointer, pointer);
        try {
            ACPITables tables(&memory);
            EXPECT_LE(tables.allTables().size(), ACPITables::MAX_TABLE_COUNT + 1);
            for (const ACPITable* table : tables.allTables()) {
                ASSERT_EQ(table->length, table->data.size());
                ASSERT_LE(table->length, ACPITables::MAX_TABLE_LENGTH);
            }
        } catch (const ACPIException&) {
            // An ACPIException is an accepted outcome of a damaged table; another exception type
            // would fail the test.
            ++exceptions;
        }
        // The memory object is new in each round, so this limits a single walk. It catches one
        // that ends but reads far too much on the way.
        ASSERT_LT(memory.bytesRead, 64u * 1024u * 1024u) << "round " << round;
    }
    // Proves that the mutations reach the error path at all, so the rounds are not just harmless
    // changes.
    EXPECT_GT(exceptions, 0);
}

TEST(ACPITables, SsdtsKeepTheirRootTableOrder)
{
    sim::ScopedMachine machine(profileWith(QJsonObject{
        {"pss", true}, {"tables", QJsonArray{"ssdt-2cpu-pss.dat", "ssdt-4cpu-pss-xpss.dat"}}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);

    const std::vector<const ACPITable*> ssdts = tables.getTables("SSDT");
    ASSERT_EQ(3u, ssdts.size());
    EXPECT_EQ(ssdts[0], tables.getTable("SSDT"));
    // The generated SSDT, then the files in the order the profile names them.
    EXPECT_EQ(std::string("XVRSIM"),
              std::string(reinterpret_cast<const char*>(ssdts[0]->data.data()) + 10, 6));
    // The two lengths differ, so they show which file each table came from and that the order was
    // kept.
    EXPECT_EQ(151u, ssdts[1]->length);
    EXPECT_EQ(2398u, ssdts[2]->length);
    EXPECT_LT(ssdts[0]->address, ssdts[1]->address);
    const std::vector<const ACPITable*> blocks = tables.definitionBlocks();
    // The DSDT and the three SSDTs, with the DSDT first and the SSDTs in the order of getTables().
    ASSERT_EQ(4u, blocks.size());
    EXPECT_EQ(tables.getTable("DSDT"), blocks[0]);
    EXPECT_EQ(ssdts, std::vector<const ACPITable*>(blocks.begin() + 1, blocks.end()));
}

// Each table within the length limit and few enough of them, yet together more than one
// walk may copy: the tables past the total are left out.
TEST(ACPITables, OneWalkCopiesAtMostTheTotalLimit)
{
    constexpr int SSDT_COUNT = 8;
    sim::ScopedMachine machine(machineWithoutTables());
    FakeMemory memory;
    const uint64_t base = 0x7F000000;
    QByteArray entries;
    for (int i = 0; i < SSDT_COUNT; ++i) {
        // The tables lie one full length apart and start one length above the RSDT, so none
        // overlaps another although each claims the maximum.
        const uint64_t address = base + uint64_t(i + 1) * ACPITables::MAX_TABLE_LENGTH;
        QByteArray header = table("SSDT", QByteArray());
        header.replace(4, 4, le(ACPITables::MAX_TABLE_LENGTH, 4));  // the rest reads as zeros
        memory.poke(address, header);
        entries += le(address, 4);
    }
    memory.poke(0xE0000, rootPointer(0, uint32_t(base), 0));
    memory.poke(base, table("RSDT", entries));

    ACPITables tables(&memory);
    uint64_t copied = 0;
    for (const ACPITable* t : tables.allTables())
        copied += t->length;
    EXPECT_LE(copied, ACPITables::MAX_TOTAL_LENGTH);
    // Bounds what is read as well as what is kept; the extra 4096 bytes leave room for small reads
    // besides the copied tables.
    EXPECT_LE(memory.bytesRead, ACPITables::MAX_TOTAL_LENGTH + 4096);
    // The root table and three full tables fit; the fourth would pass the limit.
    const std::vector<const ACPITable*> ssdts = tables.getTables("SSDT");
    ASSERT_EQ(3u, ssdts.size());
    EXPECT_EQ(base + ACPITables::MAX_TABLE_LENGTH, ssdts.front()->address);
    // Reaching the limit does not end the walk with an error: the RSDT is registered after its
    // children and is still there.
    EXPECT_NE(nullptr, tables.getTable("RSDT"));
}

/*
 * Builds simulated machines from a profile with a chosen acpi section and checks the tables they
 * place in memory. A test passes the section to profileWith, creates the machine, asks acpiLayout
 * for the table addresses and reads the bytes back through peekMemory or peekMsr. The layout
 * belongs to one machine, so it is fetched after create succeeds. The last test expects create to
 * return null and the error text to name the bad key or value.
 */
#include "platform/sim/AcpiTableBuilder.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t XSDT_ID = 0x54445358u;
constexpr uint32_t RSDT_ID = 0x54445352u;
constexpr uint32_t DSDT_ID = 0x54445344u;
constexpr uint32_t MSR_C001_0112 = 0xC0010112u;

sim::Profile profileWith(const QJsonObject& acpi, bool uefi = false)
{
    sim::Profile p = sim::Profile::preset("vesk");
    p.acpi = acpi;
    p.os.uefi = uefi;
    p.directory = QString(VANTREL_SOURCE_DIR) + "/tests/fixtures/acpi";
    return p;
}

// Adds the bytes modulo 256. An ACPI checksum byte is chosen so that the bytes it covers add up to
// 0, so 0 means valid.
uint8_t byteSum(const QByteArray& bytes)
{
    uint8_t sum = 0;
    for (char c : bytes)
        sum = uint8_t(sum + uint8_t(c));
    return sum;
}

// Needs four bytes from `at` on. The cast to uint8_t stops bytes of 0x80 and above from
// sign-extending into the higher bits: 00 00 00 E0 gives 0xE0000000.
uint32_t le32(const QByteArray& bytes, int at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// Reads twice: the first 8 bytes hold the signature and, at offset 4, the table's length, which
// then sizes the full read.
QByteArray tableAt(const sim::Machine& machine, uint64_t address)
{
    return machine.peekMemory(address, le32(machine.peekMemory(address, 8), 4));
}

}  // namespace

TEST(AcpiTableBuilder, OperatingSystemCopyOfTheRootTables)
{
    std::shared_ptr<sim::Machine> machine = sim::Machine::create(profileWith(QJsonObject{}));
    ASSERT_NE(nullptr, machine);
    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    QByteArray table;
    ASSERT_TRUE(sim::acpiFirmwareTable(*machine, XSDT_ID, table));
    EXPECT_EQ(tableAt(*machine, layout.xsdt), table);
    ASSERT_TRUE(sim::acpiFirmwareTable(*machine, RSDT_ID, table));
    EXPECT_EQ(tableAt(*machine, layout.rsdt), table);
    EXPECT_FALSE(sim::acpiFirmwareTable(*machine, DSDT_ID, table));

    std::shared_ptr<sim::Machine> hidden = sim::Machine::create(
        profileWith(QJsonObject{{"osTables", false}}));
    ASSERT_NE(nullptr, hidden);
    // The call still succeeds and hands back an empty table, unlike the DSDT request above, which
    // returns false.
    ASSERT_TRUE(sim::acpiFirmwareTable(*hidden, XSDT_ID, table));
    EXPECT_TRUE(table.isEmpty());
}

TEST(AcpiTableBuilder, GeneratedTablesCarryValidChecksums)
{
    std::shared_ptr<sim::Machine> machine = sim::Machine::create(profileWith(QJsonObject{
        {"pss", true}, {"xpss", true}, {"mcfg", QJsonObject{{"base", "E0000000"}}}}));
    ASSERT_NE(nullptr, machine);
    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    const QByteArray root = machine->peekMemory(layout.rootPointer, 36);
    // The root pointer has two checksums: one over its first 20 bytes, one over all 36.
    EXPECT_EQ(0, byteSum(root.left(20)));
    EXPECT_EQ(0, byteSum(root));
    for (uint64_t address : {layout.rsdt, layout.xsdt, layout.facp, layout.dsdt, layout.mcfg})
        EXPECT_EQ(0, byteSum(tableAt(*machine, address))) << std::hex << address;
    const QByteArray mcfg = tableAt(*machine, layout.mcfg);
    // The MCFG's first base address follows the 36-byte header and 8 reserved bytes, hence offset
    // 44.
    EXPECT_EQ(0xE0000000u, le32(mcfg, 44));
}

TEST(AcpiTableBuilder, UefiWindowRegisterHoldsTheRootPointer)
{
    std::shared_ptr<sim::Machine> machine = sim::Machine::create(profileWith(QJsonObject{}, true));
    ASSERT_NE(nullptr, machine);
    sim::AcpiLayout layout;
    ASSERT_TRUE(sim::acpiLayout(*machine, layout));
    for (int cpu = 0; cpu < machine->cpuCount(); ++cpu) {
        // Keeps bits 31:16 as the window's end; the root pointer must lie in the 1 MiB just below
        // it.
        const uint64_t end = machine->peekMsr(cpu, MSR_C001_0112) & 0xFFFF0000u;
        EXPECT_LT(layout.rootPointer, end);
        EXPECT_GE(layout.rootPointer, end - 0x100000u);
    }
}

TEST(AcpiTableBuilder, BadAcpiSectionsAreProfileErrors)
{
    struct Case {
        QJsonObject acpi;
        const char* message;
    };
    // The second case is a conflict between two keys: without an XSDT only the RSDT is left, and
    // its 32-bit entries cannot point above 4 GB.
    const Case cases[] = {
        {QJsonObject{{"malformed", QJsonArray{"noSuchThing"}}}, "noSuchThing"},
        {QJsonObject{{"tablesAbove4G", true}, {"xsdt", false}}, "tablesAbove4G"},
        {QJsonObject{{"tables", QJsonArray{"missing.dat"}}}, "missing.dat"},
        {QJsonObject{{"pss", "yes"}}, "pss"},
        {QJsonObject{{"states", QJsonArray{QJsonObject{{"frequency", -5}}}}}, "frequency"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(nullptr, sim::Machine::create(profileWith(c.acpi), &error)) << c.message;
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    }
}

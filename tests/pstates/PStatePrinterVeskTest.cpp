/*
 * Tests the printer shared by the Vesk-like families, from single fields up to whole dumps. Most
 * dumps run a simulated system through the table and printer factories and are compared with
 * golden files, while the edge cases call the printer directly and check the text in place.
 * Profiles are changed before the system is built from them. Golden files are read and written in
 * binary mode, so column widths and line endings count exactly.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/PStatePrinterFactoryVesk.h"
#include "pstates/PStatePrinterVesk.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;
typedef FamilyFactory<PStatePrinter, SystemAccessor> PrinterFactory;

constexpr uint32_t MSR_C001_0064 = CorePStateVesk::MSR_C001_0064;

std::string goldenPath(const std::string& name)
{
    return VeskTestSystem::sourceDir() + "/golden/" + name;
}

// A missing file reads as an empty string, so it appears as a mismatch and not as an error of its
// own.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with the golden file; VANTREL_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const std::string& name, const std::string& actual)
{
    const std::string path = goldenPath(name);
    // Any value of the variable switches to rewriting, and the test then passes without a
    // comparison.
    if (std::getenv("VANTREL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(readFile(path), actual) << "golden file " << path;
}

// Goes through the same factories for tables and printer as a real system of that family, so
// registration is covered as well. The strict flag is on by default; the tests that use Auto turn
// it off.
std::string dump(VeskTestSystem& system, CorePStateTable::Source source, bool strict = true)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, strict, false);
    std::unique_ptr<TableList> list(TableListFactory::createForSystem(system.accessor(), param));
    // A null result becomes readable text, so the failed comparison names the step that gave
    // nothing.
    if (!list)
        return "no tables";
    std::unique_ptr<PStatePrinter> printer(
        PrinterFactory::createForSystem(system.accessor(), system.accessor()));
    if (!printer)
        return "no printer";
    std::ostringstream out;
    printer->printAll(*list, out);
    return out.str();
}

// Exposes the field formatting shared by the printers.
class Fields : public PStatePrinterVesk
{
public:
    using PStatePrinter::hexField;
    using PStatePrinter::signedField;
    using PStatePrinter::unsignedField;
    using PStatePrinter::voltageField;
};

TEST(PStatePrinterFields, Layout)
{
    // The minus sign stands at the left edge and the digits are padded behind it: one sign, seven
    // spaces and one digit make the width of 9.
    EXPECT_EQ("-       1", Fields::signedField(-1, 9));
    EXPECT_EQ("-       2", Fields::signedField(-2, 9));
    EXPECT_EQ("        3", Fields::signedField(3, 9));
    // The width is a minimum. Ten digits in a field of 9 are printed in full and push the later
    // columns to the right.
    EXPECT_EQ("1234567890", Fields::signedField(1234567890, 9));
    EXPECT_EQ("    3400", Fields::unsignedField(3400, 8));
    EXPECT_EQ("      1.4", Fields::voltageField(1.4, 9));
    EXPECT_EQ("      1.2125", Fields::voltageField(1.2125, 12));
    EXPECT_EQ("           0", Fields::voltageField(0.0, 12));
    // 1.55 - 0.0125 * 127 is -0.0375. The sign takes the first of the 11 places and the six
    // characters of 0.0375 end the field.
    EXPECT_EQ("-    0.0375", Fields::voltageField(1.55 - 0.0125 * 127, 11));
    EXPECT_EQ("0x00000023", Fields::hexField(0x23, 10));
    // Zero is printed without the 0x prefix, and the padding fills all ten places with zeros
    // instead.
    EXPECT_EQ("0000000000", Fields::hexField(0, 10));
    EXPECT_EQ("0xffffffff", Fields::hexField(0xFFFFFFFFu, 10));
    EXPECT_EQ("0x123456789a", Fields::hexField(0x123456789Aull, 10));
}

TEST(PStatePrinterVesk, RegisteredForEveryFamilyButTalyAndBrix)
{
    // Tests the class of the registered factory, so Brix and Taly below may have a factory of
    // their own and still count as null here.
    for (CPUFeatures::Family family : {CPUFeatures::Vesk, CPUFeatures::Sorn, CPUFeatures::Pirk,
                                       CPUFeatures::Cadi, CPUFeatures::Mure, CPUFeatures::Pirk2})
        EXPECT_NE(nullptr, dynamic_cast<const PStatePrinterFactoryVesk*>(PrinterFactory::factoryFor(family)))
            << family;
    for (CPUFeatures::Family family : {CPUFeatures::UnknownFamily, CPUFeatures::Family6,
                                       CPUFeatures::Brix, CPUFeatures::Taly})
        EXPECT_EQ(nullptr, dynamic_cast<const PStatePrinterFactoryVesk*>(PrinterFactory::factoryFor(family)))
            << family;
}

TEST(PStatePrinterVesk, VariantFollowsTheFamily)
{
    EXPECT_EQ(0, PStatePrinterVesk::variantOf(CPUFeatures::Vesk));
    // Pirk and Pirk2 share a variant; each of the other families listed has its own.
    EXPECT_EQ(1, PStatePrinterVesk::variantOf(CPUFeatures::Pirk));
    EXPECT_EQ(1, PStatePrinterVesk::variantOf(CPUFeatures::Pirk2));
    EXPECT_EQ(2, PStatePrinterVesk::variantOf(CPUFeatures::Sorn));
    EXPECT_EQ(3, PStatePrinterVesk::variantOf(CPUFeatures::Cadi));
    EXPECT_EQ(4, PStatePrinterVesk::variantOf(CPUFeatures::Mure));
}

TEST(PStatePrinterVesk, MsrTablesMatchGolden)
{
    VeskTestSystem system(VeskTestSystem::veskProfile(2));
    expectGolden("vesk-msr.csv", dump(system, CorePStateTable::Auto, false));
}

TEST(PStatePrinterVesk, PssTablesMatchGolden)
{
    VeskTestSystem system(VeskTestSystem::veskAcpiProfile(2));
    expectGolden("vesk-pss.csv", dump(system, CorePStateTable::Auto, false));
}

TEST(PStatePrinterVesk, XpssTablesMatchGolden)
{
    VeskTestSystem system(VeskTestSystem::veskAcpiProfile(1));
    expectGolden("vesk-xpss.csv", dump(system, CorePStateTable::Xpss));
}

// Negative voltages and a model without a revision index (the at sign).
TEST(PStatePrinterVesk, NegativeVoltagesMatchGolden)
{
    sim::Profile profile = VeskTestSystem::veskProfile(1);
    profile.setCpuid(1, sim::CpuidLeaf{0x00100F70, 0x00040800, 0x00802009, 0x178BFBFF});
    // A voltage code stands for 1.55 - 0.0125 * code, which reaches zero at 124. The 127 placed at
    // bit 9 therefore gives -0.0375 V and the 125 at bit 25 gives -0.0125 V.
    profile.setMsr(MSR_C001_0064 + 3, 0x8000003200000000ull | (125ull << 25) | (127ull << 9));
    // Here the upper code, 0xFE000000 >> 25, is 127 and again negative, while the lower one,
    // 0xF840 >> 9, is 124 and lands on the zero boundary.
    profile.setMsr(MSR_C001_0064 + 4, 0x80000032FE00F840ull);
    VeskTestSystem system(profile);
    expectGolden("vesk-negative-voltage.csv", dump(system, CorePStateTable::Msr));
}

TEST(PStatePrinterVesk, EmptyListAndEmptyTables)
{
    VeskTestSystem system(VeskTestSystem::veskProfile(2));
    PStatePrinterVesk printer(&system.accessor());

    TableList empty;
    std::ostringstream none;
    printer.printAll(empty, none);
    // Without a table there is no source to name, but the heading and the blank line after it are
    // still printed.
    EXPECT_EQ("PState source: \n\n", none.str());

    TableList list;
    list.push_back(new CorePStateTableVesk(system.accessor(), system.cpu(0), CorePStateTable::Msr, false));
    list.push_back(new CorePStateTableVesk(system.accessor(), system.cpu(1), CorePStateTable::Msr, false));
    // Empties the first table by hand. The P-states are deleted before the vector is cleared,
    // since their pointers are lost afterwards.
    for (CorePState* pstate : list[0]->pstates)
        delete pstate;
    list[0]->pstates.clear();
    std::ostringstream out;
    printer.printAll(list, out);
    const std::string text = out.str();
    // Position 0 means that the text starts with this heading. The empty table of CPU 0 prints
    // nothing, so processor 1 follows the source line directly.
    EXPECT_EQ(0u, text.find("PState source: MSRs\n\nProcessor 1,Family 0x10, Revision E, CPUID: 0x00100fa0\n"));
    EXPECT_EQ(std::string::npos, text.find("Processor 0,"));
    // The last table also ends with a blank line, just as the source line does.
    EXPECT_EQ("\n\n", text.substr(text.size() - 2));
}

TEST(PStatePrinterVesk, MsrPStateRowHasZeroEntryColumns)
{
    sim::Profile profile = VeskTestSystem::veskProfile(1);
    VeskTestSystem system(profile);
    CorePStateTableVesk table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
    PStatePrinterVesk printer(&system.accessor());
    std::ostringstream vesk;
    // Prints one row without any heading. A state read from MSRs carries no firmware entry, so the
    // power, latency and register word columns are zero, the last two as ten zeros without a
    // prefix.
    printer.printRow(*table.pstates[1], vesk);
    EXPECT_EQ("        0,        1,     2800,        1.35,   2000,    1.1625,       0,        0,"
              "          0,0000000000,0000000000\n",
              vesk.str());
}

} // namespace

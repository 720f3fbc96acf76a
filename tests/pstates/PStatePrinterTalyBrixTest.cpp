/*
 * Checks the text printed for Taly and Brix P-state tables against golden files. A simulated
 * machine is built from a preset profile, dump() obtains the tables and the printer for it through
 * the family factories and prints into a string, and expectGolden() compares that string with the
 * stored file. Firmware objects are added to the Brix profile where the tables should come from
 * PSS or XPSS. One test skips the factories and prints a single hand-made XPSS row.
 */
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTableBrix.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStatePrinterBrix.h"
#include "pstates/PStatePrinterFactoryBrix.h"
#include "pstates/PStatePrinterFactoryTaly.h"
#include "pstates/PStatePrinterTaly.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;
typedef FamilyFactory<PStatePrinter, SystemAccessor> PrinterFactory;

// Reads in binary mode so that line endings are compared exactly. A file that cannot be opened
// gives an empty string, so the comparison fails for any text that is not empty.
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
    const std::string path = VeskTestSystem::sourceDir() + "/golden/" + name;
    // Only the presence of the variable counts, not its value. In this mode nothing is compared,
    // so the rewritten files have to be checked by eye.
    if (std::getenv("VANTREL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(readFile(path), actual) << "golden file " << path;
}

// The tables and the printer are both chosen by the family of the simulated system. When either
// factory gives null, a short text is returned in place of the dump, which then shows up in the
// golden comparison.
std::string dump(VeskTestSystem& system, CorePStateTable::Source source, bool strict)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, strict, false);
    std::unique_ptr<TableList> list(TableListFactory::createForSystem(system.accessor(), param));
    if (!list)
        return "no tables";
    std::unique_ptr<PStatePrinter> printer(PrinterFactory::createForSystem(system.accessor(), system.accessor()));
    if (!printer)
        return "no printer";
    std::ostringstream out;
    printer->printAll(*list, out);
    return out.str();
}

// The latencies are the same for each state; only the frequency, the power and the two register
// words vary. The words are passed as hexadecimal strings.
QJsonObject state(int mhz, int power, const char* control, const char* status)
{
    QJsonObject s;
    s.insert("frequency", mhz);
    s.insert("power", power);
    s.insert("latency", 100);
    s.insert("busMasterLatency", 7);
    s.insert("control", control);
    s.insert("status", status);
    return s;
}

// Brix firmware objects: 2000 MHz at VID 6, and 1000 MHz with the 6-bit VID 41 in Status.
sim::Profile brixWithFirmware(int bufferSize)
{
    sim::Profile profile = sim::Profile::preset("brix");
    QJsonObject acpi;
    acpi.insert("pss", true);
    acpi.insert("xpss", true);
    acpi.insert("xpssBufferSize", bufferSize);
    // In Status the FID is in the low six bits and the VID in the six above. 0x18C splits into 12
    // and 6, and 0xA42 into 2 and 41. The value 41 does not fit in five bits, so a narrower mask
    // would lose its top bit.
    acpi.insert("states", QJsonArray{state(2000, 62000, "9024298C", "0000018C"),
                                     state(1000, 22000, "98242982", "00000A42")});
    profile.acpi = acpi;
    return profile;
}

TEST(PStatePrinterTalyBrix, Registered)
{
    EXPECT_NE(nullptr, dynamic_cast<const PStatePrinterFactoryTaly*>(PrinterFactory::factoryFor(CPUFeatures::Taly)));
    EXPECT_NE(nullptr, dynamic_cast<const PStatePrinterFactoryBrix*>(PrinterFactory::factoryFor(CPUFeatures::Brix)));
}

TEST(PStatePrinterTaly, MsrTablesMatchGolden)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    expectGolden("taly-msr.csv", dump(system, CorePStateTable::Auto, false));
}

TEST(PStatePrinterTaly, FMaxPresetReadsPssAndMatchesGolden)
{
    VeskTestSystem system(sim::Profile::preset("taly-fmax"));
    expectGolden("taly-fmax-pss.csv", dump(system, CorePStateTable::Auto, false));
}

TEST(PStatePrinterBrix, GeneratedTablesMatchGolden)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    expectGolden("brix-generated.csv", dump(system, CorePStateTable::Auto, false));
}

TEST(PStatePrinterBrix, PssTablesMatchGolden)
{
    VeskTestSystem system(brixWithFirmware(4));
    const std::string text = dump(system, CorePStateTable::Auto, false);
    expectGolden("brix-pss.csv", text);
    // Checked apart from the golden file, so that rewriting the file cannot hide a change in the
    // first column.
    EXPECT_NE(std::string::npos, text.find("\n      N/A,     2000,"));
}

TEST(PStatePrinterBrix, XpssTablesMatchGolden)
{
    VeskTestSystem system(brixWithFirmware(4));
    // Uses the same firmware profile as the PSS test, but names the source instead of leaving the
    // choice to Auto.
    expectGolden("brix-xpss.csv", dump(system, CorePStateTable::Xpss, true));
}

// Control and Status are written ANDed with their masks.
TEST(PStatePrinterBrix, XpssMasksApply)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    XPSSEntry entry;
    entry.Power = 5;
    // The bytes are stored lowest first, so this is 0x9024298C. The mask keeps only the lowest
    // byte, 0x8C; the Status mask keeps the second byte of 0x00000A42, which gives 0x00000A00.
    entry.Control = {0x8C, 0x29, 0x24, 0x90};
    entry.Status = {0x42, 0x0A, 0x00, 0x00};
    entry.ControlMask = {0xFF, 0x00, 0x00, 0x00};
    entry.StatusMask = {0x00, 0xFF, 0x00, 0x00};
    CorePStateBrix pstate(system.accessor(), system.cpu(0), entry);
    PStatePrinterBrix printer(&system.accessor());
    std::ostringstream out;
    printer.printRow(pstate, out);
    // Control is that of the 2000 MHz firmware state and Status that of the 1000 MHz one, so the
    // 2000 in this row shows that the frequency follows Control.
    EXPECT_EQ("      N/A,     2000,         1.4,      0,         0,       5,        0,          0,"
              "0x0000008c,0x00000a00\n",
              out.str());
}

} // namespace

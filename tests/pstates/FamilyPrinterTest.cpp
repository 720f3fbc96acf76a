#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStatePrinter.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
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

const char* const FIXTURE = "ssdt-4cpu-pss-xpss";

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
    if (std::getenv("VANTREL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(readFile(path), actual) << "golden file " << path;
}

std::string dump(VeskTestSystem& system, CorePStateTable::Source source)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, true, false);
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

QString fixtureDir()
{
    const QString inTree = QString::fromStdString(VeskTestSystem::sourceDir()) + "/../fixtures/acpi";
    if (QFileInfo::exists(inTree + "/" + FIXTURE + ".dat"))
        return inTree;
    return "/work/shared/fixtures/acpi";
}

// A preset whose only firmware P-state objects are those of a real board's SSDT.
sim::Profile withFirmwareFixture(const char* preset)
{
    QJsonObject document = sim::Profile::preset(preset).json;
    QJsonObject acpi;
    acpi.insert("generatedSsdt", false);
    acpi.insert("tables", QJsonArray{QString(FIXTURE) + ".dat"});
    document.insert("acpi", acpi);
    document.remove("base");
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error, fixtureDir());
    if (!profile.isValid())
        ADD_FAILURE() << error.toStdString();
    return profile;
}

// Variant 1 (Pirk), 2 (Sorn), 3 (Cadi) and 4 (Mure): two index columns, no NB columns.
TEST(FamilyPrinter, MsrDumpsMatchGolden)
{
    for (const char* preset : {"pirk", "sorn", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        const std::string text = dump(system, CorePStateTable::Msr);
        EXPECT_EQ(std::string::npos, text.find("Nb Freq"));
        expectGolden(std::string(preset) + "-msr.csv", text);
    }
}

TEST(FamilyPrinter, BoostedSoftwareIndexSignAtTheLeftEdge)
{
    VeskTestSystem system(sim::Profile::preset("cadi"));
    const std::string text = dump(system, CorePStateTable::Msr);
    EXPECT_NE(std::string::npos, text.find("\n-       2,        0,     4200,"));
    EXPECT_NE(std::string::npos, text.find("\n-       1,        1,     3900,"));
}

// Splits a dump into its rows of cells (blanks trimmed), table by table.
std::vector<std::vector<std::vector<std::string>>> rowsOf(const std::string& text)
{
    std::vector<std::vector<std::vector<std::string>>> tables;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Processor ", 0) == 0) {
            tables.emplace_back();
            std::getline(in, line);  // header
            continue;
        }
        if (line.empty() || tables.empty())
            continue;
        std::vector<std::string> cells;
        std::istringstream row(line);
        std::string cell;
        while (std::getline(row, cell, ',')) {
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
        }
        tables.back().push_back(cells);
    }
    return tables;
}

std::string hexCell(double value)
{
    const uint64_t v = static_cast<uint64_t>(value);
    if (v == 0)
        return "0000000000";
    char text[32];
    std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(v));
    return text;
}

// Every P-state built from a firmware entry carries the entry's Power, latencies, Control and
// Status into its row; entries that reach a disabled register are left out.
TEST(FamilyPrinter, FirmwareEntriesReachTheDump)
{
    struct Case
    {
        const char* preset;
        CorePStateTable::Source source;
        const char* object;
        int boosted;
        std::vector<int> rowsPerCpu;  // P-states built from entries, per CPU
    };
    const Case cases[] = {
        {"sorn", CorePStateTable::Pss, "_PSS", 1, {4, 4, 4, 4}},   // Control 4 reaches disabled C001_0069
        {"mure", CorePStateTable::Xpss, "XPSS", 2, {4, 4, 5, 5}},  // Controls 0-4 reach P0-P4
    };
    QFile file(fixtureDir() + "/" + FIXTURE + ".expected.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        VeskTestSystem system(withFirmwareFixture(c.preset));
        const std::string text = dump(system, c.source);
        expectGolden(std::string(c.preset) + "-" + CorePStateTable::sourceWord(c.source) + "-firmware.csv", text);
        const auto tables = rowsOf(text);
        const QJsonArray objects = expected.value(c.object).toArray();
        ASSERT_EQ(4u, tables.size());
        for (int cpu = 0; cpu < 4; ++cpu) {
            SCOPED_TRACE(cpu);
            const auto& rows = tables[cpu];
            ASSERT_EQ(size_t(c.boosted + c.rowsPerCpu[cpu]), rows.size());
            const QJsonArray entries = objects.at(cpu).toArray();
            for (int i = 0; i < c.rowsPerCpu[cpu]; ++i) {
                const std::vector<std::string>& row = rows[c.boosted + i];
                const QJsonArray values = entries.at(i).toArray();
                ASSERT_EQ(9u, row.size());
                EXPECT_EQ(std::to_string(i), row[0]);
                EXPECT_EQ(std::to_string(int64_t(values.at(1).toDouble())), row[4]);
                EXPECT_EQ(std::to_string(int64_t(values.at(2).toDouble())), row[5]);
                EXPECT_EQ(std::to_string(int64_t(values.at(3).toDouble())), row[6]);
                EXPECT_EQ(hexCell(values.at(4).toDouble()), row[7]);
                EXPECT_EQ(hexCell(values.at(5).toDouble()), row[8]);
            }
        }
    }
}

} // namespace

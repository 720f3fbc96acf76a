#include "lowlevel/CPU.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateVesk.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;

const char* const FIXTURE = "ssdt-4cpu-pss-xpss";

QString fixtureDir()
{
    const QString inTree = QString::fromStdString(VeskTestSystem::sourceDir()) + "/../fixtures/acpi";
    if (QFileInfo::exists(inTree + "/" + FIXTURE + ".dat"))
        return inTree;
    return "/work/shared/fixtures/acpi";
}

// The vesk machine whose only firmware P-state objects are those of a real board's SSDT.
sim::Profile firmwareProfile()
{
    sim::Profile base = VeskTestSystem::veskProfile(4);
    QJsonObject document = base.json;
    QJsonObject acpi;
    acpi.insert("pss", false);
    acpi.insert("xpss", false);
    acpi.insert("tables", QJsonArray{QString(FIXTURE) + ".dat"});
    document.insert("acpi", acpi);
    document.remove("base");
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error, fixtureDir());
    if (!profile.isValid())
        ADD_FAILURE() << error.toStdString();
    return profile;
}

QJsonObject expected()
{
    QFile file(fixtureDir() + "/" + FIXTURE + ".expected.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::unique_ptr<TableList> build(VeskTestSystem& system, CorePStateTable::Source source)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, true, false);
    return std::unique_ptr<TableList>(TableListFactory::createForSystem(system.accessor(), param));
}

// The firmware counts P0 to P3 (the fourth object of each of the last two processors adds a
// Control of 4, which with the boosted state lies beyond the P-state registers and is left
// out); the boosted state comes from the MSR ahead of them.
class FirmwareTables : public ::testing::Test
{
protected:
    FirmwareTables()
        : system(firmwareProfile()),
          objects(expected())
    {
    }

    // Table i against object i of the expected decode: the entries whose Control selects
    // a P-state register, in order, each copied into its P-state.
    template <class Check>
    void expectEntries(const TableList& list, const char* kind, Check check)
    {
        const QJsonArray perCpu = objects.value(kind).toArray();
        ASSERT_EQ(4, perCpu.size());
        ASSERT_EQ(4u, list.size());
        for (int cpu = 0; cpu < 4; ++cpu) {
            const CorePStateTable& table = *list[cpu];
            EXPECT_EQ(cpu, table.pstates.front()->cpu()->apicId);
            ASSERT_EQ(5u, table.pstates.size()) << "cpu " << cpu;
            EXPECT_EQ("Pb0", table.pstates[0]->name());
            const QJsonArray entries = perCpu.at(cpu).toArray();
            for (int i = 0; i < 4; ++i) {
                const CorePState& pstate = *table.pstates[i + 1];
                EXPECT_EQ("P" + std::to_string(i), pstate.name());
                EXPECT_EQ(i + 1, pstate.hardwareIndex());
                check(pstate, entries.at(i).toArray());
            }
        }
    }

    VeskTestSystem system;
    QJsonObject objects;
};

TEST_F(FirmwareTables, PssThroughTheWholeStack)
{
    std::unique_ptr<TableList> list = build(system, CorePStateTable::Pss);
    ASSERT_TRUE(list);
    expectEntries(*list, "_PSS", [](const CorePState& pstate, const QJsonArray& values) {
        const PSSEntry* entry = pstate.pssEntry();
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(uint32_t(values.at(0).toDouble()), entry->CoreFrequency);
        EXPECT_EQ(uint32_t(values.at(1).toDouble()), entry->Power);
        EXPECT_EQ(uint32_t(values.at(2).toDouble()), entry->TransitionLatency);
        EXPECT_EQ(uint32_t(values.at(3).toDouble()), entry->BusMasterLatency);
        EXPECT_EQ(uint32_t(values.at(4).toDouble()), entry->Control);
        EXPECT_EQ(uint32_t(values.at(5).toDouble()), entry->Status);
    });
    // The frequencies are the registers', not the firmware's.
    EXPECT_EQ(2800u, list->front()->pstates[1]->frequency());
    EXPECT_EQ(800u, list->front()->pstates[4]->frequency());
}

TEST_F(FirmwareTables, XpssThroughTheWholeStack)
{
    std::unique_ptr<TableList> list = build(system, CorePStateTable::Xpss);
    ASSERT_TRUE(list);
    expectEntries(*list, "XPSS", [](const CorePState& pstate, const QJsonArray& values) {
        const XPSSEntry* entry = pstate.xpssEntry();
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(uint32_t(values.at(0).toDouble()), entry->CoreFrequency);
        EXPECT_EQ(uint32_t(values.at(1).toDouble()), entry->Power);
        EXPECT_EQ(uint64_t(values.at(4).toDouble()), XPSSEntry::littleEndianValue(entry->Control));
        EXPECT_EQ(uint64_t(values.at(5).toDouble()), XPSSEntry::littleEndianValue(entry->Status));
        EXPECT_EQ(pstate.softwareIndex(), int(values.at(4).toDouble()));
    });
}

TEST_F(FirmwareTables, AutoChoosesPss)
{
    std::unique_ptr<TableList> list(TableListFactory::createForSystem(
        system.accessor(), CorePStateTableListFactoryParam(&system.accessor(), CorePStateTable::Auto,
                                                           false, false)));
    ASSERT_TRUE(list);
    EXPECT_EQ(CorePStateTable::Pss, list->front()->source);
}

} // namespace

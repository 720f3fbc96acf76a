// What a Save CPUs writes to the boost registers is what the configuration holds right after,
// on every family with boost pages: the "BoostSettings" keys, a file saved then, and that file
// opened after a restart all keep the CpbDis the user chose.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
constexpr uint64_t CPBDIS = 1ull << 25;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BoostKeysFollowSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }

    // A start of the program on the preset whose CPUs all hold the given CpbDis.
    PStateTableController& start(const char* preset, bool cpbDis)
    {
        machine.reset();
        machine.reset(new GridTestMachine(preset));
        for (size_t i = 0; i < cpus().size(); ++i) {
            const uint64_t value = machine->machine().peekMsr(int(i), MSR_C001_0015);
            machine->machine().pokeMsr(int(i), MSR_C001_0015, cpbDis ? value | CPBDIS : value & ~CPBDIS);
        }
        PStateTableController& table = machine->table();
        table.updateTimer().stop();
        return table;
    }
    const CPUTopology::CPUs& cpus() { return machine->accessor().topology()->cpus(); }
    ConfigController& dialog() { return *machine->table().configController(); }
    CPUBoostSettings* model()
    {
        SystemAccessor& accessor = machine->accessor();
        return FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
            accessor, CPUBoostSettingsParams{&accessor});
    }
    QCheckBox* shownCpbDisBox()
    {
        PerCPUBoostConfigController* page = dialog().findChild<PerCPUBoostConfigController*>();
        EXPECT_NE(nullptr, page);
        QWidget* shown = page ? page->findChild<QStackedWidget*>()->currentWidget() : nullptr;
        return shown ? shown->findChild<QCheckBox*>("m_CpbDisCheck") : nullptr;
    }
    // Every CPU's CpbDis in C001_0015[25] and under its key, as the user chose it.
    void expectEveryCPUHolds(bool chosen)
    {
        for (size_t i = 0; i < cpus().size(); ++i) {
            SCOPED_TRACE("CPU " + std::to_string(i));
            EXPECT_EQ(chosen, (machine->machine().peekMsr(int(i), MSR_C001_0015) & CPBDIS) != 0);
            EXPECT_EQ(chosen, BoostSettingsConfig::cpu(cpus()[i], "CpbDis").getValue<bool>());
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<GridTestMachine> machine;
    std::vector<std::string> boxes;
};

// Tick or untick CpbDis, Save CPUs for every CPU, File > Save As; restart on a machine holding
// the other value, File > Open of that file.
TEST_F(BoostKeysFollowSave, CpbDisSavedForEveryCPUIsKeptByTheFileAndAnOpenPutsItBack)
{
    const char* const presets[] = {"vesk", "vesk-2node", "sorn", "pirk", "cadi", "cadi-2node"};
    for (const char* preset : presets) {
        for (const bool chosen : {true, false}) {
            SCOPED_TRACE(std::string(preset) + (chosen ? " ticked" : " unticked"));
            boxes.clear();
            const QString saved = dir.filePath(QString("%1-%2.vnx").arg(preset).arg(chosen));
            start(preset, !chosen);
            for (const CPU* cpu : cpus())
                dialog().findChild<CPUTreeSelector*>("m_cpuSelector")->check(*cpu);
            ASSERT_NE(nullptr, shownCpbDisBox());
            shownCpbDisBox()->setChecked(chosen);
            dialog().findChild<QPushButton*>("m_cpus_save")->click();
            expectEveryCPUHolds(chosen);
            ASSERT_TRUE(ConfigurationFile().save(saved));

            // Every boost key already follows the registers: reading them again changes no byte.
            model()->readCoreBoost();
            model()->readNodeBoost();
            const QString reread = dir.filePath("reread.vnx");
            ASSERT_TRUE(ConfigurationFile().save(reread));
            EXPECT_EQ(contentOf(saved), contentOf(reread));

            PStateTableController& table = start(preset, !chosen);
            ConfigurationFile file;
            ASSERT_TRUE(file.load(saved, false));
            file.commit();
            table.onConfigLoaded();
            expectEveryCPUHolds(chosen);
            EXPECT_EQ(chosen, shownCpbDisBox()->isChecked());
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
    }
}

} // namespace

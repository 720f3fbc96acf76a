// A Brix timing record edited in the settings dialog travels with the next FID/VID change.

#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/ToolsInterface.h"
#include "pstates/CorePState.h"
#include "transition/SystemTransitioner.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint16_t PORT_80 = 0x80;

// Reads four bytes in the host's byte order. memcpy allows any alignment, but nothing checks the
// range: offset + 4 must not exceed the array's size.
uint32_t word(const QByteArray& bytes, int offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

TEST(BrixTimingDialog, SavedRecordReachesTheControlWordAndPort80)
{
    GridTestMachine machine("brix");
    PStateTableController& table = machine.table();
    // A timer tick could otherwise add requests of its own to the log examined below.
    table.updateTimer().stop();
    ConfigController* dialog = table.configController();
    const CPU& cpu0 = *machine.accessor().topology()->cpus().at(0);

    // CPU 0 is shown before the edits so that they apply to its record; ticking it in the selector
    // makes it a target of the save. The widgets are looked up by object name, so renaming one
    // breaks this test.
    dialog->showCPU(cpu0);
    dialog->findChild<QSpinBox*>("m_voltStabilizationTime")->setValue(9);
    dialog->findChild<QCheckBox*>("m_writeToPort80")->setChecked(true);
    dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(cpu0);
    dialog->findChild<QPushButton*>("m_cpus_save")->click();

    machine.machine().setRequestLogging(true);
    // Remembers the log's length, so that requests from before the click are left out.
    const std::size_t before = machine.machine().requests().size();
    // A click on core 0's 2000 MHz button (the second P-state of its table; it starts at 2200).
    CorePState* target = table.systemTransitioner()->corePStateTables()->at(0)->pstates.at(1);
    ASSERT_EQ(target->frequency(), 2000u);
    table.coreControllers().at(0)->onPStateClicked(target);

    const std::vector<sim::DriverRequest> all = machine.machine().requests();
    ASSERT_GE(all.size(), before);
    const std::vector<sim::DriverRequest> sent(all.begin() + long(before), all.end());
    // Stays empty until a port write turns up ahead of the FID/VID change, so a change sent first
    // fails the comparison in the loop.
    std::vector<uint8_t> echoed;
    bool changed = false;
    for (const sim::DriverRequest& request : sent) {
        if (request.code == ToolsInterface::IOCTL_CHANGE_BRIX_FIDVID) {
            EXPECT_EQ(echoed, (std::vector<uint8_t>{0x8C, 0xCA}));   // FID | 80h, VID | C0h first
            // FID 0Ch, VID 0Ah, stabilization 9, stop-grant 400 / 200, bit 27, ramp 2, relief 3.
            EXPECT_EQ(word(request.in, 4), 0xE8204A8Cu);
            changed = true;
        }
        if (request.code == ToolsInterface::IOCTL_WRITE_PORT && !changed)
            echoed = machine.machine().port80();
    }
    // Without this check the test would pass when no change was sent, as the loop would then
    // compare nothing.
    EXPECT_TRUE(changed);
    EXPECT_EQ(machine.machine().port80(), (std::vector<uint8_t>{0x8C, 0xCA}));
}

} // namespace

#ifndef VANTREL_TESTS_HIGHLEVEL_UI_MAINWINDOW_GRIDTESTMACHINE_H
#define VANTREL_TESTS_HIGHLEVEL_UI_MAINWINDOW_GRIDTESTMACHINE_H

// A simulated machine with the platform objects built as start-up builds them, a fresh
// configuration tree, and a parent window for the P-state table controller.

#include "platform/sim/Machine.h"
#include "tests/support/SimulatedPlatform.h"

#include <QWidget>

#include <memory>

class CPUTopology;
class PCI;
class PStateTableController;
class SystemAccessor;

class GridTestMachine
{
public:
    explicit GridTestMachine(const sim::Profile& profile);
    explicit GridTestMachine(const QString& preset = "vesk");
    ~GridTestMachine();

    // Vesk packages of the given core counts, one node each, APIC IDs 16 apart per package.
    static sim::Profile veskPackages(const std::vector<int>& coresPerPackage);

    sim::Machine& machine() { return m_platform.machine(); }
    SystemAccessor& accessor() { return m_platform.accessor(); }
    QWidget& window() { return m_window; }
    // Made on first use, with the window as its parent.
    PStateTableController& table();

private:
    SimulatedPlatform m_platform;
    QWidget m_window;
    std::unique_ptr<PStateTableController> m_table;
};

#endif

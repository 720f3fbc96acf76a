/*
 * Builds a simulated machine, the P-state tables read from it and a page over both, then lets a
 * test work the page through its widgets as a user would. build() makes them in that order because
 * the page is handed the accessor and the tables. Clicks and edits go to the view the page's stack
 * shows, and save() hands the page the topology's CPUs. Results are read back from the
 * Configuration singleton, the machine's registers and trace, and the recorded message boxes.
 */
#ifndef VANTREL_TESTS_HIGHLEVEL_UI_EDITORS_PSTATEPAGEFIXTURE_H
#define VANTREL_TESTS_HIGHLEVEL_UI_EDITORS_PSTATEPAGEFIXTURE_H

// A P-state page of any family on a simulated machine: the machine, its tables as start-up
// builds them, the page, the boxes it showed, and handles on the shown view's widgets.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/support/SimulatedPlatform.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

template <class Page>
class PStatePageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        // Boxes are recorded as "title: text" and answered at once, so a test neither waits for a
        // click nor loses the wording.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        // The page goes first because it was given pointers to the tables and the accessor.
        page.reset();
        tables.reset();
        platform.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
    }

    // The machine and its tables from source (Auto: as start-up reads them), then the page.
    void build(const sim::Profile& profile, CorePStateTable::Source source = CorePStateTable::Auto)
    {
        page.reset();
        tables.reset();
        platform.reset(); // one machine at a time: the old one goes first
        platform.reset(new SimulatedPlatform(profile));
        tables.reset(readTables(source));
        ASSERT_TRUE(tables);
        page.reset(new Page(&platform->accessor(), tables.get(), nullptr));
        // Building may touch registers, so the trace starts empty here and registerWrites() counts
        // what the test itself causes.
        platform->machine().clearTrace();
    }
    // The caller owns the returned list and has to free it.
    CorePStateTable::CorePStateTableList* readTables(CorePStateTable::Source source)
    {
        CorePStateTableListFactoryParam param(&platform->accessor(), source, false, false);
        return FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            platform->accessor(), param);
    }

    // Looked up anew on each call, so the handles below follow the page when it shows another view
    // or is rebuilt.
    QWidget* shown() const { return page->template findChild<QStackedWidget*>()->currentWidget(); }
    QTableWidget* grid() const { return shown()->template findChild<QTableWidget*>("m_pstateTable"); }
    QComboBox* insertPoint() const { return shown()->template findChild<QComboBox*>("m_insertPoint"); }
    QComboBox* combo(int row, int column) const { return qobject_cast<QComboBox*>(grid()->cellWidget(row, column)); }
    std::vector<std::string> headers() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < grid()->rowCount(); ++row)
            names.push_back(grid()->verticalHeaderItem(row)->text().toStdString());
        return names;
    }
    std::vector<std::string> insertPoints() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < insertPoint()->count(); ++i)
            items.push_back(insertPoint()->itemText(i).toStdString());
        return items;
    }
    std::vector<std::string> items(QComboBox* box) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < box->count(); ++i)
            texts.push_back(box->itemText(i).toStdString());
        return texts;
    }
    void clickButton(const char* name) { shown()->template findChild<QPushButton*>(name)->click(); }
    void selectRows(const std::vector<int>& rows)
    {
        grid()->clearSelection();
        // One cell in the last column marks a row; the delete button takes the whole row from it.
        for (int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, grid()->columnCount() - 1),
                                             QItemSelectionModel::Select);
    }
    void save()
    {
        CPUTopology::CPUs cpus = platform->accessor().topology()->cpus();
        page->onSave(cpus);
    }
    int registerWrites() const
    {
        int count = 0;
        // Adds 1 for a write in MSR or PCI space; a read, or a write in some other space, adds 0.
        for (const sim::TraceEntry& e : platform->machine().trace())
            count += e.write && (e.space == sim::Space::Msr || e.space == sim::Space::Pci) ? 1 : 0;
        return count;
    }
    // child() and index() move a cursor in the shared Configuration, so end the chain with a
    // getValue or setValue before starting another.
    static Configuration& tableKey(int t, const char* field)
    {
        return Configuration::instance().child("cpuSettings").child("pstateTable").index(static_cast<unsigned>(t)).child(field);
    }
    static Configuration& pstateKey(int t, int p, const char* field)
    {
        return Configuration::instance()
            .child("cpuSettings")
            .child("pstateTable")
            .index(static_cast<unsigned>(t))
            .child("pstate")
            .index(static_cast<unsigned>(p))
            .child(field);
    }
    static void setSwitch(const char* name, bool on) { Configuration::instance().child(name).setValue<bool>(on); }

    // Declared in build order, so that destruction, which runs backwards, also drops the page
    // before the tables and the platform last.
    std::unique_ptr<SimulatedPlatform> platform;
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    std::unique_ptr<Page> page;
    std::vector<std::string> boxes;
};

#endif

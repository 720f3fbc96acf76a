// A developer's tool, not a test: drives the P-state page of every family on its simulated
// presets through one fixed script (open, unfused lists, an edit of every code cell and box,
// Save, Cancel, Add, Delete, a load of a saved file and loads by source word) and writes what
// the user and the machine saw to a file: every cell's text, list and enabled state, every
// register write, every configuration key, the boxes, the page's signals and the log. Two
// builds that give the same file behave the same on every page.
//
//     pstate_page_transcript <output file> [preset ...]
//
// The transcript holds no timestamps nor addresses, so two runs of one build give one file.

#include "app/ChildIterator.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "app/ValueIterator.h"
#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Run in this order when the command line names no preset.
const char* const PRESETS[] = {"vesk", "vesk-acpi", "vesk-2node", "vesk-gfx", "vesk-gfx-2node", "sorn", "pirk",
                               "pirk2", "cadi", "cadi-2node", "mure", "taly", "taly-fmax", "brix"};
// Each word is loaded on top of what the one before it left, so reordering them changes the
// transcript.
const char* const SOURCE_WORDS[] = {"msr", "fused", "pss", "xpss", "generated", "auto", "bogus"};
// Add stops after this many rows even when no limit refuses it.
constexpr int MOST_ROWS = 10;

// digits is a least width, filled with zeros: 0x1F with 3 gives "01F", and a wider value is not
// cut.
std::string hex(uint64_t value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string text(const QString& s)
{
    return '"' + s.toStdString() + '"';
}

// The items of a code list, runs of consecutive codes as first..last.
std::string itemList(const QComboBox* combo)
{
    std::string out;
    int i = 0;
    while (i < combo->count()) {
        bool ok = false;
        // Base 0 takes decimal as well as 0x-prefixed codes. An item that is no number leaves ok
        // false, so it starts no run and is written alone.
        const unsigned first = combo->itemText(i).toUInt(&ok, 0);
        int j = i;
        while (ok && j + 1 < combo->count()) {
            bool nextOk = false;
            const unsigned next = combo->itemText(j + 1).toUInt(&nextOk, 0);
            // The next code must equal first plus its distance from it, so only rising runs are
            // joined: 0x10, 0x11, 0x12, 0x20 give {0x10..0x12,0x20}, while 5, 4, 3 stay {5,4,3}.
            if (!nextOk || next != first + static_cast<unsigned>(j + 1 - i))
                break;
            ++j;
        }
        if (!out.empty())
            out += ',';
        out += combo->itemText(i).toStdString();
        if (j > i)
            out += ".." + combo->itemText(j).toStdString();
        i = j + 1;
    }
    return '{' + out + '}';
}

// A source without a word is written as its number, so it still shows in the transcript.
std::string sourceName(CorePStateTable::Source source)
{
    const std::string word = CorePStateTable::sourceWord(source);
    return word.empty() ? std::to_string(static_cast<int>(source)) : word;
}

// Collects what the program logs, without headers.
class LogCapture
{
public:
    // The appender writes into log, which is declared before it and so is built earlier and
    // destroyed later.
    LogCapture() : appender(log, L"transcript", false)
    {
        // The appender's own threshold is kept low, which leaves the choice to the root logger's
        // WARN below.
        appender.setThreshold(LogLevel::DEBUG);
        appender.setHeader(false);
        Logger::addGlobalAppender(appender);
        rootLogger.setThreshold(LogLevel::WARN);
    }
    // The appender is a member, so the logger has to drop it before it is destroyed.
    ~LogCapture()
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
    }
    // Emptying the stream after the copy makes each message come out once, under the step that
    // caused it.
    std::string take()
    {
        const std::wstring all = log.str();
        log.str(std::wstring());
        return std::string(all.begin(), all.end());
    }

private:
    std::wostringstream log;
    OStreamAppender appender;
};

// One preset's machine, tables and page, and the script that drives them.
class PageRun
{
public:
    // By the time the body runs, log is already capturing, so whatever startProgram() logs reaches
    // the transcript. The handler turns each box into an event starting with "box ", a prefix that
    // addRows() looks for.
    PageRun(const char* preset, std::ostream& out) : preset(preset), out(out), platform(QString(preset))
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            events.push_back("box " + text(request.title) + ": " + text(request.text));
            return MessageBoxes::defaultAnswer(request);
        });
        startProgram();
    }
    // The page was built on a pointer to the tables, so it goes first; both go before the
    // platform, which is a member and outlives this body. The process-wide objects are reset last,
    // so that the next preset's run does not meet this machine's state.
    ~PageRun()
    {
        page.reset();
        tables.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        CPUEffectiveFrequencyRegistry::resetForTests();
    }

    // The steps build on each other: each starts from the rows, codes and keys the previous one
    // left, so moving or dropping one changes everything after it.
    void script()
    {
        step("open");
        showEveryCPU();

        step("unfused values on");
        page->allowUnfusedValuesToggled(true);
        view();
        step("unfused values off");
        page->allowUnfusedValuesToggled(false);
        view();

        editEveryCell();
        step("save");
        save();
        view();
        keys();

        step("edit, then cancel");
        // Any list with two or more items gives its second one here, whatever was chosen before.
        editCell(0, firstComboColumn(), 1);
        page->onCancel();
        view();

        step("unfused edit of row 0, save");
        // The lists are switched before the edit, so that -1 picks the last item of the unfused
        // list, and switched back only after the save.
        page->allowUnfusedValuesToggled(true);
        for (int column = 0; column < grid()->columnCount(); ++column)
            if (combo(0, column))
                editCell(0, column, -1);
        save();
        page->allowUnfusedValuesToggled(false);
        view();
        keys();

        deleteRows();
        addRows();
        step("select all, delete");
        click("m_selectAll");
        click("m_delete");
        view();
        step("save after delete and add");
        save();
        view();
        keys();

        loadSavedFile();
        for (const char* word : SOURCE_WORDS)
            loadSourceWord(word);

        step("close");
        showEveryCPU();
        // A step's events are normally written by the next step() call. The last step has none
        // after it, and selecting the first CPU again may still have brought some.
        flush();
    }

private:
    // A fresh configuration, tables read as start-up reads them, and the page.
    void startProgram()
    {
        // Runs for the constructor and again in loadSavedFile(), so it first takes down the old
        // page and tables, the page first because it points at the tables. The configuration is
        // filled before the tables are read and the page is made.
        out << "  start\n";
        page.reset();
        tables.reset();
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        Configuration::instance().setRootName("XVR_Vantrel");
        Configuration::instance().child("useCOFVID").setValue<bool>(false);
        Configuration::instance().child("usePStateControl").setValue<bool>(true);
        Configuration::instance().child("displayDisabledPStates").setValue<bool>(false);
        // Start-up makes the boost model, which gives its keys their types.
        PStatePageSupport::boostStateCount(&platform.accessor());
        tables.reset(readTables(CorePStateTable::Auto));
        if (!tables)
            out << "  no tables read\n";
        page.reset(FamilyFactory<PStateConfigController, PStateConfigParam>::createForSystem(
            platform.accessor(), PStateConfigParam{&platform.accessor(), tables.get(), nullptr}));
        // main() catches this, writes the reason to the transcript and goes on with the next
        // preset.
        if (!page)
            throw std::runtime_error(std::string("no P-state page on ") + preset);
        QObject::connect(page.get(), &PStateConfigController::change, [this] { events.push_back("signal change"); });
        QObject::connect(page.get(), &PStateConfigController::pstatesModified,
                         [this] { events.push_back("signal pstatesModified"); });
        // The request is only queued. reloadAsAsked() serves it once the page's call has returned,
        // so the tables are not replaced while the page is still emitting.
        QObject::connect(page.get(), &PStateConfigController::reloadPStates, [this](CorePStateTable::Source s) {
            events.push_back("signal reloadPStates " + sourceName(s));
            reloads.push_back(s);
        });
    }

    // The caller owns the list, and must expect null when no tables could be made for the source.
    CorePStateTable::CorePStateTableList* readTables(CorePStateTable::Source source)
    {
        CorePStateTableListFactoryParam param(&platform.accessor(), source, false, false);
        return FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            platform.accessor(), param);
    }

    // What the owner of the page does on reloadPStates: new tables from the source, shown.
    void reloadAsAsked()
    {
        std::vector<CorePStateTable::Source> asked;
        // Taking the whole queue first keeps the loop safe from growth: a request the page makes
        // during onPStatesUpdated() lands in reloads and waits for the next call.
        asked.swap(reloads);
        for (CorePStateTable::Source source : asked) {
            std::unique_ptr<CorePStateTable::CorePStateTableList> fresh(readTables(source));
            // The page keeps the tables it has when the source gives none.
            if (!fresh) {
                out << "  reload " << sourceName(source) << ": no tables\n";
                continue;
            }
            // The page gets the new tables while the old ones still live. After the swap fresh
            // holds the old list and frees it at the end of the pass; freeing it earlier would
            // leave the page pointing at nothing.
            page->onPStatesUpdated(fresh.get());
            tables.swap(fresh);
        }
    }

    // Ends the previous step with what happened in it, and names the next.
    void step(const std::string& name)
    {
        flush();
        // std::endl also pushes the text out to the file, so if the program dies the last heading
        // tells which step it was in.
        out << "== " << preset << ": " << name << std::endl;
    }
    // Writes, events and log lines come out in three groups, so their order holds within a group
    // but says nothing about which came first between groups. Each group is emptied as it is
    // written.
    void flush()
    {
        writes();
        for (const std::string& event : events)
            out << "  " << event << "\n";
        events.clear();
        std::istringstream logged(log.take());
        for (std::string line; std::getline(logged, line);)
            out << "  log " << line << "\n";
    }

    void writes()
    {
        for (const sim::TraceEntry& e : platform.machine().trace()) {
            // Reads are left out; only what changes the machine is reported.
            if (!e.write)
                continue;
            out << "  write ";
            switch (e.space) {
            case sim::Space::Msr:
                out << "msr cpu " << e.cpu << " " << hex(e.reg, 8);
                break;
            case sim::Space::Pci:
                // Only the low twelve bits are written, enough for a function's 4 KB of
                // configuration space: 0x1084 would give 084.
                out << "pci node " << e.node << " " << e.bus << ":" << e.device << "." << e.function << " "
                    << hex(e.reg & 0xFFF, 3);
                break;
            default:
                out << "space " << static_cast<int>(e.space) << " " << hex(e.reg, 8);
                break;
            }
            out << " = " << hex(e.value, 16) << (e.ok ? "" : " failed") << "\n";
        }
        // Without this the next flush would list the same writes again.
        platform.machine().clearTrace();
    }

    void keys()
    {
        flush();
        out << "  keys\n";
        keysUnder(Configuration::instance().rootIterator(), "");
    }
    // Walks the tree depth first. The number in brackets counts values under one key, so a second
    // b inside the first a is "/a[0]/b[1]". A value with no content of its own gets no line, but
    // its children are still visited.
    void keysUnder(const ValueIterator& element, const std::string& path)
    {
        for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key) {
            unsigned n = 0;
            for (ValueIterator value = key.valuesBegin(); value != key.valuesEnd(); ++value, ++n) {
                const std::string at = path + "/" + key.name() + "[" + std::to_string(n) + "]";
                // The text is asked for only where a converter is set; a key that nothing has
                // given a type yet is marked instead.
                if (value.hasValue())
                    out << "    " << at << " = " << (value.hasConverter() ? value.getString() : "(untyped)") << "\n";
                keysUnder(value, at);
            }
        }
    }

    // Looked up on each use and not kept, because another CPU or a reload may bring a different
    // view to the front. Null when the page has no stack or the stack is empty.
    QWidget* shown() const
    {
        QStackedWidget* stack = page->findChild<QStackedWidget*>();
        return stack ? stack->currentWidget() : nullptr;
    }
    QTableWidget* grid() const { return shown() ? shown()->findChild<QTableWidget*>("m_pstateTable") : nullptr; }
    // Null for a cell without a combo, which callers use to pick out the code columns. The grid
    // itself must exist.
    QComboBox* combo(int row, int column) const { return qobject_cast<QComboBox*>(grid()->cellWidget(row, column)); }
    QComboBox* insertPoint() const { return shown()->findChild<QComboBox*>("m_insertPoint"); }
    int firstComboColumn() const
    {
        for (int column = 0; column < grid()->columnCount(); ++column)
            if (combo(0, column))
                return column;
        // With no combo in row 0 the edit falls on column 0, where editCell() toggles a check box
        // or does nothing.
        return 0;
    }

    void showEveryCPU()
    {
        const CPUTopology::CPUs& cpus = platform.accessor().topology()->cpus();
        for (const CPU* cpu : cpus) {
            page->onCPUSelected(cpu);
            out << "  cpu " << cpu->processorIndex << "\n";
            view();
        }
        // Back to the first CPU, so that the steps that follow work on the same view on each
        // preset. The topology must have at least one CPU.
        page->onCPUSelected(cpus.front());
    }

    void view()
    {
        // What led to this view is written above it.
        flush();
        if (!shown() || !grid()) {
            out << "  no view shown\n";
            return;
        }
        QTableWidget* table = grid();
        out << "  view " << shown()->objectName().toStdString() << " " << table->rowCount() << "x"
            << table->columnCount() << "\n    columns";
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* header = table->horizontalHeaderItem(column);
            out << " " << text(header ? header->text() : QString()) << "/" << table->columnWidth(column);
        }
        out << "\n";
        for (int row = 0; row < table->rowCount(); ++row)
            rowOf(row);
        cellOrder();
        for (QWidget* widget : shown()->findChildren<QWidget*>()) {
            // The cells were written by rowOf() already, and a widget without a name could not be
            // told apart in the file. Named widgets of other kinds than the three below get no
            // line.
            if (table->isAncestorOf(widget) || widget->objectName().isEmpty())
                continue;
            std::string state = widget->isEnabled() ? "" : " disabled";
            if (auto* box = qobject_cast<QComboBox*>(widget))
                out << "    " << widget->objectName().toStdString() << " combo " << text(box->currentText()) << " #"
                    << box->currentIndex() << state << " [" << items(box) << "]\n";
            else if (auto* button = qobject_cast<QPushButton*>(widget))
                out << "    " << widget->objectName().toStdString() << " button " << text(button->text()) << state
                    << "\n";
            else if (auto* label = qobject_cast<QLabel*>(widget))
                out << "    " << widget->objectName().toStdString() << " label " << text(label->text()) << state
                    << (label->isVisibleTo(shown()) ? "" : " hidden") << "\n";
        }
    }
    // Unlike itemList() this joins no runs: three items give "a|b|c".
    static std::string items(const QComboBox* box)
    {
        std::string all;
        for (int i = 0; i < box->count(); ++i)
            all += (i ? "|" : "") + box->itemText(i).toStdString();
        return all;
    }

    void rowOf(int row)
    {
        QTableWidget* table = grid();
        const QTableWidgetItem* header = table->verticalHeaderItem(row);
        out << "    row " << row << " " << text(header ? header->text() : QString()) << "\n";
        for (int column = 0; column < table->columnCount(); ++column) {
            out << "      [" << column << "] ";
            // The widget is looked at before the item, so an item lying under a cell widget is not
            // reported.
            QWidget* widget = table->cellWidget(row, column);
            if (auto* box = qobject_cast<QComboBox*>(widget)) {
                out << "combo " << text(box->currentText()) << " #" << box->currentIndex() << " " << itemList(box)
                    << " " << widget->metaObject()->className() << " " << text(widget->objectName());
            } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                out << "check " << (check->isChecked() ? "on" : "off") << " " << text(check->text()) << " "
                    << text(widget->objectName());
            } else if (widget) {
                out << "widget " << widget->metaObject()->className();
            } else if (const QTableWidgetItem* item = table->item(row, column)) {
                out << "item " << text(item->text()) << " flags " << static_cast<int>(item->flags());
            } else {
                out << "empty";
            }
            if (widget && !widget->isEnabled())
                out << " disabled";
            out << "\n";
        }
    }

    // The cell widgets in the order the table widget holds them (the order they were made).
    void cellOrder()
    {
        QTableWidget* table = grid();
        out << "    widget order";
        // A new child goes to the end of the list, so a cell that is made again moves: 0:0 0:1 1:0
        // becomes 0:1 1:0 0:0. Children that are no cell widget match nothing and are passed over.
        for (QObject* child : table->viewport()->children()) {
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    if (table->cellWidget(row, column) == child)
                        out << " " << row << ":" << column;
        }
        out << "\n";
    }

    // Picks item pick of the cell's combo (-1: the last) as the user does, or toggles its box.
    void editCell(int row, int column, int pick)
    {
        QWidget* widget = grid()->cellWidget(row, column);
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            if (box->count() == 0)
                return;
            // A pick past the end wraps round: in a list of five, 5 gives item 0.
            const int index = pick < 0 ? box->count() - 1 : pick % box->count();
            flush();
            out << "  edit " << row << ":" << column << " -> " << box->itemText(index).toStdString() << "\n";
            box->setCurrentIndex(index);
            // Setting the index from code does not emit these two, which Qt keeps for a choice
            // made by the user, so they are sent by hand. They go out even if the index did not
            // change, as when a user picks the same item again.
            emit box->activated(index);
            emit box->textActivated(box->itemText(index));
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            flush();
            out << "  edit " << row << ":" << column << " toggled\n";
            check->setChecked(!check->isChecked());
        } else {
            return;
        }
        flush();
        // The whole row is written, so that other cells changed by the edit show too.
        rowOf(row);
    }

    void editEveryCell()
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            step("edit row " + std::to_string(row));
            for (int column = 0; column < grid()->columnCount(); ++column) {
                QComboBox* box = combo(row, column);
                // Moves each list to its next code; editCell() wraps the last to the first, and a
                // list with nothing chosen (-1) goes to item 0. The combos keep the new codes for
                // the save that follows. A check box ignores the number.
                editCell(row, column, box ? box->currentIndex() + 1 : 0);
                // A box goes back as it was, so that Save writes the P-states as enabled as before.
                if (qobject_cast<QCheckBox*>(grid()->cellWidget(row, column)))
                    editCell(row, column, 0);
            }
        }
    }

    void save()
    {
        // All the machine's CPUs are saved to, not just the one selected.
        CPUTopology::CPUs cpus = platform.accessor().topology()->cpus();
        page->onSave(cpus);
        // Reloads the page asked for while saving are served at once, so the view that follows
        // shows their result.
        reloadAsAsked();
    }

    void click(const char* name)
    {
        QPushButton* button = shown()->findChild<QPushButton*>(name);
        // Flushed before the click but not after it, so events then holds just what the click
        // brought; addRows() depends on that.
        flush();
        out << "  click " << name << (button && button->isEnabled() ? "" : " (not enabled)") << "\n";
        // Qt ignores click() on a disabled button, so the step passes without effect and the line
        // above says why. A missing button gets the same note.
        if (button)
            button->click();
    }

    void addRows()
    {
        step("add at the top");
        insertPoint()->setCurrentIndex(0);
        click("m_add");
        view();
        step("add at the bottom");
        insertPoint()->setCurrentIndex(insertPoint()->count() - 1);
        click("m_add");
        // The last row is the new one, unless the add was refused; then the edits below fall on
        // the row that was last before.
        const int added = grid()->rowCount() - 1;
        for (int column = 0; column < grid()->columnCount(); ++column)
            if (combo(added, column))
                editCell(added, column, 1);
        view();
        step("add at the bottom up to the limit");
        // Two bounds: the row count stops a table that keeps growing, and the tries stop one where
        // clicks add nothing and show no box.
        for (int tries = 0; tries < MOST_ROWS && grid()->rowCount() < MOST_ROWS; ++tries) {
            insertPoint()->setCurrentIndex(insertPoint()->count() - 1);
            click("m_add"); // events now holds what this click alone brought
            bool refused = false;
            // Any box counts as a refusal, recognised by the prefix that the handler in the
            // constructor gives it.
            for (const std::string& event : events)
                refused = refused || event.compare(0, 4, "box ") == 0;
            if (refused)
                break;
        }
        view();
    }

    void selectRows(const std::vector<int>& rows)
    {
        grid()->clearSelection();
        // Select without Clear adds to what is selected, so {0, 2} ends with both rows chosen, and
        // Rows widens the one index to its whole row.
        for (int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void deleteRows()
    {
        step("delete row 1");
        selectRows({1});
        click("m_delete");
        view();
        step("delete rows 0 and 2");
        // Numbered as the table stands now: if row 1 went in the step before, row 2 here was row 3
        // at first. The pair leaves a gap between the deleted rows.
        selectRows({0, 2});
        click("m_delete");
        view();
    }

    void loadSavedFile()
    {
        step("save the configuration to a file, start again, load it");
        QTemporaryDir dir;
        const QString file = dir.filePath("saved.vnx");
        // A failed save is noted and the script goes on, so the load below is recorded as well.
        if (!ConfigurationFile().save(file))
            events.push_back("file not saved");
        // The new start drops the configuration in memory, so saved settings can come back only
        // through the file.
        startProgram();
        // Writes made by the restart are dropped unreported, so those listed next belong to the
        // load.
        platform.machine().clearTrace();
        const bool loaded = ConfigurationFile().load(file, true);
        events.push_back(std::string("file ") + (loaded ? "loaded" : "refused"));
        page->onConfigLoaded();
        reloadAsAsked();
        view();
        keys();
    }

    void loadSourceWord(const char* word)
    {
        step(std::string("load source word ") + word);
        if (!tables) {
            out << "  no tables\n";
            return;
        }
        // Every table's key gets the same word, and the page sees it only when told that a
        // configuration was loaded.
        for (std::size_t t = 0; t < tables->size(); ++t)
            PStatePageSupport::tableKey(static_cast<int>(t), "source").setValue<std::string>(word);
        page->onConfigLoaded();
        reloadAsAsked();
        view();
    }

    const char* preset;
    std::ostream& out;
    // Declared before the tables, the page and the log, so it is destroyed after them.
    SimulatedPlatform platform;
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    std::unique_ptr<PStateConfigController> page;
    std::vector<std::string> events;
    // Filled by the page's signal and emptied by reloadAsAsked().
    std::vector<CorePStateTable::Source> reloads;
    LogCapture log;
};

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is made, which chooses its platform then. A value from
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication has taken its own options out of argv, so these are not mistaken
    // for the file or a preset.
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <output file> [preset ...]\n";
        return 2;
    }
    std::vector<std::string> presets(argv + 2, argv + argc);
    if (presets.empty())
        presets.assign(std::begin(PRESETS), std::end(PRESETS));

    // Binary mode keeps line ends the same on each platform, so files can be compared byte for
    // byte.
    std::ofstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    for (const std::string& preset : presets) {
        // One preset that throws does not stop the others. Its section ends in "stopped" instead
        // of "end", and the exit code is not changed by it.
        try {
            PageRun run(preset.c_str(), file);
            run.script();
            file << "== " << preset << ": end\n";
        } catch (const std::exception& e) {
            file << "== " << preset << ": stopped: " << e.what() << "\n";
        }
    }
    // A stream that has failed stays failed, so a write error noticed at any preset gives 1 here.
    return file.good() ? 0 : 1;
}

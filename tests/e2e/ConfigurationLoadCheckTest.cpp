// A configuration file is checked whole before a load writes anything. The file each family
// saves (File > Save As right after start) is spoilt one key at a time -- the key removed, its
// value made garbage, the key given twice, a count far beyond the machine -- and opened again:
// through File > Open in the window, and through -load of the real program. Each case either
// loads soundly or is refused as a whole: the box names what is wrong, no register changes,
// the file does not become the current file, and -load ends with exit code 1 leaving the
// earlier log files as they were. No case shows an internal text. A value one beyond its
// register field refuses the whole file too. The cases that feed counts a regression could take
// for real run in a limited address space (AddressSpaceLimit).

#include "app/CommandlineError.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTable.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/RegisterSnapshot.h"
#include "transition/SystemTransitioner.h"
#include "tests/support/SimulatedPlatform.h"
#include "tests/support/WindowSessionTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const FAMILY_PRESETS[] = {"brix", "vesk", "vesk-gfx-2node", "taly", "sorn",
                                      "pirk", "pirk2", "cadi", "mure", "cadi-2node"};

// Texts of the program's internals that no refusal may show.
const char* const INTERNAL_TEXTS[] = {"called before", "Vantrel Error", "out of bounds", "bad_lexical_cast",
                                      "bad any_cast", "Config exception"};

// One spoilt file: what was done, the file, whether it must be refused and the word its refusal
// must name (empty: a refusal need name nothing in particular).
struct Spoilt
{
    std::string what;
    QByteArray content;
    bool mustRefuse;
    QString named;
};

// The element's path for messages: "cpuSettings/pstateTable[1]/pstate[2]/VID".
QString pathOf(const QDomElement& element)
{
    QString path;
    for (QDomElement at = element; !at.parentNode().isDocument(); at = at.parentNode().toElement()) {
        int number = 0;
        for (QDomElement before = at.previousSiblingElement(at.tagName()); !before.isNull();
             before = before.previousSiblingElement(at.tagName()))
            ++number;
        const QString step = number > 0 || !at.nextSiblingElement(at.tagName()).isNull()
                                 ? QString("%1[%2]").arg(at.tagName()).arg(number)
                                 : at.tagName();
        path = path.isEmpty() ? step : step + "/" + path;
    }
    return path;
}

bool isLeaf(const QDomElement& element)
{
    return element.firstChildElement().isNull();
}

// Every element of the document, in document order.
void collect(const QDomElement& from, std::vector<QDomElement>& out)
{
    for (QDomElement child = from.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        out.push_back(child);
        collect(child, out);
    }
}

// Another value of the same kind: another number, another colour, the same word.
QString otherValue(const QString& text)
{
    bool number = false;
    const qulonglong value = text.toULongLong(&number);
    if (number)
        return QString::number(value == 0 ? 1 : value - 1);
    const QStringList parts = text.split(',');
    if (parts.size() == 4)
        return QStringList{parts[0], parts[1], parts[2], parts[3] == "0" ? "1" : "0"}.join(',');
    return text;
}

// The document with one change made to its n-th element (document order).
QByteArray changed(const QByteArray& saved, std::size_t n, const std::function<void(QDomElement&)>& change)
{
    QDomDocument document;
    document.setContent(saved);
    std::vector<QDomElement> elements;
    collect(document.documentElement(), elements);
    change(elements[n]);
    return document.toByteArray(1);
}

void removeChildren(QDomElement element, const QString& tag)
{
    while (!element.firstChildElement(tag).isNull())
        element.removeChild(element.firstChildElement(tag));
}

// The stored P-states of a file's tables, as text: what the user's P-state tables are in it.
// (The source word of a table past the first is the file's own text, which no load reads.)
QString tablesOf(const QByteArray& file)
{
    QDomDocument document;
    document.setContent(file);
    QString text;
    QTextStream out(&text);
    const QDomElement settings = document.documentElement().firstChildElement("cpuSettings");
    for (QDomElement t = settings.firstChildElement("pstateTable"); !t.isNull(); t = t.nextSiblingElement("pstateTable")) {
        out << "table\n";
        for (QDomElement p = t.firstChildElement("pstate"); !p.isNull(); p = p.nextSiblingElement("pstate"))
            p.save(out, 1);
    }
    return text;
}

void setText(QDomElement& element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}

// The path with every number as '#': the keys of one kind of every CPU, node and P-state.
QString shapeOf(const QString& path)
{
    QString shape = path;
    shape.replace(QRegularExpression("[0-9]+"), "#");
    return shape;
}

// Every spoilt file made from a saved one. Of the keys of one kind (the VID of every P-state
// of every CPU, say), the first and the last are spoilt.
std::vector<Spoilt> spoilt(const QByteArray& saved, int cpus)
{
    std::vector<Spoilt> cases;
    QDomDocument document;
    document.setContent(saved);
    std::vector<QDomElement> elements;
    collect(document.documentElement(), elements);
    std::map<QString, std::pair<std::size_t, std::size_t>> firstAndLast;
    for (std::size_t n = 0; n < elements.size(); ++n) {
        const QString shape = shapeOf(pathOf(elements[n]));
        if (!firstAndLast.count(shape))
            firstAndLast[shape].first = n;
        firstAndLast[shape].second = n;
    }
    for (std::size_t n = 0; n < elements.size(); ++n) {
        const QDomElement element = elements[n];
        const QString path = pathOf(element);
        const std::pair<std::size_t, std::size_t> ends = firstAndLast[shapeOf(path)];
        if (n != ends.first && n != ends.second)
            continue;
        const QString tag = element.tagName();
        if (isLeaf(element)) {
            cases.push_back({path.toStdString() + " removed",
                             changed(saved, n, [](QDomElement& e) { e.parentNode().removeChild(e); }), false, tag});
            cases.push_back({path.toStdString() + " garbage",
                             changed(saved, n, [](QDomElement& e) { setText(e, "x!7"); }), false, QString()});
            const QString other = otherValue(element.text());
            cases.push_back({path.toStdString() + " given twice",
                             changed(saved, n,
                                     [&other](QDomElement& e) {
                                         QDomElement copy = e.cloneNode(true).toElement();
                                         setText(copy, other);
                                         e.parentNode().insertAfter(copy, e);
                                     }),
                             true, tag});
        }
        if (tag == "size" || tag == "NBPStateSize") {
            for (const char* count : {"4294967295", "99999"})
                cases.push_back({path.toStdString() + " = " + count,
                                 changed(saved, n, [count](QDomElement& e) { setText(e, count); }), true, tag});
        }
        if (tag == "pstate" && element.parentNode().parentNode().toElement().tagName() == "cpuSettings") {
            // Only the index left, marked read or not.
            cases.push_back({path.toStdString() + " with its HwIndex alone",
                             changed(saved, n,
                                     [](QDomElement& e) {
                                         for (QDomElement c = e.firstChildElement(); !c.isNull();) {
                                             QDomElement next = c.nextSiblingElement();
                                             if (c.tagName() != "HwIndex")
                                                 e.removeChild(c);
                                             c = next;
                                         }
                                     }),
                             false, QString()});
            cases.push_back({path.toStdString() + " marked <Unread>0 without values",
                             changed(saved, n,
                                     [](QDomElement& e) {
                                         for (QDomElement c = e.firstChildElement(); !c.isNull();) {
                                             QDomElement next = c.nextSiblingElement();
                                             if (c.tagName() != "HwIndex")
                                                 e.removeChild(c);
                                             c = next;
                                         }
                                         QDomElement unread = e.ownerDocument().createElement("Unread");
                                         unread.appendChild(e.ownerDocument().createTextNode("0"));
                                         e.appendChild(unread);
                                     }),
                             false, QString()});
        }
        if (tag == "cpuSettings") {
            // Whole parts gone: the file stores no P-state for some or all of its tables.
            cases.push_back({path.toStdString() + " removed",
                             changed(saved, n, [](QDomElement& e) { e.parentNode().removeChild(e); }), false,
                             QString()});
            cases.push_back({path.toStdString() + " without its tables",
                             changed(saved, n, [](QDomElement& e) { removeChildren(e, "pstateTable"); }), false,
                             QString()});
            cases.push_back({path.toStdString() + " without its first table",
                             changed(saved, n,
                                     [](QDomElement& e) { e.removeChild(e.firstChildElement("pstateTable")); }),
                             false, QString()});
            cases.push_back({path.toStdString() + " without the P-states of its first table",
                             changed(saved, n,
                                     [](QDomElement& e) { removeChildren(e.firstChildElement("pstateTable"), "pstate"); }),
                             false, QString()});
            cases.push_back({path.toStdString() + " without the P-states of its last table",
                             changed(saved, n,
                                     [](QDomElement& e) { removeChildren(e.lastChildElement("pstateTable"), "pstate"); }),
                             false, QString()});
        }
        // One table more; past the machine's last CPU, it must be refused.
        if (tag == "pstateTable" && element.nextSiblingElement("pstateTable").isNull()) {
            int tables = 0;
            for (QDomElement t = element.parentNode().firstChildElement(tag); !t.isNull(); t = t.nextSiblingElement(tag))
                ++tables;
            cases.push_back({path.toStdString() + " and one more table",
                             changed(saved, n,
                                     [](QDomElement& e) { e.parentNode().insertAfter(e.cloneNode(true), e); }),
                             tables + 1 > cpus, "pstateTable"});
        }
    }
    QDomDocument bare;
    bare.setContent(saved);
    QDomElement root = bare.documentElement();
    while (!root.firstChild().isNull())
        root.removeChild(root.firstChild());
    cases.push_back({"the root element alone", bare.toByteArray(1), false, QString()});
    return cases;
}

class ConfigurationLoadCheck : public WindowSessionTest
{
protected:
    // The window as it starts, P-state control as the configuration leaves it.
    void prepare(AppController&) override {}

    void recordBox(const QString& box) override { m_boxes.push_back(box); }

    // File > Save As right after the window started, or after a custom table was saved (the
    // last P-state deleted, Save CPUs with every CPU ticked): the file as the family saves it.
    QByteArray savedFile(const char* preset, bool custom = false)
    {
        SimulatedPlatform platform(preset);
        std::unique_ptr<AppController> app = start(platform);
        if (!app)
            return QByteArray();
        if (custom)
            deleteLastAndSave(*app);
        m_file = m_dir.filePath(QString(preset) + ".vnx");
        app->onSaveConfigAs();
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void deleteLastAndSave(AppController& app)
    {
        ConfigController* dialog = app.tableController()->configController();
        PStateConfigController* page = dialog->findChild<PStateConfigController*>();
        QWidget* view = page ? page->findChild<QStackedWidget*>()->currentWidget() : nullptr;
        ASSERT_TRUE(view);
        QTableWidget* grid = view->findChild<QTableWidget*>("m_pstateTable");
        grid->selectRow(grid->rowCount() - 1);
        view->findChild<QPushButton*>("m_delete")->click();
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
    }

    QString write(const QString& name, const QByteArray& content)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

    std::vector<QString> m_boxes;
};

std::string joined(const std::vector<QString>& boxes)
{
    std::string text;
    for (const QString& box : boxes)
        text += box.toStdString() + "\n";
    return text;
}

bool showsInternalText(const std::vector<QString>& boxes)
{
    for (const QString& box : boxes)
        for (const char* internal : INTERNAL_TEXTS)
            if (box.contains(internal))
                return true;
    return false;
}

// The P-state count of each of the window's tables.
std::vector<std::size_t> tableSizes(AppController& app)
{
    std::vector<std::size_t> sizes;
    if (const CorePStateTable::CorePStateTableList* tables = app.tableController()->systemTransitioner()->corePStateTables())
        for (const CorePStateTable* table : *tables)
            sizes.push_back(table->pstates.size());
    return sizes;
}

// File > Open of every spoilt file of a family, in a window started on the machine the
// file was saved from, after the saved file itself: no case changes a register or cuts a
// table; a refused one is not the current file and its box names what is wrong. File > Save
// after each writes a file that loads again and holds the user's tables.
class EverySpoiltKey : public ConfigurationLoadCheck, public ::testing::WithParamInterface<const char*>
{
protected:
    // The file saved as started, or with custom tables; each is a test of its own, so that the
    // long walk over every key of a large machine runs beside the other.
    void openEverySpoiltFile(bool custom);
};

TEST_P(EverySpoiltKey, LoadsSoundlyOrIsRefusedThroughFileOpen)
{
    openEverySpoiltFile(false);
}

TEST_P(EverySpoiltKey, LoadsSoundlyOrIsRefusedThroughFileOpenWithCustomTables)
{
    openEverySpoiltFile(true);
}

void EverySpoiltKey::openEverySpoiltFile(bool custom)
{
    // Counts of 4294967295 are fed: should their check fail, the load runs out of room here.
    const AddressSpaceLimit limit;
    const char* preset = GetParam();
    {
        SCOPED_TRACE(custom ? "custom tables saved" : "as started");
        const QByteArray saved = savedFile(preset, custom);
        ASSERT_FALSE(saved.isEmpty());
        SimulatedPlatform platform(preset);
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        const QString current = write("current.vnx", saved);
        m_file = current;
        m_boxes.clear();
        app->onLoadConfig();
        ASSERT_EQ(app->configurationFileName(), current) << joined(m_boxes);
        ASSERT_TRUE(m_boxes.empty()) << joined(m_boxes);
        const RegisterSnapshot before(platform.machine());
        const std::vector<std::size_t> sizesBefore = tableSizes(*app);
        ASSERT_EQ(custom, saved.contains("<source>custom</source>"));
        for (const Spoilt& c : spoilt(saved, platform.machine().cpuCount())) {
            SCOPED_TRACE(c.what);
            m_boxes.clear();
            m_file = write("spoilt.vnx", c.content);
            app->onLoadConfig();
            const bool refused = app->configurationFileName() != m_file;
            EXPECT_FALSE(showsInternalText(m_boxes)) << joined(m_boxes);
            const RegisterSnapshot after(platform.machine());
            EXPECT_TRUE(before.differencesTo(after).empty()) << before.describeDifferencesTo(after);
            if (c.mustRefuse) {
                EXPECT_TRUE(refused);
            }
            if (refused) {
                EXPECT_EQ(app->configurationFileName(), current);
                ASSERT_FALSE(m_boxes.empty());
                if (!c.named.isEmpty()) {
                    EXPECT_TRUE(m_boxes.front().contains(c.named)) << joined(m_boxes);
                }
            }
            // The window's tables stay whole, whatever the file did.
            EXPECT_EQ(tableSizes(*app), sizesBefore);
            // File > Save writes the file that is current now; it loads again and holds the
            // user's tables.
            const QString written = app->configurationFileName();
            m_boxes.clear();
            app->onSaveConfig();
            EXPECT_TRUE(m_boxes.empty()) << joined(m_boxes);
            QFile savedNow(written);
            ASSERT_TRUE(savedNow.open(QIODevice::ReadOnly));
            const QByteArray rewritten = savedNow.readAll();
            if (custom) {
                EXPECT_EQ(tablesOf(rewritten).toStdString(), tablesOf(saved).toStdString());
            }
            m_file = write("rewritten.vnx", rewritten);
            app->onLoadConfig();
            EXPECT_EQ(app->configurationFileName(), m_file) << joined(m_boxes);
            EXPECT_TRUE(m_boxes.empty()) << joined(m_boxes);
            EXPECT_EQ(tableSizes(*app), sizesBefore);
            const RegisterSnapshot reopened(platform.machine());
            EXPECT_TRUE(before.differencesTo(reopened).empty()) << before.describeDifferencesTo(reopened);
            // Back on the saved file, so that the next case starts from it.
            m_file = current;
            app->onLoadConfig();
        }
    }
}

// A register-field key of a family's saved file and the most its field holds; the key is
// matched by the end of its path's shape (numbers as '#').
struct FieldKey
{
    const char* shapeEnd;
    unsigned long long maximum;
};

std::vector<FieldKey> fieldKeysOf(const std::string& preset)
{
    const std::string family = preset.substr(0, preset.find('-'));
    if (family == "brix")
        return {{"pstate[#]/FID", 0x3F}, {"pstate[#]/VID", 0x3F}, {"rampVoltOffset", 3},
                {"isochronusReliefTime", 3}, {"voltStabilizationTime", 127}, {"stopGrantTimeoutCount", 25599}};
    // Every other family's P-state registers hold the currents.
    std::vector<FieldKey> keys = {{"pstate[#]/IddValue", 0xFF}, {"pstate[#]/IddDiv", 3}};
    if (family == "vesk") {
        keys.insert(keys.end(), {{"pstate[#]/FID", 0x3F}, {"pstate[#]/DID", 7}, {"pstate[#]/VID", 0x7F},
                                 {"pstate[#]/NbFID", 0x1F}, {"pstate[#]/NbVID", 0x7F}, {"pstate[#]/NbDID", 1},
                                 {"pllLockTime", 7}, {"slamVIDMode", 1}, {"vsRampTime", 7}, {"vsSlamTime", 7},
                                 {"altvidVSSlamTime", 7}, {"slamTimeMode", 3}, {"NumBoostStates", 1},
                                 {"BoostSrc", 3}});
        return keys;
    }
    if (family == "taly") {
        keys.insert(keys.end(), {{"pstate[#]/FID", 0x3F}, {"pstate[#]/DID", 7}, {"pstate[#]/VID", 0x7F},
                                 {"altVIDSlamTime", 7}, {"vsSlamTime", 7}});
        return keys;
    }
    if (family == "sorn" || family == "pirk" || family == "pirk2") {
        keys.insert(keys.end(), {{"pstate[#]/VID", 0x7F}, {"vsRampSlamTime", 7}, {"NumBoostStates", 7},
                                 {"MinResTimer", 0xFF}, {"BoostSrc", 3}, {"ThrottleCoreTimer", 0xF},
                                 {"CSampleTimer", 0xFFF}, {"NbPs#ResTmrMin", 7},
                                 {"NbPsC#Timer", 7}, {"NbPsNonC#Timer", 7}, {"NbPs#NoTransOnDma", 1},
                                 {"CpuPstateThrEn", 1}, {"CpuPstateThr", 7}, {"NbPs#GnbSlowIgn", 1},
                                 {"NbPsCtrlDis", 1}, {"NBVid#", 0x7F}});
        if (family == "sorn")
            keys.insert(keys.end(), {{"pstate[#]/FID", 0x1F}, {"pstate[#]/DID", 0xF}});
        else
            keys.insert(keys.end(), {{"pstate[#]/DIDMSD", 0x1F}, {"pstate[#]/DIDLSD", 0xF}});
        return keys;
    }
    // Cadi and Mure.
    keys.insert(keys.end(), {
        {"pstate[#]/FID", 0x3F}, {"pstate[#]/DID", 7},      {"pstate[#]/NBPState", 1}, {"NBData#/DID", 1},
        {"NBData#/ID", 3},       {"VSRampSlamTime", 7},     {"NumBoostStates", 7},     {"MinResTimer", 0xFF},
        {"TDPLimitPState", 7},   {"BoostSrc", 3},           {"CSampleTimer", 0xFFF},   {"CStateCnt", 7},
        {"CStateBoost", 7},      {"NbPstateDisOnP#", 1},    {"SwNbPstateLoDis", 1},    {"NbPstateThreshold", 7},
        {"NbPstateLo", 3},       {"NbPstateHi", 3},         {"NbPstatemaxVal", 3}});
    if (family == "mure")
        keys.insert(keys.end(), {{"pstate[#]/VID", 0xFF}, {"NBData#/VID", 0xFF}, {"NBData#/FID", 0x3F},
                                 {"FastMstateDisDCT#", 1}});
    else
        keys.insert(keys.end(), {{"pstate[#]/VID", 0x7F}, {"NBData#/VID", 0x7F}, {"NBData#/FID", 0x1F}});
    return keys;
}

// Numeric keys that are no register field: counts, indexes, sizes and the CPU a table names
// (refused beyond the machine by their own checks), the program's own delays and switches, the
// switches stored as 0 or 1, and the flags any value other than 0 sets (FastCSampleTimer,
// ENABLED, MEMPSTATE).
const char* const NOT_FIELDS[] = {
    "size", "NBPStateSize", "HwIndex", "Unread", "FirmwareCapped", "apicId", "delay", "syncdelay", "Delay", "setFor",
    "clearFor", "CorePStateSync", "ExecuteAll", "SyncOrder", "syncRandom", "restoreRegisters", "loggingEnabled",
    "displayDisabledPStates", "displayAllNBPStates", "usePStateControl", "useCOFVID", "useBoostAware",
    "powerMeasurementMode", "TrackPMin", "Enable", "BoostLock", "BoostEnAllCore", "AutomaticMode", "ApmMasterEn",
    "CpbDis", "GnbBoostEn", "ThrottleOneCore", "ForceBoost", "ForceThrottle", "writeToPort#", "cycleDuringExecAll",
    "PkgC#Dis", "CoreC#Dis", "CstPminEn", "FastCSampleTimer", "ENABLED", "MEMPSTATE"};

bool endsWith(const QString& shape, const char* end)
{
    return shape == end || shape.endsWith(QString("/") + end);
}

const FieldKey* fieldKeyOf(const std::vector<FieldKey>& keys, const QString& shape)
{
    for (const FieldKey& key : keys)
        if (endsWith(shape, key.shapeEnd))
            return &key;
    return nullptr;
}

bool isNumber(const QString& text)
{
    bool number = false;
    text.toULongLong(&number);
    return number;
}

// Every numeric register-field key of a family's saved file (custom tables, so that the load
// takes its P-states), set one beyond what its field holds: File > Open refuses the whole file
// before its first write, the box names the key and what its field holds, and the file does
// not become current. Of the keys of one kind, the first and the last are tried.
TEST_P(EverySpoiltKey, AValueOneBeyondItsFieldIsRefusedWhole)
{
    const AddressSpaceLimit limit;
    const char* preset = GetParam();
    const QByteArray saved = savedFile(preset, true);
    ASSERT_FALSE(saved.isEmpty());
    SimulatedPlatform platform(preset);
    std::unique_ptr<AppController> app = start(platform);
    ASSERT_TRUE(app);
    const QString current = write("current.vnx", saved);
    m_file = current;
    app->onLoadConfig();
    ASSERT_EQ(app->configurationFileName(), current) << joined(m_boxes);
    const RegisterSnapshot before(platform.machine());
    const std::vector<FieldKey> keys = fieldKeysOf(preset);
    QDomDocument document;
    document.setContent(saved);
    std::vector<QDomElement> elements;
    collect(document.documentElement(), elements);
    std::map<QString, std::vector<std::size_t>> byShape;
    for (std::size_t n = 0; n < elements.size(); ++n)
        if (isLeaf(elements[n]) && isNumber(elements[n].text()))
            byShape[shapeOf(pathOf(elements[n]))].push_back(n);
    int tried = 0;
    for (const auto& shape : byShape) {
        const FieldKey* key = fieldKeyOf(keys, shape.first);
        if (!key) {
            const QString tag = shape.first.section('/', -1);
            EXPECT_TRUE(std::find(std::begin(NOT_FIELDS), std::end(NOT_FIELDS), tag) != std::end(NOT_FIELDS))
                << "a numeric key without its field's width in this test: " << shape.first.toStdString() << " = "
                << elements[shape.second.front()].text().toStdString();
            continue;
        }
        for (std::size_t n : {shape.second.front(), shape.second.back()}) {
            const QString beyond = QString::number(key->maximum + 1);
            SCOPED_TRACE(pathOf(elements[n]).toStdString() + " = " + beyond.toStdString());
            ++tried;
            m_boxes.clear();
            m_file = write("wide.vnx", changed(saved, n, [&beyond](QDomElement& e) { setText(e, beyond); }));
            app->onLoadConfig();
            EXPECT_EQ(app->configurationFileName(), current);
            const RegisterSnapshot after(platform.machine());
            EXPECT_TRUE(before.differencesTo(after).empty()) << before.describeDifferencesTo(after);
            ASSERT_EQ(m_boxes.size(), 1u) << joined(m_boxes);
            EXPECT_TRUE(m_boxes.front().contains(elements[n].tagName() + " = " + beyond)
                        && m_boxes.front().contains("holds 0 to " + QString::number(key->maximum)))
                << joined(m_boxes);
        }
    }
    EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, EverySpoiltKey, ::testing::ValuesIn(FAMILY_PRESETS),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString(info.param).remove('-').toStdString();
                         });

// The real program, in an address space of its own limited size: a count it took for real would
// end it (std::bad_alloc), not the machine's memory.
class LimitedProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        if (AddressSpaceLimit::applies())
            AddressSpaceLimit::limitChild(AddressSpaceLimit::ROOM);
    }
};

QString vantrelPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../vantrel");
}

// The real program on the preset, in the test's directory and with its state there; false when
// it had not finished within a minute (it is then killed).
bool runVantrel(QProcess& process, const QString& dir, const char* preset, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTREL_NONINTERACTIVE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VANTREL_POWER_STATE", QDir(dir).filePath("power.json"));
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("VANTREL_MACHINE", preset);
    process.setWorkingDirectory(dir);
    process.setProcessEnvironment(env);
    process.start(vantrelPath(), arguments);
    if (!process.waitForStarted(10000))
        return false;
    if (process.waitForFinished(60000))
        return true;
    process.kill();
    process.waitForFinished(10000);
    return false;
}

// -load of the real program with a spoilt file: exit code 1, the reason on standard error, and
// the earlier logs (the default one and the -log one) as they were, byte for byte.
TEST_F(ConfigurationLoadCheck, SpoiltFilesAreRefusedByTheCommandLineWithExitOne)
{
    struct Case
    {
        const char* preset;
        const char* what;
        std::function<void(QDomDocument&)> spoil;
        const char* named;
    };
    const auto pstateOfLastCPU = [](QDomDocument& d) {
        QDomElement table = d.documentElement().firstChildElement("cpuSettings").lastChildElement("pstateTable");
        return table.lastChildElement("pstate");
    };
    const auto removeKey = [pstateOfLastCPU](const char* key) {
        return [pstateOfLastCPU, key](QDomDocument& d) {
            QDomElement pstate = pstateOfLastCPU(d);
            pstate.removeChild(pstate.firstChildElement(key));
        };
    };
    const auto repeatKey = [](std::function<QDomElement(QDomDocument&)> where) {
        return [where](QDomDocument& d) {
            QDomElement key = where(d);
            QDomElement copy = key.cloneNode(true).toElement();
            setText(copy, otherValue(key.text()));
            key.parentNode().insertAfter(copy, key);
        };
    };
    const auto setKey = [](std::function<QDomElement(QDomDocument&)> where, const char* text) {
        return [where, text](QDomDocument& d) {
            QDomElement key = where(d);
            setText(key, text);
        };
    };
    const auto nbSize = [](QDomDocument& d) {
        return d.documentElement().firstChildElement("NodeSetting").firstChildElement("Node0").firstChildElement(
            "NBPStateSize");
    };
    const std::vector<Case> cases = {
        {"vesk", "a VID removed", removeKey("VID"), "VID"},
        {"sorn", "a DID removed", removeKey("DID"), "DID"},
        {"vesk", "a DID given twice",
         repeatKey([pstateOfLastCPU](QDomDocument& d) { return pstateOfLastCPU(d).firstChildElement("DID"); }), "DID"},
        {"vesk", "syncmode given twice",
         repeatKey([](QDomDocument& d) { return d.documentElement().firstChildElement("syncmode"); }), "syncmode"},
        {"mure", "NBPStateSize 4294967295", setKey(nbSize, "4294967295"), "NBPStateSize"},
        {"cadi-2node", "NBPStateSize 99999", setKey(nbSize, "99999"), "NBPStateSize"},
        {"cadi", "CPU 0's row 3 with FID 26 and VID 65536",
         [](QDomDocument& d) {
             QDomElement pstate = d.documentElement().firstChildElement("cpuSettings").firstChildElement(
                 "pstateTable").firstChildElement("pstate");
             for (int row = 0; row < 3; ++row)
                 pstate = pstate.nextSiblingElement("pstate");
             QDomElement fid = pstate.firstChildElement("FID");
             QDomElement vid = pstate.firstChildElement("VID");
             setText(fid, "26");
             setText(vid, "65536");
         },
         "VID = 65536"},
        {"cadi-2node", "a 17th table",
         [](QDomDocument& d) {
             QDomElement table = d.documentElement().firstChildElement("cpuSettings").lastChildElement("pstateTable");
             table.parentNode().insertAfter(table.cloneNode(true), table);
         },
         "pstateTable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + ": " + c.what);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(savedFile(c.preset, true)));
        c.spoil(document);
        write("spoilt.vnx", document.toByteArray(1));
        const QByteArray earlierDefault = "earlier default log\n";
        const QByteArray earlierLog = "earlier -log file\n";
        write("VantrelLog.csv", earlierDefault);
        write("run.csv", earlierLog);
        LimitedProcess process;
        const bool finished =
            runVantrel(process, m_dir.path(), c.preset, {"-load", "spoilt.vnx", "-log", "run.csv", "-loop", "1", "-quit"});
        const QString err = QString::fromUtf8(process.readAllStandardError());
        ASSERT_TRUE(finished) << err.right(1500).toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << err.right(1500).toStdString();
        EXPECT_TRUE(err.contains("Configuration Error") && err.contains(c.named)) << err.right(1500).toStdString();
        for (const char* internal : INTERNAL_TEXTS)
            EXPECT_FALSE(err.contains(internal)) << err.right(1500).toStdString();
        QFile defaultLog(m_dir.filePath("VantrelLog.csv"));
        QFile runLog(m_dir.filePath("run.csv"));
        ASSERT_TRUE(defaultLog.open(QIODevice::ReadOnly) && runLog.open(QIODevice::ReadOnly));
        EXPECT_EQ(defaultLog.readAll(), earlierDefault);
        EXPECT_EQ(runLog.readAll(), earlierLog);
    }
}

// The limit those tests hold is in force: an allocation beyond its room fails, and the room is
// there again once it is released.
TEST(MemoryLimit, AnAllocationBeyondItsRoomFails)
{
    if (!AddressSpaceLimit::applies())
        GTEST_SKIP() << "the sanitizers map their shadow memory beyond any limit";
    {
        const AddressSpaceLimit limit(rlim_t(1) << 30);
        EXPECT_THROW(::operator delete(::operator new(std::size_t(2) << 30)), std::bad_alloc);
    }
    EXPECT_NO_THROW(::operator delete(::operator new(std::size_t(2) << 30)));
}

// The stored tables under cpuSettings (or under another root: System, the register
// snapshot), in file order.
std::vector<QDomElement> storedTables(QDomDocument& d, const char* root = "cpuSettings")
{
    std::vector<QDomElement> tables;
    const QDomElement settings = d.documentElement().firstChildElement(root);
    for (QDomElement t = settings.firstChildElement("pstateTable"); !t.isNull(); t = t.nextSiblingElement("pstateTable"))
        tables.push_back(t);
    return tables;
}

void setChildText(const QDomElement& parent, const char* tag, const QString& text)
{
    QDomElement key = parent.firstChildElement(tag);
    if (key.isNull()) {
        key = parent.ownerDocument().createElement(tag);
        parent.toElement().appendChild(key);
    }
    setText(key, text);
}

QDomElement node0(QDomDocument& d)
{
    return d.documentElement().firstChildElement("NodeSetting").firstChildElement("Node0");
}

// The first table's last P-state copied count times after it, without its hardware index when
// withoutIndex (and every other P-state of the table then without one too).
void appendCopies(QDomDocument& d, int count, bool withoutIndex)
{
    QDomElement table = storedTables(d).front();
    for (int i = 0; i < count; ++i)
        table.appendChild(table.lastChildElement("pstate").cloneNode(true));
    if (!withoutIndex)
        return;
    for (QDomElement p = table.firstChildElement("pstate"); !p.isNull(); p = p.nextSiblingElement("pstate"))
        p.removeChild(p.firstChildElement("HwIndex"));
}

int pstatesOf(const QDomElement& table)
{
    int n = 0;
    for (QDomElement p = table.firstChildElement("pstate"); !p.isNull(); p = p.nextSiblingElement("pstate"))
        ++n;
    return n;
}

// Counts and values a page's load could only cut, drop or pass over: a table size other than
// the P-states stored, an NB table size other than the NB P-states stored, a CPU threshold
// beyond its box, a Brix P-state given twice, P-states without indexes beyond the registers.
// Each is refused as a whole before any write, through File > Open and through -load, with
// the configuration error box naming the reason.
TEST_F(ConfigurationLoadCheck, CountsAndValuesNoPageCanTakeRefuseTheWholeFile)
{
    struct Case
    {
        const char* preset;
        const char* what;
        std::function<void(QDomDocument&)> spoil;
        const char* named;
        // Saved with custom tables, else as started (source "auto": the snapshot is written back).
        bool custom = true;
    };
    const auto everySize = [](const char* size) {
        return [size](QDomDocument& d) {
            for (QDomElement& table : storedTables(d))
                setChildText(table, "size", size);
        };
    };
    const auto appended = [](int count) { return [count](QDomDocument& d) { appendCopies(d, count, false); }; };
    const auto positionalRows = [](int rows) {
        return [rows](QDomDocument& d) { appendCopies(d, rows - pstatesOf(storedTables(d).front()), true); };
    };
    const auto snapshotRowAppended = [](QDomDocument& d) {
        QDomElement table = d.documentElement().firstChildElement("System").firstChildElement("pstateTable");
        table.appendChild(table.lastChildElement("pstate").cloneNode(true));
    };
    // A file the program saved holds every NB P-state of a node; one that holds two, with a size
    // that counts more.
    const auto nbSize = [](const char* node, const char* size) {
        return [node, size](QDomDocument& d) {
            QDomElement settings = d.documentElement().firstChildElement("NodeSetting").firstChildElement(node);
            for (int i = 2; i < 4; ++i)
                settings.removeChild(settings.firstChildElement(QString("NBData%1").arg(i)));
            setChildText(settings, "NBPStateSize", size);
        };
    };
    const auto nbDataFrom = [](int first) {
        return [first](QDomDocument& d) {
            QDomElement node = node0(d);
            for (int i = first; i < 4; ++i)
                node.removeChild(node.firstChildElement(QString("NBData%1").arg(i)));
        };
    };
    const auto nbDataBeyond = [](QDomDocument& d) { setChildText(node0(d), "NBPStateSize", "2"); };
    const auto threshold = [](const char* value) {
        return [value](QDomDocument& d) {
            setChildText(node0(d), "SyncOrder", "0");
            setChildText(node0(d), "CorePStateSync", value);
        };
    };
    const auto repeatedRow = [](bool otherVid) {
        return [otherVid](QDomDocument& d) {
            QDomElement first = storedTables(d).front().firstChildElement("pstate");
            QDomElement copy = first.cloneNode(true).toElement();
            if (otherVid)
                setChildText(copy, "VID", otherValue(copy.firstChildElement("VID").text()));
            first.parentNode().insertAfter(copy, first);
        };
    };
    const auto nbDataIdOf = [](const char* node, int entry, const char* id) {
        return [node, entry, id](QDomDocument& d) {
            QDomElement settings = d.documentElement().firstChildElement("NodeSetting").firstChildElement(node);
            setChildText(settings.firstChildElement(QString("NBData%1").arg(entry)), "ID", id);
        };
    };
    const auto nbDataId = [nbDataIdOf](int entry, const char* id) { return nbDataIdOf("Node0", entry, id); };
    const auto snapshotIndex = [](int table, const char* index) {
        return [table, index](QDomDocument& d) {
            const std::vector<QDomElement> tables = storedTables(d, "System");
            const QDomElement t = table < 0 ? tables.back() : tables[std::size_t(table)];
            setChildText(t.firstChildElement("pstate"), "HwIndex", index);
        };
    };
    const auto snapshotIndexRepeated = [](QDomDocument& d) {
        const QDomElement first = storedTables(d, "System").front().firstChildElement("pstate");
        setChildText(first.nextSiblingElement("pstate"), "HwIndex", first.firstChildElement("HwIndex").text());
    };
    const auto snapshotIndexesSwapped = [](QDomDocument& d) {
        const QDomElement first = storedTables(d, "System").front().firstChildElement("pstate");
        const QDomElement second = first.nextSiblingElement("pstate");
        const QString index = first.firstChildElement("HwIndex").text();
        setChildText(first, "HwIndex", second.firstChildElement("HwIndex").text());
        setChildText(second, "HwIndex", index);
    };
    const auto snapshotIndexRemoved = [](QDomDocument& d) {
        QDomElement last = storedTables(d, "System").front().lastChildElement("pstate");
        last.removeChild(last.firstChildElement("HwIndex"));
    };
    const auto firstKey = [](const char* tag, const char* value) {
        return [tag, value](QDomDocument& d) {
            QDomElement key = d.documentElement().elementsByTagName(tag).at(0).toElement();
            setText(key, value);
        };
    };
    const auto lastKey = [](const char* tag, const char* value) {
        return [tag, value](QDomDocument& d) {
            const QDomNodeList keys = d.documentElement().elementsByTagName(tag);
            QDomElement key = keys.at(keys.size() - 1).toElement();
            setText(key, value);
        };
    };
    // The stored tables cut to their first two P-states, every node's count 2: the tables the file
    // gives its CPUs leave them nothing to run on, whatever the registers held before.
    const auto cutToTwoBoosted = [](QDomDocument& d) {
        for (QDomElement& table : storedTables(d)) {
            while (pstatesOf(table) > 2)
                table.removeChild(table.lastChildElement("pstate"));
            setChildText(table, "size", "2");
        }
        const QDomNodeList counts = d.documentElement().elementsByTagName("NumBoostStates");
        for (int i = 0; i < counts.size(); ++i) {
            QDomElement count = counts.at(i).toElement();
            setText(count, "2");
        }
    };
    const std::vector<Case> cases = {
        {"vesk", "every size 2", everySize("2"), "size"},
        {"sorn", "every size 1", everySize("1"), "size"},
        {"pirk2", "every size 1", everySize("1"), "size"},
        {"mure", "one P-state appended, size as it was", appended(1), "size"},
        {"cadi", "5,000 P-states appended, size as it was", appended(5000), "size"},
        {"vesk", "a register snapshot of one P-state more than the registers", snapshotRowAppended,
         "System/pstateTable[0]"},
        {"mure", "NBPStateSize 3 over two NBData", nbSize("Node0", "3"), "NBPStateSize"},
        {"cadi-2node", "NBPStateSize 4 of node 1 over two NBData", nbSize("Node1", "4"), "NBPStateSize"},
        {"cadi", "NBData1 removed", nbDataFrom(1), "NBPStateSize"},
        {"mure", "an NBData2 beyond NBPStateSize 2", nbDataBeyond, "NBPStateSize"},
        {"sorn", "No Sync, CorePStateSync 99999", threshold("99999"), "CorePStateSync"},
        {"sorn", "No Sync, CorePStateSync 260", threshold("260"), "CorePStateSync"},
        {"pirk", "No Sync, CorePStateSync 260", threshold("260"), "CorePStateSync"},
        {"pirk2", "No Sync, CorePStateSync 8", threshold("8"), "CorePStateSync"},
        {"cadi-2node", "No Sync, CorePStateSync 99999", threshold("99999"), "CorePStateSync"},
        {"brix", "the first P-state given twice", repeatedRow(false), "FID"},
        {"brix", "the first P-state given twice, with another VID", repeatedRow(true), "FID"},
        {"taly", "9 P-states without HwIndex", positionalRows(9), "HwIndex"},
        {"taly", "5,000 P-states without HwIndex", positionalRows(5000), "HwIndex"},
        // Two entries on one NB P-state: the later one would be written over the earlier.
        {"cadi", "NBData3 given ID 0", nbDataId(3, "0"), "NodeSetting/Node0/NBData0/ID and NodeSetting/Node0/NBData3/ID"},
        {"cadi", "NBData1 given ID 0", nbDataId(1, "0"), "NodeSetting/Node0/NBData0/ID and NodeSetting/Node0/NBData1/ID"},
        {"mure-acpi", "NBData1 given ID 0", nbDataId(1, "0"),
         "NodeSetting/Node0/NBData0/ID and NodeSetting/Node0/NBData1/ID"},
        {"cadi-2node", "node 1's NBData2 given ID 1", nbDataIdOf("Node1", 2, "1"),
         "NodeSetting/Node1/NBData1/ID and NodeSetting/Node1/NBData2/ID"},
        // The register snapshot an "auto" file writes back, its indexes as a custom table's.
        {"vesk", "snapshot HwIndex 8", snapshotIndex(0, "8"), "System/pstateTable[0]", false},
        {"cadi", "snapshot HwIndex 65536", snapshotIndex(0, "65536"), "System/pstateTable[0]", false},
        {"mure-acpi", "snapshot HwIndex 4294967295", snapshotIndex(0, "4294967295"), "System/pstateTable[0]", false},
        {"sorn-acpi", "snapshot HwIndex repeated", snapshotIndexRepeated, "System/pstateTable[0]", false},
        {"pirk", "snapshot HwIndexes swapped", snapshotIndexesSwapped, "System/pstateTable[0]", false},
        {"pirk2", "snapshot HwIndex of the last CPU 9", snapshotIndex(-1, "9"), "System/pstateTable[1]", false},
        {"cadi-2node", "snapshot HwIndex removed", snapshotIndexRemoved, "System/pstateTable[0]", false},
        // The program's own delays: one the setting cannot hold refuses the file, as a
        // value beyond its type does.
        {"vesk", "delay -1", firstKey("delay", "-1"), "delay"},
        {"cadi", "delay 1000000", firstKey("delay", "1000000"), "delay"},
        {"sorn", "syncdelay -1", firstKey("syncdelay", "-1"), "syncdelay"},
        {"vesk-gfx", "setFor -1", firstKey("setFor", "-1"), "setFor"},
        {"vesk-gfx", "clearFor -1", firstKey("clearFor", "-1"), "clearFor"},
        // A boosted count that leaves the node no P-state to run on.
        {"cadi", "NumBoostStates 7 of 7 P-states", firstKey("NumBoostStates", "7"), "NumBoostStates", false},
        {"cadi-2node", "node 1's NumBoostStates 7 of 7 P-states", lastKey("NumBoostStates", "7"), "NODE1/NumBoostStates",
         false},
        {"sorn", "NumBoostStates 5 of 5 P-states", firstKey("NumBoostStates", "5"), "NumBoostStates", false},
        {"pirk", "NumBoostStates 3 of 3 P-states", firstKey("NumBoostStates", "3"), "NumBoostStates", false},
        {"pirk", "tables cut to two P-states, NumBoostStates 2", cutToTwoBoosted, "NumBoostStates = 2"},
        {"cadi", "tables cut to two P-states, NumBoostStates 2", cutToTwoBoosted, "NumBoostStates = 2"},
        {"sorn", "tables cut to two P-states, NumBoostStates 2", cutToTwoBoosted, "NumBoostStates = 2"},
    };
    // A failed assertion ends its case only.
    const auto refused = [this](const Case& c) {
        const QByteArray saved = savedFile(c.preset, c.custom);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(saved));
        c.spoil(document);
        const QString spoiltFile = write("spoilt.vnx", document.toByteArray(1));

        // File > Open after a good file: refused, the good file stays current, nothing written.
        SimulatedPlatform platform(c.preset);
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        const QString current = write("current.vnx", saved);
        m_file = current;
        m_boxes.clear();
        app->onLoadConfig();
        ASSERT_EQ(app->configurationFileName(), current) << joined(m_boxes);
        const RegisterSnapshot before(platform.machine());
        m_boxes.clear();
        m_file = spoiltFile;
        app->onLoadConfig();
        EXPECT_EQ(app->configurationFileName().toStdString(), current.toStdString());
        ASSERT_EQ(m_boxes.size(), 1u) << joined(m_boxes);
        EXPECT_TRUE(m_boxes.front().startsWith("Configuration Error: Configuration file could not be loaded."))
            << joined(m_boxes);
        EXPECT_TRUE(m_boxes.front().contains(c.named)) << joined(m_boxes);
        EXPECT_FALSE(showsInternalText(m_boxes)) << joined(m_boxes);
        const RegisterSnapshot after(platform.machine());
        EXPECT_TRUE(before.differencesTo(after).empty()) << before.describeDifferencesTo(after);

        // -load: exit 1 with the same reason.
        LimitedProcess process;
        const bool finished = runVantrel(process, m_dir.path(), c.preset, {"-load", "spoilt.vnx", "-loop", "1", "-quit"});
        const QString err = QString::fromUtf8(process.readAllStandardError());
        ASSERT_TRUE(finished) << err.right(1500).toStdString();
        EXPECT_EQ(process.exitCode(), 1) << err.right(1500).toStdString();
        EXPECT_TRUE(err.contains("Configuration Error") && err.contains(c.named)) << err.right(1500).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + ": " + c.what);
        refused(c);
    }
}

// The program's own file with every P-state but one boosted: Add at the bottom (the new row
// enabled) and Save CPUs, every node's NumBoostStates raised to leave one P-state unboosted and
// Save CPUs, File > Save As. A new start on the machine as it was at power-on takes that file
// through File > Open and -load, every register as at Save As, and the real program runs a loop
// on it.
TEST_F(ConfigurationLoadCheck, TheOwnFileWithOneUnboostedPStateLoads)
{
    for (const char* preset : {"cadi", "cadi-2node"}) {
        SCOPED_TRACE(preset);
        m_boxes.clear();
        m_file = m_dir.filePath("own.vnx");
        RegisterSnapshot atSave;
        {
            SimulatedPlatform platform(preset);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            ConfigController* dialog = app->tableController()->configController();
            QWidget* view = dialog->findChild<PStateConfigController*>()->findChild<QStackedWidget*>()->currentWidget();
            QTableWidget* grid = view->findChild<QTableWidget*>("m_pstateTable");
            QComboBox* insertPoint = view->findChild<QComboBox*>("m_insertPoint");
            insertPoint->setCurrentIndex(insertPoint->count() - 1);
            view->findChild<QPushButton*>("m_add")->click();
            const int rows = grid->rowCount();
            qobject_cast<QCheckBox*>(grid->cellWidget(rows - 1, 0))->setChecked(true);
            dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
            dialog->findChild<QPushButton*>("m_cpus_save")->click();
            int raised = 0;
            for (QComboBox* count : dialog->findChildren<QComboBox*>("cmbNumBoostStates"))
                if (count->isEnabled()) {
                    count->setCurrentIndex(rows - 1);
                    ++raised;
                }
            ASSERT_GT(raised, 0);
            dialog->findChild<QPushButton*>("m_cpus_save")->click();
            atSave = RegisterSnapshot(platform.machine());
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << joined(m_boxes);
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(commandLine ? "-load" : "File > Open");
            SimulatedPlatform platform(preset);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            std::string error;
            if (commandLine) {
                try {
                    app->startWith({"vantrel", "-load", m_file});
                } catch (const CommandlineError& e) {
                    error = e.what();
                }
            } else {
                app->onLoadConfig();
                EXPECT_EQ(app->configurationFileName(), m_file);
            }
            EXPECT_EQ(error, "");
            EXPECT_TRUE(m_boxes.empty()) << joined(m_boxes);
            const RegisterSnapshot loaded(platform.machine());
            EXPECT_TRUE(atSave.differencesTo(loaded).empty()) << atSave.describeDifferencesTo(loaded);
        }
        // A thread per core: not in a limited address space.
        QProcess process;
        const bool finished = runVantrel(process, m_dir.path(), preset, {"-load", "own.vnx", "-loop", "1", "-quit"});
        const QString err = QString::fromUtf8(process.readAllStandardError());
        ASSERT_TRUE(finished) << err.right(1500).toStdString();
        EXPECT_EQ(process.exitCode(), 0) << err.right(1500).toStdString();
    }
}

// Brix and Taly: a file without the table of its first or of its last CPU gets one verdict
// however it is opened -- in a fresh window, after a good file, by -load -- and loads as it
// does on the other families: the CPU the file holds no table for keeps its own.
TEST_F(ConfigurationLoadCheck, AFileWithoutOneCPUsTableGetsOneVerdictOnBrixAndTaly)
{
    enum class Path { FreshOpen, OpenAfterGoodFile, CommandLine };
    for (const char* preset : {"brix", "taly"}) {
        const QByteArray saved = savedFile(preset, true);
        ASSERT_FALSE(saved.isEmpty());
        for (const bool withoutFirst : {true, false}) {
            QDomDocument document;
            ASSERT_TRUE(document.setContent(saved));
            QDomElement settings = document.documentElement().firstChildElement("cpuSettings");
            settings.removeChild(withoutFirst ? settings.firstChildElement("pstateTable")
                                              : settings.lastChildElement("pstateTable"));
            const std::size_t heldPStates = std::size_t(pstatesOf(storedTables(document).front()));
            const QString spoiltFile = write("one-table.vnx", document.toByteArray(1));
            const QString goodFile = write("good.vnx", saved);
            for (const Path path : {Path::FreshOpen, Path::OpenAfterGoodFile, Path::CommandLine}) {
                SCOPED_TRACE(std::string(preset) + (withoutFirst ? ", without the first table" : ", without the last table")
                             + ", path " + std::to_string(int(path)));
                SimulatedPlatform platform(preset);
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                if (path == Path::OpenAfterGoodFile) {
                    m_file = goodFile;
                    app->onLoadConfig();
                    ASSERT_EQ(app->configurationFileName(), goodFile) << joined(m_boxes);
                }
                // The CPU the file lacks keeps its table; the CPU the file's table names takes it.
                std::vector<std::size_t> expected = tableSizes(*app);
                ASSERT_GE(expected.size(), 2u);
                (withoutFirst ? expected.back() : expected.front()) = heldPStates;
                m_boxes.clear();
                m_file = spoiltFile;
                std::string error;
                if (path == Path::CommandLine) {
                    try {
                        app->startWith({"vantrel", "-load", spoiltFile});
                    } catch (const CommandlineError& e) {
                        error = e.what();
                    }
                } else {
                    app->onLoadConfig();
                }
                EXPECT_EQ(error, "");
                EXPECT_TRUE(m_boxes.empty()) << joined(m_boxes);
                if (path != Path::CommandLine) {
                    EXPECT_EQ(app->configurationFileName().toStdString(), spoiltFile.toStdString());
                }
                EXPECT_EQ(tableSizes(*app), expected);
            }
        }
    }
}
} // namespace

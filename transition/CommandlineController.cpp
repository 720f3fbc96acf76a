/*
 * Reads the command line from left to right, checks the values and stores settings in the
 * configuration, then applies the changes and starts a run if one was asked for. The apply methods
 * for single switches take their values through nextArgument(), which moves the shared iterator,
 * so the main loop goes on with the next switch. Settings are written during the parse but put
 * into effect once at its end, before startRun(). A bad argument throws CommandlineError, which
 * skips that end step and so the run. Later, the slots stop the run on time-out and quit the
 * program if -quit was given.
 */
#include "transition/CommandlineController.h"

#include "app/CommandlineError.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/SystemTransitioner.h"

#include <QCoreApplication>

#include <climits>
#include <iostream>

namespace
{
// The order of both lists matters, since firstContaining() takes the first match: as a sync mode,
// "al" selects Sequential and "all" selects All-Combinations.
const QStringList TRANSITION_ORDERS = {"Up", "Down", "Random", "Custom"};
const QStringList SYNC_MODES = {"Simultaneous", "Sequential", "All-Combinations", "Unsynchronized"};
// The largest delay the settings dialog's fields take; a run never waits longer.
const int MAX_DELAY_MS = 999999;

bool is(const QString& argument, const char* longName, const char* shortName = nullptr)
{
    return argument.compare(QLatin1String(longName), Qt::CaseInsensitive) == 0
           || (shortName && argument.compare(QLatin1String(shortName), Qt::CaseInsensitive) == 0);
}

// An optional sign and decimal digits only, within the range of int: no blanks, no
// trailing text, no other base.
bool readInteger(const QString& text, int& value)
{
    int position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;
    if (position == text.size())
        return false;
    for (int i = position; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    bool ok = false;
    // Parsed wide first, so that 2147483648 is refused by the range check instead of being cut to
    // fit an int. A number too large for qlonglong clears ok.
    const qlonglong wide = text.toLongLong(&ok, 10);
    if (!ok || wide < INT_MIN || wide > INT_MAX)
        return false;
    value = static_cast<int>(wide);
    return true;
}

// The first name that contains the text, without regard to case; an empty text selects
// the first name.
QString firstContaining(const QStringList& names, const QString& text)
{
    for (const QString& name : names) {
        if (name.contains(text, Qt::CaseInsensitive))
            return name;
    }
    return QString();
}

[[noreturn]] void fail(const std::string& message)
{
    throw CommandlineError(message);
}
}

CommandlineController::CommandlineController(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner, QObject* parent)
    : QObject(parent),
      m_systemAccessor(systemAccessor),
      m_systemTransitioner(systemTransitioner),
      m_runRequested(false),
      m_runDuration(0),
      m_quitWhenDone(false),
      m_configurationChanged(false),
      m_loggingSwitch(1)
{
    m_durationTimer.setSingleShot(true);
    connect(&m_durationTimer, SIGNAL(timeout()), this, SLOT(onTestDurationTimeout()));
}

CommandlineController::~CommandlineController() = default;

// A word that starts with a minus sign counts as the next switch, not as a value, and leaves
// current where it was. So "-delay -5" fails for want of a delay, and no value taken here can
// begin with a minus sign.
bool CommandlineController::nextArgument(QStringList::const_iterator& current, QStringList::const_iterator end)
{
    QStringList::const_iterator next = current;
    ++next;
    if (next == end || next->startsWith(QLatin1Char('-')))
        return false;
    current = next;
    return true;
}

bool CommandlineController::asksForUnattendedRun(const QStringList& arguments)
{
    bool quits = false;
    bool runs = false;
    // Index 0 is the program name. Both kinds of switch are needed, in either order: "-loop 3 -q"
    // gives true, "-quit" alone gives false.
    for (int i = 1; i < arguments.size(); ++i) {
        quits = quits || is(arguments[i], "-quit", "-q");
        runs = runs || is(arguments[i], "-run", "-r") || is(arguments[i], "-loop");
    }
    return quits && runs;
}

void CommandlineController::parseAndRun()
{
    parseAndRun(QCoreApplication::arguments());
}

void CommandlineController::parseAndRun(const QStringList& arguments)
{
    logDebug << L"Parsing Commandline Options" << std::flush;
    // Logging is switched on unless this command line says "-logenable 0", as the value is written
    // after every completed parse.
    m_loggingSwitch = 1;
    const QStringList copy = arguments;
    Argument end = copy.end();
    Argument current = copy.begin();
    if (current != end)
        ++current;
    for (; current != end; ++current) {
        const QString& argument = *current;
        if (is(argument, "-high", "-h")) {
            m_systemTransitioner->allFirst();
        } else if (is(argument, "-low", "-l")) {
            m_systemTransitioner->allLast();
        } else if (is(argument, "-mode", "-m")) {
            applyMode(current, end);
        } else if (is(argument, "-sync", "-s")) {
            applySync(current, end);
        } else if (is(argument, "-delay", "-d")) {
            applyDelay(current, end);
        } else if (is(argument, "-load")) {
            applyLoad(current, end);
        } else if (is(argument, "-log")) {
            applyLog(current, end);
        } else if (is(argument, "-run", "-r")) {
            applyRun(current, end);
        } else if (is(argument, "-loop")) {
            applyLoop(current, end);
        } else if (is(argument, "-quit", "-q")) {
            m_quitWhenDone = true;
        } else if (is(argument, "-help", "-?")) {
            // Help ends the parse as an error does, but with an empty message; nothing after it is
            // read and no run starts.
            fail(std::string());
        } else if (is(argument, "-logenable")) {
            applyLogEnable(current, end);
        } else {
            fail("Unknown command: " + argument.toStdString());
        }
    }
    Configuration::instance().child(ConfigKeys::GENERAL).child(ConfigKeys::LOGGING_ENABLED).setValue<bool>(m_loggingSwitch != 0);
    // However many settings changed, they are applied once, and before startRun() so that the run
    // begins with them.
    if (m_configurationChanged) {
        logDebug << L"Configuration Changed" << std::flush;
        applyConfiguration();
    }
    if (m_runRequested) {
        // The timer counts milliseconds, so "-run 5000" stops the run after about five seconds; a
        // duration of 0 sets no limit. It is started first, so time spent in slots that startRun()
        // calls directly counts too.
        if (m_runDuration > 0)
            m_durationTimer.start(m_runDuration);
        emit startRun();
    }
}

void CommandlineController::applyMode(Argument& current, Argument end)
{
    if (!nextArgument(current, end))
        fail("No mode specified with -mode command.");
    QString mode = *current;
    // The legacy names "sequentialup" and "sequentialdown" mean "up" and "down".
    mode.remove(QLatin1String("sequential"), Qt::CaseInsensitive);
    // No name in the list contains "ordered", so it has to be mapped before the search.
    if (mode.compare(QLatin1String("ordered"), Qt::CaseInsensitive) == 0) {
        mode = QStringLiteral("Custom");
        logDebug << L"Ordered to custom" << std::flush;
    }
    // By now "sequentialdown" has become "down" and finds Down; "sequential" alone has become an
    // empty text, which selects Up.
    const QString order = firstContaining(TRANSITION_ORDERS, mode);
    if (order.isEmpty())
        fail("Unknown transition ordering: " + mode.toStdString());
    if (order == QLatin1String("Custom")) {
        if (!nextArgument(current, end))
            fail("No custom order specified with -mode Custom command");
        const QString list = *current;
        // Empty parts are kept so that "0,,2" is refused instead of passing as two indices. The
        // numbers are only checked here; the list is stored as the text it was.
        for (const QString& part : list.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
            int index = 0;
            if (!readInteger(part, index))
                fail("Non-integer PState index in custom ordering: " + part.toStdString());
        }
        // Written only after every part has passed, so a bad list leaves both the custom order and
        // the transition order as they were.
        writeForEveryCPU(ConfigKeys::CUSTOM_ORDER, list.toStdString());
    }
    writeForEveryCPU(ConfigKeys::TRANSITION_ORDER, order.toStdString());
    m_configurationChanged = true;
}

void CommandlineController::applySync(Argument& current, Argument end)
{
    if (!nextArgument(current, end))
        fail("No synchronization mode specified with -sync command.");
    const QString mode = firstContaining(SYNC_MODES, *current);
    if (mode.isEmpty())
        fail("Unknown synchronization mode: " + current->toStdString());
    Configuration::instance().child(ConfigKeys::SYNC_MODE).setValue<std::string>(mode.toStdString());
    m_configurationChanged = true;
}

void CommandlineController::applyDelay(Argument& current, Argument end)
{
    if (!nextArgument(current, end))
        fail("No delay specified with -delay command.");
    int delay = 0;
    if (!readInteger(*current, delay))
        fail("Delay must be specified as an integer.");
    // Only the upper end needs a check, as nextArgument() has turned away values with a minus
    // sign.
    if (delay > MAX_DELAY_MS)
        fail("Delay must be specified as an integer from 0 to " + std::to_string(MAX_DELAY_MS) + ".");
    // The one value goes both under the common sync key and under each CPU's own delay key.
    Configuration::instance().child(ConfigKeys::SYNC_DELAY).setValue<int>(delay);
    writeForEveryCPU(ConfigKeys::DELAY, delay);
    m_configurationChanged = true;
}

void CommandlineController::applyLoad(Argument& current, Argument end)
{
    if (!nextArgument(current, end))
        fail("No config file specified with -load command.");
    // A refused file ends the start as an unreadable one does, before anything has taken it:
    // no register is written, no run starts, no log is written. The one error says why.
    std::string refusal;
    if (!load(*current, refusal)) {
        const std::string failure = "Could not load configuration file: " + current->toStdString();
        fail(refusal.empty() ? failure : failure + "\n" + refusal);
    }
    // Kept for applyConfiguration(), which names the file if a later step fails; after several
    // -load switches it names the last.
    m_loadedFile = *current;
    m_configurationChanged = true;
}

// A part of the load that fails once the file passed its check fails the start as a refused
// file does: no run starts, and the one error says which file and what failed.
void CommandlineController::applyConfiguration()
{
    if (!m_applier) {
        emit configChanged();
        return;
    }
    std::string failure;
    if (m_applier(failure))
        return;
    // The name is null when no -load was processed; the message then speaks of the configuration
    // alone.
    const std::string what = m_loadedFile.isNull() ? std::string("Could not apply the configuration")
                                                   : "Could not load configuration file: " + m_loadedFile.toStdString();
    fail(failure.empty() ? what : what + "\n" + failure);
}

bool CommandlineController::load(const QString& fileName, std::string& refusal)
{
    // An installed loader replaces the default file reading entirely and is handed the refusal
    // text to fill in.
    if (m_loader)
        return m_loader(fileName, refusal);
    ConfigurationFile file;
    if (file.load(fileName, true))
        return true;
    refusal = file.errorText().toStdString();
    return false;
}

void CommandlineController::applyLog(Argument& current, Argument end)
{
    if (!nextArgument(current, end))
        fail("No log file specified with -log command.");
    Configuration::instance().child(ConfigKeys::GENERAL).child(ConfigKeys::LOG_FILE).setValue<std::string>(current->toStdString());
    m_configurationChanged = true;
}

void CommandlineController::applyRun(Argument& current, Argument end)
{
    // The duration is optional: "-run -quit" requests a run and leaves the duration unchanged,
    // which is 0 from the constructor.
    if (nextArgument(current, end)) {
        int duration = 0;
        if (!readInteger(*current, duration))
            fail("Run duration must be specified as an integer.");
        m_runDuration = duration;
    }
    m_runRequested = true;
}

void CommandlineController::applyLoop(Argument& current, Argument end)
{
    if (!nextArgument(current, end))
        fail("No loop count specified with -loop command.");
    int loops = 0;
    if (!readInteger(*current, loops))
        fail("Loop count must be specified as an integer.");
    m_runRequested = true;
    std::cout << "Loop: " << loops << std::endl;
    // Sent during the parse, so the limit goes out before startRun() does.
    emit setMaxLoops(loops);
}

void CommandlineController::applyLogEnable(Argument& current, Argument end)
{
    int value = -1;
    // The checks run from left to right, so value is compared only after it has been read. A
    // missing value, a non-number and a number such as 2 all end in the same message.
    if (!nextArgument(current, end) || !readInteger(*current, value) || (value != 0 && value != 1))
        fail("Either 0 or 1 must be specified with -logenable command.");
    // Only remembered here; parseAndRun() writes it after the loop, so the last -logenable wins.
    m_loggingSwitch = value;
    m_configurationChanged = true;
}

// Stores the text under the settings node of each CPU in the topology, numbered by APIC ID, so one
// switch sets all of them alike.
void CommandlineController::writeForEveryCPU(const std::string& key, const std::string& value)
{
    for (const CPU* cpu : m_systemAccessor->topology()->cpus()) {
        Configuration::instance()
            .child(ConfigKeys::CPU_SETTINGS)
            .child(ConfigKeys::GENERIC_TRANSITION_SETTINGS)
            .child(ConfigKeys::numbered(ConfigKeys::CPU, cpu->apicId))
            .child(key)
            .setValue<std::string>(value);
    }
}

// Separate from the text version so that the value is stored as an int, the type given to
// setValue.
void CommandlineController::writeForEveryCPU(const std::string& key, int value)
{
    for (const CPU* cpu : m_systemAccessor->topology()->cpus()) {
        Configuration::instance()
            .child(ConfigKeys::CPU_SETTINGS)
            .child(ConfigKeys::GENERIC_TRANSITION_SETTINGS)
            .child(ConfigKeys::numbered(ConfigKeys::CPU, cpu->apicId))
            .child(key)
            .setValue<int>(value);
    }
}

void CommandlineController::onLoopsCompleted()
{
    if (m_quitWhenDone)
        emit quit();
}

void CommandlineController::onTestDurationTimeout()
{
    // The stop goes out before the quit, so directly connected slots end the run before the
    // program is told to close.
    emit stopRun();
    if (m_quitWhenDone)
        emit quit();
}

#include "app/CommandlineError.h"
#include "app/CommandlineErrorDialog.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "app/Product.h"
#include "app/TerminationSignals.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/CPUID_win.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/PCI_gen.h"
#include "lowlevel/PCI_win.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/PowerPolicyStore.h"
#include "platform/win32/Win32.h"
#include "transition/CommandlineController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTextBrowser>

#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// An affinity mask has 64 bits; no processor index beyond it can answer.
const int MAX_PROCESSORS = 64;
// An unattended run that ran, but without every processor.
const int PARTIAL_RUN_EXIT_CODE = 3;

// The named mutex that keeps a second instance from starting. Never closed: it exists as
// long as the process does.
struct SingleInstanceMutex
{
    explicit SingleInstanceMutex(const std::string& name)
        : handle(CreateMutexA(NULL, FALSE, name.c_str())), lastError(GetLastError()),
          failure(win32::NamedMutex::lastFailure())
    {
    }

    bool alreadyRunning() const { return lastError == ERROR_ALREADY_EXISTS; }
    // Without the mutex nothing would keep a second instance out: such a start goes no further.
    bool failed() const { return handle == NULL && !alreadyRunning(); }

    QString failureText() const
    {
        const QString reason = QString::fromStdString(failure.reason);
        QString text = failure.path.empty()
            ? QStringLiteral("Could not take the single-instance lock: %1").arg(reason)
            : QStringLiteral("Could not take the single-instance lock: %1 (%2)")
                  .arg(QString::fromStdString(failure.path), reason);
        // A store named by the variable takes the lock beside it: one named in /tmp takes the
        // lock there.
        if (win32::powerStateNamedByVariable())
            text += QStringLiteral("; the lock follows VANTREL_POWER_STATE (%1)")
                        .arg(QString::fromStdString(win32::powerStatePath()));
        return text;
    }

    HANDLE handle;
    DWORD lastError;
    win32::NamedMutex::Failure failure; // where and why the mutex could not be made
};

// Anything that a slot lets escape becomes the "Vantrel Error" box instead of ending the
// program inside the event loop.
class VantrelApplication : public QApplication
{
public:
    VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            MessageBoxes::showVantrelError(nullptr, QString::fromUtf8(error.what()));
        } catch (...) {
            MessageBoxes::showVantrelError(nullptr, QStringLiteral("Unknown Fatal Error"));
        }
        return false;
    }
};

// The store and its record lie where the session's variables put them, which may be in
// another user's home (root started with that user's HOME, as `sudo -E` leaves it): nothing
// is made or written there, and the program does not start. Empty when the directory may be
// used.
QString stateDirectoryFailure()
{
    const std::string directory = win32::powerStateDirectory();
    if (directory == win32::instanceLockDirectory())
        return QString(); // the lock's own checks took it
    const std::string failure = win32::powerStateDirectoryFailure();
    if (failure.empty())
        return QString();
    return QStringLiteral("Could not use the state directory: %1 (%2)")
        .arg(QString::fromStdString(directory), QString::fromStdString(failure));
}

bool nonInteractive()
{
    return qEnvironmentVariable("VANTREL_NONINTERACTIVE") == QLatin1String("1");
}

void writeToStandardError(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(2, data, left);
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// Without a person the command-line dialog is written to standard error and closed: its
// title, the message when there is one, else the help page.
void answerCommandlineDialogOnStandardError()
{
    setCommandlineDialogRunner([](QDialog& dialog) {
        const QTextBrowser* help = dialog.findChild<QTextBrowser*>(QStringLiteral("m_help"));
        const QLabel* message = dialog.findChild<QLabel*>(QStringLiteral("m_error"));
        QString text = dialog.windowTitle() + QStringLiteral(": ");
        if (message && !message->isHidden())
            text += message->text();
        else if (help)
            text += help->toPlainText();
        writeToStandardError(text);
        return static_cast<int>(QDialog::Accepted);
    });
}

bool isSupportedCPU()
{
    CPU record;
    CPUIDRegisters registers{};
    std::unique_ptr<CPUID_win> cpuid(new CPUID_win);
    for (int index = 0; index < MAX_PROCESSORS; ++index) {
        record.processorIndex = index;
        cpuid->setTarget(&record);
        if (cpuid->cpuid(0, registers, false))
            return CPUFeatures(cpuid.get()).isAuthenticXVR();
    }
    // No processor answered: nothing shows that it is the maker's.
    return false;
}

bool terminating()
{
    return TerminationSignals::received() != 0;
}

// Once a termination signal has come nobody waits for an answer: what a box would say goes
// to standard error, and the program ends.
void showFatalError(const QString& text)
{
    if (terminating())
        writeToStandardError(QStringLiteral("Vantrel Error: ") + text);
    else
        MessageBoxes::critical(nullptr, QStringLiteral("Vantrel Error"), text, QMessageBox::Ok);
}

void showCommandlineError(const QString& text)
{
    if (terminating())
        writeToStandardError(QStringLiteral("Commandline Error: ") + text);
    else
        showCommandlineDialog(text, nullptr);
}

// A processor that did not say who it is takes no part in the run; whoever started it is told
// which, before anything runs.
void warnUnidentifiedProcessors(const CPUTopology& topology)
{
    const std::vector<int>& left = topology.unidentifiedProcessors();
    if (left.empty())
        return;
    const bool one = left.size() == 1;
    const QString text =
        QStringLiteral("Could not identify %1 (%2 not answer CPUID function 1): %3 left out of this run, "
                       "with no P-state table, no transitions and no log.")
            .arg(QString::fromStdString(CPUTopology::processorNumbersText(left)),
                 one ? QStringLiteral("it did") : QStringLiteral("they did"),
                 one ? QStringLiteral("it is") : QStringLiteral("they are"));
    if (terminating())
        writeToStandardError(QStringLiteral("Vantrel Warning: ") + text);
    else
        MessageBoxes::warning(nullptr, QStringLiteral("Vantrel Warning"), text, QMessageBox::Ok);
}

// With no processor that said who it is there is nothing to run on: the start-up names them
// all, rather than failing later on what they could not give.
void refuseWithoutProcessors(const CPUTopology& topology)
{
    if (!topology.cpus().empty())
        return;
    const std::vector<int>& left = topology.unidentifiedProcessors();
    throw std::runtime_error(
        left.empty() ? std::string("Could not identify any processor: none answered CPUID function 1.")
                     : "Could not identify any processor: " + CPUTopology::processorNumbersText(left)
                           + " did not answer CPUID function 1.");
}

void logLine(const wchar_t* text)
{
    logDebug << text << std::flush;
}

// What main holds during the run, deleted in this order at the end.
struct Platform
{
    AppController* window = nullptr;
    SystemAccessor* accessor = nullptr;
    CPUTopologyXVR* topology = nullptr;
    PCI* pci = nullptr;
    PCI* driverPCI = nullptr; // the driver-backed accessor the routing one replaced
    std::unique_ptr<PowerSchemeManager> powerSchemes;

    ~Platform()
    {
        delete window;
        delete accessor;
        delete topology;
        delete pci;
        if (driverPCI != pci)
            delete driverPCI;
    }
};

bool ranPartly(const Platform& platform)
{
    return (platform.topology && !platform.topology->unidentifiedProcessors().empty())
           || (platform.window && platform.window->runLeftOutPStates());
}

int run(Platform& platform, TerminationSignals& terminations)
{
    logLine(L"Setting up general lowlevel objects...");
    if (!isSupportedCPU())
        throw std::runtime_error("Unsupported CPU Detected");
    platform.topology = new CPUTopologyXVR;
    refuseWithoutProcessors(*platform.topology);
    warnUnidentifiedProcessors(*platform.topology);
    PCI_win* driverPCI = new PCI_win;
    platform.pci = driverPCI;
    platform.driverPCI = driverPCI;
    platform.accessor = new SystemAccessor(platform.topology, driverPCI);
    platform.powerSchemes.reset(PowerSchemeManager::create());

    SystemAccessor* accessor = platform.accessor;
    accessor->createMemoryAccessors();
    accessor->createCPUIDAccessors();
    accessor->createIOAccessors();
    accessor->createMSRAccessors();
    accessor->createMMIOAccessors();
    accessor->createWriteBrixFIDVIDAccessors();

    PCI_gen* routing = new PCI_gen(accessor, accessor->pci());
    accessor->setPCI(routing);
    platform.pci = routing;
    logLine(L"Lowlevel objects created successfully.");
    // Nothing has been changed yet that the window would have to put back.
    if (terminating())
        return 0;
    logLine(L"Initializing interface...");

    const std::pair<SystemAccessor*, PowerSchemeManager*> param(accessor, platform.powerSchemes.get());
    AppController* window =
        FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>::createForSystem(*accessor,
                                                                                                       param);
    if (!window)
        throw std::runtime_error("CPU not supported.");
    platform.window = window;
    // A signal that ends the program closes the window as the user would.
    QObject::disconnect(&terminations, SIGNAL(terminationRequested(int)), qApp, SLOT(quit()));
    QObject::connect(&terminations, SIGNAL(terminationRequested(int)), window, SLOT(close()));
    logLine(L"Done.");

    if (!terminating())
        window->onStart();
    if (terminating()) {
        // A signal came in start-up, while the window was made or the options applied: the
        // window closes at once, and asks for it here, since a box's loop may have taken the
        // signal's delivery already.
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    } else {
        window->show();
    }
    const int result = QApplication::exec();
    return result != 0 ? result : window->exitCode();
}
}

int main(int argc, char** argv)
{
    // From the first moment on, SIGINT, SIGTERM and SIGHUP end the program through its own
    // close, which puts back whatever it has changed by then.
    TerminationSignals::catchSignals();
    // Under a file-size limit (ulimit -f, a service's LimitFSIZE=) a write past it would kill
    // the process before it restores anything; ignored, that write fails with EFBIG and takes
    // the full-disk path: the run ends with its logs kept, registers and scheme restored.
    std::signal(SIGXFSZ, SIG_IGN);

    // Every statement of level DEBUG or above goes to standard error as a bare line.
    OStreamAppender cerrAppender(std::wcerr, L"cerr", false);
    cerrAppender.setThreshold(LogLevel::DEBUG);
    cerrAppender.setHeader(false);
    Logger::addGlobalAppender(cerrAppender);
    rootLogger.setThreshold(LogLevel::DEBUG);

    logLine(L"Started Vantrel");

    VantrelApplication app(argc, argv);
    QObject::connect(&app, SIGNAL(lastWindowClosed()), &app, SLOT(quit()));
    TerminationSignals terminations;
    // Until the window exists, a signal ends whatever event loop runs (a box of start-up).
    QObject::connect(&terminations, SIGNAL(terminationRequested(int)), &app, SLOT(quit()));
    if (nonInteractive())
        answerCommandlineDialogOnStandardError();

    // Held until the process ends.
    // A script that asked for a run and got none must see that it failed.
    const bool unattended = CommandlineController::asksForUnattendedRun(QCoreApplication::arguments());
    const int noRunExitCode = unattended ? 1 : 0;
    static SingleInstanceMutex instanceMutex(productId);
    int exitCode = 1;
    if (instanceMutex.alreadyRunning()) {
        if (!terminating())
            MessageBoxes::critical(nullptr, QStringLiteral("Error"),
                                   QStringLiteral("Only one instance of Vantrel may run at a time"), QMessageBox::Ok);
        exitCode = noRunExitCode;
    } else if (instanceMutex.failed()) {
        showFatalError(instanceMutex.failureText());
        exitCode = 1;
    } else if (const QString stateFailure = stateDirectoryFailure(); !stateFailure.isEmpty()) {
        showFatalError(stateFailure);
        exitCode = 1;
    } else {
        Platform platform;
        try {
            exitCode = run(platform, terminations);
            // The run went without a processor it could not identify, or without P-states whose
            // registers could not be read: a script must not take it for a whole one.
            if (exitCode == 0 && unattended && ranPartly(platform))
                exitCode = PARTIAL_RUN_EXIT_CODE;
        } catch (const CommandlineError& error) {
            showCommandlineError(QString::fromUtf8(error.what()));
            exitCode = noRunExitCode;
        } catch (const std::runtime_error& error) {
            showFatalError(QString::fromUtf8(error.what()));
            exitCode = 1;
        } catch (...) {
            showFatalError(QStringLiteral("Unknown Fatal Error"));
            exitCode = 1;
        }
    }
    if (TerminationSignals::received() != 0)
        exitCode = 128 + TerminationSignals::received();
    return exitCode;
}

#ifndef VANTREL_TRANSITION_COMMANDLINECONTROLLER_H
#define VANTREL_TRANSITION_COMMANDLINECONTROLLER_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

class CPUTopology;
class SystemAccessor;
class SystemTransitioner;

// Applies the process's command line once, after the main window exists and before it is
// shown: writes what the options ask for into the configuration tree, moves the cores for
// -high and -low, and drives an unattended run through its signals. A wrong option, and
// -help, raise CommandlineError, which the entry point turns into the command-line dialog.
class CommandlineController : public QObject
{
    Q_OBJECT

public:
    CommandlineController(SystemAccessor* systemAccessor, SystemTransitioner* systemTransitioner,
                          QObject* parent);
    ~CommandlineController() override;

    // Parses QCoreApplication::arguments(). Throws CommandlineError.
    void parseAndRun();
    // Parses the given list (its first element is the program path).
    void parseAndRun(const QStringList& arguments);

    // When the element after `current` exists and does not begin with "-", moves onto it.
    static bool nextArgument(QStringList::const_iterator& current, QStringList::const_iterator end);

    // Whether the arguments ask for an unattended run: -quit together with -run or -loop.
    // Read from the list itself, so that it holds when parsing stopped at a wrong option.
    static bool asksForUnattendedRun(const QStringList& arguments);

    // Puts a -load file into the configuration tree and checks it before anything takes it (the
    // window's, as for File > Open): false refuses it, with the tree as it was and `refusal`
    // saying why. Without one, the file goes into the tree as it reads.
    typedef std::function<bool(const QString& fileName, std::string& refusal)> Loader;
    void setLoader(const Loader& loader) { m_loader = loader; }

    // Applies the configuration in the tree (a -load file, the options' settings) to the
    // window: false, with `failure` saying what failed, when part of it could not be taken.
    // The start then ends as for a refused file. Without one, configChanged() is emitted.
    typedef std::function<bool(std::string& failure)> Applier;
    void setApplier(const Applier& applier) { m_applier = applier; }

    bool runRequested() const { return m_runRequested; }
    bool quitWhenDone() const { return m_quitWhenDone; }
    int runDuration() const { return m_runDuration; }

signals:
    void startRun();
    void stopRun();
    void quit();
    void configChanged();
    void setMaxLoops(int loopCount);

public slots:
    void onLoopsCompleted();

private slots:
    void onTestDurationTimeout();

private:
    typedef QStringList::const_iterator Argument;

    void applyMode(Argument& current, Argument end);
    void applySync(Argument& current, Argument end);
    void applyDelay(Argument& current, Argument end);
    void applyLoad(Argument& current, Argument end);
    bool load(const QString& fileName, std::string& refusal);
    void applyConfiguration();
    void applyLog(Argument& current, Argument end);
    void applyRun(Argument& current, Argument end);
    void applyLoop(Argument& current, Argument end);
    void applyLogEnable(Argument& current, Argument end);
    // Writes one per-CPU key under cpuSettings/genericTransitionSettings for every CPU.
    void writeForEveryCPU(const std::string& key, const std::string& value);
    void writeForEveryCPU(const std::string& key, int value);

    SystemAccessor* m_systemAccessor;
    SystemTransitioner* m_systemTransitioner;
    bool m_runRequested;
    int m_runDuration;
    QTimer m_durationTimer;
    bool m_quitWhenDone;
    bool m_configurationChanged;
    int m_loggingSwitch;
    Loader m_loader;
    Applier m_applier;
    QString m_loadedFile;
};

#endif

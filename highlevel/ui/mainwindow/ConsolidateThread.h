#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CONSOLIDATETHREAD_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CONSOLIDATETHREAD_H

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class SystemTransitioner;

// Merges the per-core logs of a finished run into the user's log file off the GUI
// thread. The merge runs on a standard-library thread that wait() joins, and everything it
// shares (progress, result, end) is guarded by a standard-library lock, so that every
// hand-over is visible to ThreadSanitizer. The merging thread's last act is to have
// finished() emitted on the GUI thread; a slot that handles it calls wait() before it lets go.
class ConsolidateThread : public QObject
{
    Q_OBJECT

public:
    ConsolidateThread(SystemTransitioner* systemTransitioner, QObject* parent);
    // The merge uses the system transitioner; it must not outlive the object it reads.
    ~ConsolidateThread() override;

    int currentProgress() const;
    void setProgress(int value);
    bool succeeded() const;
    std::string errorText() const;
    // A merge has started and its thread has not yet ended.
    bool isRunning() const;
    // The last merge has ended (and emitted finished()).
    bool isFinished() const;
    // Blocks until the running merge, if any, has ended, and joins its thread.
    void wait();

public slots:
    void start(const std::string& logDirectory, const std::string& logFilename);

signals:
    void progress(int value);
    void finished();

private:
    void run();

    SystemTransitioner* m_systemTransitioner;
    std::string m_logDirectory;
    std::string m_logFilename;
    mutable std::mutex m_mutex;
    std::condition_variable m_endCondition;
    bool m_success;
    std::string m_errorText;
    int m_progress;
    bool m_running;
    bool m_finished;
    std::thread m_worker;
};

#endif

#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CONSOLIDATETHREAD_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CONSOLIDATETHREAD_H

#include <QMutex>
#include <QThread>

#include <string>

class SystemTransitioner;

// Merges the per-core logs of a finished run into the user's log file off the GUI
// thread. Only the progress is shared while it runs; the result is read after finished().
class ConsolidateThread : public QThread
{
    Q_OBJECT

public:
    ConsolidateThread(SystemTransitioner* systemTransitioner, QObject* parent);
    ~ConsolidateThread() override;

    int currentProgress() const;
    void setProgress(int value);
    bool succeeded() const { return m_success; }
    std::string errorText() const { return m_errorText; }

public slots:
    void start(const std::string& logDirectory, const std::string& logFilename);

signals:
    void progress(int value);

protected:
    void run() override;

private:
    SystemTransitioner* m_systemTransitioner;
    bool m_success;
    std::string m_errorText;
    std::string m_logDirectory;
    std::string m_logFilename;
    int m_progress;
    mutable QMutex m_mutex;
};

#endif

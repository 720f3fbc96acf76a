// Built only in the thread configuration. From a slot of the event loop, as the window starts
// its runs, a worker is started as the engine starts its own, and the two threads write one
// counter without a lock. ThreadSanitizer must report it: the test passes only on that report,
// read with the project's suppressions in force, so a suppression or a build change that
// blinds ThreadSanitizer fails it.
#include "transition/StoppableThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace
{
const int ROUNDS = 200;

int raceCanaryCounter = 0;

class RacingThread : public StoppableThread
{
public:
    ~RacingThread() override { stopAndWait(); }

protected:
    void step() override
    {
        ++raceCanaryCounter;
        sleepUnlessStopped(1);
    }
};

class Starter : public QObject
{
    Q_OBJECT

public slots:
    void race()
    {
        RacingThread worker;
        worker.start();
        for (int round = 0; round < ROUNDS; ++round) {
            ++raceCanaryCounter;
            QThread::usleep(500);
        }
        worker.stopAndWait();
        QCoreApplication::quit();
    }
};
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Starter starter;
    QTimer::singleShot(0, &starter, SLOT(race()));
    return application.exec();
}

#include "RaceCanary.moc"

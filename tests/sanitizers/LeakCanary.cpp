// Built only in the address configuration. A slot, called from the event loop as every slot
// of the window is, loses a block of LEAK_SIZE bytes. LeakSanitizer must report it: the test
// passes only on that report, read with the project's suppressions in force, so a suppression
// or a build change that blinds LeakSanitizer fails it.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace
{
const int LEAK_SIZE = 4242;

class Leaker : public QObject
{
    Q_OBJECT

public slots:
    void leak()
    {
        // Written through a volatile pointer so that the allocation cannot be left out.
        volatile char* lost = new char[LEAK_SIZE];
        lost[0] = 1;
        QCoreApplication::quit();
    }
};
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Leaker leaker;
    QTimer::singleShot(0, &leaker, SLOT(leak()));
    return application.exec();
}

#include "LeakCanary.moc"

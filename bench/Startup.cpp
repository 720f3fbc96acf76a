// Start-up of the main window, from nothing to its first paint, and the peak memory of that
// process: `vesk` against `vesk-64` and `cadi` against `cadi-64`. Each start runs in a child
// process of its own that builds the platform objects over the simulated machine, makes the
// window through the family registry as the entry point does, starts it with no arguments,
// shows it and ends at the window's first paint. Per round the small and the large machine
// start back to back, in an order that alternates from round to round, and give one ratio.
//   bench_Startup [rounds]   (default 9)
//   bench_Startup 1 <preset> starts that machine's window once, in this process, for a profiler.
#include "bench/Spread.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/SimulatedPlatform.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using spread::median;
using spread::summary;

using Clock = std::chrono::steady_clock;

struct Start
{
    double milliseconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Quits the event loop at the first paint of the watched window.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            QApplication::quit();
        }
        return false;
    }
    bool painted = false;
};

int startWindow(const char* preset)
{
    int argc = 1;
    char name[] = "bench_Startup";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    SimulatedPlatform platform(QString::fromLatin1(preset));
    std::pair<SystemAccessor*, PowerSchemeManager*> param(&platform.accessor(), nullptr);
    std::unique_ptr<AppController> window(
        FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>::createForSystem(
            platform.accessor(), param));
    if (!window)
        return 1;
    FirstPaint watcher;
    window->installEventFilter(&watcher);
    window->startWith(QStringList());
    window->show();
    QApplication::exec();
    // The time is taken by the parent; the window's end is not part of the start.
    std::fflush(nullptr);
    _exit(watcher.painted ? 0 : 1);
}

Start startInChild(const char* preset)
{
    const Clock::time_point begin = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(startWindow(preset));
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Start start;
    start.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    start.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    start.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return start;
}

void compare(const char* small, const char* large, int rounds)
{
    std::vector<double> smallTimes, largeTimes, ratios, smallPeaks, largePeaks;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        Start first = startInChild(round % 2 == 0 ? small : large);
        Start second = startInChild(round % 2 == 0 ? large : small);
        const Start& s = round % 2 == 0 ? first : second;
        const Start& l = round % 2 == 0 ? second : first;
        ok = ok && s.ok && l.ok;
        smallTimes.push_back(s.milliseconds);
        largeTimes.push_back(l.milliseconds);
        ratios.push_back(l.milliseconds / s.milliseconds);
        smallPeaks.push_back(s.peakMiB);
        largePeaks.push_back(l.peakMiB);
    }
    std::printf("%-8s %s ms, peak %s MiB\n%-8s %s ms, peak %s MiB%s\n  %s / %s: %s\n", small,
                summary(smallTimes, "%.0f").c_str(), summary(smallPeaks, "%.0f").c_str(), large,
                summary(largeTimes, "%.0f").c_str(), summary(largePeaks, "%.0f").c_str(), ok ? "" : "  (a start FAILED)",
                large, small, summary(ratios, "%.2fx").c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (argc > 2)
        return startWindow(argv[2]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("== Start-up to the main window's first paint, each in a process of its own; median [range] of %d "
                "rounds, the two machines alternating; goal: the 64-CPU machine within 2x\n",
                rounds);
    compare("vesk", "vesk-64", rounds);
    compare("cadi", "cadi-64", rounds);
    return 0;
}

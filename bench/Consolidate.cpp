// Consolidation throughput and peak memory, against `LC_ALL=C sort -m -t, -k1,1n` over the same
// per-core logs: 2, 4, 32 and 64 logs. Each round runs both on logs written afresh and flushed
// to disk, in an order that alternates from round to round, and gives one ratio (sort time
// over merge time); printed are the median ratio and its range, and the times. Each runs in a
// child process of its own, for its peak memory; the merge's time is taken inside its child
// around the call, as the program runs it, and sort's is its whole process, as a user runs it.
//   bench_Consolidate [rounds] [rows per log ...]   (default 5 rounds of 200000 and 1000000 rows)
#include "bench/Spread.h"
#include "transition/TransitionLogs.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using spread::median;
using spread::summary;

struct Measurement {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Cores step at slightly different rates, so rows interleave and some instants are shared.
void writeRunDirectory(const QString& run, int logs, long rows)
{
    QDir().mkpath(run);
    std::ofstream header((run + "/header.txt").toStdString());
    for (int core = 0; core < logs; ++core) {
        std::string name = std::to_string(core) + ".csv";
        header << name << '\n';
        std::ofstream log((run + "/" + QString::fromStdString(name)).toStdString());
        log << "timestamp,target,result,success\n";
        for (long row = 0; row < rows; ++row) {
            long stamp = row * (4 + core % 3) / 3;
            int target = static_cast<int>(row % 5);
            log << stamp << ',' << target << ',' << target << ",P\n";
        }
    }
    header << "\nWed Dec 16 06:00:00 2026\n";
    std::ofstream(run.toStdString() + "/pstateTables.csv") << "PState source: msr\n\n";
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs work in a child process so that its peak resident size is its own. The time is the
// child's whole life, unless the work sends its own through `timed`.
template <typename Work>
Measurement inChild(Work work)
{
    int timed[2];
    if (pipe(timed) != 0)
        return Measurement();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(timed[0]);
        _exit(work(timed[1]) ? 0 : 1);
    }
    close(timed[1]);
    double own = 0;
    const bool sent = read(timed[0], &own, sizeof own) == static_cast<ssize_t>(sizeof own);
    close(timed[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Measurement m;
    m.seconds = sent ? own : secondsSince(start);
    m.peakKiB = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

Measurement consolidate(const QString& run, const QString& logFile)
{
    return inChild([&](int timed) {
        try {
            const auto start = std::chrono::steady_clock::now();
            TransitionLogs::consolidate(run.toStdString(), logFile.toStdString(), nullptr);
            const double seconds = secondsSince(start);
            return write(timed, &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return false;
        }
    });
}

Measurement sortMerge(const QString& run, int logs, const QString& output)
{
    std::vector<std::string> args = {"sort", "-m", "-t,", "-k1,1n", "-o", output.toStdString()};
    for (int core = 0; core < logs; ++core)
        args.push_back((run + "/" + QString::number(core) + ".csv").toStdString());
    return inChild([&](int timed) {
        close(timed);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execvp("sort", argv.data());
        return false;
    });
}

// The logs written afresh and on disk before a contender starts, so that neither pays for
// writing back what was written for it or for the other.
void freshLogs(const QString& run, int logs, long rows)
{
    QDir(run).removeRecursively();
    writeRunDirectory(run, logs, rows);
    ::sync();
}

void runCase(const QTemporaryDir& temp, int logs, long rows, int rounds)
{
    const QString run = temp.filePath(QString("run%1").arg(logs));
    const QString sorted = temp.filePath("sorted.csv");
    const QString merged = temp.filePath(QString("log%1.csv").arg(logs));
    std::vector<double> merges, sorts, ratios;
    long mergePeak = 0, sortPeak = 0;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        Measurement merge, sort;
        for (int turn = 0; turn < 2; ++turn) {
            // The merge goes first in even rounds, sort in odd ones.
            freshLogs(run, logs, rows);
            if ((turn == 0) == (round % 2 == 0))
                merge = consolidate(run, merged);
            else
                sort = sortMerge(run, logs, sorted);
            QFile::remove(sorted);
            QFile::remove(merged);
        }
        QDir(run).removeRecursively();
        merges.push_back(merge.seconds);
        sorts.push_back(sort.seconds);
        ratios.push_back(sort.seconds / merge.seconds);
        mergePeak = std::max(mergePeak, merge.peakKiB);
        sortPeak = std::max(sortPeak, sort.peakKiB);
        ok = ok && merge.ok;
    }
    const double total = static_cast<double>(logs) * rows;
    std::printf("%3d logs x %7ld rows: speed relative to sort %s; consolidate %s s (%.1f M rows/s, peak %ld "
                "KiB)%s; sort -m %s s (peak %ld KiB)\n",
                logs, rows, summary(ratios, "%.2fx").c_str(), summary(merges, "%.3f").c_str(),
                total / median(merges) / 1e6, mergePeak, ok ? "" : " FAILED", summary(sorts, "%.3f").c_str(),
                sortPeak);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<long> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {200000, 1000000};
    QTemporaryDir temp;
    for (long rows : sizes)
        for (int logs : {2, 4, 32, 64})
            runCase(temp, logs, rows, rounds);
    return 0;
}

// Consolidation throughput and peak memory, against GNU sort -m over the same per-core logs.
//   bench_Consolidate [rows per log]   (default 1000000; runs 2, 32 and 64 logs)
#include "transition/TransitionLogs.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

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

// Runs work in a child process so that its peak resident size is its own.
template <typename Work>
Measurement inChild(Work work)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Measurement m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

Measurement consolidate(const QString& run, const QString& logFile)
{
    return inChild([&] {
        try {
            TransitionLogs::consolidate(run.toStdString(), logFile.toStdString(), nullptr);
            return true;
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
    return inChild([&] {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execvp("sort", argv.data());
        return false;
    });
}

void runCase(const QTemporaryDir& temp, int logs, long rows)
{
    QString run = temp.filePath(QString("run%1").arg(logs));
    writeRunDirectory(run, logs, rows);
    Measurement sorted = sortMerge(run, logs, temp.filePath("sorted.csv"));
    Measurement merged = consolidate(run, temp.filePath(QString("log%1.csv").arg(logs)));
    double total = static_cast<double>(logs) * rows;
    std::printf("%3d logs x %ld rows: consolidate %.2f s (%.2f M rows/s, peak %ld KiB)%s; "
                "sort -m %.2f s (peak %ld KiB); consolidate/sort time ratio %.2f\n",
                logs, rows, merged.seconds, total / merged.seconds / 1e6, merged.peakKiB,
                merged.ok ? "" : " FAILED", sorted.seconds, sorted.peakKiB,
                merged.seconds / sorted.seconds);
    QDir(run).removeRecursively();
    QFile::remove(temp.filePath("sorted.csv"));
    QFile::remove(temp.filePath(QString("log%1.csv").arg(logs)));
}

} // namespace

int main(int argc, char** argv)
{
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir temp;
    for (int logs : {2, 32, 64})
        runCase(temp, logs, rows);
    // Peak memory must not grow with the number of rows: compare with a tenth of them.
    runCase(temp, 32, rows / 10);
    return 0;
}

// Consolidation throughput and peak memory, against `LC_ALL=C sort -m -t, -k1,1n` over the same
// per-core logs: 2, 4, 32 and 64 logs, the two runs alternating, medians printed.
//   bench_Consolidate [rounds] [rows per log ...]   (default 3 rounds of 200000 and 1000000 rows)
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void runCase(const QTemporaryDir& temp, int logs, long rows, int rounds)
{
    QString run = temp.filePath(QString("run%1").arg(logs));
    std::vector<double> merges, sorts;
    long mergePeak = 0, sortPeak = 0;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        // The logs are written afresh before each of the two (the merge removes its run
        // directory), so both meet them just written, as a run leaves them.
        writeRunDirectory(run, logs, rows);
        Measurement sorted = sortMerge(run, logs, temp.filePath("sorted.csv"));
        writeRunDirectory(run, logs, rows);
        Measurement merged = consolidate(run, temp.filePath(QString("log%1.csv").arg(logs)));
        QFile::remove(temp.filePath("sorted.csv"));
        QFile::remove(temp.filePath(QString("log%1.csv").arg(logs)));
        QDir(run).removeRecursively();
        merges.push_back(merged.seconds);
        sorts.push_back(sorted.seconds);
        mergePeak = std::max(mergePeak, merged.peakKiB);
        sortPeak = std::max(sortPeak, sorted.peakKiB);
        ok = ok && merged.ok;
    }
    const double merge = median(merges), sort = median(sorts);
    const double total = static_cast<double>(logs) * rows;
    std::printf("%3d logs x %7ld rows: consolidate %.3f s (%.1f M rows/s, spread %.3f s, peak %ld KiB)%s; "
                "sort -m %.3f s (spread %.3f s, peak %ld KiB); speed relative to sort %.2fx\n",
                logs, rows, merge, total / merge / 1e6,
                *std::max_element(merges.begin(), merges.end()) - *std::min_element(merges.begin(), merges.end()),
                mergePeak, ok ? "" : " FAILED", sort,
                *std::max_element(sorts.begin(), sorts.end()) - *std::min_element(sorts.begin(), sorts.end()),
                sortPeak, sort / merge);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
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

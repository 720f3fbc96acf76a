#include "transition/TransitionLogs.h"

#include "app/InputFile.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CoreLogReader.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"
#include "transition/SystemTransitionerException.h"
#include "transition/TransitionLogsException.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const tableDumpName = "pstateTables.csv";
const char* const headerName = "header.txt";
const std::size_t outputBufferSize = 1 << 20;
const std::size_t smallCopy = 16;
const int maxLinkDepth = 32;
const int maxBesideAttempts = 100;

typedef std::vector<std::unique_ptr<CoreLogReader>> Readers;

std::string pathIn(const std::string& directory, const std::string& name)
{
    return QDir(QString::fromStdString(directory)).filePath(QString::fromStdString(name)).toStdString();
}

bool readHeaderLine(std::ifstream& header, std::string& line)
{
    if (!std::getline(header, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The file a log file name stands for: links are followed, so that a merge replaces the
// file and leaves the link.
std::string followLinks(const std::string& path)
{
    QFileInfo file(QString::fromStdString(path));
    for (int depth = 0; depth < maxLinkDepth && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.filePath().toStdString();
}

// The text of an errno value; strerror's buffer is shared by all threads.
std::string errorText(int error)
{
    char text[256];
    return ::strerror_r(error, text, sizeof text);
}

// The directory a file lies in.
std::string directoryOf(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

// Whether a name is "<prefix><pid>-<n>", the name of a file a merge writes beside its log;
// gives the pid.
bool isMergeFileName(const std::string& name, const std::string& prefix, pid_t& pid)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const char* const end = name.data() + name.size();
    const std::from_chars_result parsed = std::from_chars(name.data() + prefix.size(), end, pid);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '-' || pid <= 0)
        return false;
    const char* digits = parsed.ptr + 1;
    return digits != end && std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; });
}

// A merge killed while it wrote leaves its file beside the log; its process gone, nobody
// will finish it. The files of processes that live (another merge of this log) are theirs.
void removeLeftMergeFiles(const std::string& target)
{
    const std::string directory = directoryOf(target);
    const std::string prefix = QFileInfo(QString::fromStdString(target)).fileName().toStdString() + ".merge-";
    DIR* entries = ::opendir(directory.c_str());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        pid_t pid = 0;
        if (!isMergeFileName(entry->d_name, prefix, pid) || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const std::string file = pathIn(directory, entry->d_name);
        struct stat left;
        if (::lstat(file.c_str(), &left) == 0 && S_ISREG(left.st_mode))
            ::unlink(file.c_str());
    }
    ::closedir(entries);
}

// Whether a rename over the earlier log keeps what it is: its only name, a directory the
// user may change, a file the user may write (which the old write in place needed).
bool renameKeepsTheLog(const std::string& target, const struct stat& earlier)
{
    if (earlier.st_nlink > 1 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    const std::string directory = directoryOf(target);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // In a sticky directory (/tmp) only the owners may replace another user's file.
    struct stat parent;
    const uid_t user = ::geteuid();
    return ::stat(directory.c_str(), &parent) == 0
           && (!(parent.st_mode & S_ISVTX) || user == 0 || user == earlier.st_uid || user == parent.st_uid);
}

// A reader of a piped log that goes away raises SIGPIPE, which would end the program before
// it restores anything; held back in the merging thread, the write fails with EPIPE instead.
class BrokenPipeHeld
{
public:
    BrokenPipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    }
    ~BrokenPipeHeld()
    {
        if (sigismember(&m_saved, SIGPIPE))
            return;
        // A signal raised by the writes waits for this thread; taken here, it never arrives.
        const timespec none{0, 0};
        while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    BrokenPipeHeld(const BrokenPipeHeld&) = delete;
    BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_saved;
};

// Buffered output of the consolidated log; rows are built in place to keep the merge cheap.
// A regular file is written beside its place, synced and renamed over it only when complete,
// so that a merge cut short (a full disk) never replaces the user's earlier log; it keeps
// that log's permissions and owner. Where a rename would change what the earlier log is (see
// renameKeepsTheLog, or an owner that cannot be kept), the log is written in place as before,
// and one the user may not write is refused. Anything else (a device, a pipe) holds no
// earlier log and is written directly; a pipe nobody reads is refused, never waited for. The
// first failure is remembered with its errno and reported by commit().
class LogWriter
{
public:
    explicit LogWriter(const std::string& path) : m_target(followLinks(path))
    {
        removeLeftMergeFiles(m_target);
        struct stat earlier;
        const bool exists = ::stat(m_target.c_str(), &earlier) == 0;
        if (!exists || (S_ISREG(earlier.st_mode) && renameKeepsTheLog(m_target, earlier)))
            m_file = openBeside(exists ? &earlier : nullptr);
        if (!m_file && m_error == 0)
            m_file = openInPlace();
        if (m_file)
            std::setvbuf(m_file, nullptr, _IOFBF, outputBufferSize);
    }
    ~LogWriter() { discard(); }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Why the log could not be opened or written.
    std::string reason() const
    {
        if (m_error == ENXIO && m_pipe)
            return "nobody reads the pipe";
        return errorText(m_error);
    }
    void write(const std::string& text) { write(text.data(), text.size()); }
    void write(const char* text, std::size_t size)
    {
        if (m_error == 0 && std::fwrite(text, 1, size, m_file) != size)
            fail();
    }
    // True when every byte reached the file and the file took the log's place.
    bool commit()
    {
        if (m_file) {
            if (std::fflush(m_file) != 0 || (m_regular && ::fsync(::fileno(m_file)) != 0))
                fail();
            if (std::fclose(m_file) != 0)
                fail();
            m_file = nullptr;
        }
        if (m_beside && m_error == 0) {
            if (std::rename(m_written.c_str(), m_target.c_str()) == 0)
                syncDirectory();
            else
                fail();
        }
        if (m_error != 0)
            discard();
        m_beside = false;
        return m_error == 0;
    }

private:
    void fail()
    {
        if (m_error == 0)
            m_error = errno != 0 ? errno : EIO;
    }
    // A new file beside the target, with the earlier log's permissions and owner when there
    // is one, else as a new log file would be made. Null, with no error, when the owner
    // cannot be kept.
    std::FILE* openBeside(const struct stat* earlier)
    {
        const mode_t mode = earlier ? earlier->st_mode & 07777 : 0666;
        int fd = -1;
        for (int attempt = 0; fd < 0 && attempt < maxBesideAttempts; ++attempt) {
            m_written = m_target + ".merge-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd = ::open(m_written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            fail();
            return nullptr;
        }
        std::FILE* file = nullptr;
        if (!earlier || keepOwnerAndMode(fd, *earlier))
            file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            std::remove(m_written.c_str());
            return nullptr;
        }
        m_beside = true;
        m_regular = true;
        return file;
    }
    // The creation mask may have narrowed the permissions.
    static bool keepOwnerAndMode(int fd, const struct stat& earlier)
    {
        return ::fchmod(fd, earlier.st_mode & 07777) == 0 && ::fchown(fd, earlier.st_uid, earlier.st_gid) == 0;
    }
    // The target itself, truncated. Opened without waiting: a pipe nobody reads fails (ENXIO)
    // instead of blocking until somebody comes; the writes then wait for the reader as usual.
    std::FILE* openInPlace()
    {
        const int fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat opened;
        if (fd < 0) {
            fail();
            m_pipe = ::stat(m_target.c_str(), &opened) == 0 && S_ISFIFO(opened.st_mode);
            return nullptr;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        std::FILE* file = nullptr;
        if (flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && ::fstat(fd, &opened) == 0)
            file = ::fdopen(fd, "wb");
        if (!file) {
            fail();
            ::close(fd);
            return nullptr;
        }
        m_regular = S_ISREG(opened.st_mode);
        if (!m_regular)
            m_brokenPipeHeld.reset(new BrokenPipeHeld);
        return file;
    }
    // The rename lasts only once the directory reached the disk; a failure there loses
    // nothing the rename had not already replaced.
    void syncDirectory()
    {
        const int fd = ::open(directoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    // Drops an unfinished file written beside the target.
    void discard()
    {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        if (m_beside)
            std::remove(m_written.c_str());
        m_beside = false;
    }

    std::string m_target;
    std::string m_written;
    std::FILE* m_file = nullptr;
    std::unique_ptr<BrokenPipeHeld> m_brokenPipeHeld;
    bool m_beside = false;
    bool m_regular = false;
    bool m_pipe = false;
    int m_error = 0;
};

void copyTableDump(std::ifstream& dump, LogWriter& out)
{
    char buffer[1 << 14];
    while (dump.read(buffer, sizeof buffer) || dump.gcount() > 0)
        out.write(buffer, static_cast<std::size_t>(dump.gcount()));
}

Readers openReaders(const std::string& logDirectory, std::ifstream& header)
{
    Readers readers;
    std::string name;
    while (readHeaderLine(header, name) && !name.empty()) {
        // header.txt is outside input: never follow it out of the run directory.
        if (!TransitionLogs::isPlainFileName(name))
            throw TransitionLogsException("Could not open core log file: " + name);
        readers.emplace_back(new CoreLogReader(pathIn(logDirectory, name)));
    }
    CoreLogReader* largest = nullptr;
    for (auto& reader : readers)
        if (!largest || reader->size() > largest->size())
            largest = reader.get();
    if (largest)
        largest->setDrivesProgress(true);
    return readers;
}

void writeColumnHeaders(const Readers& readers, const std::string& startTime, LogWriter& out)
{
    std::ostringstream text;
    text << "Run started: " << startTime << "\n\n  APICID:";
    for (const auto& reader : readers)
        text << ',' << std::setw(19) << std::right << reader->apicId() << ",,";
    text << "\ntimestamp";
    for (std::size_t i = 0; i < readers.size(); ++i)
        text << ",target,result,success";
    text << '\n';
    out.write(text.str());
}

void reportProgress(const CoreLogReader& reader, const TransitionLogs::ProgressReceiver& receiver)
{
    if (reader.size() == 0 || !receiver)
        return;
    receiver(static_cast<int>(reader.position() * 99ULL / reader.size()));
}

// Reads a log's next row; the largest log's position is the merge's progress.
void readNext(CoreLogReader& reader, const TransitionLogs::ProgressReceiver& receiver)
{
    reader.read();
    if (!reader.ended() && reader.drivesProgress())
        reportProgress(reader, receiver);
}

// The logs with a row waiting, by (timestamp, column): the least timestamp on top, and the
// logs that share it in column order. A binary heap; the log on top that gives the only row
// of its timestamp takes its next row in one step down the heap.
class WaitingLogs
{
public:
    struct Entry
    {
        uint64_t timestamp;
        std::size_t column;
        bool operator<(const Entry& other) const
        {
            return timestamp < other.timestamp || (timestamp == other.timestamp && column < other.column);
        }
    };

    bool empty() const { return m_heap.empty(); }
    const Entry& top() const { return m_heap.front(); }
    // True when no other log waits with the top's timestamp.
    bool topIsAlone() const
    {
        const uint64_t least = m_heap.front().timestamp;
        return !(m_heap.size() > 1 && m_heap[1].timestamp == least) && !(m_heap.size() > 2 && m_heap[2].timestamp == least);
    }
    void add(uint64_t timestamp, std::size_t column)
    {
        m_heap.push_back(Entry{timestamp, column});
        std::size_t at = m_heap.size() - 1;
        while (at > 0) {
            const std::size_t parent = (at - 1) / 2;
            if (!(m_heap[at] < m_heap[parent]))
                break;
            std::swap(m_heap[at], m_heap[parent]);
            at = parent;
        }
    }
    Entry take()
    {
        const Entry entry = m_heap.front();
        m_heap.front() = m_heap.back();
        m_heap.pop_back();
        siftDown();
        return entry;
    }
    void replaceTop(uint64_t timestamp)
    {
        m_heap.front().timestamp = timestamp;
        siftDown();
    }

private:
    void siftDown()
    {
        const std::size_t size = m_heap.size();
        std::size_t at = 0;
        while (true) {
            std::size_t least = at;
            const std::size_t left = 2 * at + 1;
            if (left < size && m_heap[left] < m_heap[least])
                least = left;
            if (left + 1 < size && m_heap[left + 1] < m_heap[least])
                least = left + 1;
            if (least == at)
                return;
            std::swap(m_heap[at], m_heap[least]);
            at = least;
        }
    }

    std::vector<Entry> m_heap;
};

// Rows are built straight into one large block, which goes out whole.
class RowBuffer
{
public:
    explicit RowBuffer(LogWriter& out) : m_out(out), m_data(new char[outputBufferSize]) {}
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    void append(const char* text, std::size_t size)
    {
        if (size == 0)
            return; // a missing field has no text at all
        if (size > outputBufferSize - m_used) {
            flush();
            if (size > outputBufferSize) {
                m_out.write(text, size);
                return;
            }
        }
        char* to = m_data.get() + m_used;
        if (size <= smallCopy) {
            // Fields are a few bytes: a plain loop is cheaper than a library call.
            for (std::size_t i = 0; i < size; ++i)
                to[i] = text[i];
        } else {
            std::memcpy(to, text, size);
        }
        m_used += size;
    }
    void append(char c)
    {
        if (m_used == outputBufferSize)
            flush();
        m_data[m_used++] = c;
    }
    void flush()
    {
        m_out.write(m_data.get(), m_used);
        m_used = 0;
    }

private:
    LogWriter& m_out;
    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0;
};

// One output row per timestamp and pass: every core whose waiting row carries the smallest
// timestamp fills its column block, all others leave it empty. Only the logs that gave a row
// read their next one, after the row is out.
void mergeRows(Readers& readers, LogWriter& out, const TransitionLogs::ProgressReceiver& receiver)
{
    RowBuffer rows(out);
    const std::string emptyColumns(3 * readers.size(), ',');
    WaitingLogs waiting;
    for (std::size_t column = 0; column < readers.size(); ++column) {
        readNext(*readers[column], receiver);
        if (!readers[column]->ended())
            waiting.add(readers[column]->timestamp(), column);
    }
    auto appendColumns = [&](std::size_t column, std::size_t next) {
        rows.append(emptyColumns.data(), 3 * (column - next));
        const std::string_view columns = readers[column]->columns();
        rows.append(columns.data(), columns.size());
    };
    std::vector<std::size_t> gave;
    while (!waiting.empty()) {
        const uint64_t least = waiting.top().timestamp;
        char stamp[24];
        const std::to_chars_result printed = std::to_chars(stamp, stamp + sizeof stamp, least);
        rows.append(stamp, static_cast<std::size_t>(printed.ptr - stamp));
        if (waiting.topIsAlone()) {
            const std::size_t column = waiting.top().column;
            appendColumns(column, 0);
            rows.append(emptyColumns.data(), 3 * (readers.size() - column - 1));
            rows.append('\n');
            CoreLogReader& reader = *readers[column];
            readNext(reader, receiver);
            if (reader.ended())
                waiting.take();
            else
                waiting.replaceTop(reader.timestamp());
            continue;
        }
        std::size_t next = 0;
        gave.clear();
        do {
            const std::size_t column = waiting.take().column;
            appendColumns(column, next);
            gave.push_back(column);
            next = column + 1;
        } while (!waiting.empty() && waiting.top().timestamp == least);
        rows.append(emptyColumns.data(), 3 * (readers.size() - next));
        rows.append('\n');
        for (std::size_t column : gave) {
            readNext(*readers[column], receiver);
            if (!readers[column]->ended())
                waiting.add(readers[column]->timestamp(), column);
        }
    }
    rows.flush();
}

// Why a run directory could not be made, as far as the file system shows it.
std::string whyNotMade(const QFileInfo& run)
{
    if (run.exists())
        return "it exists already; a run whose logs were not merged leaves it";
    const QFileInfo parent(run.absolutePath());
    if (!parent.exists())
        return "its parent directory does not exist";
    if (!parent.isDir())
        return "its parent is not a directory";
    if (!parent.isWritable())
        return "its parent directory is not writable";
    return "the file system refused it";
}

void removeRunDirectory(const std::string& logDirectory, Readers& readers)
{
    QDir directory(QString::fromStdString(logDirectory));
    for (auto& reader : readers) {
        reader->close();
        directory.remove(QString::fromStdString(reader->path()));
    }
    directory.remove(headerName);
    directory.remove(tableDumpName);
    directory.rmdir(directory.absolutePath());
}
}

TransitionLogs::TransitionLogs(SystemTransitioner* systemTransitioner)
    : m_systemTransitioner(systemTransitioner)
{
}

std::string TransitionLogs::fileFailure(const std::string& what, const std::string& path, const std::string& reason)
{
    return what + ": " + QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString() + " (" + reason + ")";
}

std::string TransitionLogs::writeFailure(const std::string& path, int error)
{
    return fileFailure("Could not write log file", path, errorText(error));
}

std::string TransitionLogs::runDirectoryFor(const std::string& logFilePath)
{
    QFileInfo info(QString::fromStdString(logFilePath));
    QString name = info.completeBaseName();
    // Without an extension the base name is the file's own name; keep the two apart.
    if (info.suffix().isEmpty())
        name = info.fileName() + ".run";
    return info.dir().filePath(name).toStdString();
}

bool TransitionLogs::isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

void TransitionLogs::consolidate(const std::string& directory, const std::string& logFile,
                                 const ProgressReceiver& receiver)
{
    // Every path inside is absolute: QDir resolves a relative name against its own directory,
    // which would name a relative run directory twice when its files are removed.
    const std::string logDirectory = QDir(QString::fromStdString(directory)).absolutePath().toStdString();
    // The run directory is read before the user's log file is touched: a directory that
    // cannot be merged leaves that file as it was.
    // Only regular files are opened: a pipe in their place could wait for a writer.
    const std::string headerPath = pathIn(logDirectory, headerName);
    std::ifstream header;
    if (InputFile::isReadableRegularFile(headerPath))
        header.open(headerPath, std::ios::binary);
    if (!header.is_open())
        throw TransitionLogsException("Could not open log header. No logs to consolidate.");
    const std::string dumpPath = pathIn(logDirectory, tableDumpName);
    std::ifstream dump;
    if (InputFile::isReadableRegularFile(dumpPath))
        dump.open(dumpPath, std::ios::binary);
    if (!dump.is_open())
        throw TransitionLogsException("Could not open PState Table from log.");
    Readers readers = openReaders(logDirectory, header);
    if (readers.empty())
        throw TransitionLogsException("No logs to consolidate");
    std::string startTime;
    readHeaderLine(header, startTime);
    header.close();

    LogWriter out(logFile);
    if (!out.isOpen())
        throw TransitionLogsException(fileFailure("Could not create log file", logFile, out.reason()));
    copyTableDump(dump, out);
    dump.close();
    writeColumnHeaders(readers, startTime, out);
    mergeRows(readers, out, receiver);
    if (!out.commit())
        throw TransitionLogsException(fileFailure("Could not write log file", logFile, out.reason()));

    uint64_t damaged = 0;
    for (const auto& reader : readers)
        damaged += reader->damagedRows();
    if (damaged > 0)
        throw TransitionLogsException(std::to_string(damaged) + " damaged rows were left out of " + logFile
                                      + "; the logs are kept in " + logDirectory);
    removeRunDirectory(logDirectory, readers);
    if (receiver)
        receiver(100);
}

bool TransitionLogs::createLogDirectory(const std::string& logFilePath, std::string& logDirectory)
{
    QString runPath = QString::fromStdString(runDirectoryFor(logFilePath));
    QFileInfo run(runPath);
    if (!QDir().mkdir(runPath))
        throw TransitionLogsException("Could not create temporary directory: "
                                      + run.absoluteFilePath().toStdString() + " (" + whyNotMade(run) + ")");
    QDir directory(run.absoluteFilePath());
    // A failed start removes what it made, so that the next logged run can start.
    try {
        writeRunDirectory(directory);
    } catch (...) {
        directory.removeRecursively();
        throw;
    }
    logDirectory = directory.absolutePath().toStdString();
    return true;
}

void TransitionLogs::writeRunDirectory(const QDir& directory)
{
    try {
        m_systemTransitioner->dumpPStateTables(directory.filePath(tableDumpName).toStdString());
    } catch (const SystemTransitionerException& e) {
        throw TransitionLogsException(e.what());
    }
    std::ofstream header(directory.filePath(headerName).toStdString(), std::ios::binary | std::ios::trunc);
    if (!header.is_open())
        throw TransitionLogsException("Could not create log header");
    for (CoreTransitioner* core : m_systemTransitioner->coreTransitioners()) {
        std::string name = std::to_string(logApicId(*core)) + ".csv";
        core->thread().setLogging(true);
        core->thread().setLogPath(directory.absoluteFilePath(QString::fromStdString(name)).toStdString());
        header << name << '\n';
    }
    header << '\n' << QDateTime::currentDateTime().toString(Qt::TextDate).toStdString() << '\n';
    header.close();
    if (header.fail())
        throw TransitionLogsException("Could not create log header");
}

// A core's log is named after the first CPU of the first P-state of its table.
int TransitionLogs::logApicId(const CoreTransitioner& core)
{
    const CorePStateTable* table = core.pstateTable();
    if (!table || table->pstates.empty() || table->pstates.front()->cpus().empty())
        return 0;
    return table->pstates.front()->cpus().front()->apicId;
}

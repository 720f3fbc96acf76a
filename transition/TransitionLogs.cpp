#include "transition/TransitionLogs.h"

#include "app/InputFile.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/FileReplacement.h"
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

#include <charconv>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>


namespace {
const char* const tableDumpName = "pstateTables.csv";
const char* const headerName = "header.txt";
const std::size_t outputBufferSize = 1 << 20;
const std::size_t smallCopy = 16;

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

// The text of an errno value; strerror's buffer is shared by all threads.
std::string errorText(int error)
{
    char text[256];
    return ::strerror_r(error, text, sizeof text);
}

// Why the log could not be opened or written, as the log's messages say it.
std::string reasonOf(const FileReplacement& out)
{
    return out.nobodyReads() ? "nobody reads the pipe" : out.failure();
}

void copyTableDump(std::ifstream& dump, FileReplacement& out)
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

// The lines of header.txt after the start time: what the run said of itself (the processors it
// left out), up to an empty line. A header without them is one of a run that left none out.
std::vector<std::string> readNotes(std::ifstream& header)
{
    std::vector<std::string> notes;
    std::string line;
    while (readHeaderLine(header, line) && !line.empty())
        notes.push_back(line);
    return notes;
}

void writeColumnHeaders(const Readers& readers, const std::string& startTime, const std::vector<std::string>& notes,
                        FileReplacement& out)
{
    std::ostringstream text;
    text << "Run started: " << startTime << '\n';
    for (const std::string& note : notes)
        text << note << '\n';
    text << "\n  APICID:";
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
    explicit RowBuffer(FileReplacement& out) : m_out(out), m_data(new char[outputBufferSize]) {}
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
    FileReplacement& m_out;
    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0;
};

// One output row per timestamp and pass: every core whose waiting row carries the smallest
// timestamp fills its column block, all others leave it empty. Only the logs that gave a row
// read their next one, after the row is out.
void mergeRows(Readers& readers, FileReplacement& out, const TransitionLogs::ProgressReceiver& receiver)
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
        return "it exists already; a run whose logs were not merged leaves it: Tools > Reconsolidate Logs... "
               "merges them and removes it";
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
    const std::vector<std::string> notes = readNotes(header);
    header.close();

    FileReplacement out(logFile, FileReplacement::Beside::Merge);
    if (!out.isOpen())
        throw TransitionLogsException(fileFailure("Could not create log file", logFile, reasonOf(out)));
    copyTableDump(dump, out);
    dump.close();
    writeColumnHeaders(readers, startTime, notes, out);
    mergeRows(readers, out, receiver);
    if (!out.commit())
        throw TransitionLogsException(fileFailure("Could not write log file", logFile, reasonOf(out)));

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
    // Synced and checked like every file the program writes: a run whose header did not reach
    // the disk could not be merged later.
    const std::string headerPath = directory.absoluteFilePath(headerName).toStdString();
    FileReplacement header(headerPath);
    if (!header.isOpen())
        throw TransitionLogsException(fileFailure("Could not create log header", headerPath, header.failure()));
    std::string names;
    for (CoreTransitioner* core : m_systemTransitioner->coreTransitioners()) {
        std::string name = std::to_string(logApicId(*core)) + ".csv";
        core->thread().setLogging(true);
        core->thread().setLogPath(directory.absoluteFilePath(QString::fromStdString(name)).toStdString());
        names += name + '\n';
    }
    header.write(names + '\n' + QDateTime::currentDateTime().toString(Qt::TextDate).toStdString() + '\n'
                 + leftOutNote());
    if (!header.commit())
        throw TransitionLogsException(fileFailure("Could not create log header", headerPath, header.failure()));
}

// The processors the topology could not identify, and those outside the process's affinity
// mask, have no core and no log; the header says so after the start time, and the merged log
// after its start line. They have no APIC ID, the log's numbering elsewhere: the line says
// which numbering it uses. The P-states the run goes without follow, by APIC ID.
std::string TransitionLogs::leftOutNote() const
{
    const SystemAccessor* accessor = m_systemTransitioner->accessor();
    const CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    if (!topology)
        return std::string();
    std::string note = leftOutLine(topology->unidentifiedProcessors(), "not identified: no answer to CPUID function 1")
                       + leftOutLine(topology->processorsOutsideAffinity(), "outside the process's affinity mask");
    for (const std::string& line : m_systemTransitioner->leftOutPStates().lines())
        note += "Left out: " + line + "\n";
    return note;
}

std::string TransitionLogs::leftOutLine(const std::vector<int>& processors, const std::string& why)
{
    if (processors.empty())
        return std::string();
    return "Left out: " + CPUTopology::processorNumbersText(processors) + " (the operating system's numbering; "
           + why + ")\n";
}

// A core's log is named after the first CPU of the first P-state of its table.
int TransitionLogs::logApicId(const CoreTransitioner& core)
{
    const CorePStateTable* table = core.pstateTable();
    if (!table || table->pstates.empty() || table->pstates.front()->cpus().empty())
        return 0;
    return table->pstates.front()->cpus().front()->apicId;
}

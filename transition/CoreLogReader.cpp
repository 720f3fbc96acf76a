#include "transition/CoreLogReader.h"

#include "transition/TransitionLogsException.h"

#include "app/InputFile.h"

#include <QFileInfo>
#include <QString>

#include <charconv>
#include <cstring>
#include <limits>

namespace {
const std::size_t readBufferSize = 1 << 16;
// More digits than any time below one day has; a longer run is left to the careful parse.
const std::ptrdiff_t maxTimestampDigits = 18;

// Unsigned decimal digits only.
bool parseTimestamp(const char* begin, const char* end, uint64_t& value)
{
    auto parsed = std::from_chars(begin, end, value);
    return begin != end && parsed.ec == std::errc() && parsed.ptr == end;
}

std::string_view field(const char* begin, const char* end)
{
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// A per-core log is a regular file, or a pipe that a process writes to; a pipe without a
// writer, a directory or a device is refused at once rather than waited on or read forever.
std::unique_ptr<InputFile> openLog(const std::string& path)
{
    std::unique_ptr<InputFile> file(new InputFile(path));
    if (!file->isRegular() && !file->isPipe())
        return nullptr;
    return file;
}
}

CoreLogReader::CoreLogReader(const std::string& path)
    : m_path(path),
      m_file(openLog(path)),
      m_buffer(new char[readBufferSize]),
      m_capacity(readBufferSize)
{
    if (!m_file)
        throw TransitionLogsException("Could not open core log file: " + path);

    QFileInfo info(QString::fromStdString(path));
    m_apicId = info.baseName().toStdString();
    m_size = static_cast<uint64_t>(info.size());

    // A crash before the header reached the disk leaves NUL bytes where it should be.
    const char* header = nullptr;
    std::size_t length = 0;
    bool damaged = false;
    if (readLine(header, length, damaged) && damaged)
        ++m_damagedRows;
}

CoreLogReader::~CoreLogReader()
{
    close();
}

// Moves what is left to the front and reads more. What is left is never more than one
// line of at most maxLineLength, so there is always room.
bool CoreLogReader::fill()
{
    if (m_atEnd || !m_file)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const long got = m_file->read(m_buffer.get() + m_end, m_capacity - m_end);
    // A read that failed, or a pipe's wait that a termination signal ended, is not the end of
    // the log: the merge fails and keeps the run directory.
    if (got < 0)
        throw TransitionLogsException("Could not read core log file: " + m_path + ": " + m_file->errorText());
    if (got == 0)
        m_atEnd = true;
    m_end += static_cast<std::size_t>(got);
    return got > 0;
}

// A line counts only when it ends with a line end; a cut-off last line is the end of the log
// (a row cut by a kill). The line stays valid until the next read. A line longer than
// maxLineLength is passed over up to its end without being kept, and reported as damaged; so
// is a last one without a line end that is that long or holds a NUL byte: no cut row looks
// so, but a crash leaves NUL bytes where the data never reached the disk.
bool CoreLogReader::readLine(const char*& line, std::size_t& length, bool& damaged)
{
    damaged = false;
    std::size_t searched = m_begin;
    while (true) {
        const void* found = std::memchr(m_buffer.get() + searched, '\n', m_end - searched);
        if (found) {
            const char* begin = m_buffer.get() + m_begin;
            const char* newline = static_cast<const char*>(found);
            length = static_cast<std::size_t>(newline - begin);
            m_begin += length + 1;
            m_position += length + 1;
            if (length > 0 && begin[length - 1] == '\r')
                --length;
            if (length > maxLineLength)
                damaged = true;
            line = begin;
            return true;
        }
        if (m_end - m_begin > maxLineLength) {
            damaged = true;
            m_position += m_end - m_begin;
            m_begin = m_end;
        }
        searched = m_end - m_begin; // after fill() the unread part starts at 0
        if (!fill()) {
            if (std::memchr(m_buffer.get() + m_begin, '\0', m_end - m_begin))
                damaged = true;
            if (!damaged)
                return false;
            m_position += m_end - m_begin;
            m_begin = m_end;
            line = m_buffer.get() + m_begin;
            length = 0;
            return true;
        }
    }
}

void CoreLogReader::read()
{
    m_needsRead = false;
    if (!m_ended && readWholeRow())
        return;
    const char* line = nullptr;
    std::size_t length = 0;
    bool damaged = false;
    while (!m_ended) {
        if (!readLine(line, length, damaged)) {
            m_ended = true;
            return;
        }
        if (!damaged && parseRow(line, length))
            return;
        ++m_damagedRows;
    }
}

// The common row, whole in the buffer and sound, in one pass: the time's digits are summed
// and the commas and the line end found as the bytes go by. Anything else (a row cut by the
// buffer's end, a damaged or overlong row, a time of many digits) is left for readLine and
// parseRow, which take it from the same place.
bool CoreLogReader::readWholeRow()
{
    const char* const begin = m_buffer.get() + m_begin;
    const char* const limit = m_buffer.get() + m_end;
    const char* p = begin;
    uint64_t stamp = 0;
    while (p < limit && static_cast<unsigned char>(*p - '0') < 10 && p - begin < maxTimestampDigits)
        stamp = stamp * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == begin || p == limit || *p != ',')
        return false;
    const char* const first = p;
    int separators = 1;
    for (++p; p < limit && *p != '\n'; ++p)
        separators += *p == ',';
    if (p == limit || separators != 3)
        return false;
    const char* end = p[-1] == '\r' ? p - 1 : p;
    if (static_cast<std::size_t>(end - begin) > maxLineLength)
        return false;
    if (!accept(stamp, first, end))
        return false;
    const std::size_t consumed = static_cast<std::size_t>(p - begin) + 1;
    m_begin += consumed;
    m_position += consumed;
    return true;
}

// False for a damaged row, which leaves the reader as it was.
bool CoreLogReader::parseRow(const char* line, std::size_t length)
{
    const char* end = line + length;
    const char* first = static_cast<const char*>(std::memchr(line, ',', length));
    const char* second = first ? static_cast<const char*>(std::memchr(first + 1, ',', static_cast<std::size_t>(end - first - 1))) : nullptr;
    const char* third = second ? static_cast<const char*>(std::memchr(second + 1, ',', static_cast<std::size_t>(end - second - 1))) : nullptr;
    // A fifth field would shift the columns of the cores after this one.
    if (!third || std::memchr(third + 1, ',', static_cast<std::size_t>(end - third - 1)))
        return false;
    uint64_t stamp = 0;
    if (!parseTimestamp(line, first, stamp))
        return false;
    return accept(stamp, first, end);
}

// Takes a row of four fields whose time and first separator are known; false, leaving the
// reader as it was, when the time is damaged.
bool CoreLogReader::accept(uint64_t stamp, const char* first, const char* end)
{
    if (stamp >= millisecondsPerDay)
        return false;
    // The thread's clock wraps every day; the days a row lies behind the previous one are
    // added in one step, and a time past the largest count is damaged.
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    if (stamp > largest - m_dayOffset)
        return false;
    uint64_t value = stamp + m_dayOffset;
    if (value < m_timestamp) {
        const uint64_t days = (m_timestamp - value + millisecondsPerDay - 1) / millisecondsPerDay;
        if (days > (largest - value) / millisecondsPerDay)
            return false;
        value += days * millisecondsPerDay;
        m_dayOffset += days * millisecondsPerDay;
    }
    m_timestamp = value;
    m_columns = field(first, end);
    return true;
}

void CoreLogReader::close()
{
    m_file.reset();
}

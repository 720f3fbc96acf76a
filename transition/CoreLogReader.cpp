#include "transition/CoreLogReader.h"

#include "transition/TransitionLogsException.h"

#include <QFileInfo>
#include <QString>

#include <charconv>
#include <cstring>

namespace {
const std::size_t readBufferSize = 1 << 16;

// Unsigned decimal digits only; anything else reads as 0, as a damaged row should not stop a merge.
uint64_t parseTimestamp(const char* begin, const char* end)
{
    uint64_t value = 0;
    auto parsed = std::from_chars(begin, end, value);
    if (begin == end || parsed.ec != std::errc() || parsed.ptr != end)
        return 0;
    return value;
}

std::string_view field(const char* begin, const char* end)
{
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}
}

CoreLogReader::CoreLogReader(const std::string& path)
    : m_path(path),
      m_file(std::fopen(path.c_str(), "rb")),
      m_buffer(new char[readBufferSize]),
      m_capacity(readBufferSize)
{
    if (!m_file)
        throw TransitionLogsException("Could not open core log file: " + path);
    std::setvbuf(m_file, nullptr, _IONBF, 0); // the reader buffers itself

    QFileInfo info(QString::fromStdString(path));
    m_apicId = info.baseName().toStdString();
    m_size = static_cast<uint64_t>(info.size());

    const char* header = nullptr;
    std::size_t length = 0;
    readLine(header, length);
}

CoreLogReader::~CoreLogReader()
{
    close();
}

// Moves what is left to the front and reads more; a line longer than the buffer doubles it.
bool CoreLogReader::fill()
{
    if (m_atEnd || !m_file)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_capacity) {
        std::unique_ptr<char[]> larger(new char[m_capacity * 2]);
        std::memcpy(larger.get(), m_buffer.get(), m_end);
        m_buffer.swap(larger);
        m_capacity *= 2;
    }
    const std::size_t got = std::fread(m_buffer.get() + m_end, 1, m_capacity - m_end, m_file);
    if (got == 0)
        m_atEnd = true;
    m_end += got;
    return got > 0;
}

// A line counts only when it ends with a line end; a cut-off last line is the end of the log.
// The line stays valid until the next read.
bool CoreLogReader::readLine(const char*& line, std::size_t& length)
{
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
            line = begin;
            return true;
        }
        searched = m_end - m_begin; // after fill() the unread part starts at 0
        if (!fill())
            return false;
    }
}

void CoreLogReader::read()
{
    m_needsRead = false;
    const char* line = nullptr;
    std::size_t length = 0;
    if (m_ended || !readLine(line, length)) {
        m_ended = true;
        return;
    }
    parseRow(line, length);
}

void CoreLogReader::parseRow(const char* line, std::size_t length)
{
    const char* end = line + length;
    const char* first = static_cast<const char*>(std::memchr(line, ',', length));
    const char* second = first ? static_cast<const char*>(std::memchr(first + 1, ',', static_cast<std::size_t>(end - first - 1))) : nullptr;
    const char* third = second ? static_cast<const char*>(std::memchr(second + 1, ',', static_cast<std::size_t>(end - second - 1))) : nullptr;

    const char* stampEnd = first ? first : end;
    m_target = first ? field(first + 1, second ? second : end) : std::string_view();
    m_result = second ? field(second + 1, third ? third : end) : std::string_view();
    m_success = third ? field(third + 1, end) : std::string_view();

    // The thread's clock wraps every day; keep the log ordered across any number of wraps.
    uint64_t value = parseTimestamp(line, stampEnd) + m_dayOffset;
    while (value < m_timestamp) {
        value += millisecondsPerDay;
        m_dayOffset += millisecondsPerDay;
    }
    m_timestamp = value;
}

void CoreLogReader::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

#include "transition/CoreLogReader.h"

#include "transition/TransitionLogsException.h"

#include <QFileInfo>
#include <QString>

#include <charconv>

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
}

CoreLogReader::CoreLogReader(const std::string& path)
    : m_path(path),
      m_stream(new std::ifstream),
      m_buffer(new char[readBufferSize])
{
    m_stream->rdbuf()->pubsetbuf(m_buffer.get(), readBufferSize);
    m_stream->open(path, std::ios::in | std::ios::binary);
    if (!m_stream->is_open())
        throw TransitionLogsException("Could not open core log file: " + path);

    QFileInfo info(QString::fromStdString(path));
    m_apicId = info.baseName().toStdString();
    m_size = static_cast<uint64_t>(info.size());

    std::string header;
    readLine(header);
}

// A line counts only when it ends with a line end; a cut-off last line is the end of the log.
bool CoreLogReader::readLine(std::string& line)
{
    if (!std::getline(*m_stream, line) || m_stream->eof())
        return false;
    m_position += line.size() + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void CoreLogReader::read()
{
    m_needsRead = false;
    if (m_ended || !readLine(m_line)) {
        m_ended = true;
        return;
    }
    parseRow(m_line);
}

void CoreLogReader::parseRow(const std::string& line)
{
    std::size_t first = line.find(',');
    std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
    std::size_t third = second == std::string::npos ? second : line.find(',', second + 1);

    std::size_t stampEnd = first == std::string::npos ? line.size() : first;
    m_target.clear();
    m_result.clear();
    m_success.clear();
    if (first != std::string::npos)
        m_target.assign(line, first + 1, (second == std::string::npos ? line.size() : second) - first - 1);
    if (second != std::string::npos)
        m_result.assign(line, second + 1, (third == std::string::npos ? line.size() : third) - second - 1);
    if (third != std::string::npos)
        m_success.assign(line, third + 1, std::string::npos);

    // The thread's clock wraps every day; keep the log ordered across any number of wraps.
    uint64_t value = parseTimestamp(line.data(), line.data() + stampEnd) + m_dayOffset;
    while (value < m_timestamp) {
        value += millisecondsPerDay;
        m_dayOffset += millisecondsPerDay;
    }
    m_timestamp = value;
}

void CoreLogReader::close()
{
    if (m_stream->is_open())
        m_stream->close();
}

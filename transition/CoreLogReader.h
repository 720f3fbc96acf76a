#ifndef TRANSITION_CORELOGREADER_H
#define TRANSITION_CORELOGREADER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class InputFile;

// Reads one core's transition log row by row during a consolidation.
class CoreLogReader
{
public:
    static const uint64_t millisecondsPerDay = 86400000ULL;

    // Opens the log and drops its header row, which counts as damaged when it is no whole
    // line (see readLine); throws TransitionLogsException.
    explicit CoreLogReader(const std::string& path);
    ~CoreLogReader();
    CoreLogReader(const CoreLogReader&) = delete;
    CoreLogReader& operator=(const CoreLogReader&) = delete;

    // A row is never longer than this; a longer line is damaged.
    static const std::size_t maxLineLength = 4096;

    // Reads the next sound row, passing over and counting damaged ones; at the end of the
    // log ended() is true. The fields point into the reader's buffer and hold until its
    // next read.
    void read();
    // Rows passed over so far: other than four fields, a time that is not a decimal count
    // below one day, a line longer than maxLineLength, a last line without a line end that
    // is overlong or holds NUL bytes, or a time past the largest count.
    uint64_t damagedRows() const { return m_damagedRows; }

    bool ended() const { return m_ended; }
    bool needsRead() const { return m_needsRead; }
    void setNeedsRead(bool needsRead) { m_needsRead = needsRead; }
    bool drivesProgress() const { return m_drivesProgress; }
    void setDrivesProgress(bool drives) { m_drivesProgress = drives; }

    const std::string& path() const { return m_path; }
    const std::string& apicId() const { return m_apicId; }
    uint64_t timestamp() const { return m_timestamp; }
    // The row after its time as it stands: ",target,result,success", the fields with their
    // separators.
    std::string_view columns() const { return m_columns; }

    // Bytes consumed so far, including line ends.
    uint64_t position() const { return m_position; }
    uint64_t size() const { return m_size; }

    void close();

private:
    bool readLine(const char*& line, std::size_t& length, bool& damaged);
    bool fill();
    bool readWholeRow();
    bool parseRow(const char* line, std::size_t length);
    bool accept(uint64_t stamp, const char* first, const char* end);

    std::string m_path;
    std::unique_ptr<InputFile> m_file;
    // Rows are cut straight out of this buffer; [m_begin, m_end) is not yet consumed.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_needsRead = true;
    bool m_drivesProgress = false;
    bool m_ended = false;
    uint64_t m_timestamp = 0;
    uint64_t m_dayOffset = 0;
    uint64_t m_damagedRows = 0;
    std::string_view m_columns;
    std::string m_apicId;
    uint64_t m_position = 0;
    uint64_t m_size = 0;
};

#endif

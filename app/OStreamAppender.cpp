/*
 * Turns a log statement into one line of text and delivers it either through a wide stream or, for
 * the standard streams, as UTF-8 bytes on a file descriptor. The narrow overloads widen their
 * arguments and join the wide path, where append filters by threshold and looks up the level's
 * name, and write has line build the text before choosing the output. Calling write directly
 * therefore bypasses the threshold. The stream is held by reference, so it must outlive the
 * appender and its clones.
 */
#include "app/OStreamAppender.h"

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <unistd.h>

namespace {

const uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
const uint32_t LAST_CODE_POINT = 0x10FFFF;
// The limit is inclusive and covers Latin-1: 0xE9 passes unchanged, while 0x20AC becomes '#'.
const uint32_t ASCII_ONLY_LIMIT = 0xFF;

bool isSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// wchar_t holds one UTF-32 code point here; anything that is not a code point becomes U+FFFD.
std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        // The unsigned cast makes a negative wchar_t a huge number, so the single upper-bound test
        // below catches it too.
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > LAST_CODE_POINT || isSurrogate(c))
            c = REPLACEMENT_CHARACTER;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example, 0x20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The descriptor behind a standard wide stream, or -1 for any other stream.
int fileDescriptorOf(const std::wostream& stream)
{
    // Streams are matched by address, so a different stream object that shares a standard buffer
    // still takes the ordinary stream path.
    if (&stream == &std::wcerr || &stream == &std::wclog)
        return STDERR_FILENO;
    if (&stream == &std::wcout)
        return STDOUT_FILENO;
    return -1;
}

void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted call wrote nothing, so the loop retries from the same offset; a short
        // write advances done and sends the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a lost statement is all logging ever reports
        done += static_cast<size_t>(n);
    }
}

std::wstring widen(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    // Going through unsigned char keeps bytes from 0x80 up positive; where char is signed, 0xE9
    // would otherwise turn negative and come out of toUtf8 as U+FFFD.
    for (char c : text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

} // namespace

OStreamAppender::OStreamAppender(std::wostream& stream, const std::wstring& name, bool asciiOnly)
    : Appender(name), m_stream(stream), m_asciiOnly(asciiOnly), m_header(true)
{
}

OStreamAppender::OStreamAppender(const OStreamAppender& other)
    : Appender(other), m_stream(other.m_stream), m_asciiOnly(other.m_asciiOnly),
      m_header(other.m_header)
{
}

Appender* OStreamAppender::clone() const
{
    return new OStreamAppender(*this);
}

void OStreamAppender::open()
{
}

std::wstring OStreamAppender::line(const std::wstring& message, const std::wstring& levelName,
                                   const std::wstring& loggerName) const
{
    std::wstring text;
    if (m_header) {
        text += levelName;
        if (!loggerName.empty())
            text += L" (" + loggerName + L")";
        text += L": ";
    }
    // The replacement covers the message only; level and logger names in the header pass
    // unfiltered.
    if (m_asciiOnly) {
        for (wchar_t c : message)
            text += static_cast<uint32_t>(c) > ASCII_ONLY_LIMIT ? L'#' : c;
    } else {
        text += message;
    }
    return text;
}

void OStreamAppender::write(const std::wstring& message, const std::wstring& levelName,
                            const std::wstring& loggerName)
{
    const std::wstring text = line(message, levelName, loggerName);
    const int fd = fileDescriptorOf(m_stream);
    if (fd >= 0)
        writeAll(fd, toUtf8(text + L'\n'));
    else
        m_stream << text << std::endl;
}

void OStreamAppender::append(const std::wstring& message, int level, const std::wstring& loggerName)
{
    // A level equal to the threshold is still written.
    if (level < m_threshold)
        return;
    write(message, LogLevel::name(level), loggerName);
}

void OStreamAppender::write(const std::string& message, const std::string& levelName,
                            const std::string& loggerName)
{
    write(widen(message), widen(levelName), widen(loggerName));
}

void OStreamAppender::append(const std::string& message, int level, const std::string& loggerName)
{
    append(widen(message), level, widen(loggerName));
}

void OStreamAppender::setHeader(bool header)
{
    m_header = header;
}

/*
 * Opens a path without blocking and hands its bytes out through blocking-style reads. The
 * constructor settles whether the object is open: a failed open, fstat or pipe probe leaves the
 * descriptor at -1 and the reason in the error text. Later reads first return the byte the probe
 * took, then go to the descriptor, and wait in poll when it has nothing yet.
 */
#include "app/InputFile.h"

#include "app/TerminationSignals.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
const char* const NO_WRITER = "No process writes to the pipe";
const char* const TERMINATED = "Stopped by a termination signal";
}

InputFile::InputFile(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
      m_status(),
      m_hasPending(false),
      m_pending(0)
{
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    if (::fstat(m_fd, &m_status) != 0) {
        fail(std::strerror(errno));
        return;
    }
    if (S_ISFIFO(m_status.st_mode) && !probePipe())
        fail(m_error);
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::isRegular() const
{
    return m_fd >= 0 && S_ISREG(m_status.st_mode);
}

bool InputFile::isPipe() const
{
    return m_fd >= 0 && S_ISFIFO(m_status.st_mode);
}

std::int64_t InputFile::size() const
{
    return isRegular() ? static_cast<std::int64_t>(m_status.st_size) : 0;
}

// A pipe opened without waiting reads its end at once when nobody holds it open for writing;
// with a writer it has a byte to give or would wait for one.
bool InputFile::probePipe()
{
    for (;;) {
        const ssize_t got = ::read(m_fd, &m_pending, 1);
        if (got == 1) {
            m_hasPending = true;
            return true;
        }
        if (got == 0) {
            m_error = NO_WRITER;
            return false;
        }
        // A writer holds the pipe but has sent nothing yet, so the open succeeds with no byte
        // pending.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        if (errno != EINTR) {
            m_error = std::strerror(errno);
            return false;
        }
    }
}

long InputFile::read(char* data, std::size_t length)
{
    if (m_fd < 0)
        return -1;
    if (length == 0)
        return 0;
    // The probe's byte comes back alone, so a request for 65536 bytes returns 1 here; callers must
    // loop until 0 rather than take a short count as the end.
    if (m_hasPending) {
        m_hasPending = false;
        data[0] = m_pending;
        return 1;
    }
    for (;;) {
        const ssize_t got = ::read(m_fd, data, length);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = std::strerror(errno);
            return -1;
        }
        if (!waitForData())
            return -1;
    }
}

// Waits for the writer's data or end, or for a termination signal, whichever comes first.
bool InputFile::waitForData()
{
    if (TerminationSignals::received() != 0) {
        m_error = TERMINATED;
        return false;
    }
    pollfd waited[2] = {{m_fd, POLLIN, 0}, {TerminationSignals::wakeDescriptor(), POLLIN, 0}};
    // Without a wake descriptor only the file is polled.
    const nfds_t count = waited[1].fd >= 0 ? 2 : 1;
    if (::poll(waited, count, -1) < 0 && errno != EINTR) {
        m_error = std::strerror(errno);
        return false;
    }
    // Checked again because the signal itself may have ended the poll, by EINTR or through the
    // wake descriptor. Otherwise the caller simply retries its read, which returns here if there
    // is still no data.
    if (TerminationSignals::received() != 0) {
        m_error = TERMINATED;
        return false;
    }
    return true;
}

bool InputFile::isReadableRegularFile(const std::string& path)
{
    return InputFile(path).isRegular();
}

void InputFile::fail(const std::string& reason)
{
    m_error = reason;
    ::close(m_fd);
    // Marks the object closed, so the destructor does not close the descriptor twice.
    m_fd = -1;
}

#ifndef VANTREL_APP_INPUTFILE_H
#define VANTREL_APP_INPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

// A file the user named, opened for reading so that the program never waits in the open for
// another process: a named pipe that no process holds open for writing is refused at once, as
// an open that failed, and so is anything whose open would wait (a device that is not ready).
// A pipe with a writer, or a device, is read as its data comes; that wait ends, as a failed
// read, when a termination signal arrives (TerminationSignals).
class InputFile
{
public:
    explicit InputFile(const std::string& path);
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool isRegular() const;
    // A named or unnamed pipe; one that is open has a writer, or had one.
    bool isPipe() const;
    // The size of a regular file; 0 for anything else, whose size nothing tells beforehand.
    std::int64_t size() const;
    // Up to length bytes: the count read, 0 at the end, -1 when the read failed.
    long read(char* data, std::size_t length);
    // Why the open or the last read failed.
    const std::string& errorText() const { return m_error; }

    // True when the path names a regular file that opens for reading; never waits.
    static bool isReadableRegularFile(const std::string& path);

private:
    bool probePipe();
    bool waitForData();
    void fail(const std::string& reason);

    int m_fd;
    struct stat m_status;
    std::string m_error;
    // A byte the open read from a pipe to learn that it has a writer.
    bool m_hasPending;
    char m_pending;
};

#endif

#ifndef PLATFORM_FILEREPLACEMENT_H
#define PLATFORM_FILEREPLACEMENT_H

#include <cstddef>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// A file that the program writes in full before it takes the place of the earlier one: the
// new content goes to a file beside it, reaches the disk (fsync) and is then renamed over
// it, so that a disk that fills, a file-size limit or a crash leaves the earlier file whole.
// Links are followed (the link stays, the file it names is replaced) and the new file keeps
// the earlier one's mode and owner.
//
// Where a rename would change what the earlier file is to its user, it is written in place:
// a file with a second hard link, one in a directory the user cannot write, another user's
// file in a sticky directory, one whose owner the user cannot give the new file, a device or
// a pipe. Such a file, when regular, is opened without truncating and its new content staged
// (in memory; a large one in an unnamed file beside it or in the temporary directory, `$TMPDIR`
// or else /tmp, and in memory again where neither can take it); only at the commit, once the
// whole content has room (within the file-size limit, the disk reserved), are its bytes
// overwritten and its length set. A write that fails after that (an I/O error) cuts the file all the same, and
// failure() then says that the earlier file is lost. Devices and pipes are written directly
// (a pipe that nobody reads is refused rather than waited on; a reader that goes away fails
// the write instead of ending the program). A file that may not be written, or that its mode
// shows as read-only, is refused, whoever the user is.
//
// A file beside that a killed writer left is removed by the next write of the same file,
// once its process has gone.
class FileReplacement
{
public:
    // What the file beside is called: "<file>.save-<pid>-<n>" or "<file>.merge-<pid>-<n>".
    enum class Beside { Save, Merge };

    explicit FileReplacement(const std::string& path, Beside beside = Beside::Save);
    // A file that was not committed is dropped; the earlier one stays.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the file could not be opened; failure() says why.
    bool isOpen() const { return m_fd >= 0; }
    // Buffered; the first failure is remembered and the writes after it do nothing.
    void write(const char* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // True when every byte reached the disk and the file took its place; otherwise the
    // earlier file stays as it was (a device or a pipe excepted, and a file written in place
    // whose failure() says it was lost) and failure() says why.
    bool commit();
    // Why the open, a write or the replacement failed, as the system says it ("File too
    // large", "No space left on device", "Permission denied"); for a file written in place
    // that was cut, followed by "; the earlier file is lost".
    const std::string& failure() const { return m_failure; }
    // The commit failed after it began to overwrite a file written in place.
    bool lostEarlier() const { return m_failed && m_earlierChanged; }
    // The file is a pipe that nobody reads, which was refused rather than waited for.
    bool nobodyReads() const { return m_nobodyReads; }

private:
    class BrokenPipeHeld;

    bool openBeside(const struct stat* earlier, Beside beside);
    void openInPlace(int flags, const struct stat& earlier);
    void flush();
    void writeOut(const char* data, std::size_t size);
    void stage(const char* data, std::size_t size);
    bool moveStagedToMemory();
    bool keepInMemory(const char* data, std::size_t size);
    int copyIn(off_t from, off_t to);
    int reserve(off_t size, off_t earlierSize);
    void copyStagedIn();
    void fail(int error);
    void discard();

    std::string m_target;
    std::string m_written;
    std::string m_failure;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::unique_ptr<BrokenPipeHeld> m_brokenPipeHeld;
    int m_fd = -1;
    // The unnamed file that holds the staged content beyond the buffer, or the memory that
    // holds it where no such file could take it, and its size.
    int m_staging = -1;
    std::string m_memory;
    bool m_stagedInMemory = false;
    off_t m_stagedSize = 0;
    bool m_beside = false;
    bool m_regular = false;
    // A regular file written in place: its new content waits until the commit.
    bool m_stages = false;
    bool m_earlierChanged = false;
    bool m_failed = false;
    bool m_nobodyReads = false;
};

#endif

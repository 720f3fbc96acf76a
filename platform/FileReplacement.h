#ifndef PLATFORM_FILEREPLACEMENT_H
#define PLATFORM_FILEREPLACEMENT_H

#include <cstddef>
#include <memory>
#include <string>

#include <sys/stat.h>

// A file that the program writes in full before it takes the place of the earlier one: the
// new content goes to a file beside it, reaches the disk (fsync) and is then renamed over
// it, so that a disk that fills, a file-size limit or a crash leaves the earlier file whole.
// Links are followed (the link stays, the file it names is replaced) and the new file keeps
// the earlier one's mode and owner.
//
// Where a rename would change what the earlier file is to its user, it is written in place,
// as a plain write would: a file with a second hard link, one in a directory the user cannot
// write, another user's file in a sticky directory, one whose owner the user cannot give the
// new file, a device or a pipe (a pipe that nobody reads is refused rather than waited on; a
// reader that goes away fails the write instead of ending the program). A file that may not
// be written, or that its mode shows as read-only, is refused, whoever the user is.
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
    // earlier file stays as it was (a file written in place excepted) and failure() says why.
    bool commit();
    // Why the open, a write or the replacement failed, as the system says it ("File too
    // large", "No space left on device", "Permission denied").
    const std::string& failure() const { return m_failure; }
    // The file is a pipe that nobody reads, which was refused rather than waited for.
    bool nobodyReads() const { return m_nobodyReads; }

private:
    class BrokenPipeHeld;

    bool openBeside(const struct stat* earlier, Beside beside);
    void openInPlace(int flags, const struct stat& earlier);
    void flush();
    void writeOut(const char* data, std::size_t size);
    void fail(int error);
    void discard();

    std::string m_target;
    std::string m_written;
    std::string m_failure;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::unique_ptr<BrokenPipeHeld> m_brokenPipeHeld;
    int m_fd = -1;
    bool m_beside = false;
    bool m_regular = false;
    bool m_failed = false;
    bool m_nobodyReads = false;
};

#endif

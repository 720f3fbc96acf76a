#ifndef PLATFORM_PRIVATEDIRECTORY_H
#define PLATFORM_PRIVATEDIRECTORY_H

#include <string>

// A directory of the program's own state (the power-scheme store and its record, the lock
// files): on a home that has never seen the program it is missing, and so may be its parents.
// Every directory made here is private to the user (mode 0700), as the base-directory rules
// ask of state directories; one that exists already stays as it is.
class PrivateDirectory
{
public:
    // Makes the directory and every missing parent; exists() is false when one could not be
    // made, and then failure() says why, as the system says it ("Permission denied").
    explicit PrivateDirectory(const std::string& path);

    bool exists() const { return m_failure.empty(); }
    const std::string& failure() const { return m_failure; }

    // The directory a file's own state lives in: everything before its last '/'.
    static std::string of(const std::string& file);

    // Opens the directory for the state's files (openat): -1, and failure() saying why, when
    // it could not be made, is a link, is not the user's, or others may write in it (a group
    // that other users have included). A directory its group may write is the user's alone
    // while nobody else has the group: the user's own group, as a umask of 002 leaves it.
    int open();
    // Why an open with O_NOFOLLOW failed: as the system says it, but a link it refused is
    // called what it is (the system says ELOOP, or ENOTDIR where a directory was asked for).
    static std::string openFailure(const std::string& path, int code);

private:
    bool make(const std::string& directory);

    std::string m_path;
    std::string m_failure;
};

#endif

#include "platform/PrivateDirectory.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {
constexpr mode_t PRIVATE_DIRECTORY = 0700;

}

PrivateDirectory::PrivateDirectory(const std::string& path)
{
    // Each parent in turn, from the top: mkdir makes one level only.
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (!make(path.substr(0, slash)))
            return;
    make(path);
}

std::string PrivateDirectory::of(const std::string& file)
{
    const std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Whatever exists by that name already is left to the file's own open to judge.
bool PrivateDirectory::make(const std::string& directory)
{
    if (directory.empty() || ::mkdir(directory.c_str(), PRIVATE_DIRECTORY) == 0 || errno == EEXIST)
        return true;
    m_failure = systemErrorText(errno);
    return false;
}

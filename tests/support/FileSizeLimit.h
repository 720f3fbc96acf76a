#ifndef VANTREL_TESTS_SUPPORT_FILESIZELIMIT_H
#define VANTREL_TESTS_SUPPORT_FILESIZELIMIT_H

#include <csignal>

#include <sys/resource.h>

// A disk that fills, as this process sees it: while the limit is held, files cannot grow past
// it and writes beyond it fail with EFBIG (SIGXFSZ is ignored meanwhile). Both are put back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

#endif

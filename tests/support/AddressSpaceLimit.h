#ifndef VANTREL_TESTS_SUPPORT_ADDRESSSPACELIMIT_H
#define VANTREL_TESTS_SUPPORT_ADDRESSSPACELIMIT_H

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

// AddressSanitizer and ThreadSanitizer map terabytes of shadow memory up front: under them no
// limit of the address space can hold, and none is set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_TESTS_SANITIZED 1
#endif
#endif

// A test that feeds counts a regression could take for real (4294967295 NB P-states, say) holds
// one, so that such a regression runs out of address space (std::bad_alloc, a failed map) and
// fails the test instead of taking the machine's memory: while it is held, this process may map
// `room` bytes beyond what it maps now. The earlier limit is put back.
class AddressSpaceLimit
{
public:
    // Room enough for a window, its threads and their allocator arenas, and small enough that
    // the tests ctest runs at once, each holding it, stay far below the machine's memory.
    static constexpr rlim_t ROOM = rlim_t(768) << 20;

    explicit AddressSpaceLimit(rlim_t room = ROOM)
    {
        if (!applies() || getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        rlimit limited = m_saved;
        limited.rlim_cur = mappedNow() + room;
        if (m_saved.rlim_cur != RLIM_INFINITY && limited.rlim_cur > m_saved.rlim_cur)
            return;
        m_set = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    // Whether a limit can be set in this build.
    static bool applies()
    {
#ifdef VANTREL_TESTS_SANITIZED
        return false;
#else
        return true;
#endif
    }

    // For a child between fork and exec (async-signal-safe): the program it becomes may map at
    // most `bytes` in all.
    static void limitChild(rlim_t bytes)
    {
        rlimit limited{bytes, bytes};
        setrlimit(RLIMIT_AS, &limited);
    }

private:
    // The bytes this process maps now (the first field of /proc/self/statm, in pages).
    static rlim_t mappedNow()
    {
        unsigned long long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%llu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    }

    rlimit m_saved{};
    bool m_set = false;
};

#endif

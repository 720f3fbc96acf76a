#ifndef VANTREL_PLATFORM_SIM_FAIRMUTEX_H
#define VANTREL_PLATFORM_SIM_FAIRMUTEX_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace sim {

// A recursive lock served first come, first served. A worker that releases a CPU and takes it
// again a microsecond later would always beat a woken waiter to a plain mutex, so a window
// reading that CPU would wait until the worker happened to be descheduled between two
// accesses. Here the waiter is next: it waits for the access in progress, no longer.
class FairMutex
{
public:
    FairMutex() = default;
    FairMutex(const FairMutex&) = delete;
    FairMutex& operator=(const FairMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    void sleepUntilServed(uint32_t ticket);

    std::atomic<uint32_t> m_next{0};
    std::atomic<uint32_t> m_serving{0};
    std::atomic<int> m_sleepers{0};
    std::atomic<std::thread::id> m_owner{std::thread::id()};
    int m_depth = 0; // the owner's alone
};

} // namespace sim

#endif

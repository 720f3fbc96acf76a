#include "platform/sim/FairMutex.h"

#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sim {

namespace {

// Long enough to cover one access by a thread that is running, short enough not to take a
// host core from the thread we wait for when the host has more busy threads than cores.
constexpr int SPINS = 64;

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the counter itself");

long futex(std::atomic<uint32_t>& word, int operation, uint32_t value)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

void FairMutex::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    const uint32_t ticket = m_next.fetch_add(1, std::memory_order_relaxed);
    for (int spin = 0; m_serving.load(std::memory_order_acquire) != ticket; ++spin) {
        if (spin < SPINS)
            relax();
        else
            sleepUntilServed(ticket);
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
}

// Free when the next ticket is the one being served: taking that ticket takes the lock.
bool FairMutex::try_lock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return true;
    }
    uint32_t ticket = m_serving.load(std::memory_order_acquire);
    if (!m_next.compare_exchange_strong(ticket, ticket + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return true;
}

void FairMutex::unlock()
{
    if (--m_depth > 0)
        return;
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_serving.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst) > 0)
        futex(m_serving, FUTEX_WAKE_PRIVATE, INT_MAX);
}

// The sleeper count is raised before the counter is looked at again, and unlock raises the
// counter before it looks at the count: one of the two always sees the other.
void FairMutex::sleepUntilServed(uint32_t ticket)
{
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    const uint32_t serving = m_serving.load(std::memory_order_seq_cst);
    if (serving != ticket)
        futex(m_serving, FUTEX_WAIT_PRIVATE, serving);
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace sim

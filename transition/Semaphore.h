#ifndef VANTREL_TRANSITION_SEMAPHORE_H
#define VANTREL_TRANSITION_SEMAPHORE_H

#include <condition_variable>
#include <mutex>

// A counting semaphore on standard-library primitives (the token rings of the sequential
// and all-combinations synchronizers).
class Semaphore
{
public:
    explicit Semaphore(int resources = 0);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void acquire();
    void release();
    int available() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_resources;
};

#endif

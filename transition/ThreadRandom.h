#ifndef VANTREL_TRANSITION_THREADRANDOM_H
#define VANTREL_TRANSITION_THREADRANDOM_H

#include <cstdint>

// The pseudo-random generator of the calling thread. Each worker thread has its own
// (thread_local), so threads never share generator state.
class ThreadRandom
{
public:
    static void seed(uint32_t seed);
    // A value in [0, RAND_MAX], as rand() would give.
    static int next();
};

#endif

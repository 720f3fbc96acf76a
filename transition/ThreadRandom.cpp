#include "transition/ThreadRandom.h"

#include <cstdlib>
#include <random>

namespace {
// Unseeded threads start from the generator's default seed, as rand() would.
thread_local std::minstd_rand t_generator;
}

void ThreadRandom::seed(uint32_t seed)
{
    t_generator.seed(seed);
}

int ThreadRandom::next()
{
    return static_cast<int>(t_generator() % (static_cast<uint32_t>(RAND_MAX) + 1u));
}

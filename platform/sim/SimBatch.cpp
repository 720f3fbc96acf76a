#include "platform/sim/SimBatch.h"

#include "platform/sim/Machine.h"

namespace sim {

// Placeholder until the batch protocol is served: every batch fails.
bool executeBatch(Machine& machine, int callingCpu, unsigned char* buffer, unsigned long size)
{
    (void)machine;
    (void)callingCpu;
    (void)buffer;
    (void)size;
    return false;
}

} // namespace sim

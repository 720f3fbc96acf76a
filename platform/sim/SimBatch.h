#ifndef PLATFORM_SIM_SIMBATCH_H
#define PLATFORM_SIM_SIMBATCH_H

namespace sim {

class Machine;

// Executes the batch request (0xFFF028C0) on the caller's buffer, which is both input and
// output of `size` bytes: header, descriptors and the records they point at. Runs on the
// calling thread; `callingCpu` is the CPU that runs it when the request arrives. Embedded
// records are executed through Machine::driverRequest, affinity records through
// Machine::setThreadMask. Returns whether the request as a whole succeeded.
bool executeBatch(Machine& machine, int callingCpu, unsigned char* buffer, unsigned long size);

} // namespace sim

#endif

#ifndef PLATFORM_SIM_ACPITABLEBUILDER_H
#define PLATFORM_SIM_ACPITABLEBUILDER_H

#include <QString>

namespace sim {

class Machine;
struct Profile;

// Fills the machine's physical memory with the firmware tables of the profile (root pointer,
// RSDT/XSDT, FACP/FACS/DSDT, SSDTs with _PSS/XPSS, MCFG), generated from the profile or
// loaded from the binary table files it names (relative to Profile::directory). Called once
// while the machine is built, before the family model is attached; use Machine::pokeMemory.
// Returns false with *error set when the profile's tables cannot be built (the machine is then
// not created).
bool buildAcpiTables(Machine& machine, const Profile& profile, QString* error);

} // namespace sim

#endif

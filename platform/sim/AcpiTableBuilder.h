#ifndef PLATFORM_SIM_ACPITABLEBUILDER_H
#define PLATFORM_SIM_ACPITABLEBUILDER_H

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sim {

class Machine;
struct Profile;

// Fills the machine's physical memory with the firmware tables of the profile (root pointer,
// RSDT/XSDT, FACP/FACS/DSDT, SSDTs with _PSS/XPSS, MCFG), generated from the profile or
// loaded from the binary table files it names (relative to Profile::directory). Called once
// while the machine is built, before the family model is attached; use Machine::pokeMemory.
// Returns false with *error set when the profile's tables cannot be built (the machine is then
// not created). The "acpi" section of the profile is described in platform/sim/README.md.
bool buildAcpiTables(Machine& machine, const Profile& profile, QString* error);

// The root table the operating system hands out through GetSystemFirmwareTable('ACPI', id),
// for the Win32 layer: `tableId` is the signature read as a little-endian number ('XSDT' =
// 54445358h, 'RSDT' = 54445352h). True when this builder decides the answer: `table` then
// holds the table, or is empty when the machine's operating system has none (profile "acpi":
// "osTables": false, no tables, no XSDT). False for other ids and for machines this builder
// did not build; the caller then answers by other means.
bool acpiFirmwareTable(const Machine& machine, uint32_t tableId, QByteArray& table);

// Physical addresses where the builder placed things (tests check the walk against them).
struct AcpiLayout
{
    uint64_t rootPointer = 0; // 0: no root pointer in memory
    uint64_t rsdt = 0;
    uint64_t xsdt = 0;
    uint64_t facp = 0;
    uint64_t facs = 0;
    uint64_t dsdt = 0;
    uint64_t mcfg = 0;
};
bool acpiLayout(const Machine& machine, AcpiLayout& layout);

} // namespace sim

#endif

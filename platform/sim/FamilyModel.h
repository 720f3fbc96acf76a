#ifndef PLATFORM_SIM_FAMILYMODEL_H
#define PLATFORM_SIM_FAMILYMODEL_H

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

namespace sim {

class Machine;
struct Profile;

// What a behaviour hook did with an access.
enum class Hook
{
    Default, // not handled: the plain register file serves it
    Handled, // the hook produced the value (read) or applied the write
    Fail     // the access fails (as a processor faults on it)
};

// The behaviour of one processor family, plugged into the machine. Every hook runs with the
// machine's lock held, on the thread that made the access; hooks may use Machine::peek*/poke*
// (raw register file, no faults, no trace, no hooks) but not the hooked accessors.
// The fault plan is applied before a hook runs; the trace records what the hook answered.
class FamilyModel
{
public:
    virtual ~FamilyModel();

    // Called once after the machine is built from its profile (registers loaded, ACPI tables
    // built): set the start state (e.g. every core in P0 with consistent status registers).
    virtual void attach(Machine& machine);

    virtual Hook readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value);
    virtual Hook writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value);

    // Northbridge registers: node = device - 18h on bus 0; offset is dword aligned; a write
    // carries the whole new dword (narrow writes are merged before).
    virtual Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value);
    virtual Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value);

    // The Brix FID/VID request: vidWord has the new VID in [29:24], control the FID/VID
    // control word; status receives the FID/VID status (FID [5:0], VID [11:6]). Return false
    // to fail the request. The default applies the change at once.
    virtual bool changeFidVid(Machine& machine, int cpu, uint32_t vidWord, uint32_t control,
                              uint32_t& status);
};

// The plain register file: every hook answers Default.
class PlainModel : public FamilyModel
{
};

using FamilyModelMaker = std::function<std::unique_ptr<FamilyModel>(const Profile&)>;

// Families register their model by name with a static object in their own .cpp, so adding a
// model needs no edit elsewhere:
//     static sim::FamilyModelRegistration registration("vesk", [](const sim::Profile&) {
//         return std::unique_ptr<sim::FamilyModel>(new VeskModel); });
// A profile's "model" names it; "plain" (or an unknown name, reported by the loader) is the
// plain register file.
class FamilyModelRegistration
{
public:
    FamilyModelRegistration(const QString& name, FamilyModelMaker maker);
};

std::unique_ptr<FamilyModel> createFamilyModel(const QString& name, const Profile& profile);
bool hasFamilyModel(const QString& name);
QStringList familyModelNames();

} // namespace sim

#endif

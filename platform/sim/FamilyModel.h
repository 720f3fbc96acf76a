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

// The behaviour of one processor family, plugged into the machine. Hooks run on the thread
// that made the access; they may use Machine::peek*/poke* (raw register file, no faults, no
// trace, no hooks) but not the hooked accessors. The fault plan is applied before a hook
// runs; the trace records what the hook answered.
//
// Locking. Accesses of different CPUs run at the same time, so a model keeps to these rules:
// - readMsr, writeMsr and changeFidVid run holding that CPU's lock (Machine::lockCpu(cpu)):
//   one access of a CPU at a time. State a model keeps per CPU and touches only from that
//   CPU's hooks needs no lock of its own (create it in attach, look it up without inserting).
// - readPci and writePci run holding that node's lock (Machine::lockNode(node)).
// - attach runs holding the machine's lock, before any access.
// - peek*/poke* are safe from any hook for any CPU or node: each register file has a leaf lock
//   taken only inside one peek or poke. One peek or poke is atomic; a sequence of them is not.
// - A CPU hook that reads a node register once (e.g. D18F4x15C from an MSR hook) just peeks
//   it. One that reads and writes node registers, or needs several of them consistent, holds
//   lockNode(node) around that work: the order is CPU lock, then node lock, never the reverse.
//   A PCI hook therefore never takes a CPU lock; it may peek or poke MSRs of any CPU.
// - Model state shared by several CPUs (a generator, counters, anything a node hook and CPU
//   hooks both change) needs a lock of the model's own, taken last and held briefly, or
//   atomics. Work that concerns one CPU is done in that CPU's hooks (e.g. a pending change of
//   CPU 3 settles on CPU 3's next access), not by walking every CPU.
class FamilyModel
{
public:
    virtual ~FamilyModel();

    // Called once after the machine is built from its profile (registers loaded, ACPI tables
    // built): set the start state (e.g. every core in P0 with consistent status registers).
    virtual void attach(Machine& machine);

    virtual Hook readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value);
    // A read of a CPU while another thread holds that CPU's lock, made without the lock.
    // Return true when the registers as they stand answer it (ok tells whether the register
    // exists): the read is then ordered before the access in progress. Return false to wait
    // for the lock and run readMsr; the default always does.
    virtual bool readWhileBusy(Machine& machine, int cpu, uint32_t msr, uint64_t& value, bool& ok);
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

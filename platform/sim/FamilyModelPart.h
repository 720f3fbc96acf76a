#ifndef PLATFORM_SIM_FAMILYMODELPART_H
#define PLATFORM_SIM_FAMILYMODELPART_H

#include "platform/sim/FamilyModel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sim {

// One area of a family's behaviour (NB P-state requests, thermal registers, ...), kept in its
// own class so that a family model grows without its own file changing. A part registers
// itself for the models it serves; every model derived from PStateModel asks each of its
// parts in turn (in the order of their names) for every access its own hooks left alone.
// The hooks run under the locks FamilyModel names and keep to its locking rule.
class FamilyModelPart
{
public:
    virtual ~FamilyModelPart();

    // After the model's own start state is set.
    virtual void attach(Machine& machine);
    virtual Hook readMsr(Machine& machine, int cpu, uint32_t msr, uint64_t& value);
    virtual Hook writeMsr(Machine& machine, int cpu, uint32_t msr, uint64_t value);
    virtual Hook readPci(Machine& machine, int node, int function, uint16_t offset, uint32_t& value);
    virtual Hook writePci(Machine& machine, int node, int function, uint16_t offset, uint32_t value);
};

using FamilyModelPartMaker = std::function<std::unique_ptr<FamilyModelPart>(const Profile&)>;

// A static object in the part's own .cpp:
//     static sim::FamilyModelPartRegistration nb("nb-pstates", {"sorn", "pirk"},
//         [](const sim::Profile& p) { return std::unique_ptr<sim::FamilyModelPart>(new NbPart(p)); });
class FamilyModelPartRegistration
{
public:
    FamilyModelPartRegistration(const QString& partName, const QStringList& models, FamilyModelPartMaker maker);
};

// The parts registered for a model name, ordered by part name.
std::vector<std::unique_ptr<FamilyModelPart>> createFamilyModelParts(const QString& model, const Profile& profile);

} // namespace sim

#endif

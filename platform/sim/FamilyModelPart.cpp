/*
 * Keeps the parts that extend family models in a table ordered by part name, and builds those that
 * serve a given model. Static registrations fill the table; creation copies the matching makers
 * under the lock and runs them after releasing it, in the same order. The default hooks answer
 * Default, so a part overrides just the accesses it serves.
 */
#include "platform/sim/FamilyModelPart.h"

#include <map>
#include <mutex>

namespace sim {

namespace {

struct PartEntry
{
    QStringList models;
    FamilyModelPartMaker maker;
};

struct PartRegistry
{
    std::mutex lock;
    std::map<QString, PartEntry> parts; // by part name: a stable order of the hooks
};

PartRegistry& partRegistry()
{
    static PartRegistry* r = new PartRegistry; // lives until exit: registrations run in any order
    return *r;
}

} // namespace

FamilyModelPart::~FamilyModelPart() = default;

void FamilyModelPart::attach(Machine&)
{
}

Hook FamilyModelPart::readMsr(Machine&, int, uint32_t, uint64_t&)
{
    return Hook::Default;
}

Hook FamilyModelPart::writeMsr(Machine&, int, uint32_t, uint64_t)
{
    return Hook::Default;
}

Hook FamilyModelPart::readPci(Machine&, int, int, uint16_t, uint32_t&)
{
    return Hook::Default;
}

Hook FamilyModelPart::writePci(Machine&, int, int, uint16_t, uint32_t)
{
    return Hook::Default;
}

FamilyModelPartRegistration::FamilyModelPartRegistration(const QString& partName, const QStringList& models,
                                                         FamilyModelPartMaker maker)
{
    PartRegistry& r = partRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    QStringList lower;
    for (const QString& model : models)
        lower << model.toLower();
    // Registering a part name again replaces the earlier entry, its model list included.
    r.parts[partName] = PartEntry{lower, std::move(maker)};
}

std::vector<std::unique_ptr<FamilyModelPart>> createFamilyModelParts(const QString& model, const Profile& profile)
{
    std::vector<FamilyModelPartMaker> makers;
    {
        PartRegistry& r = partRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        for (const auto& entry : r.parts) {
            if (entry.second.models.contains(model.toLower()))
                makers.push_back(entry.second.maker);
        }
    }
    std::vector<std::unique_ptr<FamilyModelPart>> parts;
    for (const FamilyModelPartMaker& maker : makers) {
        // A maker may return null to leave its part out for this profile; the others keep their
        // order.
        if (std::unique_ptr<FamilyModelPart> part = maker(profile))
            parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace sim

/*
 * Keeps a process-wide table from lower-cased model names to makers, builds a machine's model from
 * it, and supplies the hook defaults that leave accesses to the register file. Static registration
 * objects fill the table; lookups take the same lock.
 */
#include "platform/sim/FamilyModel.h"

#include "platform/sim/Machine.h"

#include <map>
#include <mutex>

namespace sim {

namespace {

constexpr uint32_t FIDVID_NEW_FID_MASK = 0x3F;
constexpr uint32_t VIDWORD_VID_SHIFT = 24;
constexpr uint32_t VIDWORD_VID_MASK = 0x3F;
constexpr uint32_t STATUS_VID_SHIFT = 6;

struct Registry
{
    std::mutex lock;
    std::map<QString, FamilyModelMaker> makers;
};

Registry& registry()
{
    static Registry* r = new Registry; // lives until exit: registrations run in any order
    return *r;
}

} // namespace

FamilyModel::~FamilyModel() = default;

void FamilyModel::attach(Machine&)
{
}

Hook FamilyModel::readMsr(Machine&, int, uint32_t, uint64_t&)
{
    return Hook::Default;
}

bool FamilyModel::readWhileBusy(Machine&, int, uint32_t, uint64_t&, bool&)
{
    return false;
}

Hook FamilyModel::writeMsr(Machine&, int, uint32_t, uint64_t)
{
    return Hook::Default;
}

Hook FamilyModel::readPci(Machine&, int, int, uint16_t, uint32_t&)
{
    return Hook::Default;
}

Hook FamilyModel::writePci(Machine&, int, int, uint16_t, uint32_t)
{
    return Hook::Default;
}

bool FamilyModel::changeFidVid(Machine&, int, uint32_t vidWord, uint32_t control, uint32_t& status)
{
    // For example, control 0x0A with vidWord 0x12000000 gives FID 0x0A and VID 0x12, so status is
    // 0x0A | (0x12 << 6) = 0x48A.
    uint32_t fid = control & FIDVID_NEW_FID_MASK;
    uint32_t vid = (vidWord >> VIDWORD_VID_SHIFT) & VIDWORD_VID_MASK;
    status = fid | (vid << STATUS_VID_SHIFT);
    return true;
}

FamilyModelRegistration::FamilyModelRegistration(const QString& name, FamilyModelMaker maker)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // A name registered twice keeps the later maker.
    r.makers[name.toLower()] = std::move(maker);
}

std::unique_ptr<FamilyModel> createFamilyModel(const QString& name, const Profile& profile)
{
    // The maker is copied out under the lock and run after it is released, so it may use the
    // registry itself.
    FamilyModelMaker maker;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.makers.find(name.toLower());
        if (it != r.makers.end())
            maker = it->second;
    }
    std::unique_ptr<FamilyModel> model;
    if (maker)
        model = maker(profile);
    // An unknown name and a maker that returns null both end here, so the caller never gets a null
    // model.
    if (!model)
        model.reset(new PlainModel);
    return model;
}

bool hasFamilyModel(const QString& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.makers.count(name.toLower()) != 0;
}

QStringList familyModelNames()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    QStringList names;
    for (const auto& entry : r.makers)
        names << entry.first;
    return names;
}

} // namespace sim

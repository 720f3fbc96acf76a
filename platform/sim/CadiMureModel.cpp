/*
 * Translates P-state register values into the COF/VID status layout for two models that share one
 * class. The exact name "mure" selects the split VID layout; with another name both methods defer
 * to PStateModel. The two methods must describe the same bits, since callers use the mask to pick
 * status fields out of a register.
 */
#include "platform/sim/CadiMureModel.h"

namespace sim {

namespace {

constexpr uint64_t COF_FIELDS = 0x1FF;        // FID [5:0], DID [8:6]
constexpr unsigned VID_SHIFT = 9;
constexpr uint64_t MURE_VID_MASK = 0xFF;      // P-state register [16:9]
constexpr uint64_t STATUS_VID_HIGH = 0x7F;    // status [15:9]: VID[7:1]
constexpr unsigned STATUS_VID_LOW_SHIFT = 20; // status [20]: VID[0]

} // namespace

static FamilyModelRegistration cadiRegistration("cadi", [](const Profile& profile) {
    return std::unique_ptr<FamilyModel>(new CadiMureModel("cadi", profile));
});
static FamilyModelRegistration mureRegistration("mure", [](const Profile& profile) {
    return std::unique_ptr<FamilyModel>(new CadiMureModel("mure", profile));
});

CadiMureModel::CadiMureModel(const QString& name, const Profile& profile)
    : PStateModel(name, profile), m_mure(name == QLatin1String("mure"))
{
}

uint64_t CadiMureModel::statusFields(uint64_t pstate) const
{
    if (!m_mure)
        return PStateModel::statusFields(pstate);
    const uint64_t vid = (pstate >> VID_SHIFT) & MURE_VID_MASK;
    // VID 5Bh splits into 2Dh at [15:9] and 1 at [20], so with zero FID and DID the result is
    // 105A00h.
    return (pstate & COF_FIELDS) | ((vid >> 1) << VID_SHIFT) | ((vid & 1u) << STATUS_VID_LOW_SHIFT);
}

uint64_t CadiMureModel::statusFieldsMask() const
{
    if (!m_mure)
        return PStateModel::statusFieldsMask();
    // This comes to 10FFFFh; bits [19:16] are not part of the fields.
    return COF_FIELDS | (STATUS_VID_HIGH << VID_SHIFT) | (1ull << STATUS_VID_LOW_SHIFT);
}

} // namespace sim

#ifndef PLATFORM_SIM_CADIMUREMODEL_H
#define PLATFORM_SIM_CADIMUREMODEL_H

#include "platform/sim/PStateModel.h"

namespace sim {

// The Cadi and Mure processors, models "cadi" and "mure". Mure's P-state registers hold an
// 8-bit VID in [16:9]; its COF/VID status registers hold VID[7:1] in [15:9] and VID[0] in [20].
class CadiMureModel : public PStateModel
{
public:
    CadiMureModel(const QString& name, const Profile& profile);

    uint64_t statusFields(uint64_t pstate) const override;
    uint64_t statusFieldsMask() const override;

private:
    bool m_mure = false;
};

} // namespace sim

#endif

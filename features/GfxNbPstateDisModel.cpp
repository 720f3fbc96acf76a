/*
 * Decides from the model and stepping of a node's first CPU whether the GfxNbPstateDis setting is
 * offered, and keeps no state.
 */
#include "features/GfxNbPstateDisModel.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

namespace {

constexpr int FIRST_STEPPING_MODEL_4_5 = 3;
constexpr int FIRST_STEPPING_MODEL_6 = 2;

} // namespace

bool GfxNbPstateDisModel::isSupported(SystemAccessor* accessor, const Node* node)
{
    if (!accessor || !node || node->cpus.empty())
        return false;
    CPUID* cpuid = accessor->cpuid(node->cpus.front());
    if (!cpuid)
        return false;
    const CPUFeatures features(cpuid);
    const int model = features.model();
    const int stepping = features.stepping();
    // Example: model 5 stepping 2 is refused, while model 6 stepping 2 is accepted below.
    if (model == 4 || model == 5)
        return stepping >= FIRST_STEPPING_MODEL_4_5;
    if (model == 6)
        return stepping >= FIRST_STEPPING_MODEL_6;
    return false;
}

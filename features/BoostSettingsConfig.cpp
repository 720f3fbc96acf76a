#include "features/BoostSettingsConfig.h"

#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"

namespace {

const char* const ROOT = "BoostSettings";

std::string nodeName(int nodeId)
{
    return "NODE" + std::to_string(nodeId);
}

} // namespace

Configuration& BoostSettingsConfig::node(int nodeId, const char* key)
{
    return Configuration::instance().child(ROOT).child(nodeName(nodeId)).child(key);
}

Configuration& BoostSettingsConfig::cpu(const CPU* cpu, const char* key)
{
    const int nodeId = cpu->node ? cpu->node->id : 0;
    return Configuration::instance()
        .child(ROOT)
        .child(nodeName(nodeId) + "CPU" + std::to_string(cpu->apicId))
        .child(key);
}

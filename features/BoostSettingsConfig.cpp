/*
 * Builds the configuration paths of the boost keys, such as BoostSettings/NODE0/key for a node.
 */
#include "features/BoostSettingsConfig.h"

#include "app/ConfigKeys.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"

namespace {

std::string nodeName(int nodeId)
{
    return ConfigKeys::numbered(ConfigKeys::BOOST_NODE, nodeId);
}

} // namespace

Configuration& BoostSettingsConfig::node(int nodeId, const char* key)
{
    return Configuration::instance().child(ConfigKeys::BOOST_SETTINGS).child(nodeName(nodeId)).child(key);
}

Configuration& BoostSettingsConfig::cpu(const CPU* cpu, const char* key)
{
    // A CPU without a node is filed under node 0, as CPUBoostSettingsCadi::keyOf does, so key and
    // model entry agree.
    const int nodeId = cpu->node ? cpu->node->id : 0;
    return Configuration::instance()
        .child(ConfigKeys::BOOST_SETTINGS)
        .child(nodeName(nodeId) + ConfigKeys::numbered(ConfigKeys::CPU, cpu->apicId))
        .child(key);
}

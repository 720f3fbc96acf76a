#include "highlevel/ui/editors/NBNodeSettings.h"

#include "app/Configuration.h"
#include "app/LogStream.h"

namespace nbkeys {

namespace {

std::string nodeName(int node)
{
    return "Node" + std::to_string(node);
}

std::string stateName(int position)
{
    return "NBData" + std::to_string(position);
}

Configuration& nodeChild(int node)
{
    return Configuration::instance().child("NodeSetting").child(nodeName(node));
}

} // namespace

unsigned readNode(int node, const char* key)
{
    return nodeChild(node).child(key).getValue<unsigned int>();
}

void writeNode(int node, const char* key, unsigned value)
{
    nodeChild(node).child(key).setValue<unsigned int>(value);
}

unsigned readState(int node, int position, const char* key)
{
    return nodeChild(node).child(stateName(position)).child(key).getValue<unsigned int>();
}

void writeState(int node, int position, const char* key, unsigned value)
{
    nodeChild(node).child(stateName(position)).child(key).setValue<unsigned int>(value);
}

std::string nodePath(int node, const char* key)
{
    return "NodeSetting/" + nodeName(node) + "/" + key;
}

std::string statePath(int node, int position, const char* key)
{
    return "NodeSetting/" + nodeName(node) + "/" + stateName(position) + "/" + key;
}

bool fits(const std::string& path, unsigned value, uint32_t mask)
{
    if (value <= mask)
        return true;
    logWarn << path.c_str() << L" = " << value << L" does not fit its field; the register keeps its value"
            << std::flush;
    return false;
}

} // namespace nbkeys

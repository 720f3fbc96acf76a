/*
 * Reads and writes the NB page values in the configuration tree, under one child per node and,
 * below that, one per NB P-state position. The read, write, clear and take functions walk down
 * from the root through the same helpers, and the path functions spell that walk out for messages.
 * The take functions ask whether a key holds a value before reading it, while the range checks
 * throw ConfigException instead of altering a value. The walks share the one Configuration
 * instance and its cursor.
 */
#include "highlevel/ui/editors/NBNodeSettings.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "app/ValueIterator.h"

#include <functional>

namespace nbkeys {

namespace {

std::string nodeName(int node)
{
    return ConfigKeys::numbered(ConfigKeys::NODE, node);
}

std::string stateName(int position)
{
    return ConfigKeys::numbered(ConfigKeys::NB_DATA, position);
}

// Moves the shared cursor down to the node, so the caller has to finish the access before it
// begins another walk.
Configuration& nodeChild(int node)
{
    return Configuration::instance().child(ConfigKeys::NODE_SETTING).child(nodeName(node));
}

// Finds the key afresh for each access (every walk through the tree ends at its root).
typedef std::function<Configuration&()> KeyOf;

// The type is set before the value goes, so that a file carrying the key loads.
void clear(const KeyOf& key)
{
    key().setValue<unsigned int>(0);
    key().clear();
}

// Logged so that a load that left a field alone can be told from one that set it.
bool take(const KeyOf& key, const std::string& path, unsigned& value)
{
    // On false the caller's variable is untouched, so whatever it was set to beforehand stands as
    // the default.
    if (!key().begin().hasValue()) {
        logDebug << "NB settings: " << path.c_str() << " holds no value read from the hardware; the field keeps its value"
                 << std::flush;
        return false;
    }
    value = key().getValue<unsigned int>();
    return true;
}

} // namespace

// Does not ask whether the key holds a value; takeNode does.
unsigned readNode(int node, const char* key)
{
    return nodeChild(node).child(key).getValue<unsigned int>();
}

void writeNode(int node, const char* key, unsigned value)
{
    nodeChild(node).child(key).setValue<unsigned int>(value);
}

void clearNode(int node, const char* key)
{
    // The return type is spelled out because a deduced one would be a Configuration by value, not
    // a reference to the key in the tree.
    clear([node, key]() -> Configuration& { return nodeChild(node).child(key); });
}

unsigned readState(int node, int position, const char* key)
{
    return nodeChild(node).child(stateName(position)).child(key).getValue<unsigned int>();
}

void writeState(int node, int position, const char* key, unsigned value)
{
    nodeChild(node).child(stateName(position)).child(key).setValue<unsigned int>(value);
}

void clearState(int node, int position, const char* key)
{
    clear([node, position, key]() -> Configuration& {
        return nodeChild(node).child(stateName(position)).child(key);
    });
}

void clearPosition(int node, int position, const std::vector<const char*>& keys)
{
    // The zeros only give the keys their type. The clear has to come last, or they would stay
    // behind as stored values.
    for (const char* key : keys)
        nodeChild(node).child(stateName(position)).child(key).setValue<unsigned int>(0);
    nodeChild(node).child(stateName(position)).clear();
}

bool takeNode(int node, const char* key, unsigned& value)
{
    return take([node, key]() -> Configuration& { return nodeChild(node).child(key); }, nodePath(node, key), value);
}

bool takeState(int node, int position, const char* key, unsigned& value)
{
    return take([node, position, key]() -> Configuration& {
        return nodeChild(node).child(stateName(position)).child(key);
    }, statePath(node, position, key), value);
}

bool takeStateField(int node, int position, const char* key, uint32_t mask, unsigned& value)
{
    // A key without a value gives false before any range check. A value that is too wide throws,
    // and by then it has already been copied into the caller's variable.
    return takeState(node, position, key, value) && fits(statePath(node, position, key), value, mask);
}

std::string nodePath(int node, const char* key)
{
    return std::string(ConfigKeys::NODE_SETTING) + "/" + nodeName(node) + "/" + key;
}

std::string statePath(int node, int position, const char* key)
{
    return std::string(ConfigKeys::NODE_SETTING) + "/" + nodeName(node) + "/" + stateName(position) + "/" + key;
}

bool fits(const std::string& path, unsigned value, uint32_t mask)
{
    // Comparing sizes amounts to a width check only for a mask of contiguous low bits: with 0x7F,
    // 127 passes and 128 throws.
    if (value <= mask)
        return true;
    // The cursor goes back to the root for whoever reads on.
    Configuration::instance().size();
    throw ConfigException::tooWide(path, value, mask);
}

void nbTableFromFilesOnly(int node, int positions)
{
    // Marked on a copy of the tree, put back after: walking to the keys would give the tree
    // elements of them.
    Configuration& config = Configuration::instance();
    Configuration::Array tree = config.copyTree();
    // From here the walks go through the copy, while the live tree waits in the local variable
    // until the second swap brings it back.
    config.swapTree(tree);
    nodeChild(node).child(ConfigKeys::NB_PSTATE_SIZE).setFileOnly();
    for (int position = 0; position < positions; ++position)
        nodeChild(node).child(stateName(position)).setFileOnly();
    config.swapTree(tree);
}

bool holdsState(int node, int position)
{
    ValueIterator at = Configuration::instance().rootIterator();
    for (const std::string& key : {std::string(ConfigKeys::NODE_SETTING), nodeName(node)}) {
        // Each level is counted before it is entered, so a missing NodeSetting or node ends the
        // search with false.
        if (at.childSize(key) == 0)
            return false;
        at = at.child(key, 0);
    }
    return at.childSize(stateName(position)) > 0;
}

void checkCoreThreshold()
{
    const int node = 0;
    unsigned value = 0;
    // Values 0 to 7 pass and 8 throws; only node 0's key is looked at.
    if (takeNode(node, ConfigKeys::CORE_PSTATE_SYNC, value) && value > CORE_THRESHOLD_MAX)
        throw ConfigException(nodePath(node, ConfigKeys::CORE_PSTATE_SYNC) + " is " + std::to_string(value)
                              + ": the CPU threshold for NB transitions is 0 to " + std::to_string(CORE_THRESHOLD_MAX)
                              + ".");
}

} // namespace nbkeys

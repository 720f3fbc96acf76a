#ifndef VANTREL_FEATURES_BOOSTSETTINGSCONFIG_H
#define VANTREL_FEATURES_BOOSTSETTINGSCONFIG_H

#include "app/Configuration.h"

#include <string>

class CPU;

// The "BoostSettings" subtree of the configuration: one child per node ("NODE0") and one per
// CPU beside them ("NODE0CPU3": node id, then APIC ID).
class BoostSettingsConfig
{
public:
    static Configuration& node(int nodeId, const char* key);
    static Configuration& cpu(const CPU* cpu, const char* key);

    // Reads a key that a loaded file should hold. False when it holds no value or one of
    // another type; the configuration's cursor is back on the root either way.
    template <typename T>
    static bool read(Configuration& key, T& value)
    {
        try {
            value = key.getValue<T>();
            return true;
        } catch (...) {
            // A failed read leaves the cursor on the key; counting puts it back on the root.
            Configuration::instance().size();
            return false;
        }
    }

    // Writes a value read from the hardware into its key; a field whose read failed leaves its
    // key without a value, so that a file saved meanwhile carries none and its load leaves the
    // field as it is. Such a key gets its type all the same, so that a file giving it a value
    // still loads.
    template <typename T>
    static void storeNode(int nodeId, const char* key, bool read, const T& value)
    {
        node(nodeId, key).setValue<T>(value);
        if (!read)
            node(nodeId, key).clear();
    }
    // The same for a key of a CPU.
    template <typename T>
    static void storeCpu(const CPU* cpu, const char* key, bool read, const T& value)
    {
        BoostSettingsConfig::cpu(cpu, key).setValue<T>(value);
        if (!read)
            BoostSettingsConfig::cpu(cpu, key).clear();
    }

    // "FastCSampleTimer" is kept as an unsigned 0 or 1; any other non-zero value counts as set.
    static unsigned int flagValue(bool set) { return set ? 1u : 0u; }
};

#endif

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

    // "FastCSampleTimer" is kept as an unsigned 0 or 1; any other non-zero value counts as set.
    static unsigned int flagValue(bool set) { return set ? 1u : 0u; }
};

#endif

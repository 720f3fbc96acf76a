#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGCONFIGKEY_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGCONFIGKEY_H

#include <functional>
#include <string>

class Configuration;

// Loaded values of register-field keys. A value outside its field is never cut to fit nor
// skipped: it throws ConfigException naming the key and what the field holds, which refuses the
// whole load (the pages' checkStoredConfiguration takes the keys this way before the first write). A key without a
// value stands for a field that was never read: a configuration file saved meanwhile carries no
// value for it, and a load leaves the field as it is.
namespace TimingConfigKey {

// Finds the named key afresh for each access (every walk through the tree ends at its root).
typedef std::function<Configuration&(const char* name)> KeyOf;

// The committed int of the named key when it lies in 0..maximum (else the refusal above);
// false when the key holds no value.
bool take(const KeyOf& keyOf, const char* name, int maximum, int& value);
// The same for an unsigned key.
bool takeUnsigned(const KeyOf& keyOf, const char* name, unsigned maximum, unsigned& value);
// The same for a bool key, which has no value to refuse.
bool takeBool(const KeyOf& keyOf, const char* name, bool& value);

// For a key that other parts of the program read as it stands (a delay, a dwell time): the
// loaded int when it lies in 0..maximum; otherwise it is logged, the key gets `current` back
// and `current` is returned. `key` finds the key afresh for each access.
int takeOrKeep(const std::function<Configuration&()>& key, const char* name, int maximum, int current);

// For the check of a load: a stored value outside 0..maximum of such a key refuses the whole
// file (ConfigException naming the key and what it holds), as one beyond its type already does:
// "-1" is no delay. A key without a value passes.
void checkInRange(const std::function<Configuration&()>& key, const std::string& name, int maximum);

// Writes the index of a box into its key; a box without a current item (its field's read
// failed) leaves the key without a value.
void store(Configuration& key, int index);

} // namespace TimingConfigKey

#endif

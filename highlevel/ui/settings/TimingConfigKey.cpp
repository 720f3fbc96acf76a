/*
 * Reads timing settings from configuration keys, checks their range and writes them back. The take
 * functions first ask isRead whether the key holds a value, and assign the caller's variable only
 * after the range check, so it is unchanged when they return false or throw. take, takeUnsigned
 * and checkInRange refuse a bad value with an exception, whereas takeOrKeep logs it and restores
 * the current one.
 */
#include "highlevel/ui/settings/TimingConfigKey.h"

#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/LogStream.h"

#include <string>

namespace {

// Logged so that a load that left a field alone can be told from one that set it.
bool isRead(const TimingConfigKey::KeyOf& keyOf, const char* name)
{
    if (keyOf(name).begin().hasValue())
        return true;
    logDebug << "Transition settings: " << name << " holds no value read from the hardware; the field keeps its value"
             << std::flush;
    return false;
}

// A value outside its field refuses the whole load; the cursor goes back to the root first.
[[noreturn]] void refuse(const char* name, unsigned value, unsigned maximum)
{
    // Called for its effect on the shared cursor; the size itself is not used.
    Configuration::instance().size();
    throw ConfigException::tooWide(std::string("The transition settings key ") + name, value, maximum);
}

} // namespace

// With a maximum of 7, a stored 7 is taken, while 8 and -1 both throw.
bool TimingConfigKey::take(const KeyOf& keyOf, const char* name, int maximum, int& value)
{
    if (!isRead(keyOf, name))
        return false;
    const int loaded = keyOf(name).getValue<int>();
    // Handled apart from refuse, which takes unsigned numbers and would report -1 as 4294967295.
    if (loaded < 0) {
        Configuration::instance().size();
        throw ConfigException(std::string("The transition settings key ") + name + " = " + std::to_string(loaded)
                              + " lies outside its register field, which holds 0 to " + std::to_string(maximum) + ".");
    }
    if (loaded > maximum)
        refuse(name, unsigned(loaded), unsigned(maximum));
    value = loaded;
    return true;
}

// Needs no lower bound check, as the value is read as unsigned.
bool TimingConfigKey::takeUnsigned(const KeyOf& keyOf, const char* name, unsigned maximum, unsigned& value)
{
    if (!isRead(keyOf, name))
        return false;
    const unsigned loaded = keyOf(name).getValue<unsigned int>();
    if (loaded > maximum)
        refuse(name, loaded, maximum);
    value = loaded;
    return true;
}

bool TimingConfigKey::takeBool(const KeyOf& keyOf, const char* name, bool& value)
{
    if (!isRead(keyOf, name))
        return false;
    value = keyOf(name).getValue<bool>();
    return true;
}

// Only checks: the value is not handed out and the key is not changed.
void TimingConfigKey::checkInRange(const std::function<Configuration&()>& key, const std::string& name, int maximum)
{
    if (!key().begin().hasValue())
        return;
    const int loaded = key().getValue<int>();
    if (loaded >= 0 && loaded <= maximum)
        return;
    Configuration::instance().size();
    throw ConfigException("The key " + name + " = " + std::to_string(loaded) + " lies outside what the setting holds, 0 to "
                          + std::to_string(maximum) + ".");
}

// Clearing the key instead of storing -1 matters to a later take, which skips an empty key but
// throws on a negative number.
void TimingConfigKey::store(Configuration& key, int index)
{
    if (index >= 0)
        key.setValue<int>(index);
    else
        key.clear();
}

// With a current value of 500 and a maximum of 1000, a loaded 200 is returned as it is, while a
// loaded -1 is logged, the key is set to 500 and 500 is returned.
int TimingConfigKey::takeOrKeep(const std::function<Configuration&()>& key, const char* name, int maximum,
                                int current)
{
    // Not a register field: a value the setting cannot show is logged and not taken.
    if (isRead([&key](const char*) -> Configuration& { return key(); }, name)) {
        const int loaded = key().getValue<int>();
        if (loaded >= 0 && loaded <= maximum)
            return loaded;
        logWarn << "Transition settings: loaded " << name << " " << loaded << " lies outside 0-" << maximum
                << "; the field keeps its value" << std::flush;
    }
    // Reached for an empty key as well as for a refused value, so the key ends up holding the
    // value in use.
    key().setValue<int>(current);
    return current;
}

#include "highlevel/ui/settings/TimingConfigKey.h"

#include "app/Configuration.h"
#include "app/LogStream.h"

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

} // namespace

bool TimingConfigKey::take(const KeyOf& keyOf, const char* name, int maximum, int& value)
{
    if (!isRead(keyOf, name))
        return false;
    const int loaded = keyOf(name).getValue<int>();
    if (loaded < 0 || loaded > maximum) {
        logWarn << "Transition settings: loaded " << name << " " << loaded << " lies outside 0-" << maximum
                << "; the field keeps its value" << std::flush;
        return false;
    }
    value = loaded;
    return true;
}

bool TimingConfigKey::takeUnsigned(const KeyOf& keyOf, const char* name, unsigned maximum, unsigned& value)
{
    if (!isRead(keyOf, name))
        return false;
    const unsigned loaded = keyOf(name).getValue<unsigned int>();
    if (loaded > maximum) {
        logWarn << "Transition settings: loaded " << name << " " << loaded << " lies outside 0-" << maximum
                << "; the field keeps its value" << std::flush;
        return false;
    }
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

void TimingConfigKey::store(Configuration& key, int index)
{
    if (index >= 0)
        key.setValue<int>(index);
    else
        key.clear();
}

int TimingConfigKey::takeOrKeep(const std::function<Configuration&()>& key, const char* name, int maximum,
                                int current)
{
    int value = 0;
    if (take([&key](const char*) -> Configuration& { return key(); }, name, maximum, value))
        return value;
    key().setValue<int>(current);
    return current;
}

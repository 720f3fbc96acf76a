#include "highlevel/ui/settings/TimingConfigKey.h"

#include "app/Configuration.h"
#include "app/LogStream.h"

bool TimingConfigKey::take(Configuration& key, const char* name, int maximum, int& value)
{
    const int loaded = key.getValue<int>();
    if (loaded < 0 || loaded > maximum) {
        logWarn << "Transition settings: loaded " << name << " " << loaded << " lies outside 0-" << maximum
                << "; the field keeps its value" << std::flush;
        return false;
    }
    value = loaded;
    return true;
}

bool TimingConfigKey::takeUnsigned(Configuration& key, const char* name, unsigned maximum, unsigned& value)
{
    const unsigned loaded = key.getValue<unsigned int>();
    if (loaded > maximum) {
        logWarn << "Transition settings: loaded " << name << " " << loaded << " lies outside 0-" << maximum
                << "; the field keeps its value" << std::flush;
        return false;
    }
    value = loaded;
    return true;
}

void TimingConfigKey::store(Configuration& key, int index)
{
    if (index >= 0)
        key.setValue<int>(index);
    else
        key.size(); // back to the root, as a write would leave it
}

int TimingConfigKey::takeOrKeep(const std::function<Configuration&()>& key, const char* name, int maximum,
                                int current)
{
    int value = 0;
    if (take(key(), name, maximum, value))
        return value;
    key().setValue<int>(current);
    return current;
}

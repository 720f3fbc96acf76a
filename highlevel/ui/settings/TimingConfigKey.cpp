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

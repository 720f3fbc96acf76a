#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGCONFIGKEY_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TIMINGCONFIGKEY_H

class Configuration;

// Loaded values of register-field keys. A value outside its field is never cut to fit: it is
// refused with a log line naming the key, and the caller keeps what it had.
namespace TimingConfigKey {

// The committed int of the key when it lies in 0..maximum; false (and logged) otherwise.
bool take(Configuration& key, const char* name, int maximum, int& value);
// The same for an unsigned key.
bool takeUnsigned(Configuration& key, const char* name, unsigned maximum, unsigned& value);

} // namespace TimingConfigKey

#endif

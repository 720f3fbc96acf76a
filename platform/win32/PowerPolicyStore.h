#ifndef PLATFORM_WIN32_POWERPOLICYSTORE_H
#define PLATFORM_WIN32_POWERPOLICYSTORE_H

#include "platform/win32/Win32.h"

#include <string>
#include <vector>

namespace win32 {

// The operating system's power schemes behind the PowrProf functions: a JSON state file, so that
// what a process left active can be checked after it ends. The file is named by the environment
// variable VANTREL_POWER_STATE, else it is power-schemes.json in the user's state directory
// (powerStatePath()); a missing file starts with the usual three schemes, "Balanced" active, and
// so does one that holds no store, whose bytes a save keeps beside it (<store>.damaged, then
// .damaged-2, ...; one copy while the same bytes lie beside it) before it replaces it, with a
// line on standard error that says whether it was replaced.
struct PowerSchemeRecord
{
    GUID guid{};
    std::string name;
    bool hasProcessorValues = true; // false: reading the processor values fails
    unsigned minimum = 5;           // processor state minimum and maximum on AC power, percent
    unsigned maximum = 100;
};

struct PowerPolicyState
{
    std::vector<PowerSchemeRecord> schemes;
    int active = 0;                  // index into schemes; -1 when none
    bool activeQueryFails = false;
    bool activeQueryGivesNull = false; // the active-scheme query succeeds without a scheme
    bool enumerationFails = false;     // enumerating the schemes fails, access denied
    bool nameReadFails = false;        // reading a scheme's name fails, access denied
    bool activationFails = false;
};

// The store: VANTREL_POWER_STATE where it is set, else vantrel/power-schemes.json below the
// user's state home, as the base-directory conventions place it: $XDG_STATE_HOME where that is
// an absolute path, else $HOME/.local/state, and without a HOME (unset, relative or /) below
// the home the password database gives the user. Empty when none of them names a place: never
// / for want of a variable.
std::string powerStatePath();
// The directory of the store, which holds its record as well. Empty when powerStatePath() is.
std::string powerStateDirectory();
// Why powerStatePath() is empty.
extern const char NO_STATE_DIRECTORY[];
// The directory of the single-instance lock: one per user, whatever the session's variables
// (HOME, XDG_STATE_HOME) say: .local/state/vantrel below the home the password database
// gives, or the store's directory where VANTREL_POWER_STATE names the store. Empty when the
// password database gives no home.
std::string instanceLockDirectory();
// Why the lock has no place below the home the password database gives (it gives none, or /,
// or one that does not exist), naming VANTREL_POWER_STATE as the way out; empty when it has
// one or the variable placed the lock.
std::string instanceLockHomeFailure();
// Why the store's directory cannot be used (made where missing, the user's own and writable
// by the user alone), or empty when it can.
std::string powerStateDirectoryFailure();
// Whether VANTREL_POWER_STATE chose the store, and with it the lock's directory.
bool powerStateNamedByVariable();
PowerPolicyState loadPowerPolicy();
bool savePowerPolicy(const PowerPolicyState& state);
PowerPolicyState defaultPowerPolicy();

std::string guidToString(const GUID& guid);
bool guidFromString(const std::string& text, GUID& guid);

} // namespace win32

#endif

/*
 * Holds the timer names, looked up by field value, and the lock texts, and formats numbers for
 * display. Both maps are empty until their fill functions have run.
 */
#include "highlevel/ui/editors/NBPStateSornTexts.h"

#include <sstream>

QMap<unsigned int, QString> residencyTimerNames;
QMap<unsigned int, QString> c0TimerNames;
// A const pointer at namespace scope would be local to this source; the extern declaration in the
// header makes it visible elsewhere.
const char* const nbLockEnabledText = "NBPsLock Enabled. NbPsCtrlDis and NbPs1Vid cannot be edited.";
const char* const nbLockDisabledText = "NBPsLock Disabled.";

void fillResidencyTimerNames()
{
    // Assigning by key makes a repeated fill harmless: entries are overwritten, not added.
    residencyTimerNames[0] = "0   Secs";
    residencyTimerNames[1] = "120 nano secs";
    residencyTimerNames[2] = "100 micro secs";
    residencyTimerNames[3] = "500 micro secs";
    residencyTimerNames[4] = "1   milli sec";
    residencyTimerNames[5] = "5   milli sec";
    residencyTimerNames[6] = "10  milli sec";
    residencyTimerNames[7] = "50  milli sec";
}

void fillC0TimerNames()
{
    c0TimerNames[0] = "0   Secs";
    c0TimerNames[1] = "120 nano secs";
    c0TimerNames[2] = "25  micro secs";
    c0TimerNames[3] = "50  micro secs";
    c0TimerNames[4] = "100 micro sec";
    c0TimerNames[5] = "200 micro sec";
    c0TimerNames[6] = "500 micro sec";
    c0TimerNames[7] = "1   milli sec";
}

std::string doubleToString(double value)
{
    std::ostringstream out;
    // Default formatting keeps six significant digits and drops trailing zeros: 1.0 gives "1",
    // 0.1234567 gives "0.123457".
    out << value;
    return out.str();
}

std::string intToString(int value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

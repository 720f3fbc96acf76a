#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATESORNTEXTS_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATESORNTEXTS_H

#include <QMap>
#include <QString>

#include <string>

// The texts of the Sorn, Pirk and Pirk2 NB page: the timer names by field value (filled by the
// page factory before it makes a page), the lock texts and the number formats of its cells.
extern QMap<unsigned int, QString> residencyTimerNames;
extern QMap<unsigned int, QString> c0TimerNames;
extern const char* const nbLockEnabledText;
extern const char* const nbLockDisabledText;

void fillResidencyTimerNames();
void fillC0TimerNames();

// What a default-formatted output string stream makes of the number.
std::string doubleToString(double value);
std::string intToString(int value);

#endif

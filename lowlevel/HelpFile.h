#ifndef LOWLEVEL_HELPFILE_H
#define LOWLEVEL_HELPFILE_H

#include <string>

// Opens a compiled help file at its table of contents; false when no viewer could show it.
bool showHelpFile(const std::string& path);

// Tests only: forget the help control, so the next call looks for it again.
void resetHelpFileViewerForTests();

#endif

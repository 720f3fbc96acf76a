#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATESOURCENAMES_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATESOURCENAMES_H

#include "pstates/CorePStateTable.h"

#include <map>
#include <string>

// The word under which each table source is stored in the configuration, read by every
// P-state page. The words themselves live in CorePStateTable::sourceWord.
extern std::map<CorePStateTable::Source, std::string> sourceNames;

// Fills sourceNames; runs at static initialisation.
void initSourceNames();

// The stored word of a source.
std::string sourceNameOf(CorePStateTable::Source source);
// The source a stored word names; false for a word that names none.
bool sourceOfName(const std::string& word, CorePStateTable::Source& source);

#endif

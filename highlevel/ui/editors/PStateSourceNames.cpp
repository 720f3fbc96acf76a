/*
 * Translates between table sources and their stored words through one shared map, which each
 * lookup fills first if it finds it empty.
 */
#include "highlevel/ui/editors/PStateSourceNames.h"

std::map<CorePStateTable::Source, std::string> sourceNames;

void initSourceNames()
{
    for (int value = CorePStateTable::Auto; value <= CorePStateTable::Custom; ++value) {
        CorePStateTable::Source source = static_cast<CorePStateTable::Source>(value);
        sourceNames[source] = CorePStateTable::sourceWord(source);
    }
}

namespace {
struct SourceNamesInitialiser
{
    SourceNamesInitialiser() { initSourceNames(); }
};
// Must stay below sourceNames: within one source file statics are constructed in order, and this
// one writes to the map.
SourceNamesInitialiser sourceNamesInitialiser;
} // namespace

std::string sourceNameOf(CorePStateTable::Source source)
{
    if (sourceNames.empty())
        initSourceNames();
    return sourceNames[source];
}

bool sourceOfName(const std::string& word, CorePStateTable::Source& source)
{
    if (sourceNames.empty())
        initSourceNames();
    // The comparison is exact; without a match, source keeps its value.
    for (const auto& entry : sourceNames) {
        if (entry.second == word) {
            source = entry.first;
            return true;
        }
    }
    return false;
}

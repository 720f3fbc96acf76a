/*
 * Converts table sources to and from their configuration words, and gives the table list its
 * ownership and its lookup by CPU.
 */
#include "pstates/CorePStateTable.h"

#include "pstates/CorePStateTableAppliesToCore.h"

#include <algorithm>

namespace {
// Indexed by Source value, so "msr" at position 3 is Msr; a new source needs its word at the
// matching position.
const char* const SOURCE_WORDS[] = {"auto", "pss", "xpss", "msr", "fused", "generated", "custom"};
constexpr int SOURCE_COUNT = sizeof(SOURCE_WORDS) / sizeof(SOURCE_WORDS[0]);
}

std::string CorePStateTable::sourceWord(Source source)
{
    const int index = static_cast<int>(source);
    return index >= 0 && index < SOURCE_COUNT ? SOURCE_WORDS[index] : std::string();
}

bool CorePStateTable::sourceFromWord(const std::string& word, Source& source)
{
    for (int index = 0; index < SOURCE_COUNT; ++index) {
        // The match is exact and case-sensitive, so "MSR" is refused.
        if (word == SOURCE_WORDS[index]) {
            source = static_cast<Source>(index);
            return true;
        }
    }
    return false;
}

CorePStateTable::CorePStateTableList::~CorePStateTableList()
{
    for (CorePStateTable* table : *this)
        delete table;
}

CorePStateTable* CorePStateTable::CorePStateTableList::tableForCPU(const CPU* cpu) const
{
    const_iterator it = std::find_if(begin(), end(), CorePStateTableAppliesToCore(cpu));
    return it == end() ? nullptr : *it;
}

// A table counts as Custom until its source is set.
CorePStateTable::CorePStateTable()
    : source(Custom)
{
}

CorePStateTable::~CorePStateTable() = default;

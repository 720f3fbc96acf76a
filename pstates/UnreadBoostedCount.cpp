/*
 * Builds the texts used for P-states whose software number cannot be told.
 */
#include "pstates/UnreadBoostedCount.h"

#include "lowlevel/CPU.h"

std::string UnreadBoostedCount::reason(const CorePStateTable::CorePStateTableList* tables)
{
    if (!tables)
        return std::string();
    for (const CorePStateTable* table : *tables) {
        // Null tables are passed over; the first table with an unread count ends the search, so
        // one CPU is named.
        if (!table || table->boostStateCountRead())
            continue;
        const CPU* cpu = table->cpu();
        return "the number of boosted P-states of CPU " + std::to_string(cpu ? cpu->apicId : -1)
               + " (D18F4x15C) could not be read";
    }
    return std::string();
}

std::string UnreadBoostedCount::registerName(int hardwareIndex)
{
    return "#" + std::to_string(hardwareIndex);
}

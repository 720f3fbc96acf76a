/*
 * Walks the topology's CPUs and collects one blank P-state from makeBlank for each CPU that
 * PStateControl supports; without a topology the list stays empty.
 */
#include "pstates/CorePStateListFactory.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/PStateControl.h"

#include <memory>

CorePState::CorePStateList* CorePStateListFactory::create(const SystemAccessor& accessor)
{
    std::unique_ptr<CorePState::CorePStateList> list(new CorePState::CorePStateList);
    const CPUTopology* topology = accessor.topology();
    if (!topology)
        return list.release();
    for (const CPU* cpu : topology->cpus()) {
        if (PStateControl::isSupported(accessor, cpu)) {
            std::unique_ptr<CorePState> blank(makeBlank(accessor, cpu));
            // The blank is released only after push_back succeeds, so a throwing push_back still
            // frees it.
            list->push_back(blank.get());
            blank.release();
        }
    }
    return list.release();
}

#include "highlevel/ui/editors/PStateRegisterSnapshot.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"

#include <map>
#include <memory>

using namespace PStatePageSupport;

namespace {
constexpr const char* SYSTEM = ConfigKeys::SYSTEM;
} // namespace

PStateRegisterSnapshot::PStateRegisterSnapshot(SystemAccessor* accessor, PStateConfigController& page)
    : accessor(accessor), page(page)
{
}

void PStateRegisterSnapshot::store() const
{
    logDebug << L"Creating PStateTables for Saving PState Info" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not stored"));
    // The snapshot holds what this one read, each P-state with its register: an element of an
    // earlier, longer snapshot would stand for a register this one could not read. Only a
    // loaded file gives the snapshot its P-states, so that one the file lacks restores none.
    Configuration::instance().child(SYSTEM).child(ConfigKeys::PSTATE_TABLE).child(ConfigKeys::PSTATE).setFileOnly();
    Configuration::instance().child(SYSTEM).child(ConfigKeys::PSTATE_TABLE).clear();
    const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
    for (std::size_t c = 0; c < cpus.size(); ++c) {
        const int ti = static_cast<int>(c);
        // The CPU's place, also when none of its registers could be read.
        storeTableCPU(SYSTEM, ti, cpus[c]);
        const CorePStateTable* table = list ? list->tableForCPU(cpus[c]) : nullptr;
        if (!table)
            continue;
        for (std::size_t p = 0; p < table->pstates.size(); ++p) {
            CorePState* pstate = table->pstates[p];
            page.savePState(pstate, SYSTEM, ti, static_cast<int>(p));
            storeFirmwareCapped(*pstate, SYSTEM, ti, static_cast<int>(p));
            storeHardwareIndex(SYSTEM, ti, static_cast<int>(p), pstate->hardwareIndex());
        }
    }
}

void PStateRegisterSnapshot::write() const
{
    logDebug << L"Loading System PStateTables from config" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not written"));
    if (!list)
        return;
    for (CorePStateTable* table : *list) {
        const int ti = storedTablePlace(SYSTEM, tableCPU(table), tablePlace(accessor, tableCPU(table)));
        const unsigned count = storedElementCount(SYSTEM, ti);
        // A CPU whose registers the snapshot could not read keeps what its registers hold.
        if (count == 0)
            continue;
        // A snapshot names each P-state's register, and one it could not read is not in it:
        // that register keeps what it holds. One stored before the key goes by position.
        const std::map<int, int> stored = storedPositionsByIndex(SYSTEM, ti);
        for (std::size_t p = 0; p < table->pstates.size(); ++p) {
            CorePState* pstate = table->pstates[p];
            int at = -1;
            if (stored.empty())
                at = p < count ? static_cast<int>(p) : -1;
            else if (stored.count(pstate->hardwareIndex()))
                at = stored.at(pstate->hardwareIndex());
            if (at < 0)
                continue;
            page.loadPState(pstate, SYSTEM, ti, at);
            loadFirmwareCapped(*pstate, SYSTEM, ti, at);
        }
    }
    writeTables(list.get(), "Writing the stored snapshot");
}

void PStateRegisterSnapshot::check(CorePState* scratch, int registers) const
{
    checkStoredTableCPUs(accessor, SYSTEM);
    checkStoredTableCount(accessor, SYSTEM);
    if (!scratch)
        return;
    const unsigned snapshots = Configuration::instance().child(SYSTEM).child(ConfigKeys::PSTATE_TABLE).size();
    for (unsigned c = 0; c < snapshots; ++c) {
        const int t = static_cast<int>(c);
        const unsigned count = storedElementCount(SYSTEM, t);
        checkSnapshotCount(t, count, registers);
        checkSnapshotIndexes(t, count, registers);
        for (unsigned i = 0; i < count; ++i) {
            const int p = static_cast<int>(i);
            dryRead(SYSTEM, t, p, [&] { page.loadPState(scratch, SYSTEM, t, p); });
        }
    }
}

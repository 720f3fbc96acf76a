/*
 * Takes a snapshot of the P-state registers and of each node's PstateMaxVal, then tracks which
 * registers hold P-states the firmware capped. The constructor reads everything before it enters
 * the object in a process-wide registry keyed by accessor address, where of() finds it. The
 * start-up set stays as read; the current set begins as its copy and is changed by the note calls,
 * which only do bookkeeping and write no register.
 */
#include "pstates/PStateStartupRecord.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"
#include "pstates/RegisterFields.h"

#include <exception>
#include <memory>
#include <mutex>

namespace {
// A function-local static is built on first use, so the mutex and the map are ready even for a
// record made during static initialization.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const SystemAccessor*, PStateStartupRecord*>& registry()
{
    static std::map<const SystemAccessor*, PStateStartupRecord*> records;
    return records;
}
} // namespace

PStateStartupRecord::PStateStartupRecord(SystemAccessor& accessor) : m_accessor(&accessor)
{
    // Reading comes before registration, so of() cannot hand out this record half filled. A later
    // record for the same accessor replaces the entry.
    read();
    std::lock_guard<std::mutex> lock(registryLock());
    registry()[m_accessor] = this;
}

PStateStartupRecord::~PStateStartupRecord()
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto found = registry().find(m_accessor);
    // A newer record may have taken over the entry, which must then survive the end of this one.
    if (found != registry().end() && found->second == this)
        registry().erase(found);
}

PStateStartupRecord* PStateStartupRecord::of(const SystemAccessor& accessor)
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto found = registry().find(&accessor);
    return found == registry().end() ? nullptr : found->second;
}

// The nodes are those of the tables: a family without P-state registers has no such field.
void PStateStartupRecord::read()
{
    typedef CorePStateTable::CorePStateTableList List;
    std::unique_ptr<List> tables;
    try {
        const CorePStateTableListFactoryParam param(m_accessor, CorePStateTable::Msr, true, true);
        tables.reset(FamilyFactory<List, CorePStateTableListFactoryParam>::createForSystem(*m_accessor, param));
    } catch (const std::exception& error) {
        // Construction still succeeds after a failure here; the record stays empty and reports no
        // P-state as capped.
        logWarn << L"P-state registers at start-up not recorded: " << error.what() << std::flush;
        return;
    }
    if (!tables)
        return;
    std::set<uint8_t> devices;
    for (const CorePStateTable* table : *tables) {
        const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
        if (!base || !base->cpu())
            continue;
        const uint8_t device = NodeRegisterLock::deviceOf(base->cpu());
        // CPUs can share a node, and insert yields true only for the first of them. The field is
        // thus read once per device, and before readRegisters asks for it.
        if (devices.insert(device).second)
            readPStateMaxVal(device);
        readRegisters(*base);
    }
    m_cappedNow = m_cappedAtStart;
}

void PStateStartupRecord::readRegisters(const CorePStateTableBase& table)
{
    std::map<int, uint64_t>& values = m_values[table.cpu()];
    uint8_t cap = 0;
    const bool capKnown = pstateMaxVal(NodeRegisterLock::deviceOf(table.cpu()), cap);
    for (const CorePState* pstate : table.pstates) {
        const int index = pstate->hardwareIndex();
        // P-state registers are consecutive: index 2 is C001_0066.
        const uint32_t msr = CorePStateTableBase::MSR_C001_0064 + static_cast<uint32_t>(index);
        uint64_t value = 0;
        if (RegisterFields::readMsr(*m_accessor, table.cpu(), msr, value))
            values[index] = value;
        // With a cap of 2, enabled P-states 3 and 4 count as capped and 2 does not. Without
        // capKnown, an unread field would act as a cap of 0 and mark every enabled P-state above
        // index 0.
        if (pstate->isEnabled() && capKnown && index > cap)
            m_cappedAtStart[table.cpu()].insert(index);
    }
}

void PStateStartupRecord::readPStateMaxVal(uint8_t device)
{
    uint8_t value = 0;
    if (PStateMaxVal::read(m_accessor->pci(), device, value))
        m_pstateMaxVals[device] = value;
    else
        logWarn << L"PstateMaxVal of device " << std::hex << unsigned(device) << std::dec
                << L" not read at start-up: a change of the enabled P-states sets it to the highest one"
                << std::flush;
}

bool PStateStartupRecord::pstateMaxVal(uint8_t device, uint8_t& value) const
{
    const auto found = m_pstateMaxVals.find(device);
    value = found == m_pstateMaxVals.end() ? 0 : found->second;
    return found != m_pstateMaxVals.end();
}

const std::map<int, uint64_t>& PStateStartupRecord::valuesAtStart(const CPU* cpu) const
{
    // The shared empty map allows returning a reference for an unknown CPU.
    static const std::map<int, uint64_t> none;
    const auto found = m_values.find(cpu);
    return found == m_values.end() ? none : found->second;
}

namespace {
bool holds(const std::map<const CPU*, std::set<int>>& registers, const CPU* cpu, int index)
{
    const auto found = registers.find(cpu);
    return found != registers.end() && found->second.count(index);
}
} // namespace

bool PStateStartupRecord::wasCapped(const CPU* cpu, int index) const
{
    return holds(m_cappedAtStart, cpu, index);
}

bool PStateStartupRecord::holdsCapped(const CPU* cpu, int index) const
{
    return holds(m_cappedNow, cpu, index);
}

void PStateStartupRecord::noteWritten(const CorePStateTableBase& table)
{
    std::set<int>& capped = m_cappedNow[table.cpu()];
    for (const CorePState* pstate : table.pstates) {
        // Clearing matters as much as setting: when a capped P-state moves from register 2 to 3,
        // the table marks 3 and not 2, so the old mark must go. Registers the table does not list
        // keep their state.
        if (pstate->firmwareCapped())
            capped.insert(pstate->hardwareIndex());
        else
            capped.erase(pstate->hardwareIndex());
    }
}

void PStateStartupRecord::noteRemoved(const CPU* cpu, int index)
{
    m_cappedNow[cpu].erase(index);
}

void PStateStartupRecord::noteRestored(const CPU* cpu, int index)
{
    // The start-up set decides, because the register holds its start-up value again whatever was
    // noted since.
    if (wasCapped(cpu, index))
        m_cappedNow[cpu].insert(index);
    else
        m_cappedNow[cpu].erase(index);
}

void PStateStartupRecord::noteAllRestored()
{
    m_cappedNow = m_cappedAtStart;
}

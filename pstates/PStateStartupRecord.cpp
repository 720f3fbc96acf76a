#include "pstates/PStateStartupRecord.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"

#include <exception>
#include <memory>
#include <mutex>

namespace {
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const SystemAccessor*, const PStateStartupRecord*>& registry()
{
    static std::map<const SystemAccessor*, const PStateStartupRecord*> records;
    return records;
}
} // namespace

PStateStartupRecord::PStateStartupRecord(SystemAccessor& accessor) : m_accessor(&accessor)
{
    read();
    std::lock_guard<std::mutex> lock(registryLock());
    registry()[m_accessor] = this;
}

PStateStartupRecord::~PStateStartupRecord()
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto found = registry().find(m_accessor);
    if (found != registry().end() && found->second == this)
        registry().erase(found);
}

const PStateStartupRecord* PStateStartupRecord::of(const SystemAccessor& accessor)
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
        readRegisters(*base);
        const uint8_t device = NodeRegisterLock::deviceOf(base->cpu());
        if (devices.insert(device).second)
            readPStateMaxVal(device);
    }
}

void PStateStartupRecord::readRegisters(const CorePStateTableBase& table)
{
    Registers& registers = m_cpus[table.cpu()];
    registers.unread = table.unreadRegisters();
    for (const CorePState* pstate : table.pstates)
        if (pstate->isEnabled())
            registers.enabled.insert(pstate->hardwareIndex());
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

bool PStateStartupRecord::wasDisabled(const CPU* cpu, int index) const
{
    const auto found = m_cpus.find(cpu);
    return found != m_cpus.end() && !found->second.enabled.count(index) && !found->second.unread.count(index);
}

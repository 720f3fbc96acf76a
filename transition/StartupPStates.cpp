#include "transition/StartupPStates.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/RegisterBackupStore.h"

StartupPStates::StartupPStates(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

bool StartupPStates::save(const CPU* cpu)
{
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0063, high, low, 0, 0, false))
        return false;
    m_numbers[cpu->apicId] = std::make_pair(cpu, low & PSTATE_NUMBER_MASK);
    return true;
}

bool StartupPStates::has(const CPU* cpu) const
{
    return m_numbers.count(cpu->apicId) != 0;
}

bool StartupPStates::request(const CPU* cpu) const
{
    const auto kept = m_numbers.find(cpu->apicId);
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    if (kept == m_numbers.end() || !msr)
        return true;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr->read(MSR_C001_0062, high, low, 0, 0, false)) {
        RegisterBackupStore::warnMsrNotRestored(cpu, MSR_C001_0062, L"reading it failed");
        return false;
    }
    low = (low & ~PSTATE_NUMBER_MASK) | kept->second.second;
    if (!msr->write(MSR_C001_0062, high, low, 0, 0, false)) {
        RegisterBackupStore::warnMsrNotRestored(cpu, MSR_C001_0062, L"writing it failed");
        return false;
    }
    return true;
}

// A core asked for the P-state it already runs takes that register's values as they are now,
// as any transition to it does: the request is made whatever the core reports.
bool StartupPStates::requestAndConfirmAll() const
{
    bool reached = true;
    for (const auto& entry : m_numbers) {
        const CPU* cpu = entry.second.first;
        if (!request(cpu)) {
            reached = false;
            continue;
        }
        if (!confirm(cpu, entry.second.second)) {
            logWarn << L"CPU " << cpu->apicId << L" did not reach its start-up P-state " << entry.second.second
                    << std::flush;
            reached = false;
        }
    }
    return reached;
}

bool StartupPStates::confirm(const CPU* cpu, unsigned number) const
{
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    if (!msr)
        return true;
    for (int read = 0; read < CONFIRM_READS; ++read) {
        uint32_t high = 0;
        uint32_t low = 0;
        if (msr->read(MSR_C001_0063, high, low, 0, 0, false) && (low & PSTATE_NUMBER_MASK) == number)
            return true;
    }
    return false;
}

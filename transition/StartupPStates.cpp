#include "transition/StartupPStates.h"

#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/PStateControl.h"
#include "pstates/PStateMaxVal.h"
#include "transition/CorePStateTransitionerBase.h"
#include "transition/RegisterBackupStore.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>

namespace {
constexpr uint32_t PSTATE_ENABLE_BIT = 1u << 31; // P-state register [63], in the high half
constexpr int MAX_PSTATE_REGISTERS = 8;

std::wstring registerName(uint32_t msr)
{
    wchar_t name[16];
    std::swprintf(name, sizeof name / sizeof name[0], L"%04X_%04X", msr >> 16, msr & 0xFFFFu);
    return name;
}
} // namespace

StartupPStates::StartupPStates(SystemAccessor* accessor)
    : m_accessor(accessor)
{
}

bool StartupPStates::save(const CPU* cpu)
{
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0063, high, low, 0, 0, false)) {
        m_unread[cpu->apicId] = cpu;
        logWarn << L"Start-up P-state of CPU " << cpu->apicId << L" not read: reading C001_0063 failed; a load from"
                << L" the firmware tables and the restore at exit will ask this core for an enabled P-state instead"
                << std::flush;
        return false;
    }
    m_unread.erase(cpu->apicId);
    m_numbers[cpu->apicId] = std::make_pair(cpu, low & PSTATE_NUMBER_MASK);
    return true;
}

bool StartupPStates::requestNumber(const CPU* cpu, unsigned number) const
{
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    if (!msr)
        return true;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr->read(MSR_C001_0062, high, low, 0, 0, false)) {
        RegisterBackupStore::warnMsrNotRestored(cpu, MSR_C001_0062, L"reading it failed");
        return false;
    }
    low = (low & ~PSTATE_NUMBER_MASK) | (number & PSTATE_NUMBER_MASK);
    if (!msr->write(MSR_C001_0062, high, low, 0, 0, false)) {
        RegisterBackupStore::warnMsrNotRestored(cpu, MSR_C001_0062, L"writing it failed");
        return false;
    }
    return true;
}

// A core asked for the P-state it already runs takes that register's values as they are now,
// as any transition to it does: the request is made whatever the core reports.
bool StartupPStates::requestAndConfirmAll(uint32_t firstMsr, uint32_t lastMsr) const
{
    std::map<int, const CPU*> cpus(m_unread);
    for (const auto& entry : m_numbers)
        cpus[entry.first] = entry.second.first;
    if (cpus.empty())
        return true;
    const int boosted = boostedCount();
    bool reached = true;
    for (const auto& entry : cpus) {
        const CPU* cpu = entry.second;
        const Selectable selectable = selectableOf(cpu, firstMsr, lastMsr, boosted);
        const auto kept = m_numbers.find(entry.first);
        if (kept == m_numbers.end())
            reached = sendElsewhere(cpu, selectable, boosted, L"its read failed at start-up") && reached;
        else
            reached = sendBack(cpu, kept->second.second, selectable, boosted) && reached;
    }
    return reached;
}

// The start-up number is asked for unless the registers as they stand now show it disabled or
// above PstateMaxVal (only possible where a start-up read failed): a register that cannot be
// read now leaves the start-up number as it was chosen.
bool StartupPStates::sendBack(const CPU* cpu, unsigned number, const Selectable& selectable, int boosted) const
{
    const int hardware = static_cast<int>(number) + boosted;
    const bool known = selectable.highest >= 0 && hardware < MAX_PSTATE_REGISTERS
                       && !((selectable.unread >> hardware) & 1u);
    if (known && !allows(selectable, hardware)) {
        const std::wstring why = L"its start-up hardware P-state " + std::to_wstring(hardware)
                                 + L" is disabled or above PstateMaxVal now";
        return sendElsewhere(cpu, selectable, boosted, why.c_str());
    }
    return requestAndConfirm(cpu, number, L"its start-up P-state ");
}

// Where a core runs now tells best where it was meant to be: the state it runs is kept when it
// is enabled and within PstateMaxVal (the request makes it take that register's values);
// else the nearest enabled one within PstateMaxVal, the slower of two as near, so that no core
// is moved further from what it ran than it must nor raised when it need not be. When what it
// runs cannot be read, the highest enabled number within PstateMaxVal is the one least likely
// to ask more of the processor than the firmware allowed.
bool StartupPStates::sendElsewhere(const CPU* cpu, const Selectable& selectable, int boosted, const wchar_t* why) const
{
    if (selectable.highest < 0) {
        logWarn << L"CPU " << cpu->apicId << L" has no start-up P-state to go back to (" << why
                << L") and was asked for none: reading PstateMaxVal (D18F3xDC) failed" << std::flush;
        return false;
    }
    const int current = currentHardwareIndex(cpu, boosted);
    const int target = nearestTo(selectable, current >= 0 ? current : selectable.highest);
    if (target < 0) {
        logWarn << L"CPU " << cpu->apicId << L" has no start-up P-state to go back to (" << why
                << L") and was asked for none: no P-state register within PstateMaxVal " << selectable.highest
                << L" is enabled" << std::flush;
        return false;
    }
    std::wstring choice;
    if (current < 0)
        choice = L"the highest enabled one within PstateMaxVal " + std::to_wstring(selectable.highest)
                 + L" (what it runs could not be read)";
    else if (current == target)
        choice = L"the one it runs";
    else
        choice = L"the enabled one within PstateMaxVal " + std::to_wstring(selectable.highest)
                 + L" nearest to hardware P-state " + std::to_wstring(current) + L", which it runs";
    logWarn << L"CPU " << cpu->apicId << L" has no start-up P-state to go back to (" << why
            << L"): asked for hardware P-state " << target << L" ("
            << registerName(selectable.firstMsr + static_cast<uint32_t>(target)) << L"), " << choice << std::flush;
    return requestAndConfirm(cpu, static_cast<unsigned>(target - boosted), L"P-state ");
}

bool StartupPStates::moveOffUnselectable(uint32_t firstMsr, uint32_t lastMsr) const
{
    const CPUTopology* topology = m_accessor ? m_accessor->topology() : nullptr;
    if (!topology)
        return true;
    const int boosted = boostedCount();
    bool reached = true;
    for (const CPU* cpu : topology->cpus())
        if (PStateControl::isSupported(*m_accessor, cpu))
            reached = moveOff(cpu, firstMsr, lastMsr, boosted) && reached;
    return reached;
}

// A register that cannot be read now, or PstateMaxVal, may well allow what the core runs: it
// is not moved on a guess.
bool StartupPStates::moveOff(const CPU* cpu, uint32_t firstMsr, uint32_t lastMsr, int boosted) const
{
    const int current = currentHardwareIndex(cpu, boosted);
    if (current < 0) {
        logWarn << L"CPU " << cpu->apicId << L" was left on its P-state after the P-state registers were written:"
                << L" reading C001_0063 failed" << std::flush;
        return true;
    }
    const Selectable selectable = selectableOf(cpu, firstMsr, lastMsr, boosted);
    if (current >= MAX_PSTATE_REGISTERS || selectable.highest < 0 || ((selectable.unread >> current) & 1u)
        || allows(selectable, current))
        return true;
    const int target = slowerThan(selectable, current);
    const std::wstring left = L"CPU " + std::to_wstring(cpu->apicId) + L" ran hardware P-state "
                              + std::to_wstring(current) + L" ("
                              + registerName(firstMsr + static_cast<uint32_t>(current))
                              + L"), which is now disabled or above PstateMaxVal "
                              + std::to_wstring(selectable.highest);
    if (target < 0) {
        logWarn << left << L", and was asked for none: no P-state register within PstateMaxVal is enabled"
                << std::flush;
        return false;
    }
    logWarn << left << L": asked for hardware P-state " << target << L" ("
            << registerName(firstMsr + static_cast<uint32_t>(target)) << L"), "
            << (target > current ? L"the next slower one it may select" : L"the slowest one it may select")
            << std::flush;
    return requestAndConfirm(cpu, static_cast<unsigned>(target - boosted), L"P-state ");
}

StartupPStates::Selectable StartupPStates::selectableOf(const CPU* cpu, uint32_t firstMsr, uint32_t lastMsr,
                                                        int boosted) const
{
    Selectable selectable;
    selectable.firstMsr = firstMsr;
    selectable.lowest = boosted;
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    const int count = std::min(static_cast<int>(lastMsr - firstMsr) + 1, MAX_PSTATE_REGISTERS);
    for (int index = 0; index < count; ++index) {
        uint32_t high = 0;
        uint32_t low = 0;
        if (!msr || !msr->read(firstMsr + static_cast<uint32_t>(index), high, low, 0, 0, false))
            selectable.unread |= static_cast<uint8_t>(1u << index);
        else if (high & PSTATE_ENABLE_BIT)
            selectable.enabled |= static_cast<uint8_t>(1u << index);
    }
    uint8_t maxVal = 0;
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (pci && cpu->node && PStateMaxVal::read(pci, cpu->node->device(), maxVal))
        selectable.highest = std::min(static_cast<int>(maxVal), count - 1);
    return selectable;
}

bool StartupPStates::allows(const Selectable& selectable, int hardware)
{
    return hardware >= selectable.lowest && hardware <= selectable.highest && ((selectable.enabled >> hardware) & 1u);
}

// -1 when no register is allowed; of two as near, the higher index.
int StartupPStates::nearestTo(const Selectable& selectable, int hardware)
{
    int nearest = -1;
    for (int index = selectable.lowest; index <= selectable.highest; ++index)
        if (allows(selectable, index) && (nearest < 0 || std::abs(index - hardware) <= std::abs(nearest - hardware)))
            nearest = index;
    return nearest;
}

// The first allowed register above hardware (the row that took the place of a deleted one),
// else the highest allowed; -1 when none is.
int StartupPStates::slowerThan(const Selectable& selectable, int hardware)
{
    for (int index = hardware + 1; index <= selectable.highest; ++index)
        if (allows(selectable, index))
            return index;
    for (int index = selectable.highest; index >= selectable.lowest; --index)
        if (allows(selectable, index))
            return index;
    return -1;
}

// The hardware index the core's software number reaches; -1 when C001_0063 cannot be read.
int StartupPStates::currentHardwareIndex(const CPU* cpu, int boosted) const
{
    MSR* msr = m_accessor ? m_accessor->msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0063, high, low, 0, 0, false))
        return -1;
    return static_cast<int>(low & PSTATE_NUMBER_MASK) + boosted;
}

// what names the state in the line that says the core did not reach it.
bool StartupPStates::requestAndConfirm(const CPU* cpu, unsigned number, const wchar_t* what) const
{
    if (!requestNumber(cpu, number))
        return false;
    if (!confirm(cpu, number)) {
        logWarn << L"CPU " << cpu->apicId << L" did not reach " << what << number << std::flush;
        return false;
    }
    return true;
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

// The family's own count, as its core driver reads it: software number n is register n + count.
int StartupPStates::boostedCount() const
{
    if (!m_accessor)
        return 0;
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(*m_accessor, *m_accessor));
    const CorePStateTransitionerBase* base = dynamic_cast<const CorePStateTransitionerBase*>(driver.get());
    return base ? base->boostedCount() : 0;
}

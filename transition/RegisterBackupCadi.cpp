/*
 * Copies node and CPU registers into one store, writes them back in a fixed order and then moves
 * the cores. The backup fills m_store and m_startup; a full restore replays the store first and
 * only then lets m_startup request P-states, because a request relies on the definitions held in
 * the MSRs. Failures are gathered in a bool and do not stop the writes that follow.
 */
#include "transition/RegisterBackupCadi.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <utility>

namespace {
constexpr int FUNCTION3 = 3;
constexpr int FUNCTION4 = 4;
constexpr int FUNCTION5 = 5;
constexpr int D18F3xD4 = 0xD4;
constexpr int D18F3xD8 = 0xD8;
constexpr int D18F3xDC = 0xDC;
constexpr int D18F4x110 = 0x110;
constexpr int D18F4x15C = 0x15C;
constexpr int D18F4x16C = 0x16C;
constexpr int D18F5x160 = 0x160;
constexpr int D18F5x164 = 0x164;
constexpr int D18F5x168 = 0x168;
constexpr int D18F5x16C = 0x16C;
constexpr int D18F5x170 = 0x170;
constexpr int D18F5x174 = 0x174;
// The order here decides only the order of the reads at backup.
const std::pair<int, int> EXTENDED_REGISTERS[] = {
    {FUNCTION5, D18F5x160}, {FUNCTION5, D18F5x164}, {FUNCTION5, D18F5x168},
    {FUNCTION5, D18F5x16C}, {FUNCTION4, D18F4x16C}, {FUNCTION4, D18F4x110},
    {FUNCTION4, D18F4x15C}, {FUNCTION5, D18F5x170}, {FUNCTION5, D18F5x174}};
} // namespace

RegisterBackupCadi::RegisterBackupCadi(SystemAccessor* accessor)
    : m_accessor(accessor), m_store(accessor), m_startup(accessor)
{
}

void RegisterBackupCadi::backup()
{
    backupNodes();
    backupCPUs();
}

void RegisterBackupCadi::backupNodes()
{
    CPUTopology* topology = m_accessor ? m_accessor->topology() : nullptr;
    if (!topology)
        return;
    for (const Node* node : topology->nodes()) {
        for (int offset : {D18F3xDC, D18F3xD4, D18F3xD8})
            m_store.savePci(node, FUNCTION3, offset);
        for (const auto& reg : EXTENDED_REGISTERS)
            m_store.saveExtended(node, reg.first, reg.second);
    }
}

void RegisterBackupCadi::backupCPUs()
{
    CPUTopology* topology = m_accessor ? m_accessor->topology() : nullptr;
    if (!topology)
        return;
    for (const CPU* cpu : topology->cpus()) {
        // Both ends are included: 0x64 to 0x6B gives eight registers per CPU.
        for (uint32_t msr = MSR_C001_0064; msr <= MSR_C001_006B; ++msr)
            m_store.saveMsr(cpu, msr);
        m_store.saveMsr(cpu, MSR_C001_0015);
        m_startup.save(cpu);
    }
}

bool RegisterBackupCadi::restorePStates()
{
    // C001_0015 lies below this range, so its present value is left alone.
    return restoreFirmwarePart(m_store, m_startup, MSR_C001_0064, MSR_C001_006B);
}

bool RegisterBackupCadi::restore()
{
    const bool restored = restoreRegisters();
    // The request stands left of && so that it is still made after a failed register write.
    return requestStartUpPStates() && restored;
}

bool RegisterBackupCadi::requestStartUpPStates() const
{
    return m_startup.requestAndConfirmAll(MSR_C001_0064, MSR_C001_006B);
}

// Key order puts function 4 before function 5, so the extended writes go F4, then F5.
bool RegisterBackupCadi::restoreRegisters() const
{
    bool restored = true;
    for (const auto& entry : m_store.cpus())
        restored = m_store.restoreMsrs(entry.second) && restored;
    for (const auto& entry : m_store.nodes())
        restored = m_store.restoreExtended(entry.second) && restored;
    // A loop of its own, so that the extended registers of all nodes are written before the
    // function 3 registers of the first.
    for (const auto& entry : m_store.nodes())
        restored = m_store.restoreRegisters(entry.second) && restored;
    return restored;
}

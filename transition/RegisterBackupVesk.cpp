#include "transition/RegisterBackupVesk.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/win32/Win32.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t NB_DEVICE_BASE = 0x18;
constexpr uint8_t PCI_SEGMENT = 0;
constexpr int FUNCTION3 = 3;
constexpr int FUNCTION4 = 4;
constexpr int BOOST_REVISION = 4;
const uint8_t NODE_REGISTERS[] = {RegisterBackupVesk::D18F3xA0, RegisterBackupVesk::D18F3xD8,
                                  RegisterBackupVesk::D18F3xDC};

uint8_t deviceOf(const Node* node)
{
    return static_cast<uint8_t>(NB_DEVICE_BASE + node->id);
}

void logBackingUp(unsigned function, unsigned offset)
{
    logDebug << L"Backing up " << std::hex << L"0x" << function << L" 0x" << offset << std::dec << std::flush;
}

void logBackingUpMSR(uint32_t msr)
{
    logDebug << L"Backing up " << std::hex << L"0x" << msr << std::dec << std::flush;
}
} // namespace

RegisterBackupVesk::RegisterBackupVesk(SystemAccessor* accessor)
    : m_accessor(accessor), m_savedBoostLock(1), m_boostCapable(false)
{
    CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    if (topology && !topology->cpus().empty()) {
        CPUID* cpuid = accessor->cpuid(topology->cpus().front());
        m_boostCapable = cpuid && CPUFeatures(cpuid).revision() == BOOST_REVISION;
    }
}

void RegisterBackupVesk::backup()
{
    CPUTopology* topology = m_accessor ? m_accessor->topology() : nullptr;
    if (!topology)
        return;
    for (const Node* node : topology->nodes())
        backupNode(node);
    for (const CPU* cpu : topology->cpus())
        backupCPU(cpu);
}

void RegisterBackupVesk::backupNode(const Node* node)
{
    logDebug << L"Backing up node " << node->id << std::flush;
    SavedNode& saved = m_nodes[node->id];
    saved.node = node;
    PCI* pci = m_accessor->pci();
    for (uint8_t offset : NODE_REGISTERS) {
        logBackingUp(FUNCTION3, offset);
        uint32_t value = 0;
        if (pci && pci->read(NB_BUS, deviceOf(node), FUNCTION3, offset, value))
            saved.registers[RegisterKey(FUNCTION3, offset)] = value;
    }
    if (!m_boostCapable)
        return;
    uint32_t value = 0;
    const bool ok = pci && pci->readExt32(PCI_SEGMENT, NB_BUS, deviceOf(node), FUNCTION4, D18F4x15C, value);
    logBackingUp(FUNCTION4, D18F4x15C);
    if (ok) {
        saved.extended[RegisterKey(FUNCTION4, D18F4x15C)] = value;
        m_savedBoostLock = static_cast<uint8_t>((value >> BOOSTLOCK_SHIFT) & 1u);
    }
}

void RegisterBackupVesk::backupCPU(const CPU* cpu)
{
    logDebug << L"Backing up CPU " << cpu->apicId << std::flush;
    SavedCPU& saved = m_cpus[cpu->apicId];
    saved.cpu = cpu;
    MSR* msr = m_accessor->msr(cpu);
    for (uint32_t reg = MSR_C001_0064; reg <= MSR_C001_0068; ++reg) {
        logBackingUpMSR(reg);
        uint32_t high = 0;
        uint32_t low = 0;
        if (msr && msr->read(reg, high, low, 0, 0, false))
            saved.msrs[reg] = (static_cast<uint64_t>(high) << 32) | low;
    }
    if (m_boostCapable) {
        logBackingUpMSR(MSR_C001_0015);
        uint32_t high = 0;
        uint32_t low = 0;
        if (msr && msr->read(MSR_C001_0015, high, low, 0, 0, false))
            saved.msrs[MSR_C001_0015] = (static_cast<uint64_t>(high) << 32) | low;
    }
    uint32_t high = 0;
    uint32_t low = 0;
    if (msr && msr->read(MSR_C001_0063, high, low, 0, 0, false)) {
        saved.hasPState = true;
        saved.pstate = static_cast<unsigned>(low & PSTATE_NUMBER_MASK);
    }
}

void RegisterBackupVesk::restore()
{
    for (const auto& entry : m_cpus)
        restoreCPU(entry.second);
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    if (!pci)
        return;
    for (const auto& entry : m_nodes) {
        const SavedNode& saved = entry.second;
        if (saved.extended.empty())
            continue;
        if (m_boostCapable)
            restoreBoostLock(saved);
        for (const auto& reg : saved.extended)
            pci->writeExt32(PCI_SEGMENT, NB_BUS, deviceOf(saved.node), static_cast<uint8_t>(reg.first.first),
                            static_cast<uint16_t>(reg.first.second), reg.second);
    }
    for (const auto& entry : m_nodes) {
        const SavedNode& saved = entry.second;
        for (const auto& reg : saved.registers)
            pci->write(NB_BUS, deviceOf(saved.node), static_cast<unsigned>(reg.first.first),
                       static_cast<unsigned>(reg.first.second), reg.second);
    }
}

// The P-state request is a read-modify-write of C001_0062: nothing is written when the read
// fails, nor when the current P-state could not be read at start-up.
void RegisterBackupVesk::restoreCPU(const SavedCPU& saved)
{
    MSR* msr = m_accessor ? m_accessor->msr(saved.cpu) : nullptr;
    if (!msr)
        return;
    for (const auto& reg : saved.msrs)
        msr->write(reg.first, static_cast<uint32_t>(reg.second >> 32), static_cast<uint32_t>(reg.second), 0, 0, false);
    if (!saved.hasPState)
        return;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr->read(MSR_C001_0062, high, low, 0, 0, false))
        return;
    low = (low & ~static_cast<uint32_t>(PSTATE_NUMBER_MASK)) | saved.pstate;
    msr->write(MSR_C001_0062, high, low, 0, 0, false);
    Sleep(RESTORE_WAIT_MS);
}

// A BoostLock that was clear at start-up and is set now is cleared first, so that the saved
// value that follows is accepted.
void RegisterBackupVesk::restoreBoostLock(const SavedNode& saved)
{
    PCI* pci = m_accessor->pci();
    const uint8_t device = deviceOf(saved.node);
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    uint32_t value = 0;
    if (!pci->readExt32(PCI_SEGMENT, NB_BUS, device, FUNCTION4, D18F4x15C, value))
        return;
    if (m_savedBoostLock == 0 && ((value >> BOOSTLOCK_SHIFT) & 1u))
        pci->writeExt32(PCI_SEGMENT, NB_BUS, device, FUNCTION4, D18F4x15C, value & ~(1u << BOOSTLOCK_SHIFT));
}

/*
 * Saves the P-state and boost registers of nodes and CPUs in m_store and puts them back on
 * request. The constructor sets m_boostCapable, which decides whether D18F4x15C and C001_0015 take
 * part at all. backup must run before either restore, because both work from m_store and
 * m_startup. A full restore writes the registers first and requests the start-up P-states last.
 */
#include "transition/RegisterBackupVesk.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t PCI_SEGMENT = 0;
constexpr int FUNCTION3 = 3;
constexpr int FUNCTION4 = 4;
constexpr int BOOST_REVISION = 4;
// The order here affects only the reads; the store writes them back by function and offset.
const uint8_t NODE_REGISTERS[] = {RegisterBackupVesk::D18F3xA0, RegisterBackupVesk::D18F3xD8,
                                  RegisterBackupVesk::D18F3xDC};

void logBackingUp(unsigned function, unsigned offset)
{
    logDebug << L"Backing up " << std::hex << L"0x" << function << L" 0x" << offset << std::dec << std::flush;
}

void logBackingUpMSR(uint32_t msr)
{
    logDebug << L"Backing up " << std::hex << L"0x" << msr << std::dec << std::flush;
}
} // namespace

// The saved BoostLock starts as 1, so restoreBoostLock clears nothing unless a backup has read the
// bit as 0. Boost support is judged from the first CPU alone and stays false without a topology, a
// CPU or a CPUID object.
RegisterBackupVesk::RegisterBackupVesk(SystemAccessor* accessor)
    : m_accessor(accessor), m_store(accessor), m_savedBoostLock(1), m_boostCapable(false), m_startup(accessor)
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
    for (uint8_t offset : NODE_REGISTERS) {
        logBackingUp(FUNCTION3, offset);
        m_store.savePci(node, FUNCTION3, offset);
    }
    if (!m_boostCapable)
        return;
    const bool ok = m_store.saveExtended(node, FUNCTION4, D18F4x15C);
    logBackingUp(FUNCTION4, D18F4x15C);
    if (!ok)
        return;
    // Both at() calls find their key because saveExtended has just succeeded; after a failed read
    // the second would throw, hence the return above.
    const auto& extended = m_store.nodes().at(node->id).extended;
    const uint32_t value = extended.at(RegisterBackupStore::RegisterKey(FUNCTION4, D18F4x15C));
    // 80000000h gives 1 and 7FFFFFFFh gives 0.
    m_savedBoostLock = static_cast<uint8_t>((value >> BOOSTLOCK_SHIFT) & 1u);
}

void RegisterBackupVesk::backupCPU(const CPU* cpu)
{
    logDebug << L"Backing up CPU " << cpu->apicId << std::flush;
    for (uint32_t reg = MSR_C001_0064; reg <= MSR_C001_0068; ++reg) {
        logBackingUpMSR(reg);
        m_store.saveMsr(cpu, reg);
    }
    if (m_boostCapable) {
        logBackingUpMSR(MSR_C001_0015);
        m_store.saveMsr(cpu, MSR_C001_0015);
    }
    m_startup.save(cpu);
}

bool RegisterBackupVesk::restore()
{
    const bool restored = restoreRegisters();
    // The request stands left of && so that the cores are asked for their P-states even when a
    // register was not restored.
    return m_startup.requestAndConfirmAll(MSR_C001_0064, MSR_C001_0068) && restored;
}

bool RegisterBackupVesk::restoreRegisters()
{
    bool restored = true;
    for (const auto& entry : m_store.cpus())
        restored = m_store.restoreMsrs(entry.second) && restored;
    if (!m_accessor || !m_accessor->pci())
        return restored;
    for (const auto& entry : m_store.nodes()) {
        const RegisterBackupStore::SavedNode& saved = entry.second;
        // Empty when the processor has no boost or when reading D18F4x15C failed during backup;
        // there is then no saved value to prepare for.
        if (saved.extended.empty())
            continue;
        if (m_boostCapable)
            restored = restoreBoostLock(saved) && restored;
        // Runs even if clearing BoostLock failed; the failure still shows in the result.
        restored = m_store.restoreExtended(saved) && restored;
    }
    // A second loop, so D18F4x15C has been handled on every node before any function 3 register is
    // written.
    for (const auto& entry : m_store.nodes())
        restored = m_store.restoreRegisters(entry.second) && restored;
    return restored;
}

bool RegisterBackupVesk::restorePStates()
{
    // The range leaves out C001_0015, which backupCPU may also have saved.
    return restoreFirmwarePart(m_store, m_startup, MSR_C001_0064, MSR_C001_0068);
}

// A BoostLock that was clear at start-up and is set now is cleared first, so that the saved
// value that follows is accepted.
bool RegisterBackupVesk::restoreBoostLock(const RegisterBackupStore::SavedNode& saved)
{
    PCI* pci = m_accessor->pci();
    const uint8_t device = RegisterBackupStore::deviceOf(saved.node);
    const wchar_t* failure = nullptr;
    {
        // Held across the read and the write, so that no other holder of this device's lock can
        // change the register in between and have its change overwritten.
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
        uint32_t value = 0;
        // A failed read matters only if the bit may need clearing, that is, when the saved
        // BoostLock is 0.
        if (!pci->readExt32(PCI_SEGMENT, NB_BUS, device, FUNCTION4, D18F4x15C, value))
            failure = m_savedBoostLock == 0 ? L"reading D18F4x15C failed" : nullptr;
        else if (m_savedBoostLock == 0 && ((value >> BOOSTLOCK_SHIFT) & 1u)
                 && !pci->writeExt32(PCI_SEGMENT, NB_BUS, device, FUNCTION4, D18F4x15C,
                                     value & ~(1u << BOOSTLOCK_SHIFT)))
            failure = L"writing D18F4x15C failed";
    }
    // Logged once the node's register lock is released.
    if (failure)
        logWarn << L"BoostLock of node " << saved.node->id << L" not cleared: " << failure << std::flush;
    return failure == nullptr;
}
